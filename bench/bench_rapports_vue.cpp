// The reports screen's on_show on a year of trade (1 000 000 sale lines, one stock movement
// per line), "today" being the busiest day: the four cards and the four tables read afresh
// and filled. Beside it, its raw floor: the same reads through the raw SQLite C API, each
// in its own connection as the program opens them, every row read, no widget.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/horloge.h"
#include "core/reports.h"
#include "database/models.h"
#include "magasin_million.h"
#include "ratio.h"
#include "ui/reports_view.h"
#include "ui/toolkit/toolkit.h"

namespace {

using namespace bench::million;

void preparer_vue() {
    preparer();
    horloge::fixer(std::string(JOUR_CHARGE) + "T20:00:00");
}

void BM_on_show(benchmark::State& state) {
    preparer_vue();
    QWidget fenetre;
    ui::ReportsView vue(&fenetre);
    // Tables are found by name, as the screen tests find them.
    auto lignes_de = [&](const char* nom) {
        return vue.findChild<QAbstractItemView*>(nom)->model()->rowCount();
    };
    for (auto _ : state) {
        vue.on_show();
        benchmark::DoNotOptimize(lignes_de("table_ventes"));
    }
    state.counters["lignes_marges"] = lignes_de("table_marges");
}

void BM_on_show_brut(benchmark::State& state) {
    preparer_vue();
    const std::string jour = JOUR_CHARGE;
    const std::string cout = reports::COUT_EXPR;
    const std::string lignes =
        " FROM sale_items si JOIN sales s ON s.id = si.sale_id JOIN products p ON p.id = "
        "si.product_id WHERE s.date >= ? AND s.date <= ?";
    const std::vector<std::string> bornes = {jour, jour + "T23:59:59"};
    const std::string cout_retour = reports::COUT_RETOUR_EXPR;
    const std::string montant_retour = reports::MONTANT_RETOUR_EXPR;
    const std::string retours =
        " FROM sale_returns r CROSS JOIN return_items ri ON ri.return_id = r.id"
        " CROSS JOIN sale_items si ON si.id = ri.sale_item_id"
        " CROSS JOIN products p ON p.id = si.product_id WHERE r.date >= ? AND r.date <= ?";
    for (auto _ : state) {
        double s = 0;
        auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
        {
            Brut b;
            b.lire(
                "SELECT COUNT(*) AS nombre, COALESCE(SUM(total), 0) AS somme,"
                " (SELECT TOTAL(total) FROM sale_returns WHERE date GLOB ?1) AS rembourse"
                " FROM sales WHERE date GLOB ?1",
                {jour + "*"}, ajouter);
        }
        {
            Brut b;
            b.lire(std::string(models::detail::PRODUIT_SELECT) +
                       "WHERE p.quantite <= p.seuil_alerte ORDER BY p.quantite, p.id",
                   {}, ajouter);
        }
        {
            Brut b;
            b.lire("SELECT TOTAL(si.sous_total) AS ca, TOTAL(" + cout + ") AS cout" + lignes,
                   bornes, ajouter);
            b.lire("SELECT TOTAL(" + montant_retour + ") AS ca, TOTAL(" + cout_retour +
                       ") AS cout" + retours,
                   bornes, ajouter);
            b.lire(
                "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                " TOTAL(si.sous_total) AS ca, TOTAL(" +
                    cout + ") AS cout" + lignes + " GROUP BY p.id ORDER BY ca - cout DESC",
                bornes, ajouter);
            b.lire(
                "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(ri.quantite) AS qte,"
                " TOTAL(" +
                    montant_retour + ") AS ca, TOTAL(" + cout_retour + ") AS cout" + retours +
                    " GROUP BY p.id",
                bornes, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT m.*, p.nom AS produit, p.sku AS sku FROM stock_movements m"
                " JOIN products p ON p.id = m.product_id ORDER BY m.date DESC, m.id DESC"
                " LIMIT 100",
                {}, ajouter);
        }
        {
            Brut b;
            b.lire("SELECT * FROM sales ORDER BY date DESC, id DESC LIMIT 100", {}, ajouter);
        }
        benchmark::DoNotOptimize(s);
    }
}

#define BANC(f) BENCHMARK(f)->Repetitions(5)->ReportAggregatesOnly(true)
BANC(BM_on_show);
BANC(BM_on_show_brut);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_boite;  // a store failure would show a box: none waits
    bench::lancer(argc, argv, {{"BM_on_show", "BM_on_show_brut"}});
    for (const auto& b : sans_boite.affichees())
        std::fprintf(stderr, "box shown during the run: %s\n", b.texte.toStdString().c_str());
    return sans_boite.affichees().empty() ? 0 : 1;
}
