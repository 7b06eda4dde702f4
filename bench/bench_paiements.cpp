// Recording a sale of five lines paid by two payments (mobile money with its reference,
// then cash with change), beside the same statements in one raw transaction through the
// SQLite C API: open, foreign keys, BEGIN, the payment modes read, the five stock reads,
// the sale with its received cash and change, per line its sale line, stock decrement and
// movement, the two payment rows, COMMIT, close.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"
#include "vente_brute.h"

namespace {

namespace fs = std::filesystem;

// Home of the benchmark's store under the temporary directory; the cart is built from it, and main
// removes it once the run is over.
const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-paiements";

// The five-line cart is built on the first call only, so later calls and both benchmarks share the
// same lines.
const std::vector<sales::LignePanier>& panier() {
    static const std::vector<sales::LignePanier> lignes = bench::panier_de_cinq(MAISON);
    return lignes;
}

void BM_vente_deux_paiements(benchmark::State& state) {
    const auto& lignes = panier();
    const double total = bench::total_du(lignes);
    // Mobile money pays all but 2000, and cash hands over 5000 against those 2000, so 3000 is
    // given back. The raw insert below writes these same two figures as constants.
    const std::vector<paiements::Paiement> payes = {{"Mobile Money", total - 2000, "7F3K9QX2"},
                                                    {"Espèces", 5000, std::nullopt}};
    for (auto _ : state) {
        auto vente = paiements::finaliser_vente_payee(lignes, payes, std::string("admin"));
        benchmark::DoNotOptimize(vente);
    }
}

void BM_vente_deux_paiements_brut(benchmark::State& state) {
    using bench::executer;
    const auto& lignes = panier();
    for (auto _ : state) {
        // A fresh connection is opened on each iteration and closed after COMMIT by
        // valider_et_fermer, so its cost is part of every measure.
        sqlite3* base = bench::ouvrir_transaction();

        // Every payment mode is read and only counted. An empty table marks the run as an error
        // rather than going on with a sale that has no modes.
        sqlite3_stmt* modes = nullptr;
        sqlite3_prepare_v2(base, "SELECT * FROM payment_modes ORDER BY ordre, id", -1, &modes,
                           nullptr);
        int nb_modes = 0;
        while (sqlite3_step(modes) == SQLITE_ROW)
            ++nb_modes;
        sqlite3_finalize(modes);
        if (nb_modes == 0)
            state.SkipWithError("modes");

        // The values read here with the stock rows are written with each sale line by
        // ecrire_lignes below.
        const std::vector<double> couts = bench::lire_stocks(base, lignes, state);
        const double total = bench::total_du(lignes);
        sqlite3_stmt* vente = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sales (date, total, mode_paiement, vendeur, montant_recu,"
                           " monnaie_rendue) VALUES (?, ?, 'Mixte', 'admin', 5000, 3000)",
                           -1, &vente, nullptr);
        sqlite3_bind_text(vente, 1, horloge::maintenant_iso().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(vente, 2, total);
        executer(vente);
        sqlite3_finalize(vente);
        // Read straight after the sale insert, because the line and payment inserts that follow
        // change the last inserted rowid.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(base);
        bench::ecrire_lignes(base, id, lignes, couts);
        // One statement serves both payment rows, bound again field by field. The cash row binds a
        // null reference and records the 2000 due, not the 5000 handed over.
        sqlite3_stmt* paiement = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sale_payments (sale_id, mode, montant, reference)"
                           " VALUES (?, ?, ?, ?)",
                           -1, &paiement, nullptr);
        sqlite3_bind_int64(paiement, 1, id);
        sqlite3_bind_text(paiement, 2, "Mobile Money", -1, SQLITE_STATIC);
        sqlite3_bind_double(paiement, 3, total - 2000);
        sqlite3_bind_text(paiement, 4, "7F3K9QX2", -1, SQLITE_STATIC);
        executer(paiement);
        sqlite3_bind_int64(paiement, 1, id);
        sqlite3_bind_text(paiement, 2, "Espèces", -1, SQLITE_STATIC);
        sqlite3_bind_double(paiement, 3, 2000);
        sqlite3_bind_null(paiement, 4);
        executer(paiement);
        sqlite3_finalize(paiement);
        bench::valider_et_fermer(base);
    }
}

BENCHMARK(BM_vente_deux_paiements)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_vente_deux_paiements_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The paired names set the two benchmarks side by side, and the store's home is removed
    // afterwards.
    bench::lancer(argc, argv, {{"BM_vente_deux_paiements", "BM_vente_deux_paiements_brut"}});
    fs::remove_all(MAISON);
}
