/*
 * Builds margin and daily reports from the sums of sales that fall within a filter. Returns dated
 * within the same bounds, matched on the column "r.date", are then subtracted. marge_periode gives
 * turnover, cost, profit and rate, both overall and per product. rapport_journee adds the day's
 * counts, the figures by seller and by payment mode, the top ten articles, cash, credit sales and
 * customer repayments. Money is rounded to two decimals and rates to one, once the subtractions
 * are done.
 */
#include "core/reports.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/creances.h"
#include "database/rapports.h"

namespace reports {

namespace {

using Cumul = db::rapports::Cumul;

// Takes the returned sums off each product's; a product returned but not sold in the
// period joins the list. Tells whether anything was taken off. Products are found by id
// through a map: a catalogue of many products with many returns stays linear.
bool deduire(std::vector<Cumul>& produits, const std::vector<Cumul>& retours) {
    // The map's new slot is given index produits.size(), which is exactly where push_back puts the
    // new product. A product that was only returned ends with negative quantity, turnover and
    // cost. If a pid appears twice in produits, the first entry takes its returns.
    if (retours.empty())
        return false;
    std::unordered_map<std::int64_t, std::size_t> rang;
    rang.reserve(produits.size() + retours.size());
    for (std::size_t i = 0; i < produits.size(); ++i)
        rang.emplace(produits[i].pid, i);
    for (const Cumul& rendu : retours) {
        auto [it, nouveau] = rang.emplace(rendu.pid, produits.size());
        if (nouveau)
            produits.push_back({rendu.pid, rendu.sku, rendu.nom, 0, 0.0, 0.0});
        Cumul& p = produits[it->second];
        p.qte -= rendu.qte;
        p.ca -= rendu.ca;
        p.cout -= rendu.cout;
    }
    return true;
}

// Takes a refund off the entry of that name, or adds the entry, with no sale, when the
// day has none.
template <class E>
void deduire(std::vector<E>& entrees, std::string E::*nom, const std::string& valeur,
             double montant) {
    // Entries are matched on the member that nom points to. A new entry is value-initialised, so
    // all its other fields are zero, and its turnover may go negative.
    auto e =
        std::find_if(entrees.begin(), entrees.end(), [&](const E& x) { return x.*nom == valeur; });
    if (e == entrees.end()) {
        E nouvelle{};
        nouvelle.*nom = valeur;
        e = entrees.insert(entrees.end(), nouvelle);
    }
    e->ca -= montant;
}

template <class E>
void par_montant(std::vector<E>& entrees) {
    // Sorts by descending turnover, and entries with equal amounts keep their order.
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const E& a, const E& b) { return a.ca > b.ca; });
}

// Gives the profit rate in percent to one decimal, and 0 when turnover is zero: 250 on 1 000 gives
// 25.0.
double taux_de(double benefice, double ca) {
    return ca != 0 ? detail::arrondir(benefice / ca * 100, 1) : 0.0;
}

}  // namespace

namespace detail {

// Goes through fixed-decimal text and reads it back with from_chars. If parsing fails, the result
// stays 0.
double arrondir(double valeur, int decimales) {
    if (!std::isfinite(valeur))
        return valeur;
    std::string texte = config::fixe(valeur, decimales);
    double lu = 0;
    std::from_chars(texte.data(), texte.data() + texte.size(), lu);
    return lu + 0.0;  // -0.0 becomes 0.0
}

}  // namespace detail

MargePeriode marge_periode(const std::optional<std::string>& date_debut,
                           const std::optional<std::string>& date_fin,
                           const std::optional<std::string>& caisse) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::marge_periode(cur, date_debut, date_fin, caisse); });
}

MargePeriode detail::marge_periode(db::Curseur& cur, const std::optional<std::string>& date_debut,
                                   const std::optional<std::string>& date_fin,
                                   const std::optional<std::string>& caisse) {
    // The return filter uses the same bounds but applies them to the return's own date.
    const detail::Bornes filtre = detail::bornes(date_debut, date_fin).de_la_caisse(caisse);
    const detail::Bornes filtre_retours = filtre.sur("r.date");
    MargePeriode m;
    const db::rapports::Totaux totaux = db::rapports::totaux_lignes(cur, filtre);
    const db::rapports::Totaux rendus = db::rapports::totaux_retours(cur, filtre_retours);
    // Turnover and cost are rounded before profit is taken from them, so the profit shown always
    // equals turnover minus cost as displayed.
    m.ca = detail::arrondir(totaux.ca - rendus.ca, 2);
    m.cout = detail::arrondir(totaux.cout - rendus.cout, 2);
    m.benefice = detail::arrondir(m.ca - m.cout, 2);
    m.taux = taux_de(m.benefice, m.ca);

    std::vector<Cumul> produits = db::rapports::marges_par_produit(cur, filtre);
    // The product list is re-sorted by profit only when returns were subtracted; otherwise it
    // keeps the order the database gave.
    if (deduire(produits, db::rapports::retours_par_produit(cur, filtre_retours)))
        std::stable_sort(produits.begin(), produits.end(), [](const Cumul& a, const Cumul& b) {
            return a.ca - a.cout > b.ca - b.cout;
        });
    for (const Cumul& c : produits) {
        MargeProduit p{c.sku, c.nom, c.qte, detail::arrondir(c.ca, 2), detail::arrondir(c.cout, 2)};
        p.benefice = detail::arrondir(p.ca - p.cout, 2);
        p.taux = taux_de(p.benefice, p.ca);
        m.par_produit.push_back(std::move(p));
    }
    return m;
}

