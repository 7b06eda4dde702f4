/*
 * Parks a cart as a stored ticket and brings it back later. mettre_en_attente checks the cart and
 * the label, then writes the ticket and its lines in one store scope. reprendre reads the ticket,
 * deletes it and reads the current products, all in one scope. After that scope, detail::relire
 * rebuilds the cart against those products. age and decrire turn a ticket into the sentence shown
 * to the cashier.
 */
#include "core/attente.h"

#include <chrono>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/attente.h"
#include "database/db.h"

namespace attente {

namespace {

// Used both when the ticket is missing and when deleting it finds no row, so a lost race and a
// stale list read the same to the user.
const char* const DEJA_REPRIS =
    "Ce ticket n'est plus en attente : une autre caisse vient sans doute de le reprendre.";

// This is positional aggregate initialisation, so the order must follow TicketAttente's fields. If
// it did not, strings of the same type such as libelle and caisse would be swapped without any
// compile error.
TicketAttente ticket_de(const db::attente::Ticket& t) {
    return {t.id, t.libelle, t.vendeur, t.caisse, t.date, t.total, t.articles};
}

std::string guillemets(const std::string& nom) {
    return "« " + nom + " »";
}

}  // namespace

std::int64_t mettre_en_attente(const panier::Panier& cart, const std::string& libelle,
                               const std::optional<std::string>& vendeur,
                               const std::string& caisse) {
    if (cart.vide())
        throw ErreurMetier("Le panier est vide : il n'y a rien à mettre en attente.");
    // The length is counted in code points after trimming, so 60 accented letters pass even at 120
    // bytes. A label made only of blanks becomes empty.
    const std::string nom = texte::trim(libelle);
    if (texte::longueur(nom) > LIBELLE_MAX)
        throw ErreurMetier("Le libellé du ticket ne peut dépasser " + std::to_string(LIBELLE_MAX) +
                           " caractères.");
    db::attente::Ticket ticket;
    ticket.libelle = nom;
    ticket.vendeur = vendeur;
    ticket.caisse = caisse;
    ticket.date = horloge::maintenant_iso();
    ticket.total = cart.total();
    // Each line keeps the product's id, name, SKU and selling price as they are now; relire
    // compares that price with the catalogue when the ticket comes back.
    std::vector<db::attente::LigneTicket> lignes;
    for (const panier::EntreePanier& e : cart.entrees())
        lignes.push_back(
            {e.produit.id, e.produit.nom, e.produit.sku, e.quantite, e.produit.prix_vente});
    return db::db_cursor(
        [&](db::Curseur& cur) { return db::attente::inserer(cur, ticket, lignes); });
}

std::vector<TicketAttente> lister_tickets() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<TicketAttente> liste;
        for (const db::attente::Ticket& t : db::attente::tickets(cur))
            liste.push_back(ticket_de(t));
        return liste;
    });
}

std::int64_t nombre_tickets() {
    return db::db_lecture([](db::Curseur& cur) { return db::attente::nombre(cur); });
}

Reprise reprendre(std::int64_t ticket_id) {
    auto [ticket, lignes, actuels] = db::db_cursor([&](db::Curseur& cur) {
        auto tete = db::attente::ticket(cur, ticket_id);
        if (!tete)
            throw ErreurMetier(DEJA_REPRIS);
        std::vector<LigneAttente> lignes;
        for (db::attente::LigneTicket& l : db::attente::lignes(cur, ticket_id))
            lignes.push_back(
                {l.product_id, std::move(l.nom), std::move(l.sku), l.quantite, l.prix_unitaire});
        // The one statement that decides who takes it: a till that read the ticket too
        // finds it gone here, once the first one's scope is committed.
        if (!db::attente::supprimer(cur, ticket_id))
            throw ErreurMetier(DEJA_REPRIS);
        // Filled in the order of lignes, one entry per line, because relire pairs the two lists by
        // index. A line without a product id gets an empty entry.
        std::vector<std::optional<models::Produit>> actuels;
        for (const LigneAttente& l : lignes)
            actuels.push_back(l.product_id ? db::attente::produit(cur, *l.product_id)
                                           : std::nullopt);
        return std::tuple{ticket_de(*tete), lignes, actuels};
    });
    // Runs after the scope has committed, so the ticket is already gone from the store whatever
    // relire removes from the cart. relire leaves the ticket field empty, which is why it is set
    // afterwards.
    Reprise r = detail::relire(lignes, actuels);
    r.ticket = std::move(ticket);
    return r;
}

