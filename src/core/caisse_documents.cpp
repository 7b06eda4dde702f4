// The closing report of a drawer session: an A4 page for the records and a roll-width
// slip for the till's printer.
#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "core/ticket_rouleau.h"
#include "pdf/document.h"

namespace caisse {

namespace {

using paiements::ligne_montant;
using paiements::ligne_texte;
using pdf::Alignement;

// Heading style shared by the shop name and the dated title of the A4 report: the title base at
// size 18, centred, with the last field left unset.
const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, Alignement::centre, std::nullopt};
// Body style with every optional field unset; only the signature block at the foot of the A4
// report uses it.
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// Any type other than "entree", including an empty or unknown one, is shown as "Sortie".
std::string type_affiche(const MouvementCaisse& m) {
    return m.type == "entree" ? "Entrée" : "Sortie";
}

// An entry counts as money in and anything else as money out, so a "sortie" of 20 gives -20; both
// the A4 table and the roll print this signed value.
double montant_signe(const MouvementCaisse& m) {
    return m.type == "entree" ? m.montant : -m.montant;
}

// A session whose cloture is unset is still open, so "non clôturée" stands where the date would
// be.
std::string cloture_affichee(const SessionCaisse& s) {
    return s.cloture ? ticket::date_fr(s.cloture) : "non clôturée";
}

// Builds the summary rows. Four are always present, then "Compté par" and "Clôturé par" appear
// only when recorded, then the sales count and total, then the total gap only when known, so the
// table has 6 to 9 rows.
pdf::Tableau resume(const BilanSession& b) {
    const SessionCaisse& s = b.session;
    std::vector<std::vector<std::string>> lignes = {{"Caisse", s.caisse},
                                                    {"Caissier", s.vendeur},
                                                    {"Ouverture", ticket::date_fr(s.ouverture)},
                                                    {"Clôture", cloture_affichee(s)}};
    if (s.compte_par)
        lignes.push_back({"Compté par", *s.compte_par});
    if (s.cloture_par)
        lignes.push_back({"Clôturé par", *s.cloture_par});
    lignes.push_back({"Nombre de ventes", std::to_string(b.nb_ventes)});
    lignes.push_back({"Total des ventes", config::format_prix(b.total_ventes)});
    if (b.ecart_total)
        lignes.push_back({"Écart total", texte_ecart_prix(*b.ecart_total)});
    return reports::tableau_resume(std::move(lignes), 4);
}

// Shown only when the drawer was opened with no cash taken.
std::string titre_ouvertures(const BilanSession& b) {
    // Counts the recorded openings, so three give "Ouvertures du tiroir : 3".
    return "Ouvertures du tiroir : " + std::to_string(b.ouvertures_tiroir.size());
}

// One row per payment mode with its name, count and formatted amount, in the input's order; both
// the sales table and the returns table use it, and their headers have three columns to match.
std::vector<std::vector<std::string>> par_mode(const std::vector<VentesParMode>& v) {
    std::vector<std::vector<std::string>> lignes;
    for (const VentesParMode& e : v)
        lignes.push_back({e.mode, std::to_string(e.nb), config::format_prix(e.montant)});
    return lignes;
}

}  // namespace

