// Sales analytics, the sales workbook and the daily report on a year of trade: 1 000 000
// sale lines in about 300 000 sales. Each analytic runs beside the same SQL through the
// raw SQLite C API (open, foreign keys, one transaction, every row read, close) and the
// ratio of the medians is printed at the end. The export's time and peak memory are
// measured in a child process so that its peak is its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/reports.h"
#include "database/db.h"
#include "magasin_million.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

using namespace bench::million;

const std::string COUT = reports::COUT_EXPR;
const std::string LIGNES =
    " FROM sale_items si JOIN sales s ON s.id = si.sale_id JOIN products p ON p.id = si.product_id";
const std::string LIGNES_DES_VENTES =
    " FROM sales s CROSS JOIN sale_items si ON si.sale_id = s.id"
    " CROSS JOIN products p ON p.id = si.product_id";

double marge_brute(const std::vector<std::string>& conditions,
                   const std::vector<std::string>& valeurs) {
    std::string where;
    for (const auto& c : conditions)
        where += (where.empty() ? " WHERE " : " AND ") + c;
    Brut b;
    double s = 0;
    b.lire("SELECT TOTAL(si.sous_total) AS ca, TOTAL(" + COUT + ") AS cout" + LIGNES + where,
           valeurs, [&](sqlite3_stmt* st) { s += somme_colonnes(st); });
    b.lire(
        "SELECT p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
        " TOTAL(si.sous_total) AS ca, TOTAL(" +
            COUT + ") AS cout" + LIGNES + where + " GROUP BY p.id ORDER BY ca - cout DESC",
        valeurs, [&](sqlite3_stmt* st) { s += somme_colonnes(st); });
    return s;
}

void BM_marge_mois(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::marge_periode("2025-06-01", "2025-06-30"));
}
void BM_marge_mois_brut(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            marge_brute({"s.date >= ?", "s.date <= ?"}, {"2025-06-01", "2025-06-30T23:59:59"}));
}
void BM_marge_tout(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::marge_periode());
}
void BM_marge_tout_brut(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(marge_brute({}, {}));
}

void BM_rapport_jour(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::rapport_journee(JOUR_CHARGE));
}
void BM_rapport_jour_brut(benchmark::State& state) {
    preparer();
    const std::string jour = " WHERE s.date LIKE ? || '%' AND s.date >= ? AND s.date < ?";
    const std::vector<std::string> cle = {JOUR_CHARGE, JOUR_CHARGE, "2025-12-21"};
    for (auto _ : state) {
        Brut b;
        double s = 0;
        auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
        b.lire("SELECT COUNT(*) AS nb, TOTAL(s.total) AS ca FROM sales s" + jour, cle, ajouter);
        b.lire("SELECT TOTAL(" + COUT + ")" + LIGNES_DES_VENTES + jour, cle, ajouter);
        b.lire(
            "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, COUNT(*) AS nb,"
            " TOTAL(s.total) AS ca FROM sales s" +
                jour + " GROUP BY s.vendeur ORDER BY ca DESC",
            cle, ajouter);
        // Payments by mode: the payment rows, or the stored mode of a sale without any.
        std::vector<std::string> deux_fois = cle;
        deux_fois.insert(deux_fois.end(), cle.begin(), cle.end());
        b.lire(
            "SELECT mode, COUNT(DISTINCT sale_id) AS nb, TOTAL(montant) AS ca FROM ("
            " SELECT sp.sale_id AS sale_id, sp.mode AS mode, sp.montant AS montant"
            " FROM sales s CROSS JOIN sale_payments sp ON sp.sale_id = s.id" +
                jour + " UNION ALL SELECT s.id, COALESCE(s.mode_paiement, '?'), s.total" +
                " FROM sales s" + jour +
                " AND NOT EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id))"
                " GROUP BY mode ORDER BY ca DESC, mode",
            deux_fois, ajouter);
        b.lire(
            "SELECT p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
            " TOTAL(si.sous_total) AS ca, TOTAL(" +
                COUT + ") AS cout" + LIGNES_DES_VENTES + jour +
                " GROUP BY p.id ORDER BY qte DESC LIMIT 10",
            cle, ajouter);
        benchmark::DoNotOptimize(s);
    }
}

