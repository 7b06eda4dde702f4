/*
 * Lets an administrator edit the shop's categories. Each change checks the role before opening a
 * write cursor, then reads the target inside that cursor so a missing id fails with "Catégorie
 * introuvable.", and only then calls the store. Names go through nom_libre, which trims them,
 * limits their length and compares them folded against every other category. Listing only reads.
 */
#include "core/categories.h"

#include <algorithm>

#include "base/erreurs.h"
#include "base/texte.h"
#include "database/categories.h"
#include "database/db.h"

namespace categories {

namespace {

// Only the exact role "admin" passes.
void exiger_admin(const auth::Utilisateur& par) {
    if (par.role != "admin")
        throw ErreurMetier("Seul un administrateur peut modifier les catégories.");
}

// Also called just for the existence check, with its result dropped.
db::categories::Ligne lire(db::Curseur& cur, std::int64_t id) {
    auto c = db::categories::lire(cur, id);
    if (!c)
        throw ErreurMetier("Catégorie introuvable.");
    return *c;
}

// The trimmed name, checked against the others (case and accents ignored).
std::string nom_libre(db::Curseur& cur, const std::string& saisi, std::int64_t sauf) {
    std::string nom = texte::trim(saisi);
    if (nom.empty())
        throw ErreurMetier("Le nom de la catégorie est obligatoire.");
    // The 60-character limit is measured with texte::longueur on the trimmed name.
    if (texte::longueur(nom) > 60)
        throw ErreurMetier("Le nom de la catégorie est trop long (60 caractères au plus).");
    // sauf stops a category from clashing with itself, so a rename that changes only case or
    // accents passes; creer passes 0.
    const std::string cle = texte::replier(nom);
    for (const db::categories::Ligne& c : db::categories::toutes(cur))
        if (c.id != sauf && texte::replier(c.nom) == cle)
            throw ErreurMetier("La catégorie « " + c.nom + " » existe déjà.");
    return nom;
}

}  // namespace

std::vector<Categorie> lister() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<Categorie> liste;
        for (const db::categories::Ligne& c : db::categories::toutes(cur))
            liste.push_back({c.id, c.nom, c.base});
        return liste;
    });
}

std::int64_t creer(const std::string& nom, const auth::Utilisateur& par) {
    exiger_admin(par);
    return db::db_cursor(
        [&](db::Curseur& cur) { return db::categories::creer(cur, nom_libre(cur, nom, 0)); });
}

void renommer(std::int64_t id, const std::string& nom, const auth::Utilisateur& par) {
    exiger_admin(par);
    db::db_cursor([&](db::Curseur& cur) {
        // Existence is checked first, so a wrong id reports the category as missing before any
        // rename is attempted.
        lire(cur, id);
        db::categories::renommer(cur, id, nom_libre(cur, nom, id));
    });
}

void deplacer(std::int64_t id, int sens, const auth::Utilisateur& par) {
    exiger_admin(par);
    // A zero direction returns after the role check, without opening a cursor.
    if (sens == 0)
        return;
    db::db_cursor([&](db::Curseur& cur) {
        lire(cur, id);
        // Renumbered whole: older stores, or two tills editing at once, may leave equal
        // ranks, and a swap of equal ranks would move nothing.
        std::vector<db::categories::Ligne> liste = db::categories::toutes(cur);
        auto it = std::find_if(liste.begin(), liste.end(),
                               [&](const db::categories::Ligne& c) { return c.id == id; });
        const auto rang = it - liste.begin();
        // With five categories, moving rank 0 up gives -1 and moving rank 4 down gives 5; both
        // fall outside the list, so nothing changes.
        const auto voisin = rang + (sens < 0 ? -1 : 1);
        if (voisin < 0 || voisin >= static_cast<std::ptrdiff_t>(liste.size()))
            return;
        std::swap(liste[static_cast<std::size_t>(rang)], liste[static_cast<std::size_t>(voisin)]);
        // After the swap, every category is given ranks 1, 2, 3… in list order.
        std::int64_t ordre = 0;
        for (const db::categories::Ligne& c : liste)
            db::categories::placer(cur, c.id, ++ordre);
    });
}

std::int64_t fusionner(std::int64_t source, std::int64_t cible, const auth::Utilisateur& par) {
    exiger_admin(par);
    // Merging a category into itself is refused before the store is opened.
    if (source == cible)
        throw ErreurMetier("Choisissez une autre catégorie où ranger ses produits.");
    return db::db_cursor([&](db::Curseur& cur) {
        lire(cur, source);
        lire(cur, cible);
        // Returns the store's count of moved products.
        return db::categories::fusionner(cur, source, cible);
    });
}

void supprimer(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par);
    db::db_cursor([&](db::Curseur& cur) {
        const db::categories::Ligne c = lire(cur, id);
        if (c.base)
            throw ErreurMetier("« " + c.nom +
                               " » est une catégorie de base : elle ne se supprime pas, mais "
                               "peut être fusionnée dans une autre.");
        const std::int64_t n = db::categories::nombre_produits(cur, id);
        // A category that still holds products is refused with its count, e.g. "contient 1
        // produit" or "contient 3 produits".
        if (n > 0)
            throw ErreurMetier("« " + c.nom + " » contient " + std::to_string(n) +
                               (n > 1 ? " produits" : " produit") +
                               " : fusionnez-la dans une autre catégorie pour les déplacer.");
        db::categories::supprimer(cur, id);
    });
}

}  // namespace categories
