// Recording a sale of five lines with the store's default durable settings (rollback
// journal, full sync), beside the same statements in one raw transaction through the
// SQLite C API: open, foreign keys, BEGIN, the five stock reads, the sale, then per line
// its sale line, stock decrement and movement, COMMIT, close.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"
#include "vente_brute.h"

namespace {

namespace fs = std::filesystem;

const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-vente";

const std::vector<sales::LignePanier>& panier() {
    static const std::vector<sales::LignePanier> lignes = bench::panier_de_cinq(MAISON);
    return lignes;
}

void BM_finaliser_vente(benchmark::State& state) {
    const auto& lignes = panier();
    for (auto _ : state) {
        auto vente = sales::finaliser_vente(lignes, "Espèces", std::string("admin"));
        benchmark::DoNotOptimize(vente);
    }
}

void BM_finaliser_vente_brut(benchmark::State& state) {
    const auto& lignes = panier();
    for (auto _ : state) {
        sqlite3* base = bench::ouvrir_transaction();
        const std::vector<double> couts = bench::lire_stocks(base, lignes, state);
        sqlite3_stmt* vente = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sales (date, total, mode_paiement, vendeur) "
                           "VALUES (?, ?, 'Espèces', 'admin')",
                           -1, &vente, nullptr);
        sqlite3_bind_text(vente, 1, horloge::maintenant_iso().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(vente, 2, bench::total_du(lignes));
        bench::executer(vente);
        sqlite3_finalize(vente);
        bench::ecrire_lignes(base, sqlite3_last_insert_rowid(base), lignes, couts);
        bench::valider_et_fermer(base);
    }
}

BENCHMARK(BM_finaliser_vente)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_finaliser_vente_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::lancer(argc, argv, {{"BM_finaliser_vente", "BM_finaliser_vente_brut"}});
    fs::remove_all(MAISON);
}
