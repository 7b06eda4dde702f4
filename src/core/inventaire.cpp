/*
 * Runs stock counts. An administrator opens a count over chosen categories or the whole catalogue,
 * and opening is refused while another count is open. The count is then filled by scans or typed
 * quantities, and finally validated into stock adjustments or cancelled. Every change runs in one
 * db_cursor that begins with tenir_ouvert, which refuses a count that is no longer open; plain
 * reads use db_lecture. LigneInventaire derives the gap between counted and expected stock and its
 * value at the purchase price, and totaux sums these. Validation freezes uncounted lines, applies
 * each non-zero gap to the current stock with a movement, then closes the count.
 */
#include "core/inventaire.h"

#include <algorithm>

#include "base/bornes.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/paiements.h"
#include "core/panier.h"
#include "database/db.h"
#include "database/inventaires.h"
#include "database/models.h"
#include "database/stock.h"

namespace inventaire {

namespace {

LigneInventaire ligne_depuis(const db::inventaires::LigneComptage& l) {
    return LigneInventaire{l};
}

std::optional<Inventaire> inventaire_depuis(const std::optional<db::inventaires::Comptage>& c) {
    if (!c)
        return std::nullopt;
    // The record's fields are copied over in declaration order.
    return Inventaire{c->id,         c->statut,  c->perimetre, c->ouvert_le,
                      c->ouvert_par, c->clos_le, c->clos_par,  c->non_comptes_a_zero};
}

std::optional<Inventaire> lire(db::Curseur& cur, std::int64_t id) {
    return inventaire_depuis(db::inventaires::comptage(cur, id));
}

void exiger_admin(const auth::Utilisateur& par, const char* action) {
    if (par.role != "admin")
        throw ErreurMetier(std::string("Seul un administrateur peut ") + action + ".");
}

// Why a count cannot be changed any more.
[[noreturn]] void refuser_clos(db::Curseur& cur, std::int64_t id) {
    auto inv = lire(cur, id);
    if (!inv)
        throw ErreurMetier("Inventaire introuvable.");
    // Any status other than VALIDE is worded as cancelled.
    throw ErreurMetier("L'inventaire #" + std::to_string(id) + " est " +
                       (inv->statut == VALIDE ? "déjà validé" : "annulé") +
                       " : il ne peut plus être modifié.");
}

// Every change to a count first touches its row while it is open: the row is then held
// until the change commits, so a validation waits for a scan in flight (and the reverse)
// and no count changes once closed.
void tenir_ouvert(db::Curseur& cur, std::int64_t id) {
    // tenir fails when the row is not at EN_COURS or does not exist; refuser_clos then says which
    // case applies.
    if (!db::inventaires::tenir(cur, id, EN_COURS, horloge::maintenant_iso()))
        refuser_clos(cur, id);
}

LigneInventaire ligne_du_produit(db::Curseur& cur, std::int64_t id, std::int64_t product_id) {
    auto l = db::inventaires::ligne_du_produit(cur, id, product_id);
    if (!l)
        throw ErreurMetier("Produit introuvable dans cet inventaire.");
    return ligne_depuis(*l);
}

// The product's line, added now for a product of the count's categories created since it
// was opened.
void assurer_ligne(db::Curseur& cur, std::int64_t id, const models::Produit& p) {
    if (db::inventaires::a_une_ligne(cur, id, p.id))
        return;
    // A product outside the count's categories is refused rather than added.
    if (!db::inventaires::couvre(cur, id, p.category_id))
        throw ErreurMetier("« " + p.nom + " » n'est pas dans les catégories de cet inventaire.");
    db::inventaires::ajouter_ligne(cur, id, p.id);
}

void ajouter_vers(std::int64_t& total, double& valeur, const LigneInventaire& l) {
    // Only counted lines reach this function, so ecart() holds a value. The sum is rounded after
    // each addition, in the same way the shown values are.
    total += *l.ecart();
    valeur = paiements::arrondi(valeur + l.valeur_ecart());
}

}  // namespace

std::optional<std::int64_t> LigneInventaire::ecart() const {
    if (!compte)
        return std::nullopt;
    // Worked example: counted 7 against 10 expected gives -3; an uncounted line gives none.
    return *compte - theorique;
}

double LigneInventaire::valeur_ecart() const {
    // An uncounted line is worth 0. A gap of -3 at a purchase price of 2.5 gives -7.5, rounded by
    // paiements::arrondi.
    return paiements::arrondi(static_cast<double>(ecart().value_or(0)) * prix_achat);
}

Totaux totaux(const std::vector<LigneInventaire>& lignes) {
    Totaux t;
    for (const LigneInventaire& l : lignes) {
        // produits counts every line, while comptes counts only the lines with a count.
        ++t.produits;
        if (!l.compte)
            continue;
        ++t.comptes;
        // manquants sums negative gaps, so it stays at or below 0. Gaps of -3, -2 and +4 give
        // manquants -5, excedents 4 and avec_ecart 3.
        if (*l.ecart() < 0)
            ajouter_vers(t.manquants, t.valeur_manquants, l);
        else if (*l.ecart() > 0)
            ajouter_vers(t.excedents, t.valeur_excedents, l);
        if (*l.ecart() != 0)
            ++t.avec_ecart;
    }
    return t;
}

std::string texte_ecart(std::int64_t ecart) {
    // to_string keeps the minus sign and 0 gets no sign, so this gives "+3", "0" or "-2".
    return (ecart > 0 ? "+" : "") + std::to_string(ecart);
}

std::optional<Inventaire> inventaire_en_cours() {
    return db::db_lecture([](db::Curseur& cur) {
        return inventaire_depuis(db::inventaires::au_statut(cur, EN_COURS));
    });
}

std::optional<Inventaire> inventaire_par_id(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) { return lire(cur, id); });
}

