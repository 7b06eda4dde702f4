/*
 * Runs the SQL for parked tickets on the caller's Curseur: inserting a ticket with its lines,
 * listing or counting tickets, fetching one ticket or its lines, deleting a ticket, and reading a
 * product. Ticket rows all come from the shared TICKET_SELECT and are mapped by ticket_de. Line
 * order is kept through a rank numbered at insertion.
 */
#include "database/attente.h"

namespace db::attente {

namespace {

// Ends with a space so callers can append a WHERE or ORDER BY clause. articles sums the line
// quantities and is 0 for a ticket without lines.
const char* const TICKET_SELECT =
    "SELECT t.id, t.libelle, t.vendeur, t.caisse, t.date, t.total,"
    " (SELECT COALESCE(SUM(i.quantite), 0) FROM parked_ticket_items i"
    " WHERE i.ticket_id = t.id) AS articles FROM parked_tickets t ";

Ticket ticket_de(const Ligne& l) {
    return {l.entier("id"),  l.texte("libelle"), l.texte_opt("vendeur"), l.texte("caisse"),
            l.texte("date"), l.reel("total"),    l.entier("articles")};
}

}  // namespace

std::int64_t inserer(Curseur& cur, const Ticket& t, const std::vector<LigneTicket>& lignes) {
    // RETURNING id yields the new ticket's id, which the line rows reference.
    const std::int64_t id = cur.inserer(
        "INSERT INTO parked_tickets (libelle, vendeur, caisse, date, total)"
        " VALUES (?, ?, ?, ?, ?) RETURNING id",
        t.libelle, t.vendeur, t.caisse, t.date, t.total);
    // The statement is prepared once and rerun for each line. rang counts from 1 in the vector's
    // order, and lignes reads the lines back by that rank.
    auto ligne = cur.requete(
        "INSERT INTO parked_ticket_items (ticket_id, rang, product_id, nom, sku, quantite,"
        " prix_unitaire) VALUES (?, ?, ?, ?, ?, ?, ?)");
    std::int64_t rang = 0;
    for (const LigneTicket& l : lignes)
        Curseur::relancer(ligne, id, ++rang, l.product_id, l.nom, l.sku, l.quantite,
                          l.prix_unitaire);
    return id;
}

std::vector<Ticket> tickets(Curseur& cur) {
    std::vector<Ticket> liste;
    for (const Ligne& l : cur.tous(std::string(TICKET_SELECT) + "ORDER BY t.date, t.id"))
        liste.push_back(ticket_de(l));
    return liste;
}

std::int64_t nombre(Curseur& cur) {
    // value_or(0) covers a count that comes back empty.
    return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM parked_tickets").value_or(0);
}

std::optional<Ticket> ticket(Curseur& cur, std::int64_t id) {
    auto l = cur.un(std::string(TICKET_SELECT) + "WHERE t.id = ?", id);
    if (!l)
        return std::nullopt;
    return ticket_de(*l);
}

std::vector<LigneTicket> lignes(Curseur& cur, std::int64_t id) {
    std::vector<LigneTicket> r;
    for (const Ligne& l : cur.tous("SELECT product_id, nom, sku, quantite, prix_unitaire FROM"
                                   " parked_ticket_items WHERE ticket_id = ? ORDER BY rang, id",
                                   id))
        r.push_back({l.entier_opt("product_id"), l.texte("nom"), l.texte("sku"),
                     l.entier("quantite"), l.reel("prix_unitaire")});
    return r;
}

bool supprimer(Curseur& cur, std::int64_t id) {
    // True only when exactly one row was deleted. When another caller has already removed the
    // ticket, 0 rows are deleted and the result is false.
    return cur.executer("DELETE FROM parked_tickets WHERE id = ?", id) == 1;
}

std::optional<models::Produit> produit(Curseur& cur, std::int64_t id) {
    auto l = cur.un(
        "SELECT id, sku, nom, category_id, prix_achat, prix_vente, quantite, seuil_alerte,"
        " code_barres, archive FROM products WHERE id = ?",
        id);
    if (!l)
        return std::nullopt;
    models::Produit p;
    p.id = l->entier("id");
    p.sku = l->texte("sku");
    p.nom = l->texte("nom");
    p.category_id = l->entier_opt("category_id");
    p.prix_achat = l->reel("prix_achat");
    p.prix_vente = l->reel("prix_vente");
    p.quantite = l->entier("quantite");
    p.seuil_alerte = l->entier("seuil_alerte");
    p.code_barres = l->texte_opt("code_barres");
    p.archive = l->entier("archive") != 0;
    // The margin is not stored; it is computed from the two prices and rounded to the cent.
    p.marge = models::arrondi_centime(p.prix_vente - p.prix_achat);
    return p;
}

}  // namespace db::attente
