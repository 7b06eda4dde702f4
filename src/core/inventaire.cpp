#include "core/inventaire.h"

#include <algorithm>

#include "base/bornes.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/paiements.h"
#include "core/panier.h"
#include "database/db.h"
#include "database/models.h"

namespace inventaire {

namespace {

// The lines with what the screen shows: an uncounted product of an open count expects
// the stock of the moment; the cost is the product's until the validation froze it.
constexpr const char* SELECT_LIGNES =
    "SELECT l.id, l.product_id, p.sku, p.nom, c.nom AS categorie,"
    " CASE WHEN l.compte IS NULL AND s.statut = 'en cours' THEN p.quantite"
    " ELSE l.theorique END AS theorique,"
    " l.compte, l.premier_comptage, l.compte_par,"
    " COALESCE(l.prix_achat, p.prix_achat) AS prix_achat"
    " FROM stock_count_lines l JOIN stock_counts s ON s.id = l.count_id"
    " JOIN products p ON p.id = l.product_id LEFT JOIN categories c ON c.id = p.category_id"
    " WHERE l.count_id = ?";

LigneInventaire ligne_depuis(const db::Ligne& l) {
    LigneInventaire r;
    r.id = l.entier("id");
    r.product_id = l.entier("product_id");
    r.sku = l.texte("sku");
    r.nom = l.texte("nom");
    r.categorie = l.texte_opt("categorie");
    r.theorique = l.entier("theorique");
    r.compte = l.entier_opt("compte");
    r.premier_comptage = l.texte_opt("premier_comptage");
    r.compte_par = l.texte_opt("compte_par");
    r.prix_achat = l.reel("prix_achat");
    return r;
}

Inventaire inventaire_depuis(const db::Ligne& l) {
    return {l.entier("id"),          l.texte("statut"),
            l.texte("perimetre"),    l.texte("ouvert_le"),
            l.texte("ouvert_par"),   l.texte_opt("clos_le"),
            l.texte_opt("clos_par"), l.entier("non_comptes_a_zero") != 0};
}

std::optional<Inventaire> lire(db::Curseur& cur, std::int64_t id) {
    auto l = cur.un("SELECT * FROM stock_counts WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return inventaire_depuis(*l);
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
    throw ErreurMetier("L'inventaire #" + std::to_string(id) + " est " +
                       (inv->statut == VALIDE ? "déjà validé" : "annulé") +
                       " : il ne peut plus être modifié.");
}

// Every change to a count first touches its row while it is open: the row is then held
// until the change commits, so a validation waits for a scan in flight (and the reverse)
// and no count changes once closed.
void tenir_ouvert(db::Curseur& cur, std::int64_t id) {
    if (cur.executer("UPDATE stock_counts SET derniere_saisie = ? WHERE id = ? AND statut = ?",
                     horloge::maintenant_iso(), id, EN_COURS) != 1)
        refuser_clos(cur, id);
}

LigneInventaire ligne_du_produit(db::Curseur& cur, std::int64_t id, std::int64_t product_id) {
    auto l = cur.un(std::string(SELECT_LIGNES) + " AND l.product_id = ?", id, product_id);
    if (!l)
        throw ErreurMetier("Produit introuvable dans cet inventaire.");
    return ligne_depuis(*l);
}

// The product's line, added now for a product of the count's categories created since it
// was opened.
void assurer_ligne(db::Curseur& cur, std::int64_t id, const models::Produit& p) {
    if (cur.un("SELECT 1 FROM stock_count_lines WHERE count_id = ? AND product_id = ?", id, p.id))
        return;
    const bool dans_le_perimetre =
        !cur.un("SELECT 1 FROM stock_count_categories WHERE count_id = ?", id) ||
        (p.category_id && cur.un("SELECT 1 FROM stock_count_categories WHERE count_id = ? AND "
                                 "category_id = ?",
                                 id, *p.category_id));
    if (!dans_le_perimetre)
        throw ErreurMetier("« " + p.nom + " » n'est pas dans les catégories de cet inventaire.");
    cur.executer(
        "INSERT INTO stock_count_lines (count_id, product_id, theorique)"
        " SELECT CAST(? AS INTEGER), id, quantite FROM products WHERE id = ?",
        id, p.id);
}

void ajouter_vers(std::int64_t& total, double& valeur, const LigneInventaire& l) {
    total += *l.ecart();
    valeur = paiements::detail::arrondi(valeur + l.valeur_ecart());
}

}  // namespace

std::optional<std::int64_t> LigneInventaire::ecart() const {
    if (!compte)
        return std::nullopt;
    return *compte - theorique;
}

double LigneInventaire::valeur_ecart() const {
    return paiements::detail::arrondi(static_cast<double>(ecart().value_or(0)) * prix_achat);
}

Totaux totaux(const std::vector<LigneInventaire>& lignes) {
    Totaux t;
    for (const LigneInventaire& l : lignes) {
        ++t.produits;
        if (!l.compte)
            continue;
        ++t.comptes;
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
    return (ecart > 0 ? "+" : "") + std::to_string(ecart);
}

std::optional<Inventaire> inventaire_en_cours() {
    return db::db_lecture([](db::Curseur& cur) -> std::optional<Inventaire> {
        auto l = cur.un("SELECT * FROM stock_counts WHERE statut = ?", EN_COURS);
        if (!l)
            return std::nullopt;
        return inventaire_depuis(*l);
    });
}

std::optional<Inventaire> inventaire_par_id(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) { return lire(cur, id); });
}

std::vector<Inventaire> lister_inventaires() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<Inventaire> liste;
        for (const db::Ligne& l : cur.tous("SELECT * FROM stock_counts ORDER BY id DESC"))
            liste.push_back(inventaire_depuis(l));
        return liste;
    });
}

