// Sales analytics, the sales workbook and the daily report on a year of trade: 1 000 000
// sale lines in about 300 000 sales, one in twenty partly returned. Each analytic runs beside the
// same SQL through the raw SQLite C API (open, foreign keys, one transaction, every row read,
// close) and the ratio of the medians is printed at the end. The export's time and peak memory are
// measured in a child process so that its peak is its own.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zlib.h>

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

// An experiment, not the program: the zip compression level that libxlsxwriter fixes
// (zlib's default) lowered to 1 while `g_deflate_rapide` is set, to measure what a faster
// deflate set-up would give the export.
static bool g_deflate_rapide = false;
extern "C" int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel,
                             int strategy, const char* version, int stream_size) {
    using Fn = int (*)(z_streamp, int, int, int, int, int, const char*, int);
    static Fn reel = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "deflateInit2_"));
    return reel(strm, g_deflate_rapide ? 1 : level, method, windowBits, memLevel, strategy, version,
                stream_size);
}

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

// All-time margins read the lines through their covering product index.
const std::string TOUTES_LES_LIGNES =
    " FROM products p CROSS JOIN sale_items si ON si.product_id = p.id";

double marge_brute(const std::vector<std::string>& conditions,
                   const std::vector<std::string>& valeurs, const std::string& source = LIGNES) {
    std::string where;
    for (const auto& c : conditions)
        where += (where.empty() ? " WHERE " : " AND ") + c;
    const std::string where_r = sur_retours(where);
    Brut b;
    double s = 0;
    auto ajouter = [&](sqlite3_stmt* st) { s += somme_colonnes(st); };
    b.lire("SELECT TOTAL(si.sous_total) AS ca, TOTAL(" + COUT + ") AS cout" + source + where,
           valeurs, ajouter);
    b.lire("SELECT TOTAL(" + MONTANT_RETOUR + ") AS ca, TOTAL(" + COUT_RETOUR + ") AS cout" +
               LIGNES_RETOURNEES + where_r,
           valeurs, ajouter);
    b.lire(
        "SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
        " TOTAL(si.sous_total) AS ca, TOTAL(" +
            COUT + ") AS cout" + source + where + " GROUP BY p.id ORDER BY ca - cout DESC",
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
        benchmark::DoNotOptimize(marge_brute({}, {}, TOUTES_LES_LIGNES));
}
// The former all-time read, for scale: every line joined to its sale, then sorted by
// product in a temporary table.
void BM_marge_tout_trie(benchmark::State& state) {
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

// Times `travail` in this process (wall and CPU), and runs it once more in a child
// process so that the peak resident memory reported is its own.
template <class F>
void exporter(benchmark::State& state, F&& travail) {
    for (auto _ : state)
        travail();
    pid_t pid = fork();
    if (pid == 0) {
        try {
            travail();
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
    state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The library's set-up the floor is written with: the program's by default; the others
// are experiments, to learn what each would give the export.
struct Reglage {
    bool memoire_constante = true;  // rows flushed to the working files as they come
    std::string brouillons;         // the working files' folder; empty: the exports folder
    bool zip64 = false;
};

// The floor of the export: the same three reads, and bare libxlsxwriter writing the same
// cells with the same options (constant memory, heading style, widths), no checks.
void export_brut(const std::vector<std::string>& conditions,
                 const std::vector<std::string>& valeurs, const fs::path& chemin,
                 const Reglage& reglage = {}) {
    std::string where;
    for (const auto& c : conditions)
        where += (where.empty() ? " WHERE " : " AND ") + c;
    std::string brouillons =
        reglage.brouillons.empty() ? config::EXPORTS_DIR.string() : reglage.brouillons;
    lxw_workbook_options options{};
    options.constant_memory = reglage.memoire_constante ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = brouillons.data();
    options.use_zip64 = reglage.zip64 ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(chemin.c_str(), &options);
    lxw_format* entete = workbook_add_format(wb);
    format_set_bold(entete);
    format_set_font_color(entete, 0xFFFFFF);
    format_set_pattern(entete, LXW_PATTERN_SOLID);
    format_set_bg_color(entete, 0x4F81BD);
    format_set_align(entete, LXW_ALIGN_CENTER);
    auto feuille = [&](const char* nom, std::vector<const char*> titres,
                       std::vector<double> largeurs) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, nom);
        for (std::size_t c = 0; c < titres.size(); ++c) {
            worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titres[c], entete);
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 largeurs[c], nullptr);
        }
        return ws;
    };
    // Columns by kind: 'n' a number, 'i' an integer as a number, 't' a text (NULL blank).
    auto ecrire = [](lxw_worksheet* ws, lxw_row_t ligne, sqlite3_stmt* st, const char* types) {
        for (int c = 0; types[c]; ++c) {
            if (types[c] == 't') {
                if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    worksheet_write_string(
                        ws, ligne, static_cast<lxw_col_t>(c),
                        reinterpret_cast<const char*>(sqlite3_column_text(st, c)), nullptr);
            } else if (types[c] == 'i') {
                worksheet_write_number(ws, ligne, static_cast<lxw_col_t>(c),
                                       static_cast<double>(sqlite3_column_int64(st, c)), nullptr);
            } else {
                worksheet_write_number(ws, ligne, static_cast<lxw_col_t>(c),
                                       sqlite3_column_double(st, c), nullptr);
            }
        }
    };
    Brut b;
    lxw_worksheet* ventes = feuille("Ventes", {"N°", "Date", "Vendeur", "Paiement", "Total (FCFA)"},
                                    {8, 22, 15, 14, 16});
    lxw_row_t n = 0;
    b.lire("SELECT s.id, s.date, s.vendeur, s.mode_paiement, COALESCE(s.total, 0) FROM sales s" +
               where + " ORDER BY s.date, s.id",
           valeurs, [&](sqlite3_stmt* st) { ecrire(ventes, ++n, st, "itttn"); });
    lxw_worksheet* lignes = feuille("Détail lignes",
                                    {"N° vente", "Date", "SKU", "Produit", "Quantité",
                                     "Prix U. (FCFA)", "Sous-total (FCFA)", "Vendeur"},
                                    {10, 22, 14, 32, 10, 14, 16, 14});
    n = 0;
    b.lire(
        "SELECT si.sale_id, s.date, p.sku, p.nom, si.quantite, si.prix_unitaire,"
        " si.sous_total, s.vendeur" +
            LIGNES_DES_VENTES + where + " ORDER BY s.date, s.id, si.id",
        valeurs, [&](sqlite3_stmt* st) { ecrire(lignes, ++n, st, "ittttnnt"); });
    lxw_worksheet* resume =
        feuille("Résumé par jour", {"Date", "Nb ventes", "CA (FCFA)"}, {14, 14, 18});
    n = 0;
    std::string where_r;
    for (const auto& c : conditions) {
        std::string cr = c;
        cr.replace(cr.find("s.date"), 6, "r.date");
        where_r += (where_r.empty() ? " WHERE " : " AND ") + cr;
    }
    std::vector<std::string> deux_fois = valeurs;
    deux_fois.insert(deux_fois.end(), valeurs.begin(), valeurs.end());
    b.lire(
        "SELECT jour, SUM(nb), TOTAL(ca) FROM ("
        "SELECT substr(s.date, 1, 10) AS jour, COUNT(*) AS nb,"
        " TOTAL(COALESCE(s.total, 0)) AS ca FROM sales s" +
            where +
            " GROUP BY jour UNION ALL SELECT substr(r.date, 1, 10), 0, -TOTAL(r.total)"
            " FROM sale_returns r" +
            where_r + " GROUP BY 1) GROUP BY jour ORDER BY jour",
        deux_fois, [&](sqlite3_stmt* st) { ecrire(resume, ++n, st, "tin"); });
    lxw_worksheet* retours =
        feuille("Retours",
                {"N° retour", "Date", "N° vente", "SKU", "Produit", "Quantité", "Prix U. (FCFA)",
                 "Remboursé (FCFA)", "Remis en stock", "Remboursement", "Vendeur", "Motif"},
                {10, 22, 10, 14, 32, 10, 14, 16, 14, 16, 14, 30});
    n = 0;
    b.lire(
        "SELECT r.id, r.date, r.sale_id, p.sku, p.nom, ri.quantite, ri.prix_unitaire,"
        " ri.quantite * ri.prix_unitaire, CASE WHEN ri.remis_en_stock THEN 'oui' ELSE"
        " 'non' END, r.mode_remboursement, r.vendeur, r.motif FROM sale_returns r"
        " JOIN return_items ri ON ri.return_id = r.id"
        " JOIN sale_items si ON si.id = ri.sale_item_id"
        " JOIN products p ON p.id = si.product_id" +
            where_r + " ORDER BY r.date, r.id, ri.id",
        valeurs, [&](sqlite3_stmt* st) { ecrire(retours, ++n, st, "itittinntttt"); });
    lxw_worksheet* modes =
        feuille("Paiements par mode", {"Mode", "Nb ventes", "Montant (FCFA)"}, {20, 12, 18});
    n = 0;
    b.lire(
        "SELECT mode, COUNT(DISTINCT sale_id), TOTAL(montant) FROM ("
        " SELECT sp.sale_id AS sale_id, sp.mode AS mode, sp.montant AS montant"
        " FROM sales s CROSS JOIN sale_payments sp ON sp.sale_id = s.id" +
            where + " UNION ALL SELECT s.id, COALESCE(s.mode_paiement, '?'), s.total FROM sales s" +
            where + (where.empty() ? " WHERE" : " AND") +
            " NOT EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id))"
            " GROUP BY mode ORDER BY 3 DESC, mode",
        deux_fois, [&](sqlite3_stmt* st) { ecrire(modes, ++n, st, "tin"); });
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("workbook");
}

const std::vector<std::string> QUATRE_MOIS = {"2025-01-01", "2025-04-30"};

// The whole store (1 000 000 lines), then four months (about 316 000 lines).
void BM_export_tout(benchmark::State& state) {
    preparer();
    exporter(state,
             [] { reports::exporter_ventes_excel(std::nullopt, std::nullopt, "bench-tout.xlsx"); });
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(config::EXPORTS_DIR / "bench-tout.xlsx")) / 1e6;
}
void BM_export_tout_brut(benchmark::State& state) {
    preparer();
    exporter(state, [] { export_brut({}, {}, config::EXPORTS_DIR / "brut-tout.xlsx"); });
}
void BM_export_4mois(benchmark::State& state) {
    preparer();
    exporter(state, [] {
        reports::exporter_ventes_excel(QUATRE_MOIS[0], QUATRE_MOIS[1], "bench-4mois.xlsx");
    });
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(config::EXPORTS_DIR / "bench-4mois.xlsx")) / 1e6;
}
void BM_export_4mois_deflate1(benchmark::State& state) {
    preparer();
    g_deflate_rapide = true;
    exporter(state, [] {
        reports::exporter_ventes_excel(QUATRE_MOIS[0], QUATRE_MOIS[1], "bench-4mois-d1.xlsx");
    });
    g_deflate_rapide = false;
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(config::EXPORTS_DIR / "bench-4mois-d1.xlsx")) / 1e6;
}
void export_4mois_brut(benchmark::State& state, const Reglage& reglage, const char* nom) {
    preparer();
    exporter(state, [&] {
        export_brut({"s.date >= ?", "s.date <= ?"}, {QUATRE_MOIS[0], QUATRE_MOIS[1] + "T23:59:59"},
                    config::EXPORTS_DIR / nom, reglage);
    });
    state.counters["file_MB"] = static_cast<double>(fs::file_size(config::EXPORTS_DIR / nom)) / 1e6;
}
void BM_export_4mois_brut(benchmark::State& state) {
    export_4mois_brut(state, {}, "brut-4mois.xlsx");
}
// Experiments on the floor, each against it: the working files in memory (/dev/shm), the
// whole workbook held in memory until the end, the zip64 container, and deflate level 1.
void BM_export_4mois_brut_shm(benchmark::State& state) {
    export_4mois_brut(state, {true, "/dev/shm", false}, "brut-4mois-shm.xlsx");
}
void BM_export_4mois_brut_sans_memoire_constante(benchmark::State& state) {
    export_4mois_brut(state, {false, "", false}, "brut-4mois-mem.xlsx");
}
void BM_export_4mois_brut_zip64(benchmark::State& state) {
    export_4mois_brut(state, {true, "", true}, "brut-4mois-zip64.xlsx");
}
void BM_export_4mois_brut_deflate1(benchmark::State& state) {
    g_deflate_rapide = true;
    export_4mois_brut(state, {}, "brut-4mois-d1.xlsx");
    g_deflate_rapide = false;
}

