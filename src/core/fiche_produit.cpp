/*
 * Turns the product form's record into store calls. modifier writes the named columns in one
 * update. creer stores the product with its initial stock, then writes its wholesale price in a
 * second update, then makes and stores its QR picture path.
 */
#include "core/fiche_produit.h"

#include <exception>

#include "core/qr_generator.h"
#include "database/models.h"

namespace fiche_produit {

void modifier(std::int64_t product_id, const FicheProduit& f) {
    auto texte_ou_null = [](const std::optional<std::string>& t) {
        // An absent optional text gives a default-constructed db::Valeur rather than an empty
        // string, the same way category_id and prix_gros are handled.
        return t ? db::Valeur(*t) : db::Valeur();
    };
    models::Champs champs = {
        {"nom", f.nom},
        {"category_id", f.category_id ? db::Valeur(*f.category_id) : db::Valeur()},
        {"marque", f.marque},
        {"modele_compatible", f.modele_compatible},
        {"prix_vente", f.prix_vente},
        {"prix_gros", f.prix_gros ? db::Valeur(*f.prix_gros) : db::Valeur()},
        {"seuil_alerte", f.seuil_alerte},
        {"code_barres", texte_ou_null(f.code_barres)}};
    // When the cost follows the receptions, prix_achat is left out of the columns, so the stored
    // cost stays as it is.
    if (!f.cout_des_receptions)
        champs.emplace("prix_achat", f.prix_achat);
    models::modifier_produit(product_id, champs);
}

Creation creer(const FicheProduit& f) {
    Creation c;
    std::tie(c.id, c.sku) = models::creer_produit(
        f.nom, f.category_id, f.marque, f.modele_compatible, f.prix_achat, f.prix_vente, f.quantite,
        f.seuil_alerte, std::nullopt, f.code_barres);
    // creer_produit takes no wholesale price, so a separate update writes it.
    if (f.prix_gros)
        models::modifier_produit(c.id, {{"prix_gros", *f.prix_gros}});
    try {
        // A failure to make the QR picture does not undo the stored product; its message goes to
        // erreur_qr instead.
        models::maj_qr_path(c.id, qr_generator::generer_qr(c.sku));
    } catch (const std::exception& e) {
        // Made again when its labels are printed.
        c.erreur_qr = e.what();
    }
    return c;
}

}  // namespace fiche_produit
