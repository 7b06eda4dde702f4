/*
 * Runs the SQL for till sessions, their cash movements and counts, drawer openings, and the cash
 * totals used for closing reports, all on the caller's Curseur. Session rows are mapped by
 * session_de, and the two cash queries share especes_des_ventes with a caller-given condition.
 * Date bounds compare ISO strings: the range sums are half-open [debut, fin), while sessions and
 * retours_par_mode treat an empty bound as no bound.
 */
#include "database/caisses.h"

namespace db::caisses {

namespace {

// compte_par is read only when the row carries that column; otherwise it stays empty.
Session session_de(const Ligne& l) {
    return {l.entier("id"),
            l.texte("caisse"),
            l.texte("vendeur"),
            l.texte("ouverture"),
            l.reel("fond_initial"),
            l.texte_opt("cloture"),
            l.texte_opt("cloture_par"),
            l.contient("compte_par") ? l.texte_opt("compte_par") : std::nullopt};
}

template <class... A>
EspecesVentes especes_des_ventes(Curseur& cur, const std::string& especes,
                                 const std::string& condition, const A&... valeurs) {
    // Cash received per sale is montant_recu when set; otherwise it is the total when the sale's
    // mode is especes and it has no sale_payments rows; otherwise 0. Change given is summed on its
    // own. For example, a sale of 18 with montant_recu 20 and monnaie_rendue 2 adds 20 and 2.
    // especes binds first, then the condition's own values.
    auto l = cur.un(
        "SELECT COALESCE(SUM(CASE WHEN s.montant_recu IS NOT NULL THEN s.montant_recu"
        " WHEN s.mode_paiement = ? AND NOT EXISTS (SELECT 1 FROM sale_payments sp"
        " WHERE sp.sale_id = s.id) THEN s.total ELSE 0 END), 0) AS recues,"
        " COALESCE(SUM(COALESCE(s.monnaie_rendue, 0)), 0) AS monnaie FROM sales s WHERE " +
            condition,
        especes, valeurs...);
    // An aggregate with no GROUP BY always returns one row, so l is dereferenced without a check.
    return {l->reel("recues"), l->reel("monnaie")};
}

}  // namespace

std::optional<Session> session(Curseur& cur, std::int64_t id, bool verrou) {
    // With verrou, the dialect's row-lock clause is appended so the session stays locked until the
    // caller's transaction ends.
    auto l = cur.un("SELECT * FROM cash_sessions WHERE id = ?" +
                        std::string(verrou ? cur.dialecte().pour_modifier() : ""),
                    id);
    if (!l)
        return std::nullopt;
    return session_de(*l);
}

std::optional<Session> session_ouverte(Curseur& cur, const std::string& vendeur,
                                       const std::string& caisse) {
    // The most recent session still open for that seller on that till, with ties on ouverture
    // broken by the higher id.
    auto l = cur.un(
        "SELECT * FROM cash_sessions WHERE vendeur = ? AND caisse = ? AND cloture IS NULL"
        " ORDER BY ouverture DESC, id DESC LIMIT 1",
        vendeur, caisse);
    if (!l)
        return std::nullopt;
    return session_de(*l);
}

std::vector<SessionComptee> sessions(Curseur& cur, const std::string& debut, const std::string& fin,
                                     bool ouvertes) {
    // One row per counted line (or one for a session without any), in session order.
    std::vector<SessionComptee> r;
    // The LEFT JOIN keeps sessions that have no counted line. An empty debut or fin drops that
    // bound, and ouvertes = 1 adds every open session whatever its date. Ordering by session id
    // keeps one session's rows together, which the grouping below relies on.
    for (const Ligne& l :
         cur.tous("SELECT s.*, c.mode AS compte_mode, c.attendu AS compte_attendu,"
                  " c.compte AS compte_compte FROM cash_sessions s"
                  " LEFT JOIN cash_session_counts c ON c.session_id = s.id AND c.compte IS NOT NULL"
                  " WHERE ((? = '' OR s.ouverture >= ?) AND (? = '' OR s.ouverture <= ?))"
                  " OR (? = 1 AND s.cloture IS NULL)"
                  " ORDER BY s.ouverture DESC, s.id DESC, c.id",
                  debut, debut, fin, fin, ouvertes ? 1 : 0)) {
        if (r.empty() || r.back().session.id != l.entier("id"))
            r.push_back({session_de(l), {}});
        // A null compte_mode means the row is a session that had no counted line joined.
        if (!l.est_null("compte_mode"))
            r.back().comptes.push_back(
                {l.texte("compte_mode"), l.reel("compte_attendu"), l.reel_opt("compte_compte")});
    }
    return r;
}

std::int64_t ouvrir(Curseur& cur, const std::string& caisse, const std::string& vendeur,
                    const std::string& ouverture, double fond_initial) {
    return cur.inserer(
        "INSERT INTO cash_sessions (caisse, vendeur, ouverture, fond_initial)"
        " VALUES (?, ?, ?, ?) RETURNING id",
        caisse, vendeur, ouverture, fond_initial);
}

void cloturer(Curseur& cur, std::int64_t id, const std::string& date,
              const std::optional<std::string>& par, const std::optional<std::string>& compte_par) {
    // Each of the two names may be null.
    cur.executer(
        "UPDATE cash_sessions SET cloture = ?, cloture_par = ?, compte_par = ? WHERE id = ?", date,
        par, compte_par, id);
}

std::int64_t inserer_mouvement(Curseur& cur, const Mouvement& m, const std::string& caisse) {
    return cur.inserer(
        "INSERT INTO cash_movements (session_id, date, type, montant, motif, vendeur, caisse)"
        " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
        m.session_id, m.date, m.type, m.montant, m.motif, m.vendeur, caisse);
}

std::vector<Mouvement> mouvements(Curseur& cur, std::int64_t session_id) {
    std::vector<Mouvement> r;
    for (const Ligne& l : cur.tous(
             "SELECT * FROM cash_movements WHERE session_id = ? ORDER BY date, id", session_id))
        r.push_back({l.entier("id"), l.entier("session_id"), l.texte("date"), l.texte("type"),
                     l.reel("montant"), l.texte("motif"), l.texte_opt("vendeur")});
    return r;
}

std::vector<Comptage> comptages(Curseur& cur, std::int64_t session_id, bool comptes) {
    std::vector<Comptage> r;
    for (const Ligne& l :
         cur.tous(std::string("SELECT mode, attendu, compte FROM cash_session_counts"
                              " WHERE session_id = ?") +
                      (comptes ? " AND compte IS NOT NULL" : "") + " ORDER BY id",
                  session_id))
        r.push_back({l.texte("mode"), l.reel("attendu"), l.reel_opt("compte")});
    return r;
}

void inserer_comptages(Curseur& cur, std::int64_t session_id, const std::vector<Comptage>& c) {
    // Prepared once and rerun for each count; a null compte is stored as null.
    auto ecrire = cur.requete(
        "INSERT INTO cash_session_counts (session_id, mode, attendu, compte) VALUES (?, ?, ?, ?)");
    for (const Comptage& x : c)
        Curseur::relancer(ecrire, session_id, x.mode, x.attendu, x.compte);
}

std::pair<std::int64_t, double> ventes_de_session(Curseur& cur, std::int64_t session_id) {
    auto l = cur.un(
        "SELECT COUNT(*) AS nb, COALESCE(SUM(total), 0) AS total FROM sales WHERE session_id = ?",
        session_id);
    return {l->entier("nb"), l->reel("total")};
}

std::vector<ParMode> retours_par_mode(Curseur& cur, const std::string& vendeur,
                                      const std::string& depuis, const std::string& jusqua) {
    std::vector<ParMode> r;
    // depuis is inclusive, and an empty jusqua leaves the upper bound open. The modes are listed
    // with the largest amount first.
    for (const Ligne& l : cur.tous(
             "SELECT mode_remboursement AS mode, COUNT(*) AS nb, COALESCE(SUM(total), 0) AS montant"
             " FROM sale_returns WHERE vendeur = ? AND date >= ? AND (? = '' OR date <= ?)"
             " GROUP BY mode_remboursement ORDER BY montant DESC, mode",
             vendeur, depuis, jusqua, jusqua))
        r.push_back({l.texte("mode"), l.entier("nb"), l.reel("montant")});
    return r;
}

EspecesVentes especes_de_session(Curseur& cur, const std::string& especes,
                                 std::int64_t session_id) {
    // Covers the sales tied to one session.
    return especes_des_ventes(cur, especes, "s.session_id = ?", session_id);
}

EspecesVentes especes_entre(Curseur& cur, const std::string& especes, const std::string& debut,
                            const std::string& fin) {
    // Sales dated in [debut, fin).
    return especes_des_ventes(cur, especes, "s.date >= ? AND s.date < ?", debut, fin);
}

double fonds_entre(Curseur& cur, const std::string& debut, const std::string& fin) {
    // Sums the opening floats of sessions opened in [debut, fin).
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(fond_initial), 0) FROM cash_sessions"
            " WHERE ouverture >= ? AND ouverture < ?",
            debut, fin)
        .value_or(0);
}

