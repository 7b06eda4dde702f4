// The sales history's search on a year of trade (about 300 000 sales): the count and the
// first page of 100 rows, as the "Ventes" tab reads them for a search, with no criterion,
// for one cashier over a month, and for a product typed in part. Beside each, its raw
// floor: the same statements through the raw SQLite C API, every row read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/historique.h"
#include "magasin_million.h"
#include "ratio.h"

namespace {

using namespace bench::million;

// The shared store writes products by raw SQL, without the folded text the catalogue
// keeps beside each one: given here, as the program would have written it.
void preparer_recherche() {
    preparer();
    static bool fait = [] {
        Brut b;
        b.exec(
            "UPDATE products SET recherche = 'accessoire de telephone modele ' || id"
            " WHERE recherche IS NULL");
        return true;
    }();
    (void)fait;
}

historique::FiltreVentes filtre(int cas) {
    historique::FiltreVentes f;
    if (cas == 1) {
        f.vendeur = "awa";
        f.date_debut = "2025-11-01";
        f.date_fin = "2025-11-30";
    } else if (cas == 2) {
        f.produit = "modele 42";
    }
    return f;
}

void BM_recherche(benchmark::State& state) {
    preparer_recherche();
    const historique::FiltreVentes f = filtre(static_cast<int>(state.range(0)));
    std::int64_t n = 0;
    for (auto _ : state) {
        historique::FenetreVentes fenetre;
        fenetre.recharger(f);
        fenetre.lire(0, 30);
        n = fenetre.nombre();
        benchmark::DoNotOptimize(fenetre.lu(0));
    }
    state.counters["ventes"] = static_cast<double>(n);
}

void BM_recherche_brut(benchmark::State& state) {
    preparer_recherche();
    const int cas = static_cast<int>(state.range(0));
    std::string where = " WHERE 1 = 1";
    std::vector<std::string> valeurs;
    if (cas == 1) {
        where += " AND s.date >= ? AND s.date < ? AND s.vendeur = ?";
        valeurs = {"2025-11-01", "2025-11-31", "awa"};
    } else if (cas == 2) {
        where +=
            " AND s.id IN (SELECT si.sale_id FROM sale_items si WHERE si.product_id IN"
            " (SELECT p.id FROM products p WHERE p.recherche LIKE '%' || ? || '%' ESCAPE '!'))";
        valeurs = {"modele 42"};
    }
    for (auto _ : state) {
        double s = 0;
        auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
        {
            Brut b;
            b.lire("SELECT COUNT(*) FROM sales s" + where, valeurs, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT s.id, s.date, s.total, s.mode_paiement, s.vendeur,"
                " (SELECT cs.caisse FROM cash_sessions cs WHERE cs.id = s.session_id) AS caisse"
                " FROM sales s" +
                    where + " ORDER BY s.date DESC, s.id DESC LIMIT 100 OFFSET 0",
                valeurs, ajouter);
        }
        benchmark::DoNotOptimize(s);
    }
}

#define BANC(f) BENCHMARK(f)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true)
BANC(BM_recherche);
BANC(BM_recherche_brut);

}  // namespace

int main(int argc, char** argv) {
    bench::lancer(argc, argv,
                  {{"BM_recherche/0", "BM_recherche_brut/0"},
                   {"BM_recherche/1", "BM_recherche_brut/1"},
                   {"BM_recherche/2", "BM_recherche_brut/2"}});
    return 0;
}