std::vector<LigneInventaire> lignes_inventaire(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<LigneInventaire> liste;
        for (const db::Ligne& l : cur.tous(
                 std::string(SELECT_LIGNES) + " ORDER BY COALESCE(c.nom, ''), p.nom, p.id", id))
            liste.push_back(ligne_depuis(l));
        return liste;
    });
}

Inventaire ouvrir_inventaire(const auth::Utilisateur& par,
                             const std::vector<std::int64_t>& categories) {
    exiger_admin(par, "ouvrir un inventaire");
    std::vector<std::int64_t> choix = categories;
    std::sort(choix.begin(), choix.end());
    choix.erase(std::unique(choix.begin(), choix.end()), choix.end());
    return db::db_cursor([&](db::Curseur& cur) {
        if (auto ouvert = cur.scalaire<std::int64_t>("SELECT id FROM stock_counts WHERE statut = ?",
                                                     EN_COURS))
            throw ErreurMetier("L'inventaire #" + std::to_string(*ouvert) +
                               " est déjà en cours : validez-le ou annulez-le d'abord.");
        std::string perimetre;
        for (std::int64_t c : choix) {
            auto nom = cur.scalaire<std::string>("SELECT nom FROM categories WHERE id = ?", c);
            if (!nom)
                throw ErreurMetier("Catégorie introuvable.");
            perimetre += (perimetre.empty() ? "" : ", ") + *nom;
        }
        if (perimetre.empty())
            perimetre = "Tout le catalogue";
        // The unique index on open counts refuses a second one opened meanwhile elsewhere.
        auto id = cur.scalaire<std::int64_t>(
            "INSERT INTO stock_counts (statut, perimetre, ouvert_le, ouvert_par)"
            " VALUES (?, ?, ?, ?) RETURNING id",
            EN_COURS, perimetre, horloge::maintenant_iso(), par.nom_utilisateur);
        for (std::int64_t c : choix)
            cur.executer("INSERT INTO stock_count_categories (count_id, category_id) VALUES (?, ?)",
                         *id, c);
        // The count's id is cast: a bare parameter in a SELECT list has no type on the server.
        const std::string lignes =
            "INSERT INTO stock_count_lines (count_id, product_id, theorique)"
            " SELECT CAST(? AS INTEGER), id, quantite FROM products WHERE archive = 0";
        if (choix.empty())
            cur.executer(lignes, *id);
        else
            cur.executer(lignes +
                             " AND category_id IN (SELECT category_id FROM "
                             "stock_count_categories WHERE count_id = ?)",
                         *id, *id);
        return *lire(cur, *id);
    });
}

std::optional<Scan> lire_scan(const std::string& texte) {
    const std::string t = texte::trim(texte);
    if (t.empty())
        return std::nullopt;
    if (auto m = panier::detail::lire_multiple(t))
        return Scan{m->quantite, m->code};
    return Scan{1, t};
}