std::vector<Inventaire> lister_inventaires() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<Inventaire> liste;
        // Every row from tous exists, so the optional is not empty.
        for (const db::inventaires::Comptage& c : db::inventaires::tous(cur))
            liste.push_back(*inventaire_depuis(c));
        return liste;
    });
}

std::vector<LigneInventaire> lignes_inventaire(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<LigneInventaire> liste;
        for (const db::inventaires::LigneComptage& l : db::inventaires::lignes(cur, id))
            liste.push_back(ligne_depuis(l));
        return liste;
    });
}

Inventaire ouvrir_inventaire(const auth::Utilisateur& par,
                             const std::vector<std::int64_t>& categories) {
    exiger_admin(par, "ouvrir un inventaire");
    // Sorting and removing duplicates names each category once in the scope, in id order.
    std::vector<std::int64_t> choix = categories;
    std::sort(choix.begin(), choix.end());
    choix.erase(std::unique(choix.begin(), choix.end()), choix.end());
    return db::db_cursor([&](db::Curseur& cur) {
        if (auto ouvert = db::inventaires::au_statut(cur, EN_COURS))
            throw ErreurMetier("L'inventaire #" + std::to_string(ouvert->id) +
                               " est déjà en cours : validez-le ou annulez-le d'abord.");
        std::string perimetre;
        for (std::int64_t c : choix) {
            auto nom = db::inventaires::nom_categorie(cur, c);
            if (!nom)
                throw ErreurMetier("Catégorie introuvable.");
            perimetre += (perimetre.empty() ? "" : ", ") + *nom;
        }
        // An empty choice of categories stands for the whole catalogue.
        if (perimetre.empty())
            perimetre = "Tout le catalogue";
        // The unique index on open counts refuses a second one opened meanwhile elsewhere.
        db::inventaires::Comptage nouveau;
        nouveau.statut = EN_COURS;
        nouveau.perimetre = perimetre;
        nouveau.ouvert_le = horloge::maintenant_iso();
        nouveau.ouvert_par = par.nom_utilisateur;
        // The new count is read back within the same db_cursor that created it.
        return *lire(cur, db::inventaires::creer(cur, nouveau, choix));
    });
}

std::optional<Scan> lire_scan(const std::string& texte) {
    const std::string t = texte::trim(texte);
    if (t.empty())
        return std::nullopt;
    // lire_multiple recognises a quantity-and-code entry; otherwise the scan counts one unit, with
    // the whole text as the code.
    if (auto m = panier::lire_multiple(t))
        return Scan{m->quantite, m->code};
    return Scan{1, t};
}

