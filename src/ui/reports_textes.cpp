/*
 * Turns report records into text. It works out the bounds of a named period, builds the cells of
 * each reports-screen table row and writes one-line summaries. For the daily report window it
 * builds rows keyed by column name, and texte_cellule formats each value by the type it is stored
 * with. Amounts pass through config::format_prix and rates through reports::texte_taux. Period
 * bounds come from horloge::aujourdhui, so they depend on the day of the call.
 */
#include "ui/reports_textes.h"

#include "base/config.h"
#include "base/horloge.h"
#include "ui/toolkit/qs.h"

namespace ui::rapports {

namespace {

QString prix(double v) {
    return qs(config::format_prix(v));
}
QString taux(double t) {
    return qs(reports::texte_taux(t));
}
// Assumes today's date begins with an 8-character year-month prefix such as YYYY-MM-, so appending
// "01" gives the first day of the month.
std::string premier_du_mois() {
    return horloge::aujourdhui().substr(0, 8) + "01";
}

}  // namespace

// Only the exact strings "jour" and "mois" are recognised; "tout" and any other text give two
// absent bounds, which means no limit. "mois" leaves the end open, so the period runs up to the
// latest sale.
Periode periode_marges(const std::string& periode) {
    if (periode == "jour") {
        const std::string jour = horloge::aujourdhui();
        return {jour, jour};
    }
    if (periode == "mois")
        return {premier_du_mois(), std::nullopt};
    return {};
}

// Unlike periode_marges, this does not recognise "jour": it gives no start, the same as for
// "tout".
std::optional<std::string> debut_export(const std::string& periode) {
    if (periode == "mois")
        return premier_du_mois();
    return std::nullopt;
}

// The cells come in the order of ModeleMarges's seven columns, because that model picks them by
// index.
QStringList ligne_marge(const reports::MargeProduit& m) {
    return {qs(m.sku),        qs(m.nom),   QString::number(m.qte), prix(m.ca), prix(m.cout),
            prix(m.benefice), taux(m.taux)};
}

QStringList ligne_alerte(const catalogue::Produit& p) {
    return {qs(p.sku), qs(p.nom), QString::number(p.quantite), QString::number(p.seuil_alerte)};
}

// An absent reason gives an empty last cell.
QStringList ligne_mouvement(const inventory::MouvementHistorique& m) {
    return {detail::date_courte(m.date),
            qs(m.sku),
            qs(m.produit),
            qs(m.type),
            QString::number(m.quantite),
            qs(m.motif.value_or(""))};
}

QStringList ligne_vente(const sales::Vente& v) {
    return {QString::number(v.id), detail::date_courte(v.date), prix(v.total), qs(v.mode_paiement)};
}

QString resume_marges(const reports::MargePeriode& m) {
    return QStringLiteral("CA %1   •   Bénéfice %2   •   Marge %3")
        .arg(prix(m.ca), prix(m.benefice), taux(m.taux));
}

// Keys the row lacks give an empty cell.
QString texte_cellule(const LigneRapport& ligne, const std::string& cle) {
    auto v = ligne.find(cle);
    if (v == ligne.end())
        return {};
    // For a string, the first branch is constexpr, so the other branches are not compiled for it.
    // The check on "ca" and "benefice" is an ordinary if, compiled for both numeric types: an
    // int64 amount is cast to double, then formatted as a price. Any other double is cut to a
    // whole number, so 2.75 prints 2.
    return std::visit(
        [&](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return qs(x);
            } else if (cle == "ca" || cle == "benefice") {
                return prix(static_cast<double>(x));
            } else if constexpr (std::is_same_v<T, double>) {
                // A stored count or quantity read as a number: shown whole.
                return QString::number(static_cast<std::int64_t>(x));
            } else {
                return QString::number(x);
            }
        },
        v->second);
}

// Any key not listed here is read as a figure and aligned right.
bool colonne_a_gauche(const std::string& cle) {
    return cle == "vendeur" || cle == "mode" || cle == "nom" || cle == "sku";
}

// The values keep the types of the report's fields, and texte_cellule formats each one by that
// type.
std::vector<LigneRapport> lignes_vendeurs(const reports::RapportJournee& r) {
    std::vector<LigneRapport> l;
    for (const auto& e : r.par_vendeur)
        l.push_back({{"vendeur", e.vendeur}, {"nb", e.nb}, {"ca", e.ca}});
    return l;
}

