#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/caisse.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"
#include "database/models.h"

namespace reports {

// What the reports screen shows after a refresh, read in one scope of the store: today's
// cards and margins, the alerts, the latest movements and sales, today's payments, cash
// and discounts, the tills that ever sold, and the drawer sessions opened today with those
// still open from earlier days, and the stock's value.
struct EcranRapports {
    sales::VentesDuJour ventes_du_jour;
    MargePeriode marge_du_jour;  // every till's
    // The chosen till's margins of today, when it is still among `caisses`.
    std::optional<MargePeriode> marge_de_la_caisse;
    std::vector<models::Produit> alertes;
    std::vector<inventory::MouvementHistorique> mouvements;
    std::vector<sales::Vente> ventes;
    PaiementsPeriode paiements;
    caisse::EspecesEnCaisse especes;
    std::vector<EntreeRemise> remises;
    std::vector<VenteSousCout> ventes_sous_cout;
    std::vector<caisse::ResumeSession> sessions;
    std::vector<std::string> caisses;
    double valeur_stock = 0;  // the stock at its average cost
};

// `caisse`: the till chosen on the screen (none: every till); `limite`: how many of the
// latest movements and sales.
EcranRapports lire_ecran_rapports(const std::optional<std::string>& caisse,
                                  std::int64_t limite = 100);

}  // namespace reports