// Times in the default unit (ns), as the shared ratio report expects.
#define BANC(f) BENCHMARK(f)->Repetitions(5)->ReportAggregatesOnly(true)
BANC(BM_marge_mois);
BANC(BM_marge_mois_brut);
BANC(BM_marge_tout);
BANC(BM_marge_tout_brut);
BANC(BM_marge_tout_trie);
BANC(BM_rapport_jour);
BANC(BM_rapport_jour_brut);
BANC(BM_rapport_pdf);
// Exports: wall time and, through the manual time, the child's CPU time.
#define BANC_EXPORT(f) BENCHMARK(f)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
BANC_EXPORT(BM_export_tout);
BANC_EXPORT(BM_export_tout_brut);
BANC_EXPORT(BM_export_4mois);
BANC_EXPORT(BM_export_4mois_brut);
BANC_EXPORT(BM_export_4mois_deflate1);
BANC_EXPORT(BM_export_4mois_brut_shm);
BANC_EXPORT(BM_export_4mois_brut_sans_memoire_constante);
BANC_EXPORT(BM_export_4mois_brut_zip64);
BANC_EXPORT(BM_export_4mois_brut_deflate1);

}  // namespace

int main(int argc, char** argv) {
    // Each beside the raw SQL of the same figures; the document beside the SQL of its
    // day report, the export beside its four reads.
    return bench::lancer(argc, argv,
                         {{"BM_marge_mois", "BM_marge_mois_brut"},
                          {"BM_marge_tout", "BM_marge_tout_brut"},
                          {"BM_marge_tout", "BM_marge_tout_trie"},
                          {"BM_rapport_jour", "BM_rapport_jour_brut"},
                          {"BM_rapport_pdf", "BM_rapport_jour_brut"},
                          {"BM_export_tout", "BM_export_tout_brut"},
                          {"BM_export_4mois", "BM_export_4mois_brut"},
                          {"BM_export_4mois_deflate1", "BM_export_4mois"},
                          {"BM_export_4mois_brut_shm", "BM_export_4mois_brut"},
                          {"BM_export_4mois_brut_sans_memoire_constante", "BM_export_4mois_brut"},
                          {"BM_export_4mois_brut_zip64", "BM_export_4mois_brut"},
                          {"BM_export_4mois_brut_deflate1", "BM_export_4mois_brut"}});
}
