#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/auth.h"
#include "core/receptions.h"
#include "ui/toolkit/table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

// A line of the reception on screen, with its place in the list as its id.
struct LigneEcranReception {
    std::int64_t rang = 0;
    receptions::BonEnCours::Ligne ligne;
};

// The lines being received: SKU, product, units, unit cost, amount, and once validated
// the product's weighted average cost that the line left.
class ModeleReception : public toolkit::ModeleTable<LigneEcranReception> {
public:
    enum Colonne { Sku, Produit, Quantite, Cout, Montant, CoutMoyen };
    explicit ModeleReception(QObject* parent);

protected:
    QString texte(const LigneEcranReception& l, int colonne) const override;
    std::int64_t id_de(const LigneEcranReception& l) const override { return l.rang; }
};

// One reception (bon de réception): a new or draft one is filled by scanning into the
// list like the till's cart ("n*CODE" for n units), each line prefilled with the
// product's current cost; a validated one is read only. Its widgets are named
// "choix_fournisseur", "entree_facture", "entree_scan", "label_scan", "table_reception",
// "label_total", "bouton_quantite" (Enter on a row), "bouton_cout" (F4), "bouton_retirer"
// (Suppr on a row), "bouton_enregistrer" (Ctrl+S), "bouton_valider" (F2), "bouton_bon",
// "bouton_etiquettes" and "bouton_fermer" (Escape). A scan's result shows in
// "label_scan", never in a box. It deletes itself when closed.
class ReceptionDialog : public QDialog {
    Q_OBJECT
public:
    ReceptionDialog(QWidget* parent, const auth::Utilisateur& user,
                    std::optional<std::int64_t> id = std::nullopt);

    void scanner();
    void saisir_quantite();
    void saisir_cout();
    void retirer();
    // Saves the draft; false when it was refused (the reason shown).
    bool enregistrer();
    void valider();
    void ouvrir_bon();
    void imprimer_etiquettes();

    void reject() override;

signals:
    // The reception was saved or validated: lists showing it reload.
    void change();

private:
    void afficher(std::optional<std::size_t> choisie = std::nullopt);
    void dire(const QString& texte, const char* role);
    std::optional<std::size_t> ligne_choisie();
    std::optional<std::int64_t> fournisseur_choisi() const;
    void montrer_etat();

    auth::Utilisateur m_user;
    std::optional<receptions::Reception> m_reception;  // as stored; none until saved
    receptions::BonEnCours m_bon;
    std::vector<receptions::Fournisseur> m_fournisseurs;
    bool m_modifie = false;
    QLabel* m_titre;
    QComboBox* m_fournisseur;
    QLineEdit* m_facture;
    QLineEdit* m_scan;
    QLabel* m_scan_etat;
    ModeleReception* m_modele;
    toolkit::VueTable* m_table;
    QLabel* m_total;
    std::vector<QWidget*> m_edition;  // what only a draft shows
    QPushButton* m_bon_pdf;
    QPushButton* m_etiquettes;
};

}  // namespace ui
