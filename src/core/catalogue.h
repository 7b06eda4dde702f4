#pragma once

#include <optional>
#include <string>

#include "database/models.h"

// The sentences the catalogue's screens ask or tell around a product's history and its
// maker code, so that every screen words them alike.
namespace catalogue {

// The catalogue's records and reads as the screens use them.
using Produit = models::Produit;
using Categorie = models::Categorie;
using CodeTrouve = models::CodeTrouve;
using FiltreCatalogue = models::FiltreCatalogue;
using Suppression = models::Suppression;
using models::ajouter_categorie;
using models::compter_produits;
using models::lister_categories;
using models::lister_produits;
using models::produit_par_id;
using models::restaurer_produit;
using models::supprimer_produit;

// The stock alert: an active product whose stock has fallen to its threshold or below.
// The store's list of alerts (models::produits_en_alerte) selects by the same rule.
bool en_alerte(const Produit& produit);

// The question before deleting: a product already sold is archived instead, and the
// user is told so ("« {nom} » a déjà été vendu : il sera archivé et restera dans
// l'historique des ventes. Continuer ?"); any other gets "Supprimer ce produit ?".
std::string question_suppression(const models::Produit& produit);

// The confirmation a maker code with a wrong check digit needs before it is stored, or
// none for any other code (blanks around are ignored, as the store ignores them).
std::optional<std::string> question_code(const std::string& code_barres);

// What the till says when a scan found several products carrying one code (a store of
// an older release): which one it took. None for a single product.
std::optional<std::string> avis_doublons(const models::CodeTrouve& trouve);

}  // namespace catalogue