std::vector<std::pair<std::string, double>> mouvements_par_type(Curseur& cur,
                                                                const std::string& debut,
                                                                const std::string& fin) {
    std::vector<std::pair<std::string, double>> r;
    for (const Ligne& l :
         cur.tous("SELECT type, COALESCE(SUM(montant), 0) AS montant FROM cash_movements"
                  " WHERE date >= ? AND date < ? GROUP BY type",
                  debut, fin))
        r.emplace_back(l.texte("type"), l.reel("montant"));
    return r;
}

double remboursements_entre(Curseur& cur, const std::string& mode, const std::string& debut,
                            const std::string& fin) {
    return cur
        .scalaire<double>(
            "SELECT COALESCE(SUM(total), 0) FROM sale_returns WHERE mode_remboursement = ?"
            " AND date >= ? AND date < ?",
            mode, debut, fin)
        .value_or(0);
}

std::vector<std::string> jours_d_especes(Curseur& cur, const std::string& especes,
                                         const std::string& debut, const std::string& fin) {
    std::vector<std::string> jours;
    // Every day in [debut, fin) with any cash activity: sales, session openings, movements, or
    // refunds in especes from returns or the customer ledger. substr(…, 1, 10) keeps the
    // YYYY-MM-DD part, and the placeholders bind in the order the subqueries appear.
    for (const Ligne& l : cur.tous(
             "SELECT DISTINCT jour FROM ("
             "SELECT substr(date, 1, 10) AS jour FROM sales WHERE date >= ? AND date < ?"
             " UNION SELECT substr(ouverture, 1, 10) FROM cash_sessions"
             " WHERE ouverture >= ? AND ouverture < ?"
             " UNION SELECT substr(date, 1, 10) FROM cash_movements WHERE date >= ? AND date < ?"
             " UNION SELECT substr(date, 1, 10) FROM sale_returns WHERE mode_remboursement = ?"
             " AND date >= ? AND date < ?"
             " UNION SELECT substr(date, 1, 10) FROM customer_ledger WHERE mode = ?"
             " AND type = 'remboursement' AND date >= ? AND date < ?) jours ORDER BY jour",
             debut, fin, debut, fin, debut, fin, especes, debut, fin, especes, debut, fin))
        jours.push_back(l.texte("jour"));
    return jours;
}

