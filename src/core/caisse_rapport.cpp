// The closing report of a drawer session: an A4 page for the records and a roll-width
// slip for the till's printer.
#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "pdf/canevas.h"
#include "pdf/document.h"

namespace caisse {

namespace {

using paiements::detail::ligne_montant;
using paiements::detail::ligne_texte;
using pdf::Alignement;

// Heading style for the shop name and the dated title: the title base at size 18, centred.
const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, Alignement::centre, std::nullopt};
// Body style with its optional fields unset, used only by the signature block.
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// Every type but "entree" reads as "Sortie".
std::string type_affiche(const MouvementCaisse& m) {
    return m.type == "entree" ? "Entrée" : "Sortie";
}

// Money in stays positive and any other type turns negative, so a withdrawal of 20 gives -20.
double montant_signe(const MouvementCaisse& m) {
    return m.type == "entree" ? m.montant : -m.montant;
}

// An unset cloture means the session is still open.
std::string cloture_affichee(const SessionCaisse& s) {
    return s.cloture ? ticket::detail::date_fr(s.cloture) : "non clôturée";
}

// Nine rows are always present, among them the opening float, the cash received and the change
// given; the total gap follows only when the balance has one.
pdf::Tableau resume(const BilanSession& b) {
    const SessionCaisse& s = b.session;
    std::vector<std::vector<std::string>> lignes = {
        {"Caisse", s.caisse},
        {"Caissier", s.vendeur},
        {"Ouverture", ticket::detail::date_fr(s.ouverture)},
        {"Clôture", cloture_affichee(s)},
        {"Fond de caisse", config::format_prix(s.fond_initial)},
        {"Nombre de ventes", std::to_string(b.nb_ventes)},
        {"Total des ventes", config::format_prix(b.total_ventes)},
        {"Espèces reçues", config::format_prix(b.especes_recues)},
        {"Monnaie rendue", config::format_prix(b.monnaie_rendue)}};
    if (b.ecart_total)
        lignes.push_back({"Écart total", texte_ecart_prix(*b.ecart_total)});
    return reports::detail::tableau_resume(std::move(lignes), 4);
}

// One three-cell row per mode, shared by the sales table and the returns table.
std::vector<std::vector<std::string>> par_mode(const std::vector<VentesParMode>& v) {
    std::vector<std::vector<std::string>> lignes;
    for (const VentesParMode& e : v)
        lignes.push_back({e.mode, std::to_string(e.nb), config::format_prix(e.montant)});
    return lignes;
}

}  // namespace

// Reads the balance once and writes EXPORTS_DIR/cloture_caisse_<id>.pdf with 18 mm margins. The
// movements table and the expected-versus-counted table are always added; the returns table is
// added only when there were returns.
std::string generer_rapport_cloture_pdf(std::int64_t session_id) {
    const BilanSession b = bilan_session(session_id);
    const auto chemin =
        config::EXPORTS_DIR / ("cloture_caisse_" + std::to_string(session_id) + ".pdf");
    const double marge = 18 * pdf::MM;
    pdf::Document doc(chemin, {marge, marge, marge, marge});

    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    // The title keeps only the first ten characters of date_fr's text.
    doc.ajouter(pdf::Paragraphe{
        {{"Clôture de caisse — " + ticket::detail::date_fr(b.session.ouverture).substr(0, 10)}},
        TITRE});
    doc.ajouter(pdf::Espace{14});
    doc.ajouter(resume(b));

    reports::detail::section(doc, "Ventes par mode de paiement", par_mode(b.ventes_par_mode),
                             {"Mode", "Nb ventes", "Montant"});
    if (b.retours.presents())
        reports::detail::section(doc, "Retours", par_mode(b.retours.par_mode),
                                 {"Mode de remboursement", "Nb retours", "Montant"});

    std::vector<std::vector<std::string>> mouvements;
    for (const MouvementCaisse& m : b.mouvements)
        mouvements.push_back({ticket::detail::date_fr(m.date), type_affiche(m), m.motif,
                              config::format_prix(montant_signe(m))});
    reports::detail::section(doc, "Entrées et sorties de caisse", mouvements,
                             {"Date", "Type", "Motif", "Montant"});

    std::vector<std::vector<std::string>> comptage;
    // A mode not counted shows "non compté" and a missing gap shows a dash.
    for (const LigneComptage& c : b.comptage)
        comptage.push_back({c.mode, config::format_prix(c.attendu),
                            c.compte ? config::format_prix(*c.compte) : "non compté",
                            c.ecart ? texte_ecart_prix(*c.ecart) : "—"});
    reports::detail::section(doc, "Attendu et compté", comptage,
                             {"Mode", "Attendu", "Compté", "Écart"});

    doc.ajouter(pdf::Espace{24});
    doc.ajouter(pdf::Paragraphe{{{std::string(29, '_') + "\nSignature du caissier"}}, CORPS});
    return doc.construire();
}

