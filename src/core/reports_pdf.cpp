// The end-of-day report: an A4 document of the day's figures, archived in the exports
// folder.
#include "base/config.h"
#include "base/fichier.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "database/receptions.h"
#include "pdf/document.h"

namespace reports {

namespace {

using pdf::Alignement;
using pdf::CommandeStyle;
using pdf::Plage;

const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, Alignement::centre, std::nullopt};
const pdf::StyleTexte TITRE_SECTION{pdf::StyleBase::titre2, 12.0, std::nullopt, 10.0};
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// Whole-table range, used by every style command here that spans the full table.
constexpr Plage TOUT{0, 0, -1, -1};

// Rows appear in a fixed order: count, turnover, the two credit rows only when ventes_a_credit is
// nonzero, and the repayments row only when there are any. Then come cost, profit, margin,
// expected cash and stock value. The rows get a padding of 8, against 2 for the cash section.
pdf::Tableau resume(const RapportJournee& r) {
    std::vector<std::vector<std::string>> lignes = {
        {"Nombre de ventes", std::to_string(r.nb_ventes)},
        {"Chiffre d'affaires", config::format_prix(r.ca_total)}};
    // A sale on account is turnover, never money: said apart from what the sales brought.
    if (r.ventes_a_credit != 0) {
        lignes.push_back({"dont ventes à crédit", config::format_prix(r.ventes_a_credit)});
        lignes.push_back({"dont encaissé", config::format_prix(r.encaisse_ventes)});
    }
    // One total over every mode: 30.0 in cash and 45.5 by card give 75.5. The split by mode is in
    // its own section further down.
    double reglements = 0;
    for (const EntreePaiement& e : r.reglements_clients)
        reglements += e.ca;
    if (!r.reglements_clients.empty())
        lignes.push_back({"Règlements de clients reçus", config::format_prix(reglements)});
    for (std::vector<std::string> l : std::vector<std::vector<std::string>>{
             {"Coût d'achat", config::format_prix(r.cout_total)},
             {"Bénéfice", config::format_prix(r.benefice)},
             {"Taux de marge", detail::texte_taux(r.taux_marge)},
             {caisse::ESPECES_ATTENDUES, config::format_prix(r.especes.attendues())}})
        lignes.push_back(std::move(l));
    // The stock at cost is not kept day by day: it is valued now, and a past day's report
    // says when.
    const std::string maintenant = horloge::maintenant_iso();
    // Read in its own read session at the moment of printing, and rounded to 2 decimals before it
    // is formatted.
    std::string valeur = config::format_prix(detail::arrondir(
        db::db_lecture([](db::Curseur& cur) { return db::receptions::valeur_stock(cur); }), 2));
    // rfind at position 0 is a prefix test. When the current timestamp does not start with the
    // report's day key, the day is past and the date of valuation is appended.
    if (maintenant.rfind(r.date, 0) != 0)
        valeur += " (au " + ticket::date_fr(maintenant) + ")";
    lignes.push_back({"Valeur du stock", valeur});
    return detail::tableau_resume(std::move(lignes), 8);
}

// The day's refunds by mode, then their count and amount together.
std::vector<std::vector<std::string>> lignes_retours(const RapportJournee& r) {
    // No refunds gives no rows, so section prints "Aucune donnée." instead of a lone Total line.
    std::vector<std::vector<std::string>> lignes;
    if (r.nb_retours == 0)
        return lignes;
    for (const EntreePaiement& e : r.retours_par_mode)
        lignes.push_back({e.mode, std::to_string(e.nb), config::format_prix(e.ca)});
    lignes.push_back(
        {"Total", std::to_string(r.nb_retours), config::format_prix(r.montant_retours)});
    return lignes;
}

}  // namespace

