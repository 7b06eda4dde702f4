// The till's scan (produit_par_code, one scope per call) and the products screen's
// search (lister_produits, three letters) over 100 000 products, each beside the same
// SQL through the raw SQLite C API: open, foreign keys, BEGIN, query, rows copied into
// records, COMMIT, close.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr int NB_PRODUITS = 100000;

// Ten families of names; "sil" finds one product in ten.
const char* const FAMILLES[] = {
    "Coque silicone",  "Câble USB-C",      "Chargeur rapide", "Écouteurs",  "Verre trempé",
    "Support voiture", "Batterie externe", "Housse cuir",     "Adaptateur", "Stylet"};

const fs::path& maison() {
    static const fs::path chemin = [] {
        fs::path p = fs::temp_directory_path() / "vimarda-bench-catalogue";
        fs::remove_all(p);
        config::charger(p);
        db::init_db();
        db::db_cursor([](db::Curseur& cur) {
            auto stmt = cur.requete(
                "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, "
                "prix_achat, prix_vente, quantite, seuil_alerte, code_barres, date_creation) "
                "VALUES (?, ?, ?, 'Acme', ?, 900, 1500, 10, 5, ?, '2026-01-10T09:00:00')");
            char sku[32], code[32];
            for (int i = 1; i <= NB_PRODUITS; ++i) {
                std::snprintf(sku, sizeof sku, "ACC-%04d", i);
                std::snprintf(code, sizeof code, "376%010d", i);
                stmt.bind(1, sku);
                stmt.bind(2, std::string(FAMILLES[i % 10]) + " " + std::to_string(i));
                stmt.bind(3, i % 8 + 1);
                stmt.bind(4, "Galaxy A" + std::to_string(i % 90));
                if (i % 2)
                    stmt.bind(5, code);
                else
                    stmt.bind(5);
                stmt.exec();
                stmt.reset();
            }
        });
        return p;
    }();
    return chemin;
}

// Alternately a SKU and a maker barcode, spread over the catalogue.
std::string code_numero(std::int64_t i) {
    const int n = static_cast<int>((i * 7919) % NB_PRODUITS) + 1;
    char code[32];
    if (n % 2)
        std::snprintf(code, sizeof code, "376%010d", n);
    else
        std::snprintf(code, sizeof code, "ACC-%04d", n);
    return code;
}

std::optional<std::string> texte_col(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
}

// A record from a row, by the fixed positions of a new database: the least work there is.
models::Produit produit_brut(sqlite3_stmt* s) {
    models::Produit p;
    p.id = sqlite3_column_int64(s, 0);
    p.sku = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    p.nom = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    if (sqlite3_column_type(s, 3) != SQLITE_NULL)
        p.category_id = sqlite3_column_int64(s, 3);
    p.marque = texte_col(s, 4);
    p.modele_compatible = texte_col(s, 5);
    p.prix_achat = sqlite3_column_double(s, 6);
    p.prix_vente = sqlite3_column_double(s, 7);
    p.quantite = sqlite3_column_int64(s, 8);
    p.seuil_alerte = sqlite3_column_int64(s, 9);
    p.qr_path = texte_col(s, 10);
    p.code_barres = texte_col(s, 11);
    p.date_creation = texte_col(s, 12);
    p.categorie = texte_col(s, 13);
    p.marge = models::detail::arrondi_centime(p.prix_vente - p.prix_achat);
    return p;
}

// One raw scope running `sql` with one text parameter; every row becomes a record.
std::vector<models::Produit> requete_brute(const std::string& sql, const std::string& valeur) {
    sqlite3* base = nullptr;
    sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(base, db::BUSY_TIMEOUT_MS);
    sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(base, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, valeur.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<models::Produit> produits;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        produits.push_back(produit_brut(stmt));
    sqlite3_finalize(stmt);
    sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(base);
    return produits;
}

void BM_produit_par_code(benchmark::State& state) {
    maison();
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = models::produit_par_code(code_numero(i++));
        if (!p)
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

void BM_produit_par_code_brut(benchmark::State& state) {
    maison();
    const std::string sql = std::string(models::detail::PRODUIT_SELECT) +
                            "WHERE p.sku = ?1 OR p.code_barres = ?1 LIMIT 1";
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = requete_brute(sql, code_numero(i++));
        if (p.empty())
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

const char* const RECHERCHE = "sil";

void BM_lister_produits(benchmark::State& state) {
    maison();
    for (auto _ : state) {
        auto liste = models::lister_produits(RECHERCHE);
        benchmark::DoNotOptimize(liste);
        state.counters["produits"] = static_cast<double>(liste.size());
    }
}

void BM_lister_produits_brut(benchmark::State& state) {
    maison();
    const std::string sql =
        std::string(models::detail::PRODUIT_SELECT) +
        "WHERE (p.nom LIKE '%' || ?1 || '%' OR p.sku LIKE '%' || ?1 || '%' "
        "OR p.marque LIKE '%' || ?1 || '%' OR p.modele_compatible LIKE '%' || ?1 || '%' "
        "OR p.code_barres LIKE '%' || ?1 || '%') ORDER BY p.nom, p.id";
    for (auto _ : state) {
        auto liste = requete_brute(sql, RECHERCHE);
        benchmark::DoNotOptimize(liste);
        state.counters["produits"] = static_cast<double>(liste.size());
    }
}

BENCHMARK(BM_produit_par_code)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_produit_par_code_brut)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_lister_produits)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_lister_produits_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::lancer(argc, argv,
                  {{"BM_produit_par_code", "BM_produit_par_code_brut"},
                   {"BM_lister_produits", "BM_lister_produits_brut"}});
    fs::remove_all(maison());
}