std::int64_t inserer_ouverture(Curseur& cur, const OuvertureTiroir& o) {
    // session_id may be empty when the drawer was opened without an open session.
    return cur.inserer(
        "INSERT INTO cash_drawer_openings (session_id, vendeur, date, caisse) VALUES (?, ?, ?, ?)"
        " RETURNING id",
        o.session_id, o.vendeur, o.date, o.caisse);
}

void supprimer_ouverture(Curseur& cur, std::int64_t id) {
    // Removes an opening that was recorded but whose pulse then failed to reach the printer.
    cur.executer("DELETE FROM cash_drawer_openings WHERE id = ?", id);
}

std::vector<OuvertureTiroir> ouvertures(Curseur& cur, std::int64_t session_id) {
    std::vector<OuvertureTiroir> r;
    for (const Ligne& l :
         cur.tous("SELECT * FROM cash_drawer_openings WHERE session_id = ? ORDER BY date, id",
                  session_id))
        r.push_back({l.entier("id"), l.entier_opt("session_id"), l.texte("vendeur"),
                     l.texte("date"), l.texte("caisse")});
    return r;
}

std::optional<Session> session_ouverte_sur(Curseur& cur, const std::string& caisse) {
    // The latest open session on the till, whoever opened it.
    auto l = cur.un(
        "SELECT * FROM cash_sessions WHERE caisse = ? AND cloture IS NULL"
        " ORDER BY ouverture DESC, id DESC LIMIT 1",
        caisse);
    if (!l)
        return std::nullopt;
    return session_de(*l);
}

std::vector<std::string> caisses_connues(Curseur& cur) {
    std::vector<std::string> noms;
    for (const Ligne& l : cur.tous(
             "SELECT caisse FROM sales UNION SELECT caisse FROM cash_sessions ORDER BY caisse"))
        noms.push_back(l.texte("caisse"));
    return noms;
}

}  // namespace db::caisses
