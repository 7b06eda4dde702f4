#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/auth.h"
#include "core/catalogue.h"
#include "core/fenetre_produits.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ui::toolkit {
class ChoixSegmente;
}

// The catalogue section: the products table with its live search and short-stock
// highlight, the product form, stock receipts, deletion and label sheets.
namespace ui {

// The products table over the store: it counts the filter's rows, reads the pages the
// view is about to paint when asked (never while Qt paints: a store that fails there
// would throw through Qt's frames), and formats a cell only when it is painted. A read
// that fails leaves the rows it should have brought empty and keeps its message.
class ModeleProduits
    : public toolkit::ModelePagine<catalogue::FenetreProduits, catalogue::FiltreCatalogue>,
      public toolkit::RangParId {
public:
    enum Colonne { Sku, Nom, Categorie, Marque, Compatible, Achat, Vente, Gros, Stock, Seuil };
    explicit ModeleProduits(QObject* parent);

    const catalogue::FiltreCatalogue& filtre() const { return m_fenetre.filtre(); }

    // A row's product when its page is read; none past the rows the store still has.
    const catalogue::Produit* produit(int rang) const;
    std::optional<int> rang_de(std::int64_t id) const override;
    // Pages read from the store since the last reload.
    std::int64_t lectures() const { return m_fenetre.lectures(); }

protected:
    QString texte_rang(int rang, int colonne) const override;
    QColor fond_rang(int rang) const override;
};

// Its widgets are named "entree_recherche", "filtre_categorie", "filtre_archives" (active
// or archived products), "bouton_nouveau", "bouton_toutes_etiquettes", "table_produits",
// "bouton_modifier", "bouton_entree_stock", "bouton_etiquette", "bouton_supprimer" and,
// under the archived filter, "bouton_restaurer"; for an administrator also
// "bouton_receptions", "bouton_fournisseurs", "bouton_categories" and "bouton_cout". The search
// runs once typing pauses for DELAI_RECHERCHE_MS.
class ProductsView : public Vue {
public:
    static constexpr int DELAI_RECHERCHE_MS = 150;

    // Without a user (a view shown alone), the receptions, suppliers, categories and cost
    // corrections are not offered: the core would refuse them.
    explicit ProductsView(QWidget* parent);
    ProductsView(QWidget* parent, const auth::Utilisateur& user);

    void on_show() override {
        charger_categories();
        charger();
    }

    // Refills the table from the store with the search entry's trimmed text, active or
    // archived products as the filter says.
    void charger();

    void nouveau_produit();
    void modifier();
    void entree_stock();
    void supprimer();
    void imprimer_etiquette();
    void imprimer_toutes_etiquettes();
    // Brings the selected archived product back into the catalogue.
    void restaurer();
    // The receptions of goods, the suppliers, the categories editor (administrators).
    void receptions();
    void fournisseurs();
    void categories();
    // Sets the selected product's cost by hand, with the reason asked (administrators).
    void corriger_cout();

    // Opens a generated file with the system's default application; when the opening
    // command cannot even be started, tells the user where the file was saved.
    void ouvrir_fichier(const std::string& chemin);

    // The first selected row's product, or nothing after the "Sélection" box.
    std::optional<std::int64_t> produit_selectionne();

private:
    void imprimer(std::vector<catalogue::Produit> produits, const std::string& format,
                  std::int64_t copies);
    // The sheet of every product, behind a progress window ("Étiquettes : 120 / 400").
    void imprimer_tout(const std::string& format);

    bool archives() const;
    // The category filter's choices, in the shop's order, the choice kept.
    void charger_categories();
    catalogue::FiltreCatalogue filtre_saisi() const;
    // At the end of a pause in typing: reloads when the search says something new.
    void rechercher();
    // The first and last rows the table shows at its size and scroll.
    std::pair<int, int> lignes_a_l_ecran() const;
    // Reads the pages of the rows on screen and of the current row, then shows what failed.
    void preparer_visibles();
    // The strip over the table, and a box the first time, for a read that failed.
    void montrer_erreur();
    // The actions that fit the products shown: editing ones, or "Restaurer".
    void montrer_actions();

    ModeleProduits* m_modele;
    QLabel* m_bandeau;
    bool m_erreur_dite = false;
    QLineEdit* m_recherche;
    QTimer* m_attente;  // restarted at each change of the search
    toolkit::ChoixSegmente* m_filtre;
    QComboBox* m_categorie;
    std::vector<catalogue::Categorie> m_categories;
    auth::Utilisateur m_user;
    toolkit::VueTable* m_table;
    QWidget* m_actions_actifs;
    QPushButton* m_restaurer;
};

}  // namespace ui