namespace detail {

// Returns the key unchanged when lire_date yields nothing, so the title always has a day to show.
std::string jour_affiche(const std::string& cle) {
    auto d = horloge::lire_date(cle, true);
    return d ? d->fr() : cle;
}

// Length is measured with texte::longueur, not in bytes. A longer name is cut to one under the
// limit, and the ellipsis brings it back to the limit.
std::string nom_rapport(const std::string& nom) {
    if (texte::longueur(nom) <= NOM_MAX_RAPPORT)
        return nom;
    return texte::tronquer(nom, NOM_MAX_RAPPORT - 1) + "…";
}

// Rounds to one decimal, prints exactly one decimal and swaps the point for a comma: 12.345 gives
// "12,3 %".
std::string texte_taux(double taux) {
    std::string t = config::fixe(arrondir(taux, 1), 1);
    for (char& c : t)
        if (c == '.')
            c = ',';
    return t + " %";
}

// Two 60 mm columns. The first column is shaded, the whole table is bold at 11 pt, and the second
// column is right-aligned. marge sets both the top and bottom padding of every cell.
pdf::Tableau tableau_resume(std::vector<std::vector<std::string>> lignes, double marge) {
    pdf::Tableau t;
    t.lignes = std::move(lignes);
    t.largeurs = {60 * pdf::MM, 60 * pdf::MM};
    t.styles = {CommandeStyle::fond({0, 0, 0, -1}, pdf::Couleur::hex(0xE9EEF7)),
                CommandeStyle::police_de(TOUT, "Helvetica-Bold"),
                CommandeStyle::taille(TOUT, 11),
                CommandeStyle::cadre(TOUT, 0.5, pdf::couleurs::gris),
                CommandeStyle::grille(TOUT, 0.25, pdf::couleurs::gris),
                CommandeStyle::aligner({1, 0, 1, -1}, Alignement::droite),
                CommandeStyle::marge_haut(TOUT, marge),
                CommandeStyle::marge_bas(TOUT, marge)};
    return t;
}

// A title, then one two-column row for each label and amount pair from lignes(), in the summary
// style with padding 2.
void section_especes(pdf::Document& doc, const caisse::EspecesEnCaisse& e,
                     const std::string& titre) {
    doc.ajouter(pdf::Paragraphe{{{titre}}, TITRE_SECTION});
    std::vector<std::vector<std::string>> lignes;
    for (const auto& [libelle, montant] : e.lignes())
        lignes.push_back({libelle, config::format_prix(montant)});
    doc.ajouter(tableau_resume(std::move(lignes), 2));
}

// Columns from a_gauche onward are right-aligned on data rows only. Top articles passes 2, so SKU
// and product stay left while quantity and amounts go right.
void section(pdf::Document& doc, const std::string& titre,
             const std::vector<std::vector<std::string>>& lignes,
             const std::vector<std::string>& entetes, int a_gauche) {
    doc.ajouter(pdf::Paragraphe{{{titre}}, TITRE_SECTION});
    // An empty section keeps its title and shows an italic note instead of a table.
    if (lignes.empty()) {
        doc.ajouter(pdf::Paragraphe{{{"Aucune donnée.", false, true}}, CORPS});
        return;
    }
    pdf::Tableau t;
    // The header goes in first, so row 0 is always the one the header styles target.
    t.lignes.push_back(entetes);
    t.lignes.insert(t.lignes.end(), lignes.begin(), lignes.end());
    t.placement = pdf::Placement::gauche;
    t.lignes_entete = 1;
    const Plage entete{0, 0, -1, 0};
    t.styles = {CommandeStyle::fond(entete, pdf::Couleur::hex(0x4F81BD)),
                CommandeStyle::couleur_texte(entete, pdf::couleurs::blanc),
                CommandeStyle::police_de(entete, "Helvetica-Bold"),
                CommandeStyle::taille(TOUT, 10),
                CommandeStyle::cadre(TOUT, 0.5, pdf::couleurs::gris),
                CommandeStyle::grille(TOUT, 0.25, pdf::couleurs::gris_clair),
                CommandeStyle::aligner({a_gauche, 1, -1, -1}, Alignement::droite),
                CommandeStyle::fonds_alternes({0, 1, -1, -1},
                                              {pdf::couleurs::blanc_fume, pdf::couleurs::blanc}),
                CommandeStyle::marge_haut(TOUT, 6),
                CommandeStyle::marge_bas(TOUT, 6)};
    doc.ajouter(std::move(t));
}

}  // namespace detail