// Reads the session's balance once and lays the A4 report out from top to bottom. The file is
// always EXPORTS_DIR/cloture_caisse_<id>.pdf, so a second report for the same session targets the
// same name. Returns what doc.construire returns.
std::string generer_rapport_cloture_pdf(std::int64_t session_id) {
    const BilanSession b = bilan_session(session_id);
    const auto chemin =
        config::EXPORTS_DIR / ("cloture_caisse_" + std::to_string(session_id) + ".pdf");
    // The same 18 mm margin on all four sides.
    const double marge = 18 * pdf::MM;
    pdf::Document doc(chemin, {marge, marge, marge, marge});

    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    // Only the first ten characters of date_fr's text go into the title.
    doc.ajouter(pdf::Paragraphe{
        {{"Clôture de caisse — " + ticket::date_fr(b.session.ouverture).substr(0, 10)}}, TITRE});
    doc.ajouter(pdf::Espace{14});
    doc.ajouter(resume(b));

    // Cash comes first, then sales by mode; the returns table follows only when presents() reports
    // returns.
    reports::section_especes(doc, b.especes);
    reports::section(doc, "Ventes par mode de paiement", par_mode(b.ventes_par_mode),
                     {"Mode", "Nb ventes", "Encaissé, monnaie déduite"});
    if (b.retours.presents())
        reports::section(doc, "Retours", par_mode(b.retours.par_mode),
                         {"Mode de remboursement", "Nb retours", "Montant"});

    // Every cash movement becomes a row with its signed amount, and this section is added whatever
    // the number of movements.
    std::vector<std::vector<std::string>> mouvements;
    for (const MouvementCaisse& m : b.mouvements)
        mouvements.push_back({ticket::date_fr(m.date), type_affiche(m), m.motif,
                              config::format_prix(montant_signe(m))});
    reports::section(doc, "Entrées et sorties de caisse", mouvements,
                     {"Date", "Type", "Motif", "Montant"});
    // Unlike the movements, the drawer-openings table is left out entirely when there are none.
    if (!b.ouvertures_tiroir.empty()) {
        std::vector<std::vector<std::string>> ouvertures;
        for (const OuvertureTiroir& o : b.ouvertures_tiroir)
            ouvertures.push_back({o.vendeur, ticket::date_fr(o.date)});
        reports::section(doc, titre_ouvertures(b), ouvertures, {"Par", "Date"});
    }

    // A mode not counted shows "non compté" and a missing gap shows a dash, so every row keeps its
    // four cells.
    std::vector<std::vector<std::string>> comptage;
    for (const LigneComptage& c : b.comptage)
        comptage.push_back({c.mode, config::format_prix(c.attendu),
                            c.compte ? config::format_prix(*c.compte) : "non compté",
                            c.ecart ? texte_ecart_prix(*c.ecart) : "—"});
    reports::section(doc, "Attendu et compté", comptage, {"Mode", "Attendu", "Compté", "Écart"});

    doc.ajouter(pdf::Espace{24});
    // A line of 29 underscores above the caption leaves room for the cashier to sign.
    doc.ajouter(pdf::Paragraphe{{{std::string(29, '_') + "\nSignature du caissier"}}, CORPS});
    return doc.construire();
}

