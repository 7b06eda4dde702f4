#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/progression.h"
#include "core/caisse.h"
#include "database/db.h"
#include "database/rapports.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace pdf {
class Document;
struct Tableau;
}  // namespace pdf

// Figures read from the recorded sales: margins of a period, the figures of one day,
// the sales workbook and the end-of-day report document. Reads the store, writes none.
namespace reports {

// The cost and refund terms of the store's report queries, for the benchmarks that run
// the same statements bare.
using db::rapports::COUT_EXPR;
using db::rapports::COUT_RETOUR_EXPR;
using db::rapports::MONTANT_RETOUR_EXPR;

struct MargeProduit {
    std::string sku;
    std::string nom;
    std::int64_t qte = 0;
    double ca = 0;
    double cout = 0;
    double benefice = 0;
    double taux = 0;
};

struct MargePeriode {
    double ca = 0;
    double cout = 0;
    double benefice = 0;
    double taux = 0;
    std::vector<MargeProduit> par_produit;  // highest profit first
};

struct EntreeVendeur {
    std::string vendeur;  // "(inconnu)" for the sales recorded without one
    std::int64_t nb = 0;
    double ca = 0;  // not rounded
};

struct EntreePaiement {
    std::string mode;  // "?" for the sales recorded without one
    std::int64_t nb = 0;
    double ca = 0;  // not rounded
};

struct EntreeArticle {
    std::string sku;
    std::string nom;
    std::int64_t qte = 0;
    double ca = 0;        // not rounded
    double cout = 0;      // not rounded
    double benefice = 0;  // rounded to 2 decimals
};

struct RapportJournee {
    std::string date;
    std::int64_t nb_ventes = 0;
    double ca_total = 0;
    double cout_total = 0;
    double benefice = 0;
    double taux_marge = 0;
    std::vector<EntreeVendeur> par_vendeur;    // highest revenue first
    std::vector<EntreePaiement> par_paiement;  // highest revenue first; money modes only
    std::vector<EntreeArticle> top_articles;   // at most 10, largest quantity first
    // The day's returns: how many, what they refunded (rounded to 2 decimals), and by
    // refund mode (highest amount first). The figures above are already net of them.
    std::int64_t nb_retours = 0;
    double montant_retours = 0;
    std::vector<EntreePaiement> retours_par_mode;
    // What the drawers should hold in cash for the day (caisse::ESPECES_ATTENDUES).
    caisse::EspecesEnCaisse especes;
    // Of the turnover, what was put on customers' accounts (net of refunds to them), and
    // what the sales brought in money; then the customers' repayments, by mode.
    double ventes_a_credit = 0;
    double encaisse_ventes = 0;
    std::vector<EntreePaiement> reglements_clients;
};

// The discounts given by one seller on one day: the sales discounted, their discounts in
// all (lines and ticket), those an administrator authorised and by whom.
struct EntreeRemise {
    std::string jour;
    std::string vendeur;  // "(inconnu)" for the sales recorded without one
    std::int64_t nb = 0;
    double montant = 0;  // not rounded
    std::int64_t nb_autorisees = 0;
    std::string autorisees_par;  // the names, ", " between them
};

// A sale with at least one reduced line (discounted, or wholesale) below its frozen cost.
struct VenteSousCout {
    std::int64_t id = 0;
    std::string date;
    std::string vendeur;
    std::optional<std::string> autorisee_par;
    double net = 0;   // what the sale came to
    double cout = 0;  // its lines' cost
};

// Between two day keys, both inclusive (open sides as marge_periode): by day then seller.
std::vector<EntreeRemise> remises_par_vendeur(
    const std::optional<std::string>& date_debut = std::nullopt,
    const std::optional<std::string>& date_fin = std::nullopt);
// In date order.
std::vector<VenteSousCout> ventes_sous_cout(
    const std::optional<std::string>& date_debut = std::nullopt,
    const std::optional<std::string>& date_fin = std::nullopt);

// Margins of the sales between two day keys "YYYY-MM-DD", both inclusive; an absent or
// empty day leaves that side open. Returns recorded in the period are taken off on
// their own date: their refunds from the revenue, their restocked items' cost from the
// cost, their quantities from the quantities sold.
// `caisse`: only that till's sales and returns; none: every till.
MargePeriode marge_periode(const std::optional<std::string>& date_debut = std::nullopt,
                           const std::optional<std::string>& date_fin = std::nullopt,
                           const std::optional<std::string>& caisse = std::nullopt);

// Figures of the sales whose date begins with the key (today when absent), net of the
// returns recorded that day. The key is used as given: it is a LIKE prefix, so "%" and
// "_" in it are wildcards.
// With `caisse`, the sales and returns of that till only (the cash and the customers'
// accounts stay the shop's).
RapportJournee rapport_journee(const std::optional<std::string>& date_str = std::nullopt,
                               const std::optional<std::string>& caisse = std::nullopt);

// Payments of the sales of the period broken down by mode, highest amount first: `nb`
// counts the sales that used the mode, `ca` sums what was paid in it. A sale recorded
// before payments were kept counts as one payment of its stored mode. Only money: the part
// of sales put on a customer's account is left out (paiements_periode tells it apart).
std::vector<EntreePaiement> repartition_paiements(
    const std::optional<std::string>& date_debut = std::nullopt,
    const std::optional<std::string>& date_fin = std::nullopt,
    const std::optional<std::string>& caisse = std::nullopt);

// The payments of a period as the money side sees them: the money received for sales by
// mode (repartition_paiements), the sales put on account apart (their count, and the part
// paid in a credit mode), and the customers' repayments received, by mode.
struct PaiementsPeriode {
    std::vector<EntreePaiement> recus;
    EntreePaiement a_credit{"Ventes à crédit", 0, 0.0};
    std::vector<EntreePaiement> reglements_clients;
};
PaiementsPeriode paiements_periode(const std::optional<std::string>& date_debut = std::nullopt,
                                   const std::optional<std::string>& date_fin = std::nullopt,
                                   const std::optional<std::string>& caisse = std::nullopt);

// Writes the sales of the period to a workbook in the exports folder (named
// "ventes_YYYYmmdd_HHMMSS.xlsx" unless a name is given) and returns its full path.
// A period with more rows than a sheet holds is refused (ErreurMetier) and writes nothing.
// `rappel` hears the progress sheet by sheet ("Feuille Ventes", rows done, rows in all)
// and may stop the work: progression::Annulee is thrown and no file is left.
std::string exporter_ventes_excel(const std::optional<std::string>& date_debut = std::nullopt,
                                  const std::optional<std::string>& date_fin = std::nullopt,
                                  const std::optional<std::string>& nom_fichier = std::nullopt,
                                  const progression::Rappel& rappel = {},
                                  const std::optional<std::string>& caisse = std::nullopt);

// The day key ("YYYY-MM-DD", or "YYYY-MM" for a whole month) of a date typed by the user
// in any form horloge::lire_date reads; blanks only give "" (every sale). Anything else
// throws ErreurMetier "Date invalide : « {texte} ». Format attendu : JJ/MM/AAAA.".
std::string cle_de_date(const std::string& saisie);

// Builds the end-of-day report "rapport_jour_{key}.pdf" in the exports folder and returns
// its full path. The date goes through cle_de_date first: a text that is not a date
// writes nothing and throws its ErreurMetier. The callback hears each step; when it asks
// to stop, progression::Annulee is thrown and no file (nor temporary one) is left.
// With `caisse`, its title names the till and the figures are rapport_journee's for it.
std::string generer_rapport_journee_pdf(const std::optional<std::string>& date_str = std::nullopt,
                                        const progression::Rappel& rappel = {},
                                        const std::optional<std::string>& caisse = std::nullopt);

namespace detail {

// Rounded to n decimals: the nearest n-decimal value to the double's exact value, ties to
// the even digit. Never -0.
double arrondir(double valeur, int decimales);

// The period filter on the sale date (day keys, both included), and the day filter of
// rapport_journee (the dates that begin with the key).
using db::rapports::Bornes;
using db::rapports::bornes;
using db::rapports::filtre_du_jour;

// The payment breakdown over the sales that a filter keeps, on the caller's scope.
std::vector<EntreePaiement> par_mode(db::Curseur& cur, const Bornes& filtre);

// marge_periode, paiements_periode, remises_par_vendeur and ventes_sous_cout on the
// caller's scope: a screen reads all its figures in one.
MargePeriode marge_periode(db::Curseur& cur, const std::optional<std::string>& date_debut,
                           const std::optional<std::string>& date_fin,
                           const std::optional<std::string>& caisse);
PaiementsPeriode paiements_periode(db::Curseur& cur, const std::optional<std::string>& date_debut,
                                   const std::optional<std::string>& date_fin,
                                   const std::optional<std::string>& caisse);
std::vector<EntreeRemise> remises_par_vendeur(db::Curseur& cur,
                                              const std::optional<std::string>& date_debut,
                                              const std::optional<std::string>& date_fin);
std::vector<VenteSousCout> ventes_sous_cout(db::Curseur& cur,
                                            const std::optional<std::string>& date_debut,
                                            const std::optional<std::string>& date_fin);

// The modes that put a sale on account: those the shop marks so, and those sales were
// ever put on account in (a mode renamed or unmarked since stays one for the history).
std::vector<std::string> modes_credit(db::Curseur& cur);
// Takes the credit modes' rows out of a breakdown; returns them summed ("Ventes à crédit").
EntreePaiement retirer_credit(std::vector<EntreePaiement>& entrees,
                              const std::vector<std::string>& credit);

// Rows a sheet holds, heading row included. Tests lower it.
inline std::int64_t LIGNES_PAR_FEUILLE = 1048576;

// Headings in row 1 of the sheet from column A, in the heading style.
void entetes_excel(lxw_worksheet* ws, lxw_format* style, const std::vector<std::string>& entetes);

// A file name kept in one folder: separators, control characters and the names "." and
// ".." cannot stand in it and become "_".
std::string nom_de_fichier_sur(const std::string& nom);

// The day key as dd/mm/YYYY (mm/YYYY for a month) when horloge::lire_date reads it;
// otherwise unchanged.
std::string jour_affiche(const std::string& cle);

// The rate with one decimal and a comma: "33,3 %".
std::string texte_taux(double taux);

// One titled table of the report, or its title and "Aucune donnée." in italics. The
// first `a_gauche` columns (names and codes) read from the left, the others from the
// right.
void section(pdf::Document& doc, const std::string& titre,
             const std::vector<std::vector<std::string>>& lignes,
             const std::vector<std::string>& entetes, int a_gauche = 1);

// A summary two columns wide: labels in bold on a tinted first column, values from the
// right; `marge` is the space above and below each cell's text.
pdf::Tableau tableau_resume(std::vector<std::vector<std::string>> lignes, double marge);

// The drawer's cash (caisse::EspecesEnCaisse::lignes) under a section title: each term
// with its sign, ESPECES_ATTENDUES last.
void section_especes(pdf::Document& doc, const caisse::EspecesEnCaisse& e,
                     const std::string& titre = "Espèces en caisse");

// Longest product name printed whole in the report; longer ones end with "…".
inline constexpr std::size_t NOM_MAX_RAPPORT = 36;
std::string nom_rapport(const std::string& nom);

}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::jour_affiche;
using detail::nom_de_fichier_sur;
using detail::nom_rapport;
using detail::par_mode;
using detail::section;
using detail::section_especes;
using detail::tableau_resume;
using detail::texte_taux;

}  // namespace reports
