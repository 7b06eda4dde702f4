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

#include "config.h"
#include "core/reports.h"
#include "database/db.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr int NB_LIGNES = 1'000'000;
constexpr int NB_PRODUITS = 600;
const char* const JOUR_CHARGE = "2025-12-20";  // the busiest day of the store built below

// ---------------------------------------------------------------------------------------
// The store, built once with raw SQL in one transaction and kept beside the benchmark
// binary for the next runs.

void construire(const fs::path& chemin) {
    sqlite3* db = nullptr;
    if (sqlite3_open(chemin.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open");
    auto exec = [&](const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            throw std::runtime_error(err ? err : sql);
    };
    exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    auto preparer = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return st;
    };
    std::mt19937 alea(20250101);
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(alea); };

    std::vector<double> prix(NB_PRODUITS + 1), achat(NB_PRODUITS + 1);
    sqlite3_stmt* p = preparer(
        "INSERT INTO products (id, sku, nom, prix_achat, prix_vente, quantite, date_creation)"
        " VALUES (?, ?, ?, ?, ?, 1000, '2025-01-01T08:00:00')");
    for (int i = 1; i <= NB_PRODUITS; ++i) {
        achat[i] = entre(5, 400) * 50;
        prix[i] = achat[i] * (1.2 + entre(0, 80) / 100.0);
        char sku[16];
        std::snprintf(sku, sizeof sku, "ACC-%04d", i);
        std::string nom = "Accessoire de téléphone modèle " + std::to_string(i);
        sqlite3_bind_int(p, 1, i);
        sqlite3_bind_text(p, 2, sku, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 3, nom.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(p, 4, achat[i]);
        sqlite3_bind_double(p, 5, prix[i]);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);

    const char* vendeurs[] = {"admin", "vendeur", "awa", "moussa", nullptr};
    const char* modes[] = {"Espèces", "Mobile Money", "Carte", nullptr};
    sqlite3_stmt* v = preparer(
        "INSERT INTO sales (id, date, total, mode_paiement, vendeur) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* l = preparer(
        "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, cout_unitaire,"
        " sous_total) VALUES (?, ?, ?, ?, ?, ?)");
    // Sales per day over 2025: one day in ten twice as busy, December busier, and the
    // 20th of December the busiest of all.
    std::vector<std::string> jours;
    std::vector<int> ventes_du_jour;
    for (int j = 0; j < 365; ++j) {
        std::tm d{};
        d.tm_year = 125;
        d.tm_mday = 1 + j;
        d.tm_hour = 12;
        d.tm_isdst = -1;
        std::mktime(&d);
        char cle[32];
        std::snprintf(cle, sizeof cle, "2025-%02d-%02d", d.tm_mon + 1, d.tm_mday);
        jours.push_back(cle);
        int nb = (j % 10 == 0 ? 1400 : 700) + (d.tm_mon == 11 ? 300 : 0);
        ventes_du_jour.push_back(jours.back() == JOUR_CHARGE ? 3000 : nb);
    }
    int nb_ventes = 0;
    for (int n : ventes_du_jour)
        nb_ventes += n;
    // Exactly NB_LIGNES lines: one per sale, the rest spread at random.
    std::vector<int> lignes_de(static_cast<std::size_t>(nb_ventes), 1);
    for (int i = nb_ventes; i < NB_LIGNES; ++i)
        ++lignes_de[entre(0, nb_ventes - 1)];

    int vente = 0;
    for (std::size_t j = 0; j < jours.size(); ++j) {
        const int nb = ventes_du_jour[j];
        for (int k = 0; k < nb; ++k) {
            char date[32];
            std::snprintf(date, sizeof date, "%sT%02d:%02d:%02d", jours[j].c_str(), 8 + k * 12 / nb,
                          entre(0, 59), entre(0, 59));
            ++vente;
            double total = 0;
            for (int m = 0; m < lignes_de[vente - 1]; ++m) {
                int prod = entre(1, NB_PRODUITS);
                int q = entre(1, 3);
                double cout = entre(0, 9) == 0 ? 0 : achat[prod];  // older lines: no frozen cost
                sqlite3_bind_int(l, 1, vente);
                sqlite3_bind_int(l, 2, prod);
                sqlite3_bind_int(l, 3, q);
                sqlite3_bind_double(l, 4, prix[prod]);
                sqlite3_bind_double(l, 5, cout);
                sqlite3_bind_double(l, 6, q * prix[prod]);
                sqlite3_step(l);
                sqlite3_reset(l);
                total += q * prix[prod];
            }
            const char* vendeur = vendeurs[entre(0, 4)];
            const char* mode = modes[entre(0, 3)];
            sqlite3_bind_int(v, 1, vente);
            sqlite3_bind_text(v, 2, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(v, 3, total);
            mode ? sqlite3_bind_text(v, 4, mode, -1, SQLITE_STATIC) : sqlite3_bind_null(v, 4);
            vendeur ? sqlite3_bind_text(v, 5, vendeur, -1, SQLITE_STATIC) : sqlite3_bind_null(v, 5);
            sqlite3_step(v);
            sqlite3_reset(v);
        }
    }
    sqlite3_finalize(v);
    sqlite3_finalize(l);
    exec("COMMIT");
    sqlite3_close(db);
}

// The home of the run: under the benchmark's own folder, its store built when missing.
void preparer() {
    static bool fait = [] {
        fs::path home = fs::read_symlink("/proc/self/exe").parent_path() / "maison-reports-1M";
        fs::path pret = home / "data" / "pret-v1";
        config::charger(home);
        if (!fs::exists(pret)) {
            std::printf("building the store of %d sale lines in %s...\n", NB_LIGNES, home.c_str());
            fs::remove(config::DB_PATH);
            db::init_db();
            construire(config::DB_PATH);
            std::ofstream(pret) << "ok\n";
        }
        db::init_db();
        // The file read once, so that the first benchmark does not pay for a cold cache.
        std::ifstream fichier(config::DB_PATH, std::ios::binary);
        std::vector<char> bloc(1 << 20);
        while (fichier.read(bloc.data(), static_cast<std::streamsize>(bloc.size()))) {
        }
        return true;
    }();
    (void)fait;
}

// ---------------------------------------------------------------------------------------
// The raw floor: the same statements through the C API.

class Brut {
public:
    Brut() {
        if (sqlite3_open_v2(config::DB_PATH.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr))
            throw std::runtime_error("open");
        sqlite3_busy_timeout(m_db, db::BUSY_TIMEOUT_MS);
        exec("PRAGMA foreign_keys = ON");
        exec("BEGIN");
    }
    ~Brut() {
        exec("COMMIT");
        sqlite3_close(m_db);
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // Steps through every row, reading each column as the module does.
    template <class F>
    void lire(const std::string& sql, const std::vector<std::string>& valeurs, F&& ligne) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        int i = 1;
        for (const std::string& v : valeurs)
            sqlite3_bind_text(st, i++, v.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            ligne(st);
        sqlite3_finalize(st);
    }

private:
    sqlite3* m_db = nullptr;
};

double somme_colonnes(sqlite3_stmt* st) {
    double s = 0;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_TEXT)
            s += static_cast<double>(sqlite3_column_bytes(st, c));
        else
            s += sqlite3_column_double(st, c);
    }
    return s;
}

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
        b.lire(
            "SELECT COALESCE(s.mode_paiement, '?') AS mode, COUNT(*) AS nb,"
            " TOTAL(s.total) AS ca FROM sales s" +
                jour + " GROUP BY s.mode_paiement ORDER BY ca DESC",
            cle, ajouter);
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
// The export's three reads alone, raw, for scale.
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
