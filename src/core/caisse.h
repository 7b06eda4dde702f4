#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"

namespace db {
class Curseur;
}
namespace auth {
struct Utilisateur;
}
namespace escpos {
struct Envoi;
}
namespace ticket {
struct Sortie;
}

// The cash drawer: a session per cashier and till, from the opening float through cash put
// in or taken out to the evening count against what the till says the drawer holds.
namespace caisse {

// This PC's till (config::CAISSE) is the one meant when the caller names none.

// Names this PC's till: checked (poste::nom_caisse_valide), written to the home's
// poste.conf and in force at once for what this program writes next. Throws ErreurMetier
// for a bad name, fichier::ErreurEcriture when the file cannot be written.
void nommer_caisse(const std::string& nom);

// Every till named by a sale or a drawer session of the store, in name order.
std::vector<std::string> caisses_connues();

struct SessionCaisse {
    std::int64_t id = 0;
    std::string caisse;
    std::string vendeur;
    std::string ouverture;  // local timestamp
    double fond_initial = 0;
    std::optional<std::string> cloture;  // none while open
    std::optional<std::string> cloture_par;
    std::optional<std::string> compte_par;  // who counted the drawer, when named
    bool ouverte() const { return !cloture; }
};

// The cashier's open session on the till, whatever day it was opened, or none.
std::optional<SessionCaisse> session_ouverte(const std::string& vendeur,
                                             const std::string& caisse = config::CAISSE);

std::optional<SessionCaisse> session_par_id(std::int64_t id);

// What the checkout does before a cashier's sale: ask for the opening float (no open
// session), sell into the open session of today, or have the drawer left open on an
// earlier day counted first.
enum class EtatCaisse { a_ouvrir, ouverte, oubliee };
struct AvantVente {
    EtatCaisse etat = EtatCaisse::a_ouvrir;
    std::optional<SessionCaisse> session;
};
AvantVente avant_vente(const std::string& vendeur, const std::string& caisse = config::CAISSE);

// Opens a session with its float (0 allowed). Refused while the cashier still has one open
// on the till: a drawer is never closed without being counted.
std::int64_t ouvrir_session(const std::string& vendeur, double fond_initial,
                            const std::string& caisse = config::CAISSE);

// Cash put in ("entree") or taken out ("sortie") of an open session, with its reason. A
// cash out above what the drawer should hold (ESPECES_ATTENDUES) is refused.
struct MouvementCaisse {
    std::int64_t id = 0;
    std::int64_t session_id = 0;
    std::string date;
    std::string type;  // "entree" or "sortie"
    double montant = 0;
    std::string motif;
    std::optional<std::string> vendeur;
};
std::int64_t mouvement_caisse(std::int64_t session_id, const std::string& type, double montant,
                              const std::string& motif,
                              const std::optional<std::string>& vendeur = std::nullopt);

// What the drawer should hold in cash, under one name wherever it is shown: the opening
// float, plus the cash customers handed over, less the change given back, plus the cash
// put in, less the cash taken out, less the refunds paid in cash.
inline const std::string ESPECES_ATTENDUES = "Espèces attendues en caisse";

struct EspecesEnCaisse {
    double fond = 0;
    double recues = 0;
    double monnaie = 0;
    double entrees = 0;
    double sorties = 0;
    double remboursements = 0;
    // The sum above, rounded to DECIMALES.
    double attendues() const;
    // Each term with its label and sign, in the order above, then ESPECES_ATTENDUES: the
    // lines every report prints.
    std::vector<std::pair<std::string, double>> lignes() const;
    // The terms on one line: "fond de caisse 20 000 + espèces reçues des clients 14 000
    // - monnaie rendue 4 500 + entrées de caisse 1 000 − sorties de caisse 3 000
    // - remboursements en espèces 2 500".
    std::string calcul() const;
};

// The drawer's cash over whole days (both inclusive; absent or empty: that side open):
// the floats of the sessions opened, and the sales, cash movements and cash refunds dated
// within the days. Over several days it is the sum of each day's.
EspecesEnCaisse especes_en_caisse(const std::optional<std::string>& date_debut = std::nullopt,
                                  const std::optional<std::string>& date_fin = std::nullopt);

// The same, day by day: each day of the period that has a sale, a session opened, a cash
// movement or a cash refund, in date order.
std::vector<std::pair<std::string, EspecesEnCaisse>> especes_par_jour(
    const std::optional<std::string>& date_debut = std::nullopt,
    const std::optional<std::string>& date_fin = std::nullopt);

// One mode of the count: what the till says the drawer holds, what was counted, and the
// difference (counted minus expected). Not counted: neither.
struct LigneComptage {
    std::string mode;
    double attendu = 0;
    std::optional<double> compte;
    std::optional<double> ecart;
};

// The differences of a count: each counted line's, its count rounded as the close stores
// it (none where nothing is counted), and their total (none when no line is counted). The
// close, its summaries and the screen that takes the count all reckon them here.
struct Ecarts {
    std::vector<std::optional<double>> lignes;
    std::optional<double> total;
};
Ecarts ecarts(const std::vector<LigneComptage>& lignes);

struct VentesParMode {
    std::string mode;
    std::int64_t nb = 0;  // sales that used the mode
    double montant = 0;
};

// Returns of the session's sales, once the shop records them; empty until then.
struct RetoursSession {
    std::int64_t nb = 0;
    double montant = 0;
    std::vector<VentesParMode> par_mode;  // refunds by mode
    bool presents() const { return nb > 0; }
};

// The drawer opened at the till with no cash taken ("Ouvrir le tiroir"): by whom, when, on
// which till, under which drawer session (none when no session was open on that till).
struct OuvertureTiroir {
    std::int64_t id = 0;
    std::optional<std::int64_t> session_id;
    std::string vendeur;
    std::string date;  // local timestamp
    std::string caisse;
};

// Opens this PC's drawer alone for `par`. Refused (ErreurMetier, nothing recorded nor sent)
// when this PC prints to PDF (the drawer hangs on an ESC/POS printer), and to all but
// administrators unless this PC's printer settings allow cashiers (poste.conf
// "tiroir_caissiers=oui"). Else the opening is recorded under the drawer session open on this till
// (`par`'s own first, else the latest opened there; none when no session is open: the opening is
// kept all the same), then the pulse is sent. A pulse that fails takes the record back and
// says why. Blocks up to the printer's delay: screens call it off the window's thread.
escpos::Envoi ouvrir_tiroir(const auth::Utilisateur& par);

// The openings under a session, by date.
std::vector<OuvertureTiroir> ouvertures_tiroir(std::int64_t session_id);

struct BilanSession {
    SessionCaisse session;
    EspecesEnCaisse especes;  // the session's own drawer
    std::int64_t nb_ventes = 0;
    double total_ventes = 0;
    std::vector<VentesParMode> ventes_par_mode;
    double especes_recues = 0;  // cash handed over by customers
    double monnaie_rendue = 0;
    RetoursSession retours;
    std::vector<MouvementCaisse> mouvements;
    std::vector<OuvertureTiroir> ouvertures_tiroir;
    // Cash first, then the shop's other modes in their order (the active ones and those the
    // session's sales used). Expected amounts are live while open, frozen at the close.
    std::vector<LigneComptage> comptage;
    std::optional<double> ecart_total;  // over the counted modes; none while open
};

BilanSession bilan_session(std::int64_t session_id);

// Closes an open session with the cash counted and, optionally, the total counted for
// other modes (a mode left out is not counted), by `par`, counted by `compte_par`.
// Returns the closed session's figures.
BilanSession cloturer_session(std::int64_t session_id, double especes_comptees,
                              const std::map<std::string, double>& autres_comptes = {},
                              const std::optional<std::string>& par = std::nullopt,
                              const std::optional<std::string>& compte_par = std::nullopt);

// Whether the closing count is blind: the counted amounts are typed before the expected
// ones and the differences show. On unless the shop switched it off.
bool comptage_aveugle();
void choisir_comptage_aveugle(bool aveugle);

struct ResumeSession {
    SessionCaisse session;
    std::optional<double> ecart_especes;  // none while open
    std::optional<double> ecart_total;
    // Once closed: expected and counted over the counted modes (ecart_total is their
    // difference). While open: the cash the drawer should hold now, nothing counted.
    std::optional<double> attendu;
    std::optional<double> compte;
};

// The sessions opened between two day keys (both inclusive, absent or empty: open side),
// and with `ouvertes` those still open from any other day, newest first, open ones shown
// as open.
std::vector<ResumeSession> lister_sessions(
    const std::optional<std::string>& date_debut = std::nullopt,
    const std::optional<std::string>& date_fin = std::nullopt, bool ouvertes = false);

// A difference with its sign, as amounts are written: "+500", "-1 000", "0" (what shows as
// zero once rounded has no sign); texte_ecart_prix adds the currency.
std::string texte_ecart(double ecart);
std::string texte_ecart_prix(double ecart);

// The closing report: an A4 PDF in the exports folder ("cloture_caisse_{id}.pdf") and a
// roll-width one in the tickets folder ("cloture_caisse_{id}_ticket.pdf"), each returning
// its path.
std::string generer_rapport_cloture_pdf(std::int64_t session_id);
std::string generer_rapport_cloture_ticket(std::int64_t session_id);

// What follows a stored close: both reports written (their paths), then the roll printed
// on the PC's receipt printer when poste.conf names one, else through the system's queue.
// The printing waits for the printer: screens run it off the window's thread.
struct DocumentsCloture {
    std::string a4;
    std::string rouleau;
};
DocumentsCloture documents_cloture(std::int64_t session_id);
ticket::Sortie imprimer_cloture(std::int64_t session_id, const std::string& rouleau);

namespace detail {
// lister_sessions on the caller's scope.
std::vector<ResumeSession> sessions(db::Curseur& cur, const std::optional<std::string>& date_debut,
                                    const std::optional<std::string>& date_fin, bool ouvertes);
// especes_en_caisse on the caller's scope, between two timestamps (the end excluded).
EspecesEnCaisse especes_entre(db::Curseur& cur, const std::string& debut, const std::string& fin);
// ouvertures_tiroir on the caller's scope.
std::vector<OuvertureTiroir> ouvertures_tiroir(db::Curseur& cur, std::int64_t session_id);
// The bounds of whole days for especes_entre: the first day's key, and the key just after
// the last day's timestamps; an open side reaches every date.
std::pair<std::string, std::string> bornes_jours(const std::optional<std::string>& debut,
                                                 const std::optional<std::string>& fin);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::bornes_jours;
using detail::especes_entre;
using detail::sessions;

}  // namespace caisse
