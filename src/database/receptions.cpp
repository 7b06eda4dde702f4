/*
 * Reads and writes goods receptions: a header in receptions with its lines in reception_items,
 * created as 'brouillon' and later marked 'validée'. Headers are always read through
 * SELECT_ENTETE, which adds the supplier's name and totals computed from the lines.
 * modifier_brouillon, valider and supprimer_brouillon act only on a draft and report through their
 * return value whether they did. The stock side (etat_produit taking the product row with the
 * dialect's suffix, recevoir, ecrire_couts, fixer_cout, ecrire_ajustement) is a set of single
 * statements whose order the caller sets.
 */
#include "database/receptions.h"

namespace db::receptions {

namespace {

// The header with its supplier's name and its lines' figures.
constexpr const char* SELECT_ENTETE =
    "SELECT r.*, f.nom AS fournisseur,"
    " (SELECT COALESCE(SUM(i.quantite * i.cout_unitaire), 0) FROM reception_items i"
    " WHERE i.reception_id = r.id) AS total,"
    " (SELECT COALESCE(SUM(i.quantite), 0) FROM reception_items i"
    " WHERE i.reception_id = r.id) AS articles,"
    " (SELECT COUNT(*) FROM reception_items i WHERE i.reception_id = r.id) AS nb_lignes"
    " FROM receptions r LEFT JOIN suppliers f ON f.id = r.supplier_id ";

// supplier_id and fournisseur are optional because of the LEFT JOIN: a reception without a
// supplier keeps its row with both NULL.
Entete entete_depuis(const db::Ligne& l) {
    Entete e;
    e.id = l.entier("id");
    e.statut = l.texte("statut");
    e.supplier_id = l.entier_opt("supplier_id");
    e.fournisseur = l.texte_opt("fournisseur");
    e.reference_facture = l.texte_opt("reference_facture");
    e.cree_le = l.texte("cree_le");
    e.cree_par = l.texte_opt("cree_par");
    e.valide_le = l.texte_opt("valide_le");
    e.valide_par = l.texte_opt("valide_par");
    e.total = l.reel("total");
    e.articles = l.entier("articles");
    e.nb_lignes = l.entier("nb_lignes");
    return e;
}

}  // namespace

std::optional<Entete> entete(Curseur& cur, std::int64_t id, bool tenir) {
    // The row is held first (a lock cannot go with the aggregates), then read whole.
    if (tenir &&
        !cur.un("SELECT id FROM receptions WHERE id = ?" + cur.dialecte().pour_modifier(), id))
        return std::nullopt;
    // SELECT_ENTETE ends in a space, so "WHERE" can be appended directly.
    auto l = cur.un(std::string(SELECT_ENTETE) + "WHERE r.id = ?", id);
    if (!l)
        return std::nullopt;
    return entete_depuis(*l);
}

std::vector<Entete> liste(Curseur& cur, const Filtre& filtre) {
    // "WHERE 1 = 1" lets each filter append " AND ..."; values are pushed in placeholder order.
    std::string sql = std::string(SELECT_ENTETE) + "WHERE 1 = 1";
    std::vector<Valeur> valeurs;
    if (filtre.supplier_id) {
        sql += " AND r.supplier_id = ?";
        valeurs.emplace_back(*filtre.supplier_id);
    }
    // Without brouillons, only validated receptions are listed.
    if (!filtre.brouillons)
        sql += " AND r.statut = 'validée'";
    if (filtre.debut) {
        // A reception is dated by its validation, else by its creation; the period is [debut,
        // fin).
        sql += " AND COALESCE(r.valide_le, r.cree_le) >= ?";
        valeurs.emplace_back(*filtre.debut);
    }
    if (filtre.fin) {
        sql += " AND COALESCE(r.valide_le, r.cree_le) < ?";
        valeurs.emplace_back(*filtre.fin);
    }
    sql += " ORDER BY r.id DESC";
    auto stmt = cur.requete(sql);
    int i = 1;
    for (const Valeur& v : valeurs)
        stmt.lier(i++, v);
    std::vector<Entete> resultat;
    while (stmt.suivante())
        resultat.push_back(entete_depuis(db::Ligne(stmt)));
    return resultat;
}

std::vector<Ligne> lignes(Curseur& cur, std::int64_t id) {
    std::vector<Ligne> resultat;
    // Lines come in their entry order (rang), then by id; cout_avant and cout_apres stay NULL
    // until ecrire_couts writes them.
    for (const db::Ligne& l :
         cur.tous("SELECT i.*, p.sku, p.nom, p.code_barres FROM reception_items i"
                  " JOIN products p ON p.id = i.product_id WHERE i.reception_id = ? ORDER BY "
                  "i.rang, i.id",
                  id)) {
        resultat.push_back({l.entier("id"), l.entier("rang"), l.entier("product_id"),
                            l.texte("sku"), l.texte("nom"), l.texte_opt("code_barres"),
                            l.entier("quantite"), l.reel("cout_unitaire"), l.reel_opt("cout_avant"),
                            l.reel_opt("cout_apres")});
    }
    return resultat;
}

std::int64_t creer(Curseur& cur, std::optional<std::int64_t> supplier_id,
                   const std::optional<std::string>& reference, const std::string& date,
                   const std::optional<std::string>& par) {
    // Returns the new reception's id through RETURNING.
    return cur.inserer(
        "INSERT INTO receptions (statut, supplier_id, reference_facture, cree_le, cree_par)"
        " VALUES ('brouillon', ?, ?, ?, ?) RETURNING id",
        supplier_id, reference, date, par);
}

bool modifier_brouillon(Curseur& cur, std::int64_t id, std::optional<std::int64_t> supplier_id,
                        const std::optional<std::string>& reference) {
    // True only when exactly one draft row changed; false for an unknown or already validated
    // reception.
    return cur.executer(
               "UPDATE receptions SET supplier_id = ?, reference_facture = ? WHERE id = ?"
               " AND statut = 'brouillon'",
               supplier_id, reference, id) == 1;
}

void remplacer_lignes(Curseur& cur, std::int64_t id, const std::vector<Saisie>& lignes) {
    // Every old line is dropped first; an empty list leaves the reception with no lines, and this
    // statement itself does not check the status.
    cur.executer("DELETE FROM reception_items WHERE reception_id = ?", id);
    auto ins = cur.requete(
        "INSERT INTO reception_items (reception_id, rang, product_id, quantite, cout_unitaire)"
        " VALUES (?, ?, ?, ?, ?)");
    // The statement is prepared once and rerun per line, with rang numbered 1, 2, 3 in the list's
    // order.
    std::int64_t rang = 0;
    for (const Saisie& s : lignes)
        Curseur::relancer(ins, id, ++rang, s.product_id, s.quantite, s.cout_unitaire);
}

std::optional<Etat> etat_produit(Curseur& cur, std::int64_t product_id) {
    // Reads the product with the dialect's pour_modifier suffix, so the quantity and price the
    // caller bases its writes on are read for modification.
    auto l = cur.un("SELECT quantite, prix_achat, archive FROM products WHERE id = ?" +
                        cur.dialecte().pour_modifier(),
                    product_id);
    if (!l)
        return std::nullopt;
    return Etat{l->entier("quantite"), l->reel("prix_achat"), l->entier("archive") != 0};
}

void recevoir(Curseur& cur, std::int64_t product_id, std::int64_t quantite, double cout) {
    // Adds the quantity and replaces the purchase price with the given cost; any averaging is the
    // caller's.
    cur.executer("UPDATE products SET quantite = quantite + ?, prix_achat = ? WHERE id = ?",
                 quantite, cout, product_id);
}

void ecrire_couts(Curseur& cur, std::int64_t ligne_id, double avant, double apres) {
    cur.executer("UPDATE reception_items SET cout_avant = ?, cout_apres = ? WHERE id = ?", avant,
                 apres, ligne_id);
}

bool valider(Curseur& cur, std::int64_t id, const std::string& date,
             const std::optional<std::string>& par) {
    // True only when a draft became validated, so a second call returns false.
    return cur.executer(
               "UPDATE receptions SET statut = 'validée', valide_le = ?, valide_par = ?"
               " WHERE id = ? AND statut = 'brouillon'",
               date, par, id) == 1;
}

bool supprimer_brouillon(Curseur& cur, std::int64_t id) {
    // The draft row is taken first with the dialect's suffix; lines are deleted before their
    // header.
    if (!cur.un("SELECT id FROM receptions WHERE id = ? AND statut = 'brouillon'" +
                    cur.dialecte().pour_modifier(),
                id))
        return false;
    cur.executer("DELETE FROM reception_items WHERE reception_id = ?", id);
    return cur.executer("DELETE FROM receptions WHERE id = ?", id) == 1;
}

bool deja_recu(Curseur& cur, std::int64_t product_id) {
    // Only lines of validated receptions count; drafts are ignored.
    return cur
        .un("SELECT 1 FROM reception_items i JOIN receptions r ON r.id = i.reception_id"
            " WHERE i.product_id = ? AND r.statut = 'validée' LIMIT 1",
            product_id)
        .has_value();
}

void ecrire_ajustement(Curseur& cur, const AjustementCout& a) {
    cur.executer(
        "INSERT INTO cost_adjustments (product_id, date, ancien, nouveau, motif, auteur)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        a.product_id, a.date, a.ancien, a.nouveau, a.motif, a.auteur);
}

void fixer_cout(Curseur& cur, std::int64_t product_id, double cout) {
    cur.executer("UPDATE products SET prix_achat = ? WHERE id = ?", cout, product_id);
}

std::vector<AjustementCout> ajustements(Curseur& cur, std::int64_t product_id) {
    std::vector<AjustementCout> resultat;
    for (const db::Ligne& l :
         cur.tous("SELECT * FROM cost_adjustments WHERE product_id = ? ORDER BY date DESC, id DESC",
                  product_id))
        resultat.push_back({l.entier("id"), l.entier("product_id"), l.texte("date"),
                            l.reel("ancien"), l.reel("nouveau"), l.texte("motif"),
                            l.texte_opt("auteur")});
    return resultat;
}

double valeur_stock(Curseur& cur) {
    // Archived products are left out and negative quantities count as 0; with no row the sum is 0
    // through COALESCE and value_or.
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(CASE WHEN quantite > 0 THEN quantite * prix_achat ELSE 0 END), 0)"
            " FROM products WHERE archive = 0")
        .value_or(0.0);
}

}  // namespace db::receptions
