// Payments broken down by mode, from the payments table.
#include <algorithm>

#include "core/paiements.h"
#include "core/reports.h"
#include "database/creances.h"

namespace reports {

namespace detail {

// Starts from the modes found on sales made on credit, then appends each mode flagged credit in
// the mode table that is not already listed. A name given by both sources appears once.
std::vector<std::string> modes_credit(db::Curseur& cur) {
    std::vector<std::string> r = creances::modes_des_ventes_a_credit(cur);
    for (const paiements::ModePaiement& m : paiements::lire_modes(cur))
        if (m.credit && std::find(r.begin(), r.end(), m.nom) == r.end())
            r.push_back(m.nom);
    return r;
}

// Removes from entrees every entry whose mode is in credit and returns their sum under one label.
// For example, credit entries of 2 sales for 50.0 and 1 sale for 20.0 give one entry of 3 sales
// for 70.0, and entrees keeps only the other modes. With no match, the sum is 0 and 0.0.
EntreePaiement retirer_credit(std::vector<EntreePaiement>& entrees,
                              const std::vector<std::string>& credit) {
    EntreePaiement somme{"Ventes à crédit", 0, 0.0};
    // erase_if runs the lambda once per entry, so somme adds up exactly the entries it removes.
    std::erase_if(entrees, [&](const EntreePaiement& e) {
        if (std::find(credit.begin(), credit.end(), e.mode) == credit.end())
            return false;
        somme.nb += e.nb;
        somme.ca += e.ca;
        return true;
    });
    return somme;
}

std::vector<EntreePaiement> par_mode(db::Curseur& cur, const Bornes& filtre) {
    std::vector<EntreePaiement> res;
    for (db::rapports::Groupe& g : db::rapports::par_mode(cur, filtre))
        res.push_back({std::move(g.nom), g.nb, g.montant});
    return res;
}

}  // namespace detail

std::vector<EntreePaiement> repartition_paiements(const std::optional<std::string>& date_debut,
                                                  const std::optional<std::string>& date_fin,
                                                  const std::optional<std::string>& caisse) {
    // Only the modes left once the credit ones are taken out: the credit sum and the repayments
    // worked out by the same call are dropped.
    return paiements_periode(date_debut, date_fin, caisse).recus;
}

PaiementsPeriode paiements_periode(const std::optional<std::string>& date_debut,
                                   const std::optional<std::string>& date_fin,
                                   const std::optional<std::string>& caisse) {
    // Every query of the period runs on the one cursor that db_lecture hands over.
    return db::db_lecture([&](db::Curseur& cur) {
        return detail::paiements_periode(cur, date_debut, date_fin, caisse);
    });
}

PaiementsPeriode detail::paiements_periode(db::Curseur& cur,
                                           const std::optional<std::string>& date_debut,
                                           const std::optional<std::string>& date_fin,
                                           const std::optional<std::string>& caisse) {
    // The till filter reaches only the sales by mode.
    const Bornes filtre = detail::bornes(date_debut, date_fin).de_la_caisse(caisse);
    PaiementsPeriode p;
    p.recus = detail::par_mode(cur, filtre);
    // A sale paid partly on account counts once among the sales on credit.
    p.a_credit = detail::retirer_credit(p.recus, detail::modes_credit(cur));
    // The customers' repayments are the shop's, whichever till took them.
    const auto [debut, fin] = ::caisse::bornes_jours(date_debut, date_fin);
    // Repayments are read over the whole days that bornes_jours gives, with no till, so the same
    // list comes back for any caisse.
    for (const creances::ParMode& r : creances::reglements_par_mode(cur, debut, fin))
        p.reglements_clients.push_back({r.mode, r.nb, r.montant});
    return p;
}

}  // namespace reports