void supprimer_ticket(std::int64_t ticket_id, const auth::Utilisateur& par) {
    if (par.role != "admin")
        throw ErreurMetier("Seul un administrateur peut supprimer un ticket en attente.");
    db::db_cursor([&](db::Curseur& cur) {
        if (!db::attente::supprimer(cur, ticket_id))
            throw ErreurMetier(DEJA_REPRIS);
    });
}

std::string age(const std::string& date, const std::string& maintenant) {
    auto debut = horloge::lire_iso(date);
    auto fin = horloge::lire_iso(maintenant);
    // An unreadable timestamp gives an empty string, which decrire leaves out. A date later than
    // now gives negative minutes and reads "à l'instant".
    if (!debut || !fin)
        return "";
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*fin - *debut).count();
    if (minutes < 1)
        return "à l'instant";
    if (minutes < 60)
        return "il y a " + std::to_string(minutes) + " min";
    // 125 minutes gives "il y a 2 h 05": minutes below 10 get a leading zero.
    if (minutes < 24 * 60) {
        const auto m = minutes % 60;
        return "il y a " + std::to_string(minutes / 60) + " h " + (m < 10 ? "0" : "") +
               std::to_string(m);
    }
    // Whole days, rounded down: 3000 minutes gives "il y a 2 j".
    return "il y a " + std::to_string(minutes / (24 * 60)) + " j";
}

std::string decrire(const TicketAttente& t, const std::string& maintenant) {
    std::string nom = t.libelle.empty()
                          ? "Sans libellé (" + std::to_string(t.articles) + " article(s))"
                          : guillemets(t.libelle);
    nom += " — ";
    if (t.vendeur)
        nom += *t.vendeur + ", ";
    nom += t.caisse + ", " + config::format_prix(t.total);
    const std::string depuis = age(t.date, maintenant);
    if (!depuis.empty())
        nom += ", " + depuis;
    return nom;
}

namespace detail {

Reprise relire(const std::vector<LigneAttente>& lignes,
               const std::vector<std::optional<models::Produit>>& actuels) {
    Reprise r;
    panier::Panier cart;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const LigneAttente& l = lignes[i];
        const std::optional<models::Produit>& p = i < actuels.size() ? actuels[i] : std::nullopt;
        // A missing or archived product is named by the name stored at parking, since the current
        // product may not exist.
        if (!p || p->archive) {
            r.notes.push_back(guillemets(l.nom) + " n'est plus en vente : retiré du ticket.");
            continue;
        }
        if (p->quantite <= 0) {
            r.notes.push_back(guillemets(p->nom) + " est en rupture de stock : retiré du ticket.");
            continue;
        }
        // Prices are compared at cent rounding. A change is only reported; the line stays, and the
        // product added is the current one, p.
        if (models::arrondi_centime(p->prix_vente) != models::arrondi_centime(l.prix_unitaire))
            r.notes.push_back(guillemets(p->nom) + " : prix passé de " +
                              config::format_prix(l.prix_unitaire) + " à " +
                              config::format_prix(p->prix_vente) + ".");
        // The entry may already hold units from an earlier line for the same product. Measuring
        // before and after gives what ajouter took for this line alone: a line of 5 that adds 2 is
        // noted "ramenée de 5 à 2".
        const std::int64_t avant = cart.entree(p->id) ? cart.entree(p->id)->quantite : 0;
        cart.ajouter(*p, l.quantite);
        const std::int64_t pris = cart.entree(p->id)->quantite - avant;
        if (pris < l.quantite)
            r.notes.push_back(guillemets(p->nom) + " : quantité ramenée de " +
                              std::to_string(l.quantite) + " à " + std::to_string(pris) +
                              " (stock).");
    }
    r.entrees = cart.entrees();
    return r;
}

}  // namespace detail

}  // namespace attente
