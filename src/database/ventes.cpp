/*
 * SQL for sales, their lines, payments and payment modes, run on the caller's Curseur so the
 * caller owns the transaction. Sale rows are read with SELECT * and mapped by vente_de. Creating,
 * destocking, line writing and cashing in are separate calls (inserer, retirer_stock,
 * inserer_lignes, encaisser) that the caller sequences.
 */
#include "database/ventes.h"

namespace db::ventes {

namespace {

// gros is stored as an integer, and any nonzero value reads as true; the _opt readers keep NULL
// columns as empty optionals.
Vente vente_de(const Ligne& l) {
    Vente v;
    v.id = l.entier("id");
    v.date = l.texte("date");
    v.total = l.reel("total");
    v.mode_paiement = l.texte_opt("mode_paiement");
    v.vendeur = l.texte_opt("vendeur");
    v.remise_ticket = l.reel("remise_ticket");
    v.gros = l.entier("gros") != 0;
    v.remise_autorisee_par = l.texte_opt("remise_autorisee_par");
    v.caisse = l.texte("caisse");
    v.montant_recu = l.reel_opt("montant_recu");
    v.monnaie_rendue = l.reel_opt("monnaie_rendue");
    v.cle = l.texte_opt("cle_vente");
    return v;
}

}  // namespace

std::optional<Vente> vente(Curseur& cur, std::int64_t id) {
    // No row for the id gives nullopt.
    auto l = cur.un("SELECT * FROM sales WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return vente_de(*l);
}

std::optional<std::pair<std::int64_t, double>> par_cle(Curseur& cur, const std::string& cle) {
    auto l = cur.un("SELECT id, total FROM sales WHERE cle_vente = ?", cle);
    if (!l)
        return std::nullopt;
    return std::pair{l->entier("id"), l->reel("total")};
}

std::vector<Vente> dernieres(Curseur& cur, std::int64_t limite) {
    std::vector<Vente> r;
    // Ties on the date are broken by the higher id first.
    for (const Ligne& l :
         cur.tous("SELECT * FROM sales ORDER BY date DESC, id DESC LIMIT ?", limite))
        r.push_back(vente_de(l));
    return r;
}

std::optional<std::int64_t> derniere_id(Curseur& cur) {
    return cur.scalaire<std::int64_t>("SELECT MAX(id) FROM sales");
}

Periode periode(Curseur& cur, const std::string& debut, const std::string& fin) {
    // One statement returns the count, the sales total and the refunds; parameters bind in text
    // order, so the subquery takes the first debut and fin. An aggregate always yields one row,
    // which is why l is dereferenced without a check.
    auto l = cur.un(
        "SELECT COUNT(*) AS nombre, COALESCE(SUM(total), 0) AS somme,"
        " (SELECT COALESCE(SUM(total), 0) FROM sale_returns WHERE date >= ? AND date < ?)"
        " AS rembourse FROM sales WHERE date >= ? AND date < ?",
        debut, fin, debut, fin);
    return {l->entier("nombre"), l->reel("somme"), l->reel("rembourse")};
}

std::optional<ProduitVendable> produit_vendable(Curseur& cur, std::int64_t product_id) {
    // Archived products count as not for sale.
    auto p = cur.un(
        "SELECT nom, quantite, prix_achat, prix_vente FROM products WHERE id = ? AND archive = 0",
        product_id);
    if (!p)
        return std::nullopt;
    return ProduitVendable{p->texte("nom"), p->entier("quantite"), p->reel("prix_achat"),
                           p->reel("prix_vente")};
}

std::int64_t inserer(Curseur& cur, const Vente& v) {
    // RETURNING id hands back the new row's id.
    return cur.inserer(
        "INSERT INTO sales (date, total, mode_paiement, vendeur, remise_ticket, gros,"
        " remise_autorisee_par, caisse, cle_vente) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " RETURNING id",
        v.date, v.total, v.mode_paiement, v.vendeur, v.remise_ticket, v.gros,
        v.remise_autorisee_par, v.caisse, v.cle);
}

std::optional<std::int64_t> retirer_stock(Curseur& cur,
                                          const std::map<std::int64_t, std::int64_t>& demande) {
    // The update takes effect only while enough units remain. A result other than 1 means the
    // stock was short or the id unknown, and the products earlier in the map have already been
    // decremented when it returns.
    auto baisse =
        cur.requete("UPDATE products SET quantite = quantite - ? WHERE id = ? AND quantite >= ?");
    for (const auto& [product_id, voulu] : demande)
        if (Curseur::relancer(baisse, voulu, product_id, voulu) != 1)
            return product_id;
    return std::nullopt;
}

void inserer_lignes(Curseur& cur, std::int64_t sale_id, const std::vector<LigneVente>& lignes,
                    const std::string& motif, const std::string& date) {
    // Both statements are prepared once and rerun for each line.
    auto article = cur.requete(
        "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, cout_unitaire,"
        " sous_total, prix_catalogue, remise, remise_ticket) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto mouvement = cur.requete(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
        " VALUES (?, 'sortie', ?, ?, ?)");
    for (const LigneVente& l : lignes) {
        Curseur::relancer(article, sale_id, l.product_id, l.quantite, l.prix_unitaire,
                          l.cout_unitaire, l.sous_total, l.prix_catalogue, l.remise,
                          l.remise_ticket);
        // Each line writes a 'sortie' movement of its quantity, with the shared motif and date.
        Curseur::relancer(mouvement, l.product_id, l.quantite, motif, date);
    }
}

std::vector<LigneVente> lignes(Curseur& cur, std::int64_t sale_id) {
    std::vector<LigneVente> r;
    // The inner join leaves out any line whose product row does not exist.
    for (const Ligne& l : cur.tous("SELECT si.*, p.nom AS nom, p.sku AS sku FROM sale_items si"
                                   " JOIN products p ON p.id = si.product_id"
                                   " WHERE si.sale_id = ? ORDER BY si.id",
                                   sale_id)) {
        LigneVente v;
        v.id = l.entier("id");
        v.sale_id = l.entier("sale_id");
        v.product_id = l.entier("product_id");
        v.quantite = l.entier("quantite");
        v.prix_unitaire = l.reel("prix_unitaire");
        v.cout_unitaire = l.reel("cout_unitaire");
        v.sous_total = l.reel("sous_total");
        v.prix_catalogue = l.reel_opt("prix_catalogue");
        v.remise = l.reel("remise");
        v.remise_ticket = l.reel("remise_ticket");
        v.nom = l.texte("nom");
        v.sku = l.texte("sku");
        r.push_back(std::move(v));
    }
    return r;
}

void encaisser(Curseur& cur, std::int64_t sale_id, std::optional<double> montant_recu,
               std::optional<double> monnaie_rendue, std::optional<std::int64_t> session_id,
               const std::vector<Paiement>& paiements, const std::string& caisse) {
    // Updates the sale's row first; each payment then gets its own row, stamped with the same
    // caisse.
    cur.executer(
        "UPDATE sales SET montant_recu = ?, monnaie_rendue = ?, session_id = ? WHERE id = ?",
        montant_recu, monnaie_rendue, session_id, sale_id);
    auto ecrire = cur.requete(
        "INSERT INTO sale_payments (sale_id, mode, montant, reference, caisse)"
        " VALUES (?, ?, ?, ?, ?)");
    for (const Paiement& p : paiements)
        Curseur::relancer(ecrire, sale_id, p.mode, p.montant, p.reference, caisse);
}

std::vector<Paiement> paiements(Curseur& cur, std::int64_t sale_id) {
    std::vector<Paiement> r;
    for (const Ligne& l : cur.tous(
             "SELECT mode, montant, reference FROM sale_payments WHERE sale_id = ? ORDER BY id",
             sale_id))
        r.push_back({l.texte("mode"), l.reel("montant"), l.texte_opt("reference")});
    return r;
}

std::vector<Mode> modes(Curseur& cur) {
    std::vector<Mode> r;
    // contient guards a store without a credit column, where credit reads as false.
    for (const Ligne& l : cur.tous("SELECT * FROM payment_modes ORDER BY ordre, id"))
        r.push_back({l.entier("id"), l.texte("nom"), l.entier("actif") != 0,
                     l.entier("reference_requise") != 0,
                     l.contient("credit") && l.entier("credit") != 0});
    return r;
}

void enregistrer_modes(Curseur& cur, const std::vector<Mode>& modes) {
    // Renames may swap names: park every stored name first so that UNIQUE holds. A parked
    // name begins with a blank, which no trimmed name does.
    cur.executer("UPDATE payment_modes SET nom = ' ' || id");
    // Positions follow the list's order, starting at 0.
    std::int64_t ordre = 0;
    for (const Mode& m : modes) {
        // Id 0 inserts a new mode, and any other id updates that row; credit is never written.
        if (m.id == 0)
            cur.executer(
                "INSERT INTO payment_modes (nom, ordre, actif, reference_requise)"
                " VALUES (?, ?, ?, ?)",
                m.nom, ordre, m.actif, m.reference_requise);
        else
            cur.executer(
                "UPDATE payment_modes SET nom = ?, ordre = ?, actif = ?, reference_requise = ?"
                " WHERE id = ?",
                m.nom, ordre, m.actif, m.reference_requise, m.id);
        ++ordre;
    }
}

}  // namespace db::ventes
