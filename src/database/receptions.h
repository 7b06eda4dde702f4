#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/db.h"

// Receptions of goods from suppliers, their lines, the corrections of a product's cost,
// and the stock's value at cost, on the caller's scope. The rules (who may validate,
// how the cost moves) are core/receptions'; here only the SQL. The draft status is
// "brouillon", the validated one "validée".
namespace db::receptions {

struct Entete {
    std::int64_t id = 0;
    std::string statut;
    std::optional<std::int64_t> supplier_id;
    std::optional<std::string> fournisseur;  // the supplier's name
    std::optional<std::string> reference_facture;
    std::string cree_le;
    std::optional<std::string> cree_par;
    std::optional<std::string> valide_le;
    std::optional<std::string> valide_par;
    double total = 0;           // sum of quantity x unit cost
    std::int64_t articles = 0;  // units
    std::int64_t nb_lignes = 0;
};

struct Ligne {
    std::int64_t id = 0;
    std::int64_t rang = 0;
    std::int64_t product_id = 0;
    std::string sku;
    std::string nom;
    std::optional<std::string> code_barres;
    std::int64_t quantite = 0;
    double cout_unitaire = 0;
    std::optional<double> cout_avant;  // the product's cost before and after the line,
    std::optional<double> cout_apres;  // once validated
};

// The reception's header; with `tenir`, its row is held to the end of the scope.
std::optional<Entete> entete(Curseur& cur, std::int64_t id, bool tenir = false);

// Receptions newest first: of one supplier when given, and dated (validated, or created
// for a draft) within [debut, fin) when given; drafts only with `brouillons`.
struct Filtre {
    std::optional<std::int64_t> supplier_id;
    std::optional<std::string> debut;
    std::optional<std::string> fin;
    bool brouillons = true;
};
std::vector<Entete> liste(Curseur& cur, const Filtre& filtre);

// The lines in their order.
std::vector<Ligne> lignes(Curseur& cur, std::int64_t id);

std::int64_t creer(Curseur& cur, std::optional<std::int64_t> supplier_id,
                   const std::optional<std::string>& reference, const std::string& date,
                   const std::optional<std::string>& par);
// Changes a draft's header; false when it is no draft (or does not exist).
bool modifier_brouillon(Curseur& cur, std::int64_t id, std::optional<std::int64_t> supplier_id,
                        const std::optional<std::string>& reference);
// The draft's lines become these (product, quantity, unit cost), in order.
struct Saisie {
    std::int64_t product_id = 0;
    std::int64_t quantite = 0;
    double cout_unitaire = 0;
};
void remplacer_lignes(Curseur& cur, std::int64_t id, const std::vector<Saisie>& lignes);

// A product's stock and cost, its row held to the end of the scope; none when unknown.
struct Etat {
    std::int64_t quantite = 0;
    double prix_achat = 0;
    bool archive = false;
};
std::optional<Etat> etat_produit(Curseur& cur, std::int64_t product_id);
// Adds the units and writes the new cost.
void recevoir(Curseur& cur, std::int64_t product_id, std::int64_t quantite, double cout);
void ecrire_couts(Curseur& cur, std::int64_t ligne_id, double avant, double apres);
// Draft -> validated; false when it was no draft.
bool valider(Curseur& cur, std::int64_t id, const std::string& date,
             const std::optional<std::string>& par);
// Deletes a draft with its lines; false when it was no draft.
bool supprimer_brouillon(Curseur& cur, std::int64_t id);

// True when a validated reception brought the product in.
bool deja_recu(Curseur& cur, std::int64_t product_id);

struct AjustementCout {
    std::int64_t id = 0;
    std::int64_t product_id = 0;
    std::string date;
    double ancien = 0;
    double nouveau = 0;
    std::string motif;
    std::optional<std::string> auteur;
};
void ecrire_ajustement(Curseur& cur, const AjustementCout& a);
void fixer_cout(Curseur& cur, std::int64_t product_id, double cout);
// Newest first.
std::vector<AjustementCout> ajustements(Curseur& cur, std::int64_t product_id);

// What the active products in stock are worth at cost (a negative stock counts as none).
double valeur_stock(Curseur& cur);

}  // namespace db::receptions