// Lays the slip out in two passes. The lines are collected first, each with its bold and centred
// flags, because the canvas must be created at its full height and that height depends on the
// number of lines. The lines are then drawn from top to bottom.
std::string generer_rapport_cloture_ticket(std::int64_t session_id) {
    const BilanSession b = bilan_session(session_id);
    const SessionCaisse& s = b.session;
    // n, the roll's width in characters, bounds every label-and-amount line and sets the
    // separator's length.
    const auto g = ticket::detail::geometrie(static_cast<double>(config::LARGEUR_TICKET_MM));
    const std::int64_t n = g.caracteres;

    struct Ligne {
        std::string texte;
        bool gras = false;
        bool centre = false;
    };
    std::vector<Ligne> lignes;
    // Lines default to plain and left-aligned.
    auto ajouter = [&](std::string t, bool gras = false, bool centre = false) {
        lignes.push_back({std::move(t), gras, centre});
    };
    const std::string separateur(static_cast<std::size_t>(n), '-');

    // The shop name is upper-cased and printed bold and centred, like the title under it.
    ajouter(texte::majuscules(config::NOM_BOUTIQUE), true, true);
    ajouter("CLÔTURE DE CAISSE", true, true);
    ajouter(separateur);
    ajouter("Caisse: " + s.caisse);
    ajouter("Caissier: " + s.vendeur);
    ajouter("Ouverture: " + ticket::detail::date_fr(s.ouverture));
    ajouter("Clôture: " + cloture_affichee(s));
    ajouter(separateur);
    ajouter(ligne_montant("Fond de caisse", s.fond_initial, n));
    ajouter(ligne_montant("Ventes (" + std::to_string(b.nb_ventes) + ")", b.total_ventes, n));
    for (const VentesParMode& v : b.ventes_par_mode)
        ajouter(ligne_montant("  " + v.mode, v.montant, n));
    ajouter(ligne_montant("Espèces reçues", b.especes_recues, n));
    ajouter(ligne_montant("Monnaie rendue", b.monnaie_rendue, n));
    // Returns are printed as negatives so they read as money going out.
    if (b.retours.presents()) {
        ajouter(
            ligne_montant("Retours (" + std::to_string(b.retours.nb) + ")", -b.retours.montant, n));
        for (const VentesParMode& v : b.retours.par_mode)
            ajouter(ligne_montant("  " + v.mode, -v.montant, n));
    }
    ajouter(separateur);
    ajouter("Entrées / sorties de caisse");
    if (b.mouvements.empty())
        ajouter("  Aucune");
    for (const MouvementCaisse& m : b.mouvements)
        ajouter(ligne_montant("  " + m.motif, montant_signe(m), n));
    ajouter(separateur);
    ajouter("COMPTAGE", true);
    for (const LigneComptage& c : b.comptage) {
        ajouter(c.mode);
        ajouter(ligne_montant("  Attendu", c.attendu, n));
        ajouter(c.compte ? ligne_montant("  Compté", *c.compte, n)
                         : ligne_texte("  Compté", "non compté", n));
        if (c.ecart)
            ajouter(ligne_texte("  Écart", texte_ecart(*c.ecart), n));
    }
    ajouter(separateur);
    if (b.ecart_total)
        ajouter(ligne_texte("ÉCART TOTAL", texte_ecart(*b.ecart_total), n), true);
    // The empty last line adds one line spacing of blank paper at the foot.
    ajouter("");

    // One line spacing per collected line plus a margin at top and bottom: with a margin of 5, 40
    // lines and a spacing of 10, the height is 2 × 5 + 40 × 10 = 410.
    const double hauteur = 2 * g.marge + static_cast<double>(lignes.size()) * g.interligne;
    const auto chemin =
        config::TICKETS_DIR / ("cloture_caisse_" + std::to_string(session_id) + "_ticket.pdf");
    pdf::Canevas c(chemin, g.largeur, hauteur);
    // y counts down from the top margin: each line's text sits one font size below y, then y drops
    // by one line spacing.
    double y = hauteur - g.marge;
    for (const Ligne& l : lignes) {
        // Courier is fixed-width, so the columns padded by ligne_montant and ligne_texte stay
        // aligned on paper.
        c.police(l.gras ? "Courier-Bold" : "Courier", g.taille);
        // Centred lines are placed around the middle of the width; all others start at the left
        // margin.
        if (l.centre)
            c.texte_centre(g.largeur / 2, y - g.taille, l.texte);
        else
            c.texte(g.marge, y - g.taille, l.texte);
        y -= g.interligne;
    }
    return c.enregistrer();
}

}  // namespace caisse