// Reads the day's figures, lays out the document into a temporary file, moves it to its final
// place and returns that path. It reports two progress steps, reading then writing.
std::string generer_rapport_journee_pdf(const std::optional<std::string>& date_str,
                                        const progression::Rappel& rappel,
                                        const std::optional<std::string>& caisse) {
    // Checked before anything is read or written: a report of a day that is no date
    // would be a signable page of zeros.
    const std::optional<std::string> cle =
        date_str ? std::optional(cle_de_date(*date_str)) : std::nullopt;
    progression::Suivi lecture(rappel, "Lecture des ventes", 1);
    // With no date, nullopt is passed and rapport_journee settles the day. The file name and
    // titles use the r.date it returns.
    const RapportJournee r = rapport_journee(cle, caisse);
    lecture.avancer();
    // The key is only part of the name: whatever it holds, the file stays in the folder.
    const auto chemin =
        config::EXPORTS_DIR /
        detail::nom_de_fichier_sur("rapport_jour_" + r.date +
                                   (caisse ? "_" + *caisse : std::string()) + ".pdf");
    // Built aside and put in place last, so that a stop before the end leaves nothing.
    fichier::Provisoire provisoire(chemin);
    const double marge = 18 * pdf::MM;
    // 18 mm margins on all four sides.
    pdf::Document doc(provisoire.chemin(), {marge, marge, marge, marge});

    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    doc.ajouter(
        pdf::Paragraphe{{{"Rapport de fin de journée — " + detail::jour_affiche(r.date)}}, TITRE});
    doc.ajouter(pdf::Paragraphe{
        {{caisse ? "Caisse : " + *caisse : std::string("Toutes les caisses")}}, CORPS});
    doc.ajouter(pdf::Espace{14});
    doc.ajouter(resume(r));
    // How the drawer's figure is made, under it: the count is against that line.
    doc.ajouter(pdf::Espace{4});
    doc.ajouter(pdf::Paragraphe{{{"= " + r.especes.calcul(), false, true}}, CORPS});

    std::vector<std::vector<std::string>> vendeurs, paiements, articles;
    for (const EntreeVendeur& v : r.par_vendeur)
        vendeurs.push_back({v.vendeur, std::to_string(v.nb), config::format_prix(v.ca)});
    for (const EntreePaiement& p : r.par_paiement)
        paiements.push_back({p.mode, std::to_string(p.nb), config::format_prix(p.ca)});
    for (const EntreeArticle& a : r.top_articles)
        articles.push_back({a.sku, detail::nom_rapport(a.nom), std::to_string(a.qte),
                            config::format_prix(a.ca), config::format_prix(a.benefice)});
    detail::section(doc, "Ventes par vendeur", vendeurs,
                    {"Vendeur", "Nb ventes", "Chiffre d'affaires"});
    detail::section(doc, "Ventes par mode de paiement", paiements,
                    {"Mode", "Nb ventes", "Encaissé, monnaie déduite, net des retours"});
    detail::section(doc, "Retours", lignes_retours(r), {"Mode", "Nb retours", "Remboursé"});
    // Unlike the vendor, mode and top-article sections, which always show, this section is left
    // out on a day with no repayments.
    if (!r.reglements_clients.empty()) {
        std::vector<std::vector<std::string>> reglements;
        for (const EntreePaiement& e : r.reglements_clients)
            reglements.push_back({e.mode, std::to_string(e.nb), config::format_prix(e.ca)});
        detail::section(doc, "Règlements de clients (argent reçu)", reglements,
                        {"Mode", "Nb règlements", "Reçu"});
    }
    // Discounts and sales below cost, when the day had any.
    std::vector<std::vector<std::string>> remises, sous_cout;
    // Both lists are read for the report's day alone, each in its own read session. No till is
    // passed, so they cover every till.
    for (const EntreeRemise& e : remises_par_vendeur(r.date, r.date))
        remises.push_back({e.vendeur, std::to_string(e.nb), config::format_prix(e.montant),
                           e.nb_autorisees
                               ? std::to_string(e.nb_autorisees) + " (" + e.autorisees_par + ")"
                               : "0"});
    for (const VenteSousCout& v : ventes_sous_cout(r.date, r.date))
        sous_cout.push_back({"#" + std::to_string(v.id), v.vendeur, config::format_prix(v.net),
                             config::format_prix(v.cout), v.autorisee_par.value_or("—")});
    if (!remises.empty())
        detail::section(doc, "Remises accordées", remises,
                        {"Vendeur", "Nb ventes", "Remises", "Autorisées par"});
    if (!sous_cout.empty())
        detail::section(doc, "Ventes sous le coût", sous_cout,
                        {"Vente", "Vendeur", "Montant", "Coût", "Autorisée par"});
    detail::section(doc, "Top articles vendus", articles,
                    {"SKU", "Produit", "Qté", "Chiffre d'affaires", "Bénéfice"}, 2);

    doc.ajouter(pdf::Espace{24});
    // 29 underscores form the line to sign above the caption.
    doc.ajouter(pdf::Paragraphe{{{std::string(29, '_') + "\nSignature responsable"}}, CORPS});
    progression::Suivi ecriture(rappel, "Écriture du document", 1);
    // The writing step is marked done only once construire has returned.
    doc.construire();
    ecriture.avancer();
    // The file reaches chemin only here, after the whole document has been built.
    provisoire.installer();
    return chemin.string();
}

}  // namespace reports