// With no date given, the report is for today.
RapportJournee rapport_journee(const std::optional<std::string>& date_str,
                               const std::optional<std::string>& caisse) {
    RapportJournee r;
    r.date = date_str ? *date_str : horloge::aujourdhui();
    const detail::Bornes jour = detail::filtre_du_jour(r.date).de_la_caisse(caisse);
    const detail::Bornes jour_retours = jour.sur("r.date");
    return db::db_lecture([&](db::Curseur& cur) {
        const db::rapports::Groupe ventes = db::rapports::ventes(cur, jour);
        r.nb_ventes = ventes.nb;
        double ca = ventes.montant;
        double cout = db::rapports::cout_des_ventes(cur, jour);

        // The day's returns, by refund mode; their refunds and restocked costs come off.
        double rembourse = 0;
        for (const db::rapports::Groupe& g : db::rapports::retours_par_mode(cur, jour_retours)) {
            r.retours_par_mode.push_back({g.nom, g.nb, g.montant});
            r.nb_retours += g.nb;
            rembourse += g.montant;
        }
        const bool retours = r.nb_retours > 0;
        // Refunds and restocked costs are subtracted only when at least one return was counted by
        // refund mode.
        if (retours) {
            ca -= rembourse;
            cout -= db::rapports::totaux_retours(cur, jour_retours).cout;
        }

        for (const db::rapports::Groupe& g : db::rapports::ventes_par_vendeur(cur, jour))
            r.par_vendeur.push_back({g.nom, g.nb, g.montant});

        r.par_paiement = detail::par_mode(cur, jour);

        std::vector<Cumul> articles = db::rapports::articles_vendus(
            cur, jour, retours ? std::nullopt : std::optional<std::int64_t>(10));

        if (retours) {
            // A refund counts against the seller of the sale it gives back, and against
            // the mode it was paid out in.
            for (const db::rapports::Groupe& g :
                 db::rapports::rembourse_par_vendeur(cur, jour_retours))
                deduire(r.par_vendeur, &EntreeVendeur::vendeur, g.nom, g.montant);
            for (const EntreePaiement& e : r.retours_par_mode)
                deduire(r.par_paiement, &EntreePaiement::mode, e.mode, e.ca);
            par_montant(r.par_vendeur);
            par_montant(r.par_paiement);

            deduire(articles, db::rapports::retours_par_produit(cur, jour_retours));
            std::stable_sort(articles.begin(), articles.end(),
                             [](const Cumul& a, const Cumul& b) { return a.qte > b.qte; });
            if (articles.size() > 10)
                articles.resize(10);
        }
        for (const Cumul& c : articles)
            r.top_articles.push_back(
                {c.sku, c.nom, c.qte, c.ca, c.cout, detail::arrondir(c.ca - c.cout, 2)});

        r.ca_total = detail::arrondir(ca, 2);
        r.cout_total = detail::arrondir(cout, 2);
        r.benefice = detail::arrondir(r.ca_total - r.cout_total, 2);
        r.taux_marge = taux_de(r.benefice, r.ca_total);
        r.montant_retours = detail::arrondir(rembourse, 2);
        // Cash, credit sales and repayments are read between the day bounds from
        // caisse::bornes_jours, not through the report filter.
        const auto [debut, fin] = caisse::bornes_jours(r.date, r.date);
        r.especes = caisse::especes_entre(cur, debut, fin);
        // Sales put on account are turnover but no money; repayments are money in.
        r.ventes_a_credit = detail::arrondir(creances::ventes_a_credit(cur, debut, fin), 2);
        // Those sales are said apart: the breakdown by mode is of money only.
        detail::retirer_credit(r.par_paiement, detail::modes_credit(cur));
        // For example, a turnover of 50 000 with 12 000 put on account means 38 000 was received.
        r.encaisse_ventes = detail::arrondir(r.ca_total - r.ventes_a_credit, 2);
        for (const creances::ParMode& p : creances::reglements_par_mode(cur, debut, fin))
            r.reglements_clients.push_back({p.mode, p.nb, p.montant});
        return r;
    });
}

// Blank input gives an empty key. Input that reads as a date gives its key, and anything else is
// refused with the expected format.
std::string cle_de_date(const std::string& saisie) {
    const std::string t = texte::trim(saisie);
    if (t.empty())
        return t;
    if (auto d = horloge::lire_date(t, true))
        return d->cle();
    throw ErreurMetier("Date invalide : « " + t + " ». Format attendu : JJ/MM/AAAA.");
}

}  // namespace reports