// Writes the closing slip onto a roll the caller owns, without saving it. n is the roll's width in
// characters; every ligne_montant and ligne_texte call gets it so that a label and its amount
// share one line of that width.
void composer_cloture_ticket(ticket::Rouleau& r, std::int64_t session_id) {
    const BilanSession b = bilan_session(session_id);
    const SessionCaisse& s = b.session;
    const std::int64_t n = r.geometrie().caracteres;

    // The shop's name wraps on the roll like a receipt's head.
    r.entete_boutique("CLÔTURE DE CAISSE");
    r.texte("Caisse: " + s.caisse);
    r.texte("Caissier: " + s.vendeur);
    r.texte("Ouverture: " + ticket::date_fr(s.ouverture));
    r.texte("Clôture: " + cloture_affichee(s));
    if (s.compte_par)
        r.texte("Compté par: " + *s.compte_par);
    if (s.cloture_par)
        r.texte("Clôturé par: " + *s.cloture_par);
    r.separateur();
    // The sales total with its count, then each mode indented by two spaces.
    r.ligne(ligne_montant("Ventes (" + std::to_string(b.nb_ventes) + ")", b.total_ventes, n));
    for (const VentesParMode& v : b.ventes_par_mode)
        r.ligne(ligne_montant("  " + v.mode, v.montant, n));
    // Returns print as negatives, so a refund of 15 shows -15 and reads as money going out.
    if (b.retours.presents()) {
        r.ligne(
            ligne_montant("Retours (" + std::to_string(b.retours.nb) + ")", -b.retours.montant, n));
        for (const VentesParMode& v : b.retours.par_mode)
            r.ligne(ligne_montant("  " + v.mode, -v.montant, n));
    }
    r.separateur();
    r.texte("Entrées / sorties de caisse");
    // An empty movements list still gets a line, "  Aucune", under its heading.
    if (b.mouvements.empty())
        r.texte("  Aucune");
    for (const MouvementCaisse& m : b.mouvements)
        r.ligne(ligne_montant("  " + m.motif, montant_signe(m), n));
    if (!b.ouvertures_tiroir.empty()) {
        r.separateur();
        r.texte(titre_ouvertures(b));
        // The name gives way to the date on a narrow roll.
        for (const OuvertureTiroir& o : b.ouvertures_tiroir)
            r.ligne(ligne_texte("  " + o.vendeur, ticket::date_fr(o.date), n));
    }
    r.separateur();
    r.texte("ESPÈCES EN CAISSE", true);
    // The last of the cash lines is the total, and it is the only one printed bold.
    const auto especes = b.especes.lignes();
    for (std::size_t i = 0; i < especes.size(); ++i) {
        const auto& [libelle, montant] = especes[i];
        const bool total = i + 1 == especes.size();
        // The amount is formatted once so its length can be tested. On a 32-character roll, a
        // 25-character label and an 8-character amount need 25 + 1 + 8 = 34 > 32, so the label
        // takes its own line and the amount goes right-aligned on the next.
        const std::string chiffre = config::format_nombre(montant);
        // A label that leaves no room for its amount keeps its words: the amount goes below.
        if (static_cast<std::int64_t>(texte::longueur(libelle) + 1 + texte::longueur(chiffre)) >
            n) {
            r.texte(libelle, total);
            r.a_droite(chiffre, total);
        } else {
            r.ligne(ligne_montant(libelle, montant, n), total);
        }
    }
    r.separateur();
    r.texte("COMPTAGE", true);
    // For each mode: its name, the expected amount, the counted one or "non compté", and the gap
    // only when there is one.
    for (const LigneComptage& c : b.comptage) {
        r.texte(c.mode);
        r.ligne(ligne_montant("  Attendu", c.attendu, n));
        r.ligne(c.compte ? ligne_montant("  Compté", *c.compte, n)
                         : ligne_texte("  Compté", "non compté", n));
        if (c.ecart)
            r.ligne(ligne_texte("  Écart", texte_ecart(*c.ecart), n));
    }
    r.separateur();
    // The total gap line is printed, in bold, only when the balance has one.
    if (b.ecart_total)
        r.ligne(ligne_texte("ÉCART TOTAL", texte_ecart(*b.ecart_total), n), true);
    r.texte();
}

// Sizes a roll to LARGEUR_TICKET_MM, composes the slip on it and saves it as
// TICKETS_DIR/cloture_caisse_<id>_ticket.pdf, returning what enregistrer returns.
std::string generer_rapport_cloture_ticket(std::int64_t session_id) {
    ticket::Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    composer_cloture_ticket(r, session_id);
    return r.enregistrer(config::TICKETS_DIR /
                         ("cloture_caisse_" + std::to_string(session_id) + "_ticket.pdf"));
}

// Builds the A4 page first, then the slip. Each reads the session's balance on its own, and an
// exception from the first stops the second.
DocumentsCloture documents_cloture(std::int64_t session_id) {
    DocumentsCloture d;
    d.a4 = generer_rapport_cloture_pdf(session_id);
    d.rouleau = generer_rapport_cloture_ticket(session_id);
    return d;
}

// Prints the slip at the till, taking the station's printer from poste.conf under APP_HOME.
// Without a printer, the saved roll file goes to ticket::imprimer_avec_raison, and the result
// reports that file, whether printing worked and, if not, why.
ticket::Sortie imprimer_cloture(std::int64_t session_id, const std::string& rouleau) {
    const auto imprimante = escpos::imprimante_du_poste(config::APP_HOME / "poste.conf");
    if (!imprimante) {
        // Only printed: the summary names the file when the printer fails.
        const ticket::Lancement l = ticket::imprimer_avec_raison(rouleau);
        return ticket::Sortie{rouleau, l.reussi(), false, l.raison};
    }
    // With a printer, escpos::imprimer gets a callback that builds the closing ticket for the
    // printer's settings; the session id is captured by value.
    return escpos::imprimer(rouleau, [session_id](const escpos::Reglages& r) {
        return escpos::ticket_cloture(session_id, r);
    });
}

}  // namespace caisse
