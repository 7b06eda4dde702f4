#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/models.h"
#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The catalogue section: the products table with its live search and short-stock
// highlight, the product form, stock receipts, deletion and label sheets.
namespace ui {

class ProductsView : public Vue {
public:
    explicit ProductsView(QWidget* parent);

    void on_show() override { charger(); }

    // Refills the table from the store with the search entry's trimmed text.
    void charger();

    void nouveau_produit();
    void modifier();
    void entree_stock();
    void supprimer();
    void imprimer_etiquette();
    void imprimer_toutes_etiquettes();

    // Opens a generated file with the system's default application; when the opening
    // command cannot even be started, tells the user where the file was saved.
    void ouvrir_fichier(const std::string& chemin);

    // The first selected row's product, or nothing after the "Sélection" box.
    std::optional<std::int64_t> produit_selectionne();

    toolkit::Entree* entree_recherche;
    toolkit::Bouton* bouton_nouveau;
    toolkit::Bouton* bouton_toutes_etiquettes;
    toolkit::TableColonnes* table;
    toolkit::Bouton* bouton_modifier;
    toolkit::Bouton* bouton_entree_stock;
    toolkit::Bouton* bouton_etiquette;
    toolkit::Bouton* bouton_supprimer;

private:
    void imprimer(std::vector<models::Produit> produits, const std::string& format,
                  std::int64_t copies);
};

namespace detail {
// A row whose stock has fallen to its threshold or below carries the tag "alerte".
inline bool en_alerte(const models::Produit& p) {
    return p.quantite <= p.seuil_alerte;
}
}  // namespace detail

}  // namespace ui
