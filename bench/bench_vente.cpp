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

namespace {

namespace fs = std::filesystem;

const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-vente";

const std::vector<sales::LignePanier>& panier() {
    static const std::vector<sales::LignePanier> lignes = [] {
        const fs::path& p = MAISON;
        fs::remove_all(p);
        config::charger(p);
        db::init_db();
        std::vector<sales::LignePanier> l;
        // Stocks large enough for every iteration of both benchmarks, at the largest quantity
        // a product may hold.
        for (int i = 1; i <= 5; ++i)
            l.push_back({models::creer_produit("Produit " + std::to_string(i), 1, "Acme", "",
                                               1000.0 * i, 1500.0 * i, 1'000'000)
                             .first,
                         i % 3 + 1, 1500.0 * i});
        return l;
    }();
    return lignes;
}

void BM_finaliser_vente(benchmark::State& state) {
    const auto& lignes = panier();
    for (auto _ : state) {
        auto vente = sales::finaliser_vente(lignes, "Espèces", std::string("admin"));
        benchmark::DoNotOptimize(vente);
    }
}

void executer(sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
}

void BM_finaliser_vente_brut(benchmark::State& state) {
    const auto& lignes = panier();
    for (auto _ : state) {
        sqlite3* base = nullptr;
        sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(base, db::BUSY_TIMEOUT_MS);
        sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);

        sqlite3_stmt* lecture = nullptr;
        sqlite3_prepare_v2(base, "SELECT nom, quantite, prix_achat FROM products WHERE id = ?", -1,
                           &lecture, nullptr);
        std::vector<double> couts;
        double total = 0.0;
        for (const auto& l : lignes) {
            sqlite3_bind_int64(lecture, 1, l.product_id);
            if (sqlite3_step(lecture) != SQLITE_ROW ||
                sqlite3_column_int64(lecture, 1) < l.quantite)
                state.SkipWithError("stock");
            couts.push_back(sqlite3_column_double(lecture, 2));
            sqlite3_reset(lecture);
            total += static_cast<double>(l.quantite) * l.prix_unitaire;
        }
        sqlite3_finalize(lecture);

        sqlite3_stmt* vente = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sales (date, total, mode_paiement, vendeur) "
                           "VALUES (?, ?, 'Espèces', 'admin')",
                           -1, &vente, nullptr);
        sqlite3_bind_text(vente, 1, horloge::maintenant_iso().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(vente, 2, total);
        executer(vente);
        sqlite3_finalize(vente);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(base);
        const std::string motif = "Vente #" + std::to_string(id);

        sqlite3_stmt *article = nullptr, *baisse = nullptr, *mouvement = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, "
                           "cout_unitaire, sous_total) VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &article, nullptr);
        sqlite3_prepare_v2(base, "UPDATE products SET quantite = quantite - ? WHERE id = ?", -1,
                           &baisse, nullptr);
        sqlite3_prepare_v2(base,
                           "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
                           "VALUES (?, 'sortie', ?, ?, ?)",
                           -1, &mouvement, nullptr);
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const auto& l = lignes[i];
            sqlite3_bind_int64(article, 1, id);
            sqlite3_bind_int64(article, 2, l.product_id);
            sqlite3_bind_int64(article, 3, l.quantite);
            sqlite3_bind_double(article, 4, l.prix_unitaire);
            sqlite3_bind_double(article, 5, couts[i]);
            sqlite3_bind_double(article, 6, static_cast<double>(l.quantite) * l.prix_unitaire);
            executer(article);
            sqlite3_bind_int64(baisse, 1, l.quantite);
            sqlite3_bind_int64(baisse, 2, l.product_id);
            executer(baisse);
            sqlite3_bind_int64(mouvement, 1, l.product_id);
            sqlite3_bind_int64(mouvement, 2, l.quantite);
            sqlite3_bind_text(mouvement, 3, motif.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(mouvement, 4, horloge::maintenant_iso().c_str(), -1,
                              SQLITE_TRANSIENT);
            executer(mouvement);
        }
        sqlite3_finalize(article);
        sqlite3_finalize(baisse);
        sqlite3_finalize(mouvement);
        sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(base);
    }
}

BENCHMARK(BM_finaliser_vente)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_finaliser_vente_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::lancer(argc, argv, {{"BM_finaliser_vente", "BM_finaliser_vente_brut"}});
    fs::remove_all(MAISON);
}