std::vector<LigneRapport> lignes_paiements(const reports::RapportJournee& r) {
    std::vector<LigneRapport> l;
    for (const auto& e : r.par_paiement)
        l.push_back({{"mode", e.mode}, {"nb", e.nb}, {"ca", e.ca}});
    return l;
}

std::vector<LigneRapport> lignes_credit(const reports::RapportJournee& r) {
    std::vector<LigneRapport> l;
    // The on-account row is added only when its amount is non-zero. It has no "nb" key, so its
    // count cell comes out empty.
    if (r.ventes_a_credit != 0)
        l.push_back(
            {{"mode", std::string("Ventes à crédit (non encaissées)")}, {"ca", r.ventes_a_credit}});
    for (const auto& e : r.reglements_clients)
        l.push_back({{"mode", "Règlement reçu — " + e.mode}, {"nb", e.nb}, {"ca", e.ca}});
    return l;
}

// The word is plural only above one sale. The repayment total is summed here from the amounts per
// mode: modes of 10 000 and 2 000 give 12 000. When neither block applies, the list is empty and
// joins to an empty string.
QString texte_credit(const reports::PaiementsPeriode& p) {
    QStringList lignes;
    if (p.a_credit.nb > 0)
        lignes << QStringLiteral("Ventes à crédit (non encaissées) : %1 %2, %3")
                      .arg(p.a_credit.nb)
                      .arg(p.a_credit.nb > 1 ? QStringLiteral("ventes") : QStringLiteral("vente"))
                      .arg(QString::fromStdString(config::format_prix(p.a_credit.ca)));
    if (!p.reglements_clients.empty()) {
        double total = 0;
        QStringList modes;
        for (const auto& e : p.reglements_clients) {
            total += e.ca;
            modes << QString::fromStdString(e.mode + " " + config::format_prix(e.ca));
        }
        lignes << QStringLiteral("Règlements de clients reçus : %1 (%2)")
                      .arg(QString::fromStdString(config::format_prix(total)),
                           modes.join(QStringLiteral(", ")));
    }
    return lignes.join(QLatin1Char('\n'));
}

std::vector<LigneRapport> lignes_retours(const reports::RapportJournee& r) {
    std::vector<LigneRapport> l;
    // With no return, no rows come back, even if retours_par_mode holds entries.
    if (r.nb_retours == 0)
        return l;
    for (const auto& e : r.retours_par_mode)
        l.push_back({{"mode", e.mode}, {"nb", e.nb}, {"ca", e.ca}});
    // The Total row takes the report's own totals, not a sum of the rows above.
    l.push_back({{"mode", std::string("Total")}, {"nb", r.nb_retours}, {"ca", r.montant_retours}});
    return l;
}

// Joins the label, the expected amount and the breakdown text that EspecesEnCaisse produces.
QString texte_especes(const caisse::EspecesEnCaisse& e) {
    return QStringLiteral("%1 : %2 (%3)")
        .arg(qs(caisse::ESPECES_ATTENDUES), prix(e.attendues()), qs(e.calcul()));
}

std::vector<LigneRapport> lignes_articles(const reports::RapportJournee& r) {
    std::vector<LigneRapport> l;
    // Articles keep the order of top_articles.
    for (const auto& e : r.top_articles)
        l.push_back({{"sku", e.sku},
                     {"nom", e.nom},
                     {"qte", e.qte},
                     {"ca", e.ca},
                     {"cout", e.cout},
                     {"benefice", e.benefice}});
    return l;
}

}  // namespace ui::rapports

namespace ui::detail {

// Absent gives empty text, and text that does not parse is returned unchanged. Otherwise hour and
// minute are padded to two digits, so hour 9 and minute 5 give "09:05" after the French date.
QString date_courte(const std::optional<std::string>& iso) {
    if (!iso)
        return {};
    auto h = horloge::lire_horodatage(*iso);
    if (!h)
        return QString::fromStdString(*iso);
    return QString::fromStdString(h->date.fr()) + QStringLiteral(" %1:%2")
                                                      .arg(h->heure, 2, 10, QChar('0'))
                                                      .arg(h->minute, 2, 10, QChar('0'));
}

}  // namespace ui::detail