LigneInventaire compter(std::int64_t inventaire_id, const std::string& saisie,
                        const auth::Utilisateur& par) {
    auto scan = lire_scan(saisie);
    if (!scan)
        throw ErreurMetier("Scannez ou tapez le code d'un produit.");
    // The product is looked up before the db_cursor begins, outside the count's hold.
    auto produit = models::produit_par_code(scan->code);
    if (!produit)
        throw ErreurMetier("Aucun produit pour le code « " + scan->code + " ».");
    return db::db_cursor([&](db::Curseur& cur) {
        // The count is held first, then the product's line is made sure of, and only then is the
        // quantity added, so a closed count never gets a new line.
        tenir_ouvert(cur, inventaire_id);
        assurer_ligne(cur, inventaire_id, *produit);
        // The first count takes the expected stock of that moment; later scans only add.
        if (!db::inventaires::ajouter_au_compte(cur, inventaire_id, produit->id, scan->quantite,
                                                bornes::QUANTITE_MAX, horloge::maintenant_iso(),
                                                par.nom_utilisateur))
            throw ErreurMetier("Quantité invalide pour « " + produit->nom +
                               " » : elle doit être comprise entre 0 et 1 000 000.");
        return ligne_du_produit(cur, inventaire_id, produit->id);
    });
}

LigneInventaire fixer_compte(std::int64_t inventaire_id, std::int64_t product_id,
                             std::int64_t quantite, const auth::Utilisateur& par) {
    if (quantite < 0 || quantite > bornes::QUANTITE_MAX)
        throw ErreurMetier("Quantité invalide : elle doit être comprise entre 0 et 1 000 000.");
    return db::db_cursor([&](db::Curseur& cur) {
        tenir_ouvert(cur, inventaire_id);
        // Unlike compter, this adds no line: a product without a line is refused.
        if (!db::inventaires::fixer_compte(cur, inventaire_id, product_id, quantite,
                                           horloge::maintenant_iso(), par.nom_utilisateur))
            throw ErreurMetier("Produit introuvable dans cet inventaire.");
        return ligne_du_produit(cur, inventaire_id, product_id);
    });
}

Validation valider_inventaire(std::int64_t id, const auth::Utilisateur& par,
                              bool non_comptes_a_zero) {
    exiger_admin(par, "valider un inventaire");
    return db::db_cursor([&](db::Curseur& cur) {
        const std::string maintenant = horloge::maintenant_iso();
        tenir_ouvert(cur, id);
        // The uncounted products either keep their stock, which the line records as
        // expected and counted alike, or are counted now as none on the shelf.
        db::inventaires::figer(cur, id, non_comptes_a_zero, maintenant, par.nom_utilisateur);
        Validation v;
        std::vector<LigneInventaire> lignes;
        // The lines are read after figer, so uncounted products already show as counted here.
        for (const db::inventaires::LigneComptage& l : db::inventaires::lignes(cur, id, true))
            lignes.push_back(ligne_depuis(l));
        // The totals therefore include the lines that figer has just counted.
        v.totaux = totaux(lignes);
        const std::string motif = "Inventaire #" + std::to_string(id);
        for (const LigneInventaire& l : lignes) {
            // A line that figer left uncounted gives a gap of 0 and is skipped.
            const std::int64_t ecart = l.ecart().value_or(0);
            if (ecart == 0)
                continue;
            // Added to the stock as it is now: what was sold or received since the first
            // count stays counted once.
            if (!db::stock::ajouter_sans_negatif(cur, l.product_id, ecart)) {
                // The throw leaves the function before clore, so the count stays open to be
                // recounted.
                const auto stock = db::stock::quantite(cur, l.product_id);
                throw ErreurMetier("Le stock de « " + l.nom + " » deviendrait négatif (stock : " +
                                   std::to_string(stock.value_or(0)) +
                                   ", écart : " + texte_ecart(ecart) +
                                   ") : recomptez-le, puis validez de nouveau.");
            }
            // Each adjustment is recorded as an "ajustement" movement, with "Inventaire #id" as
            // its reason and the validation's timestamp.
            db::stock::ecrire_mouvement(cur, l.product_id, "ajustement", ecart, motif, maintenant);
            ++v.mouvements;
        }
        // The closed row keeps the choice made for uncounted products.
        db::inventaires::clore(cur, id, VALIDE, maintenant, par.nom_utilisateur,
                               non_comptes_a_zero);
        return v;
    });
}

void annuler_inventaire(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par, "annuler un inventaire");
    db::db_cursor([&](db::Curseur& cur) {
        // Cancelling also requires an open count, and it changes no stock.
        tenir_ouvert(cur, id);
        db::inventaires::clore(cur, id, ANNULE, horloge::maintenant_iso(), par.nom_utilisateur);
    });
}

}  // namespace inventaire
