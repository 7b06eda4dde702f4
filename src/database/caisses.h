#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/db.h"

// Drawer sessions, their movements and counts, and the cash the store's rows add up to, on
// the caller's scope. The rules (who opens, what a drawer should hold, rounding) are
// core/caisse's; here only the SQL.
namespace db::caisses {

struct Session {
    std::int64_t id = 0;
    std::string caisse;
    std::string vendeur;
    std::string ouverture;
    double fond_initial = 0;
    std::optional<std::string> cloture;  // none while open
    std::optional<std::string> cloture_par;
    std::optional<std::string> compte_par;
};

// The session; with `verrou`, locked to the end of the scope on an engine with row locks.
std::optional<Session> session(Curseur& cur, std::int64_t id, bool verrou = false);

// The cashier's open session on the till, the latest opened when there were several.
std::optional<Session> session_ouverte(Curseur& cur, const std::string& vendeur,
                                       const std::string& caisse);

// A new open session; returns its id. The store refuses a second open one per cashier.
std::int64_t ouvrir(Curseur& cur, const std::string& caisse, const std::string& vendeur,
                    const std::string& ouverture, double fond_initial);

void cloturer(Curseur& cur, std::int64_t id, const std::string& date,
              const std::optional<std::string>& par, const std::optional<std::string>& compte_par);

struct Mouvement {
    std::int64_t id = 0;
    std::int64_t session_id = 0;
    std::string date;
    std::string type;  // "entree" or "sortie"
    double montant = 0;
    std::string motif;
    std::optional<std::string> vendeur;
};

// Returns the new movement's id; `m.id` is ignored.
std::int64_t inserer_mouvement(Curseur& cur, const Mouvement& m, const std::string& caisse);

// The session's movements by date then id.
std::vector<Mouvement> mouvements(Curseur& cur, std::int64_t session_id);

struct Comptage {
    std::string mode;
    double attendu = 0;
    std::optional<double> compte;  // none for a mode left uncounted
};

struct SessionComptee {
    Session session;
    std::vector<Comptage> comptes;  // counted lines only
};

// Sessions opened within [debut, fin] (empty bounds: open), and with `ouvertes` every
// session still open whatever its day, newest first, each with its counted lines in their
// order: one statement however many sessions the store holds.
std::vector<SessionComptee> sessions(Curseur& cur, const std::string& debut, const std::string& fin,
                                     bool ouvertes = false);

// The session's count lines in their order; only the counted ones with `comptes`.
std::vector<Comptage> comptages(Curseur& cur, std::int64_t session_id, bool comptes = false);
void inserer_comptages(Curseur& cur, std::int64_t session_id, const std::vector<Comptage>& c);

struct ParMode {
    std::string mode;
    std::int64_t nb = 0;
    double montant = 0;
};

// The session's sales: how many, for how much.
std::pair<std::int64_t, double> ventes_de_session(Curseur& cur, std::int64_t session_id);

// Returns recorded by `vendeur` from `depuis` up to `jusqua` included (empty: no end), by
// refund mode, the largest first.
std::vector<ParMode> retours_par_mode(Curseur& cur, const std::string& vendeur,
                                      const std::string& depuis, const std::string& jusqua);

// Cash handed over by customers and change given back. A sale of an older release, without
// payments, handed over its whole total when it was paid in `especes`.
struct EspecesVentes {
    double recues = 0;
    double monnaie = 0;
};
EspecesVentes especes_de_session(Curseur& cur, const std::string& especes, std::int64_t session_id);
EspecesVentes especes_entre(Curseur& cur, const std::string& especes, const std::string& debut,
                            const std::string& fin);

// Within [debut, fin): the opening floats of the sessions opened, the movements' sums by
// type, the refunds paid in one mode.
double fonds_entre(Curseur& cur, const std::string& debut, const std::string& fin);
std::vector<std::pair<std::string, double>> mouvements_par_type(Curseur& cur,
                                                                const std::string& debut,
                                                                const std::string& fin);
double remboursements_entre(Curseur& cur, const std::string& mode, const std::string& debut,
                            const std::string& fin);

// The days within [debut, fin) when cash moved: a sale, a session opened, a movement, a
// refund or a customer's repayment in `especes`; in order.
std::vector<std::string> jours_d_especes(Curseur& cur, const std::string& especes,
                                         const std::string& debut, const std::string& fin);

// The drawer opened with no cash taken, by `vendeur` on `caisse`; `session_id` is the
// drawer session open on that till then, none when there was none.
struct OuvertureTiroir {
    std::int64_t id = 0;
    std::optional<std::int64_t> session_id;
    std::string vendeur;
    std::string date;
    std::string caisse;
};

// Returns the new opening's id; `o.id` is ignored.
std::int64_t inserer_ouverture(Curseur& cur, const OuvertureTiroir& o);
void supprimer_ouverture(Curseur& cur, std::int64_t id);
// The session's openings by date then id.
std::vector<OuvertureTiroir> ouvertures(Curseur& cur, std::int64_t session_id);
// The session open on the till whoever opened it, the latest opened when there are several.
std::optional<Session> session_ouverte_sur(Curseur& cur, const std::string& caisse);

// The tills that ever sold or opened a drawer, by name.
std::vector<std::string> caisses_connues(Curseur& cur);

}  // namespace db::caisses
