#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalogue.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"

// What the reports screen and the daily report window show, as text: the periods they
// ask for, and the rows of their tables. No widget here.
namespace ui::rapports {

// A period of whole days, each side open when absent.
struct Periode {
    std::optional<std::string> debut;
    std::optional<std::string> fin;
};

// "jour": today alone; "mois": from the 1st of this month on; anything else: no bound.
Periode periode_marges(const std::string& periode);
// The start day of an export: the 1st of this month for "mois", none otherwise. The end
// is always open, so that the export runs up to the last sale.
std::optional<std::string> debut_export(const std::string& periode);

// Rows of the reports screen's tables, cell by cell in the order of their columns.
QStringList ligne_marge(const reports::MargeProduit& m);
QStringList ligne_alerte(const catalogue::Produit& p);
QStringList ligne_mouvement(const inventory::MouvementHistorique& m);
QStringList ligne_vente(const sales::Vente& v);
// "CA {ca}   •   Bénéfice {benefice}   •   Marge {taux} %".
QString resume_marges(const reports::MargePeriode& m);

// A row of the daily report window: its values by column key, each kept as it is stored
// and written out by texte_cellule.
using ValeurCellule = std::variant<std::int64_t, double, std::string>;
using LigneRapport = std::map<std::string, ValeurCellule>;

struct ColonneRapport {
    QString titre;
    std::string cle;
};

// Amounts ("ca", "benefice") through format_prix, "qte" as a whole number, the rest as
// stored; a key the row lacks gives an empty cell.
QString texte_cellule(const LigneRapport& ligne, const std::string& cle);
// Names and codes read from the left, figures from the right.
bool colonne_a_gauche(const std::string& cle);

std::vector<LigneRapport> lignes_vendeurs(const reports::RapportJournee& r);
std::vector<LigneRapport> lignes_paiements(const reports::RapportJournee& r);
std::vector<LigneRapport> lignes_articles(const reports::RapportJournee& r);
// The day's refunds by mode ("ca" holds the amount), then a "Total" row; none without a
// return.
std::vector<LigneRapport> lignes_retours(const reports::RapportJournee& r);
// The day's credit lines, as the printed report: "Ventes à crédit" (turnover put on
// account, no money) when there were any, then the customers' repayments by mode
// ("Règlement reçu — Espèces"); none on a day without either.
std::vector<LigneRapport> lignes_credit(const reports::RapportJournee& r);
// Under the payments by mode: "Ventes à crédit (non encaissées) : 2 ventes, 45 000 FCFA" and
// "Règlements de clients reçus : 12 000 FCFA (Espèces 10 000 FCFA, …)", one per line; empty
// when the period has neither.
QString texte_credit(const reports::PaiementsPeriode& p);
// The same on one line: "Espèces attendues en caisse : 81 000 FCFA (fond de caisse 20 000
// + espèces reçues des clients 70 000 − monnaie rendue 9 000 …)".
QString texte_especes(const caisse::EspecesEnCaisse& e);

}  // namespace ui::rapports

namespace ui::detail {

// A stored timestamp (a date, with or without its time) as dd/mm/YYYY HH:MM, 00:00 for a
// date alone; any other text unchanged; nothing gives an empty text.
QString date_courte(const std::optional<std::string>& iso);

}  // namespace ui::detail
