// Several tills selling at once on the shop's server: three tills (threads, each with its
// own connection) each record one 5-line sale every 10 ms for a few seconds, beside one
// till alone doing the same. What is measured is the sales per second the server took and
// the 99th percentile of one sale's time; the report ends with three tills over one.
// Needs the private server (bash scripts/services.d/postgresql-start.sh, which make bench
// runs); without it the run says so and measures nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "database/moteur_postgresql.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using horloge_t = std::chrono::steady_clock;

constexpr auto PAS = std::chrono::milliseconds(10);  // one sale per till per step
constexpr auto DUREE = std::chrono::seconds(4);      // bounded run for each case
constexpr int PRODUITS = 20;
constexpr int LIGNES = 5;

std::vector<std::int64_t> g_produits;

struct Mesure {
    double ventes_par_seconde = 0;
    double p99_ms = 0;
    int refusees = 0;
};
std::map<int, Mesure> g_mesures;  // by number of tills

// One till: a sale each PAS until the end, its times appended to `temps`.
void caisse(int numero, horloge_t::time_point fin, std::vector<double>& temps, int& refusees) {
    auto prochaine = horloge_t::now();
    for (int k = 0; horloge_t::now() < fin; ++k) {
        // Five products apart (offsets 0, 3, 6, 9, 12): a cart never holds one twice.
        std::vector<sales::LignePanier> panier;
        for (int l = 0; l < LIGNES; ++l)
            panier.push_back(
                {g_produits[static_cast<std::size_t>((numero * 7 + k + l * 3) % PRODUITS)], 1,
                 1000.0});
        const auto debut = horloge_t::now();
        try {
            sales::finaliser_vente(panier, "Espèces", "caisse");
            temps.push_back(
                std::chrono::duration<double, std::milli>(horloge_t::now() - debut).count());
        } catch (const std::exception&) {
            ++refusees;
        }
        prochaine += PAS;
        std::this_thread::sleep_until(prochaine);
    }
    db::fermer_connexions_postgresql();
}

void BM_Caisses(benchmark::State& state) {
    const int caisses = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::vector<double>> temps(static_cast<std::size_t>(caisses));
        std::vector<int> refusees(static_cast<std::size_t>(caisses), 0);
        const auto debut = horloge_t::now();
        const auto fin = debut + DUREE;
        std::vector<std::thread> fils;
        for (int c = 0; c < caisses; ++c)
            fils.emplace_back(caisse, c, fin, std::ref(temps[static_cast<std::size_t>(c)]),
                              std::ref(refusees[static_cast<std::size_t>(c)]));
        for (std::thread& f : fils)
            f.join();
        const double secondes = std::chrono::duration<double>(horloge_t::now() - debut).count();
        state.SetIterationTime(secondes);

        std::vector<double> tous;
        Mesure m;
        for (int c = 0; c < caisses; ++c) {
            tous.insert(tous.end(), temps[static_cast<std::size_t>(c)].begin(),
                        temps[static_cast<std::size_t>(c)].end());
            m.refusees += refusees[static_cast<std::size_t>(c)];
        }
        std::sort(tous.begin(), tous.end());
        m.ventes_par_seconde = static_cast<double>(tous.size()) / secondes;
        m.p99_ms = tous.empty() ? 0 : tous[std::min(tous.size() - 1, tous.size() * 99 / 100)];
        g_mesures[caisses] = m;
        state.counters["ventes_par_s"] = m.ventes_par_seconde;
        state.counters["p99_ms"] = m.p99_ms;
        state.counters["refusees"] = m.refusees;
    }
}
BENCHMARK(BM_Caisses)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!test::hote_serveur()) {
        std::printf(
            "bench_caisses : pas de serveur PostgreSQL privé "
            "(bash scripts/services.d/postgresql-start.sh) ; mesure sautée.\n");
        return 0;
    }
    ::setenv("VIMARDA_TEST_MOTEUR", "postgresql", 1);
    test::MaisonTemp maison;  // a new database on the private server, dropped at the end
    db::init_db();
    for (int i = 0; i < PRODUITS; ++i)
        g_produits.push_back(models::creer_produit("Article " + std::to_string(i), std::nullopt, "",
                                                   "", 500, 1000, 1000000)
                                 .first);
    db::fermer_connexions_postgresql();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Mesure& un = g_mesures[1];
    const Mesure& trois = g_mesures[3];
    if (un.ventes_par_seconde > 0 && un.p99_ms > 0)
        std::printf(
            "\n3 caisses / 1 caisse : ventes par seconde x%.2f (%.0f / %.0f), "
            "99e centile d'une vente x%.2f (%.1f ms / %.1f ms), refusées %d / %d\n",
            trois.ventes_par_seconde / un.ventes_par_seconde, trois.ventes_par_seconde,
            un.ventes_par_seconde, trois.p99_ms / un.p99_ms, trois.p99_ms, un.p99_ms,
            trois.refusees, un.refusees);
    return 0;
}
