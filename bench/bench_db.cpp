// One store operation through db_cursor (open, foreign keys, one indexed read by sku
// on 100 000 products, commit, close) beside the same work through the raw SQLite C API.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

// Built once per process by the static lambda: any leftover directory is removed, the home is
// loaded there, the schema is created and 100 000 products are inserted in a single db_cursor
// scope. Each benchmark calls it before its timed loop, so the build is never measured.
const fs::path& maison() {
    static const fs::path chemin = [] {
        fs::path p = fs::temp_directory_path() / "vimarda-bench-db";
        fs::remove_all(p);
        config::charger(p);
        db::init_db();
        db::db_cursor([](db::Curseur& cur) {
            auto stmt = cur.requete(
                "INSERT INTO products (sku, nom, prix_achat, prix_vente, quantite) "
                "VALUES (?, ?, 900, 1500, 10)");
            char sku[32];
            // SKUs run from ACC-0001 to ACC-100000; %04d only pads up to four digits, so i =
            // 100000 gives the six-digit ACC-100000.
            for (int i = 1; i <= 100000; ++i) {
                std::snprintf(sku, sizeof sku, "ACC-%04d", i);
                // Each row gets its sku and the name "Produit " followed by that sku.
                db::Curseur::relancer(stmt, sku, std::string("Produit ") + sku);
            }
        });
        return p;
    }();
    return chemin;
}

std::string sku_numero(std::int64_t i) {
    char sku[32];
    // i % 100000 + 1 cycles through 1..100000, so every lookup hits an existing row and successive
    // reads walk across the index instead of repeating one key; i = 100000 wraps back to ACC-0001.
    std::snprintf(sku, sizeof sku, "ACC-%04lld", static_cast<long long>(i % 100000 + 1));
    return sku;
}

void BM_db_cursor(benchmark::State& state) {
    maison();
    std::int64_t i = 0;
    for (auto _ : state) {
        // Each iteration pays for a whole scope, and the lambda's return value becomes db_cursor's
        // result.
        auto nom = db::db_cursor([&](db::Curseur& cur) {
            return cur.scalaire<std::string>("SELECT nom FROM products WHERE sku = ?",
                                             sku_numero(i++));
        });
        benchmark::DoNotOptimize(nom);
    }
}

void BM_sqlite_brut(benchmark::State& state) {
    maison();
    std::int64_t i = 0;
    for (auto _ : state) {
        // The raw path repeats the scope step by step (open, busy timeout, foreign keys, BEGIN,
        // prepared read, COMMIT, close), so the gap between the two timings is the wrapper's own
        // cost.
        sqlite3* base = nullptr;
        sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(base, 5000);
        sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(base, "SELECT nom FROM products WHERE sku = ?", -1, &stmt, nullptr);
        std::string sku = sku_numero(i++);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on sku
        // outliving the statement.
        sqlite3_bind_text(stmt, 1, sku.c_str(), -1, SQLITE_TRANSIENT);
        std::string nom;
        // A missing row leaves nom empty instead of failing the run.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            nom = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        benchmark::DoNotOptimize(nom);
        sqlite3_finalize(stmt);
        sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(base);
    }
}

BENCHMARK(BM_db_cursor)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_sqlite_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    int statut = bench::lancer(argc, argv, {{"BM_db_cursor", "BM_sqlite_brut"}});
    // This call returns the cached path; if neither benchmark ran, it builds the store here only
    // to remove it.
    std::filesystem::remove_all(maison());
    return statut;
}
