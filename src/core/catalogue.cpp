/*
 * Words the catalogue's questions and notices and decides the stock alert, so that every screen
 * shares one wording and one rule.
 */
#include "core/catalogue.h"

#include "base/codes_barres.h"
#include "base/texte.h"

namespace catalogue {

// An archived product never alerts, but stock equal to the threshold already does, e.g. 5 with a
// threshold of 5.
bool en_alerte(const Produit& produit) {
    return !produit.archive && produit.quantite <= produit.seuil_alerte;
}

std::string question_suppression(const models::Produit& produit) {
    if (!models::produit_deja_vendu(produit.id))
        return "Supprimer ce produit ?";
    return "« " + produit.nom +
           " » a déjà été vendu : il sera archivé et restera dans l'historique des ventes. "
           "Continuer ?";
}

std::optional<std::string> question_code(const std::string& code_barres) {
    // The code is trimmed before the check and appears trimmed in the question.
    const std::string code = texte::trim(code_barres);
    if (!codes_barres::controle_faux(code))
        return std::nullopt;
    return "Le code-barres « " + code +
           " » n'est pas un code EAN valide (chiffre de contrôle). L'enregistrer quand même ?";
}

std::optional<std::string> avis_doublons(const models::CodeTrouve& trouve) {
    // Zero or one product gives no notice; three give "3 produits portent ce code…".
    if (trouve.nombre < 2)
        return std::nullopt;
    return std::to_string(trouve.nombre) + " produits portent ce code : « " + trouve.produit.nom +
           " » (" + trouve.produit.sku + ") a été pris.";
}

}  // namespace catalogue
