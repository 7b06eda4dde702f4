#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/models.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

// The form that creates a product or edits one. Building it shows it and returns at
// once; it takes all input until it closes, and it closes itself after a successful
// save, once `on_save` has run. It deletes itself when closed.
class ProductDialog : public toolkit::Dialogue {
public:
    ProductDialog(QWidget* parent, std::optional<models::Produit> produit,
                  std::function<void()> on_save = {});

    // "Enregistrer": checks the fields, then updates or creates the product.
    void enregistrer();

    std::optional<models::Produit> produit;  // the one edited; nothing for a new product
    std::function<void()> on_save;
    std::vector<models::Categorie> categories;  // as they were when the form opened

    // The text entries by key: nom, marque, modele_compatible, code_barres, prix_achat,
    // prix_vente, quantite (new product only), seuil_alerte.
    std::map<std::string, toolkit::Entree*> champs;
    toolkit::MenuOptions* menu_categorie;
    toolkit::Bouton* bouton_enregistrer;
    toolkit::Bouton* bouton_annuler;

private:
    void creer(const std::string& nom, std::optional<std::int64_t> category_id,
               const std::string& marque, const std::string& modele, double prix_achat,
               double prix_vente, std::int64_t seuil, const std::optional<std::string>& code);
    std::optional<std::int64_t> categorie_choisie();
    std::string lu(const std::string& cle) const;
};

}  // namespace ui
