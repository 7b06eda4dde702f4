#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/fiche_produit.h"

class QComboBox;
class QLineEdit;

namespace ui {

// The form that creates a product or edits one. It takes all input until it closes, and
// closes itself after a successful save, once `enregistre` is emitted. It deletes itself
// when closed. Its entries are named after what they hold: "nom", "marque",
// "modele_compatible", "code_barres", "prix_achat", "prix_vente", "prix_gros", "quantite" (new
// product only), "seuil_alerte"; the category menu "categorie"; the buttons
// "bouton_enregistrer" and "bouton_annuler".
class ProductDialog : public QDialog {
    Q_OBJECT
public:
    ProductDialog(QWidget* parent, std::optional<catalogue::Produit> produit);

    // "Enregistrer" (or Enter): checks the fields, then updates or creates the product.
    void enregistrer();

signals:
    void enregistre();

private:
    struct Champs {
        QLineEdit* nom;
        QComboBox* categorie;
        QLineEdit* marque;
        QLineEdit* modele;
        QLineEdit* code_barres;
        QLineEdit* prix_achat;
        QLineEdit* prix_vente;
        QLineEdit* prix_gros;
        QLineEdit* stock_initial = nullptr;  // new product only
        QLineEdit* seuil;
    };
    std::optional<std::int64_t> categorie_choisie();
    void creer(const fiche_produit::FicheProduit& fiche);

    std::optional<catalogue::Produit> m_produit;     // the one edited; nothing for a new product
    std::vector<catalogue::Categorie> m_categories;  // as they were when the form opened
    Champs m_champs;
};

}  // namespace ui
