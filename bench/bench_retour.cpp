// Recording a return of three sale lines (two back in stock, one faulty) with the
// store's default durable settings, beside the same statements in one raw transaction
// through the SQLite C API: open, foreign keys, BEGIN, the sale's existence, the three
// line reads with their returned sums, the return, then per line its return line and,
// for the restocked ones, the stock raise and movement, COMMIT, close.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"
#include "vente_brute.h"

namespace {

namespace fs = std::filesystem;

// The store lives under the system temporary folder; it is wiped before it is built and again when
// the program ends.
const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-retour";

// The sale that both benchmarks return from, and the three lines each iteration returns from it.
struct Preparation {
    std::int64_t sale_id = 0;
    // One entry per sale line, in the order the sale's detail gives them.
    std::vector<retours::LigneARetourner> lignes;
};

// One sale of huge quantities, so that no iteration of either benchmark reaches the cap.
const Preparation& preparation() {
    // Built once, on the first call, and shared by both benchmarks, so their returns pile up on
    // the same sale lines and the timed loops never pay for the set-up.
    static const Preparation p = [] {
        fs::remove_all(MAISON);
        config::charger(MAISON);
        db::init_db();
        std::vector<sales::LignePanier> panier;
        // Three products, sold at 1500, 3000 and 4500 a unit; stock and sold quantity are both 1
        // 000 000, so the stock check of the sale cannot fail.
        for (int i = 1; i <= 3; ++i)
            panier.push_back({models::creer_produit("Produit " + std::to_string(i), 1, "Acme", "",
                                                    1000.0 * i, 1500.0 * i, 1'000'000)
                                  .first,
                              1'000'000, 1500.0 * i});
        Preparation prep;
        // Only the sale's id is kept from the returned pair.
        prep.sale_id = sales::finaliser_vente(panier, "Espèces", std::string("admin")).first;
        const auto lignes = sales::detail_vente(prep.sale_id).lignes;
        // The quantities go 1, 2, 1 (i % 2 + 1), and only the line with index 2 stays out of
        // stock: it is the faulty one. The second line loses 2 units an iteration, so the cap is
        // reached only after 500 000 iterations of both benchmarks together.
        for (std::size_t i = 0; i < lignes.size(); ++i)
            prep.lignes.push_back({lignes[i].id, static_cast<std::int64_t>(i % 2 + 1), i != 2});
        return prep;
    }();
    return p;
}

// The store's own path: each iteration records one more return on the same sale.
void BM_enregistrer_retour(benchmark::State& state) {
    const auto& p = preparation();
    for (auto _ : state) {
        auto r = retours::enregistrer_retour(p.sale_id, p.lignes, "Espèces", std::string("admin"),
                                             std::nullopt);
        benchmark::DoNotOptimize(r);
    }
}

void BM_enregistrer_retour_brut(benchmark::State& state) {
    const auto& p = preparation();
    for (auto _ : state) {
        sqlite3* base = bench::ouvrir_transaction();

        sqlite3_stmt* vente = nullptr;
        sqlite3_prepare_v2(base, "SELECT 1 FROM sales WHERE id = ?", -1, &vente, nullptr);
        sqlite3_bind_int64(vente, 1, p.sale_id);
        if (sqlite3_step(vente) != SQLITE_ROW)
            state.SkipWithError("vente");
        sqlite3_finalize(vente);

        sqlite3_stmt* lecture = nullptr;
        // Prepared once and reset between lines. Columns: 0 name, 1 product, 2 quantity sold, 3
        // unit price, 4 quantity already returned.
        sqlite3_prepare_v2(base,
                           "SELECT p.nom, si.product_id, si.quantite, si.prix_unitaire,"
                           " (SELECT COALESCE(SUM(ri.quantite), 0) FROM return_items ri"
                           "  WHERE ri.sale_item_id = si.id) AS deja"
                           " FROM sale_items si JOIN products p ON p.id = si.product_id"
                           " WHERE si.id = ? AND si.sale_id = ?",
                           -1, &lecture, nullptr);
        // Both are indexed like p.lignes, for the inserts below.
        std::vector<sqlite3_int64> produits;
        std::vector<double> prix;
        double total = 0.0;
        for (const auto& l : p.lignes) {
            sqlite3_bind_int64(lecture, 1, l.sale_item_id);
            sqlite3_bind_int64(lecture, 2, p.sale_id);
            // The cap: with 999 999 already returned out of 1 000 000, asking for 2 gives 1 000
            // 001 > 1 000 000, and the run is marked as failed.
            if (sqlite3_step(lecture) != SQLITE_ROW ||
                sqlite3_column_int64(lecture, 4) + l.quantite > sqlite3_column_int64(lecture, 2))
                state.SkipWithError("plafond");
            // Read before sqlite3_reset, which ends the current row.
            produits.push_back(sqlite3_column_int64(lecture, 1));
            prix.push_back(sqlite3_column_double(lecture, 3));
            sqlite3_reset(lecture);
            // With the prepared prices, 1×1500 + 2×3000 + 1×4500 = 12 000. The faulty line is
            // refunded too.
            total += static_cast<double>(l.quantite) * prix.back();
        }
        sqlite3_finalize(lecture);

        sqlite3_stmt* retour = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO sale_returns (sale_id, date, vendeur, mode_remboursement,"
                           " total, motif) VALUES (?, ?, 'admin', 'Espèces', ?, NULL)",
                           -1, &retour, nullptr);
        sqlite3_bind_int64(retour, 1, p.sale_id);
        // SQLITE_TRANSIENT makes SQLite copy the text, since the string from maintenant_iso dies
        // at the end of the statement.
        sqlite3_bind_text(retour, 2, horloge::maintenant_iso().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(retour, 3, total);
        bench::executer(retour);
        sqlite3_finalize(retour);
        // Read right after the insert, before any other insert changes it; every return line
        // refers to this id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(base);
        const std::string suffixe = "vente #" + std::to_string(p.sale_id);
        // motif goes on the stock movements and defectueux on the return lines left out of stock.
        const std::string motif = "Retour " + suffixe, defectueux = "Retour défectueux " + suffixe;

        // Prepared once before the loop and bound afresh for each line.
        sqlite3_stmt *article = nullptr, *hausse = nullptr, *mouvement = nullptr;
        sqlite3_prepare_v2(base,
                           "INSERT INTO return_items (return_id, sale_item_id, quantite,"
                           " prix_unitaire, remis_en_stock, motif) VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &article, nullptr);
        sqlite3_prepare_v2(base, "UPDATE products SET quantite = quantite + ? WHERE id = ?", -1,
                           &hausse, nullptr);
        sqlite3_prepare_v2(base,
                           "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
                           " VALUES (?, 'entree', ?, ?, ?)",
                           -1, &mouvement, nullptr);
        for (std::size_t i = 0; i < p.lignes.size(); ++i) {
            const auto& l = p.lignes[i];
            sqlite3_bind_int64(article, 1, id);
            sqlite3_bind_int64(article, 2, l.sale_item_id);
            sqlite3_bind_int64(article, 3, l.quantite);
            sqlite3_bind_double(article, 4, prix[i]);
            sqlite3_bind_int(article, 5, l.remis_en_stock ? 1 : 0);
            // A restocked line carries no reason of its own.
            if (l.remis_en_stock)
                sqlite3_bind_null(article, 6);
            else
                sqlite3_bind_text(article, 6, defectueux.c_str(), -1, SQLITE_TRANSIENT);
            bench::executer(article);
            // A faulty line gets no stock raise and no movement.
            if (!l.remis_en_stock)
                continue;
            sqlite3_bind_int64(hausse, 1, l.quantite);
            sqlite3_bind_int64(hausse, 2, produits[i]);
            bench::executer(hausse);
            sqlite3_bind_int64(mouvement, 1, produits[i]);
            sqlite3_bind_int64(mouvement, 2, l.quantite);
            sqlite3_bind_text(mouvement, 3, motif.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(mouvement, 4, horloge::maintenant_iso().c_str(), -1,
                              SQLITE_TRANSIENT);
            bench::executer(mouvement);
        }
        sqlite3_finalize(article);
        sqlite3_finalize(hausse);
        sqlite3_finalize(mouvement);
        bench::valider_et_fermer(base);
    }
}

// Seven repetitions each, and only their aggregates are reported for the ratio.
BENCHMARK(BM_enregistrer_retour)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_enregistrer_retour_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The store's path and the raw transaction are reported side by side.
    bench::lancer(argc, argv, {{"BM_enregistrer_retour", "BM_enregistrer_retour_brut"}});
    fs::remove_all(MAISON);
}