LigneInventaire compter(std::int64_t inventaire_id, const std::string& saisie,
                        const auth::Utilisateur& par) {
    auto scan = lire_scan(saisie);
    if (!scan)
        throw ErreurMetier("Scannez ou tapez le code d'un produit.");
    auto produit = models::produit_par_code(scan->code);
    if (!produit)
        throw ErreurMetier("Aucun produit pour le code « " + scan->code + " ».");
    return db::db_cursor([&](db::Curseur& cur) {
        tenir_ouvert(cur, inventaire_id);
        assurer_ligne(cur, inventaire_id, *produit);
        // The first count takes the expected stock of that moment; later scans only add.
        if (cur.executer(
                "UPDATE stock_count_lines SET"
                " theorique = CASE WHEN compte IS NULL THEN"
                " (SELECT p.quantite FROM products p WHERE p.id = stock_count_lines.product_id)"
                " ELSE theorique END,"
                " premier_comptage = CASE WHEN compte IS NULL THEN ? ELSE premier_comptage END,"
                " compte = COALESCE(compte, 0) + ?, compte_par = ?"
                " WHERE count_id = ? AND product_id = ? AND COALESCE(compte, 0) + ? <= ?",
                horloge::maintenant_iso(), scan->quantite, par.nom_utilisateur, inventaire_id,
                produit->id, scan->quantite, bornes::QUANTITE_MAX) != 1)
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
        if (cur.executer("UPDATE stock_count_lines SET"
                         " theorique = (SELECT p.quantite FROM products p"
                         " WHERE p.id = stock_count_lines.product_id),"
                         " premier_comptage = ?, compte = ?, compte_par = ?"
                         " WHERE count_id = ? AND product_id = ?",
                         horloge::maintenant_iso(), quantite, par.nom_utilisateur, inventaire_id,
                         product_id) != 1)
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
        cur.executer(
            "UPDATE stock_count_lines SET"
            " theorique = (SELECT p.quantite FROM products p"
            " WHERE p.id = stock_count_lines.product_id),"
            " compte = CASE WHEN ? = 1 THEN 0 ELSE NULL END,"
            " premier_comptage = CASE WHEN ? = 1 THEN ? ELSE NULL END,"
            " compte_par = CASE WHEN ? = 1 THEN ? ELSE NULL END"
            " WHERE count_id = ? AND compte IS NULL",
            non_comptes_a_zero ? 1 : 0, non_comptes_a_zero ? 1 : 0, maintenant,
            non_comptes_a_zero ? 1 : 0, par.nom_utilisateur, id);
        cur.executer(
            "UPDATE stock_count_lines SET prix_achat = (SELECT p.prix_achat FROM products p"
            " WHERE p.id = stock_count_lines.product_id) WHERE count_id = ?",
            id);
        Validation v;
        std::vector<LigneInventaire> lignes;
        for (const db::Ligne& l : cur.tous(std::string(SELECT_LIGNES) + " ORDER BY l.id", id))
            lignes.push_back(ligne_depuis(l));
        v.totaux = totaux(lignes);
        const std::string motif = "Inventaire #" + std::to_string(id);
        for (const LigneInventaire& l : lignes) {
            const std::int64_t ecart = l.ecart().value_or(0);
            if (ecart == 0)
                continue;
            // Added to the stock as it is now: what was sold or received since the first
            // count stays counted once.
            if (cur.executer("UPDATE products SET quantite = quantite + ? WHERE id = ? AND "
                             "quantite + ? >= 0",
                             ecart, l.product_id, ecart) != 1) {
                const auto stock = cur.scalaire<std::int64_t>(
                    "SELECT quantite FROM products WHERE id = ?", l.product_id);
                throw ErreurMetier("Le stock de « " + l.nom + " » deviendrait négatif (stock : " +
                                   std::to_string(stock.value_or(0)) +
                                   ", écart : " + texte_ecart(ecart) +
                                   ") : recomptez-le, puis validez de nouveau.");
            }
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
                " VALUES (?, 'ajustement', ?, ?, ?)",
                l.product_id, ecart, motif, maintenant);
            ++v.mouvements;
        }
        cur.executer(
            "UPDATE stock_counts SET statut = ?, clos_le = ?, clos_par = ?, non_comptes_a_zero = ?"
            " WHERE id = ?",
            VALIDE, maintenant, par.nom_utilisateur, non_comptes_a_zero ? 1 : 0, id);
        return v;
    });
}

void annuler_inventaire(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par, "annuler un inventaire");
    db::db_cursor([&](db::Curseur& cur) {
        tenir_ouvert(cur, id);
        cur.executer("UPDATE stock_counts SET statut = ?, clos_le = ?, clos_par = ? WHERE id = ?",
                     ANNULE, horloge::maintenant_iso(), par.nom_utilisateur, id);
    });
}

}  // namespace inventaire
