#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/auth.h"
#include "core/clients.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace ui {

// Customers: name, phone, balance owed, owing since, limit, state.
class ModeleClients : public toolkit::ModeleTable<clients::Client> {
public:
    enum Colonne { Nom, Telephone, Solde, DoitDepuis, Plafond, Etat };
    explicit ModeleClients(QObject* parent);

protected:
    QString texte(const clients::Client& c, int colonne) const override;
    std::int64_t id_de(const clients::Client& c) const override { return c.id; }
};

// One customer's ledger: date, operation, amount (owed more or less), balance, by whom.
class ModeleEcritures : public toolkit::ModeleTable<clients::Ecriture> {
public:
    enum Colonne { Date, Operation, Montant, Par };
    explicit ModeleEcritures(QObject* parent);

protected:
    QString texte(const clients::Ecriture& e, int colonne) const override;
    std::int64_t id_de(const clients::Ecriture& e) const override { return e.id; }
};

// What customers owe by age of the debt.
class ModeleCreances : public toolkit::ModeleTable<clients::Creance> {
public:
    enum Colonne { Nom, Telephone, Solde, Tranche0, Tranche1, Tranche2, Tranche3, DoitDepuis };
    explicit ModeleCreances(QObject* parent);

protected:
    QString texte(const clients::Creance& c, int colonne) const override;
    std::int64_t id_de(const clients::Creance& c) const override { return c.client.id; }
};

// The "Clients" section. Tabs "onglets" with the list ("entree_recherche_clients",
// "case_debiteurs", "table_clients", the selected customer's "table_ecritures", buttons
// "bouton_nouveau_client", "bouton_modifier_client", "bouton_reglement", "bouton_ajustement",
// "bouton_activer_client", "bouton_releve") and the debts by age ("table_creances").
// Administrators alone adjust and deactivate.
class ClientsView : public Vue {
public:
    ClientsView(QWidget* parent, const auth::Utilisateur& user);

    void on_show() override { recharger(); }
    void recharger();
    std::optional<std::int64_t> selection() const;

    void nouveau();
    void modifier();
    void reglement();
    void ajustement();
    void basculer_actif();
    void releve();

private:
    void maj_ecritures();

    auth::Utilisateur m_user;
    QLineEdit* m_recherche;
    QCheckBox* m_debiteurs;
    ModeleClients* m_modele;
    toolkit::VueTable* m_table;
    ModeleEcritures* m_modele_ecritures;
    toolkit::VueTable* m_ecritures;
    ModeleCreances* m_modele_creances;
    toolkit::VueTable* m_creances;
    QLabel* m_total;
};

// Creating or editing a customer: "entree_nom", "entree_telephone", "entree_plafond" (an
// administrator's only), "entree_note", "label_erreur", "bouton_enregistrer".
class ClientDialog : public QDialog {
public:
    ClientDialog(QWidget* parent, const auth::Utilisateur& user,
                 const std::optional<clients::Client>& client = std::nullopt);
    void enregistrer();
    std::int64_t id() const { return m_id; }

private:
    auth::Utilisateur m_user;
    std::int64_t m_id = 0;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    QLineEdit* m_plafond;
    QLineEdit* m_note;
    QLabel* m_erreur;
};

// A repayment: "entree_montant" (empty: the whole balance), "menu_mode", "entree_reference",
// "label_erreur", "bouton_encaisser". Once recorded, its receipt is made and printed off the
// window's thread.
class ReglementDialog : public QDialog {
public:
    ReglementDialog(QWidget* parent, const auth::Utilisateur& user, const clients::Client& client);
    void encaisser();
    std::optional<std::int64_t> ecriture() const { return m_ecriture; }

    // Hears why the receipt was not printed (the repayment stays recorded); unset, a warning
    // box over the parent says it. The till sets it: no box opens there.
    std::function<void(const QString&)> sur_echec_impression;

private:
    auth::Utilisateur m_user;
    clients::Client m_client;
    std::optional<std::int64_t> m_ecriture;
    QLineEdit* m_montant;
    QComboBox* m_mode;
    QLineEdit* m_reference;
    QLabel* m_erreur;
};

}  // namespace ui
