// Sales analytics, the sales workbook and the daily report on a year of trade: 1 000 000
// sale lines in about 300 000 sales, one in twenty partly returned. Each analytic runs beside the
// same SQL through the raw SQLite C API (open, foreign keys, one transaction, every row read,
// close) and the ratio of the medians is printed at the end. The export's time and peak memory are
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
const std::string COUT_RETOUR = reports::COUT_RETOUR_EXPR;
const std::string MONTANT_RETOUR = reports::MONTANT_RETOUR_EXPR;
const std::string LIGNES_RETOURNEES =
    " FROM sale_returns r CROSS JOIN return_items ri ON ri.return_id = r.id"
    " CROSS JOIN sale_items si ON si.id = ri.sale_item_id"
    " CROSS JOIN products p ON p.id = si.product_id";
const std::string RETOURS_PAR_PRODUIT =
    "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(ri.quantite) AS qte, TOTAL(" +
    MONTANT_RETOUR + ") AS ca, TOTAL(" + COUT_RETOUR + ") AS cout" + LIGNES_RETOURNEES;

std::string sur_retours(std::string where) {
    for (auto i = where.find("s.date"); i != std::string::npos; i = where.find("s.date", i))
        where.replace(i, 6, "r.date");
    return where;
}

double marge_brute(const std::vector<std::string>& conditions,
                   const std::vector<std::string>& valeurs) {
    std::string where;
    for (const auto& c : conditions)
        where += (where.empty() ? " WHERE " : " AND ") + c;
    const std::string where_r = sur_retours(where);
    Brut b;
    double s = 0;
    auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
    b.lire("SELECT TOTAL(si.sous_total) AS ca, TOTAL(" + COUT + ") AS cout" + LIGNES + where,
           valeurs, ajouter);
    b.lire("SELECT TOTAL(" + MONTANT_RETOUR + ") AS ca, TOTAL(" + COUT_RETOUR + ") AS cout" +
               LIGNES_RETOURNEES + where_r,
           valeurs, ajouter);
    b.lire(
        "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
        " TOTAL(si.sous_total) AS ca, TOTAL(" +
            COUT + ") AS cout" + LIGNES + where + " GROUP BY p.id ORDER BY ca - cout DESC",
        valeurs, ajouter);
    b.lire(RETOURS_PAR_PRODUIT + where_r + " GROUP BY p.id", valeurs, ajouter);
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
    const std::string jour_r = sur_retours(jour);
    const std::vector<std::string> cle = {JOUR_CHARGE, JOUR_CHARGE, "2025-12-21"};
    for (auto _ : state) {
        Brut b;
        double s = 0;
        auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
        b.lire("SELECT COUNT(*) AS nb, TOTAL(s.total) AS ca FROM sales s" + jour, cle, ajouter);
        b.lire("SELECT TOTAL(" + COUT + ")" + LIGNES_DES_VENTES + jour, cle, ajouter);
        // The busiest day has returns: every query of a day with returns.
        b.lire(
            "SELECT r.mode_remboursement AS mode, COUNT(*) AS nb, TOTAL(r.total) AS ca"
            " FROM sale_returns r" +
                jour_r + " GROUP BY r.mode_remboursement ORDER BY ca DESC",
            cle, ajouter);
        b.lire("SELECT TOTAL(" + COUT_RETOUR + ") AS cout" + LIGNES_RETOURNEES + jour_r, cle,
               ajouter);
        b.lire(
            "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, COUNT(*) AS nb,"
            " TOTAL(s.total) AS ca FROM sales s" +
                jour + " GROUP BY s.vendeur ORDER BY ca DESC",
            cle, ajouter);
        b.lire(
            "SELECT COALESCE(s.mode_paiement, '?') AS mode, COUNT(*) AS nb,"
            " TOTAL(s.total) AS ca FROM sales s" +
                jour + " GROUP BY s.mode_paiement ORDER BY ca DESC",
            cle, ajouter);
        b.lire(
            "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
            " TOTAL(si.sous_total) AS ca, TOTAL(" +
                COUT + ") AS cout" + LIGNES_DES_VENTES + jour + " GROUP BY p.id ORDER BY qte DESC",
            cle, ajouter);
        b.lire(
            "SELECT COALESCE(s.vendeur, '(inconnu)') AS vendeur, TOTAL(r.total) AS ca"
            " FROM sale_returns r CROSS JOIN sales s ON s.id = r.sale_id" +
                jour_r + " GROUP BY s.vendeur",
            cle, ajouter);
        b.lire(RETOURS_PAR_PRODUIT + jour_r + " GROUP BY p.id", cle, ajouter);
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
                "SELECT jour, SUM(nb), TOTAL(ca) FROM ("
                "SELECT substr(s.date, 1, 10) AS jour, COUNT(*) AS nb,"
                " TOTAL(COALESCE(s.total, 0)) AS ca FROM sales s GROUP BY jour UNION ALL"
                " SELECT substr(r.date, 1, 10), 0, -TOTAL(r.total) FROM sale_returns r"
                " GROUP BY 1) GROUP BY jour ORDER BY jour",
                {}, ajouter);
        }
        {
            Brut b;
            b.lire(
                "SELECT r.id, r.date, r.sale_id, p.sku, p.nom, ri.quantite, ri.prix_unitaire,"
                " ri.quantite * ri.prix_unitaire, CASE WHEN ri.remis_en_stock THEN 'oui' ELSE"
                " 'non' END, r.mode_remboursement, r.vendeur, r.motif FROM sale_returns r"
                " JOIN return_items ri ON ri.return_id = r.id"
                " JOIN sale_items si ON si.id = ri.sale_item_id"
                " JOIN products p ON p.id = si.product_id ORDER BY r.date, r.id, ri.id",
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
    // day report, the export beside its three reads.
    return bench::lancer(argc, argv,
                         {{"BM_marge_mois", "BM_marge_mois_brut"},
                          {"BM_marge_tout", "BM_marge_tout_brut"},
                          {"BM_rapport_jour", "BM_rapport_jour_brut"},
                          {"BM_rapport_pdf", "BM_rapport_jour_brut"},
                          {"BM_export_tout", "BM_export_tout_brut"}});
}