// The end-of-day document of the busiest day: its figures, then the A4 layout and file.
void BM_rapport_pdf(benchmark::State& state) {
    preparer();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::generer_rapport_journee_pdf(JOUR_CHARGE));
}

// The whole store exported in a child process; its peak resident memory is reported.
void BM_export_tout(benchmark::State& state) {
    preparer();
    long pic_ko = 0;
    double cpu_s = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            try {
                reports::exporter_ventes_excel(std::nullopt, std::nullopt, "bench-tout.xlsx");
                _exit(0);
            } catch (...) {
                _exit(1);
            }
        }
        int statut = 0;
        rusage ru{};
        wait4(pid, &statut, 0, &ru);
        if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0)
            state.SkipWithError("export failed");
        pic_ko = std::max(pic_ko, ru.ru_maxrss);
        cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    }
    state.counters["child_cpu_s"] = cpu_s;
    state.counters["peak_MB"] = static_cast<double>(pic_ko) / 1024.0;
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(config::EXPORTS_DIR / "bench-tout.xlsx")) / 1e6;
}
// The export's four reads alone, raw, for scale.
void BM_export_tout_brut(benchmark::State& state) {
    preparer();
    for (auto _ : state) {
        double s = 0;
        auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
        {
            Brut b;
            b.lire(
                "SELECT s.id, s.date, s.vendeur, s.mode_paiement, COALESCE(s.total, 0)"
                " FROM sales s ORDER BY s.date, s.id",
                {}, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT si.sale_id, s.date, p.sku, p.nom, si.quantite, si.prix_unitaire,"
                " si.sous_total, s.vendeur" +
                    LIGNES_DES_VENTES + " ORDER BY s.date, s.id, si.id",
                {}, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT substr(s.date, 1, 10) AS jour, COUNT(*), TOTAL(COALESCE(s.total, 0))"
                " FROM sales s GROUP BY jour ORDER BY jour",
                {}, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT mode, COUNT(DISTINCT sale_id), TOTAL(montant) FROM ("
                " SELECT sp.sale_id AS sale_id, sp.mode AS mode, sp.montant AS montant"
                " FROM sales s CROSS JOIN sale_payments sp ON sp.sale_id = s.id UNION ALL"
                " SELECT s.id, COALESCE(s.mode_paiement, '?'), s.total FROM sales s WHERE NOT"
                " EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id))"
                " GROUP BY mode ORDER BY 3 DESC, mode",
                {}, ajouter);
        }
        benchmark::DoNotOptimize(s);
    }
}

// Times in the default unit (ns), as the shared ratio report expects.
#define BANC(f) BENCHMARK(f)->Repetitions(5)->ReportAggregatesOnly(true)
BANC(BM_marge_mois);
BANC(BM_marge_mois_brut);
BANC(BM_marge_tout);
BANC(BM_marge_tout_brut);
BANC(BM_rapport_jour);
BANC(BM_rapport_jour_brut);
BANC(BM_rapport_pdf);
BENCHMARK(BM_export_tout)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_export_tout_brut)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Each beside the raw SQL of the same figures; the document beside the SQL of its
    // day report, the export beside its four reads.
    return bench::lancer(argc, argv,
                         {{"BM_marge_mois", "BM_marge_mois_brut"},
                          {"BM_marge_tout", "BM_marge_tout_brut"},
                          {"BM_rapport_jour", "BM_rapport_jour_brut"},
                          {"BM_rapport_pdf", "BM_rapport_jour_brut"},
                          {"BM_export_tout", "BM_export_tout_brut"}});
}
