#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/models.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QLineEdit;

// The catalogue section: the products table with its live search and short-stock
// highlight, the product form, stock receipts, deletion and label sheets.
namespace ui {

class ModeleProduits : public toolkit::ModeleTable<models::Produit> {
public:
    enum Colonne { Sku, Nom, Categorie, Marque, Compatible, Achat, Vente, Stock, Seuil };
    explicit ModeleProduits(QObject* parent);

protected:
    QString texte(const models::Produit& p, int colonne) const override;
    std::int64_t id_de(const models::Produit& p) const override { return p.id; }
    QColor fond(const models::Produit& p) const override;
};

// Its widgets are named "entree_recherche", "bouton_nouveau", "bouton_toutes_etiquettes",
// "table_produits", "bouton_modifier", "bouton_entree_stock", "bouton_etiquette" and
// "bouton_supprimer".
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

private:
    void imprimer(std::vector<models::Produit> produits, const std::string& format,
                  std::int64_t copies);

    ModeleProduits* m_modele;
    QLineEdit* m_recherche;
    toolkit::VueTable* m_table;
};

namespace detail {
// A row whose stock has fallen to its threshold or below is highlighted.
inline bool en_alerte(const models::Produit& p) {
    return p.quantite <= p.seuil_alerte;
}
}  // namespace detail

}  // namespace ui
