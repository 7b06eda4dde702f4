#pragma once

#include <string>
#include <vector>

#include "core/auth.h"
#include "core/catalogue.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QLabel;
class QTabWidget;

// The administrator's overview: today's figures on four cards, the margins of a period,
// the products in stock alert, the latest movements and sales; the daily report window
// and the sales workbook are opened from its header.
class QComboBox;

namespace ui {

class LibelleAjuste;
class DiscountsTab;
class PaymentsTab;
class SessionsTab;

// A margin row has no id of its own: its rank stands for it.
struct LigneMarge {
    std::int64_t rang = 0;
    reports::MargeProduit marge;
};

class ModeleMarges : public toolkit::ModeleTable<LigneMarge> {
public:
    enum Colonne { Sku, Produit, Quantite, Ventes, Cout, Benefice, Taux };
    explicit ModeleMarges(QObject* parent);

protected:
    QString texte(const LigneMarge& l, int colonne) const override;
    std::int64_t id_de(const LigneMarge& l) const override { return l.rang; }
};

class ModeleAlertes : public toolkit::ModeleTable<catalogue::Produit> {
public:
    enum Colonne { Sku, Produit, Stock, Seuil };
    explicit ModeleAlertes(QObject* parent);

protected:
    QString texte(const catalogue::Produit& p, int colonne) const override;
    std::int64_t id_de(const catalogue::Produit& p) const override { return p.id; }
};

class ModeleMouvements : public toolkit::ModeleTable<inventory::MouvementHistorique> {
public:
    enum Colonne { Date, Sku, Produit, Type, Quantite, Motif };
    explicit ModeleMouvements(QObject* parent);

protected:
    QString texte(const inventory::MouvementHistorique& m, int colonne) const override;
    std::int64_t id_de(const inventory::MouvementHistorique& m) const override { return m.id; }
};

class ModeleVentes : public toolkit::ModeleTable<sales::Vente> {
public:
    enum Colonne { Numero, Date, Total, Paiement };
    explicit ModeleVentes(QObject* parent);

protected:
    QString texte(const sales::Vente& v, int colonne) const override;
    std::int64_t id_de(const sales::Vente& v) const override { return v.id; }
};

// Its widgets are named "bouton_rapport_jour", "bouton_excel_mois", "bouton_excel_tout",
// "bouton_rafraichir", the cards "carte_ventes", "carte_ca", "carte_benefice",
// "carte_alertes", "carte_valeur_stock", "onglets_rapports", "bouton_jour", "bouton_mois",
// "bouton_tout", "label_resume", "table_marges", "table_alertes", "table_mouvements",
// "table_ventes"; the payments and sessions tabs' widgets are listed in reports_caisse.h, the
// discounts tab's in reports_remises.h, the "Ventes" tab's in historique_view.h.
class ReportsView : public Vue {
public:
    // Builds the view in `parent` and fills it at once; `user` opens past sales from the
    // "Ventes" tab.
    explicit ReportsView(QWidget* parent, const auth::Utilisateur& user = {});

    // Reads every figure afresh: the cards, and the tables, the margins and the payments
    // back to today. A store failure is shown in an error box; the view stays usable.
    void on_show() override;

    // The margins tab for "jour", "mois" or anything else (every sale), of the till chosen
    // beside the period ("menu_caisse": "Toutes les caisses", then each till of the store).
    void charger_marges(const std::string& periode);
    // The till chosen beside the period; none for every till.
    std::optional<std::string> caisse_choisie() const;
    // Opens a new daily report window over this view.
    void rapport_jour();
    // Exports the sales of this month ("mois") or all of them to a workbook, then offers
    // to open it.
    void excel(const std::string& periode);

private:
    void rafraichir();
    void afficher_marges(const reports::MargePeriode& m);
    void ajouter_onglets_caisse(QTabWidget* onglets);
    // The tills of the menu: those given, the choice kept while its till is listed.
    void maj_caisses(const std::vector<std::string>& caisses);

    LibelleAjuste* m_ventes;
    LibelleAjuste* m_ca;
    LibelleAjuste* m_benefice;
    LibelleAjuste* m_alertes;
    LibelleAjuste* m_valeur_stock;
    QLabel* m_resume;
    QComboBox* m_caisse = nullptr;
    std::string m_periode = "jour";
    ModeleMarges* m_marges;
    ModeleAlertes* m_modele_alertes;
    ModeleMouvements* m_mouvements;
    ModeleVentes* m_modele_ventes;
    PaymentsTab* m_paiements = nullptr;
    DiscountsTab* m_remises = nullptr;
    SessionsTab* m_sessions = nullptr;
};

}  // namespace ui
