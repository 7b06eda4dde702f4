// The till's scan (produit_par_code, one scope per call, with the other standard forms of
// a maker code) and the products screen's reads over 10 000 and 100 000 products (count,
// then the first window by name and id; the whole list of a search), each beside the same
// SQL through the raw SQLite C API: open, foreign keys, BEGIN, query, rows copied into
// records, COMMIT, close.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codes_barres.h"
#include "base/config.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr int GRAND = 100000;
constexpr int FENETRE = 50;  // rows a products screen shows at once

// Ten families of names; "sil" finds one product in ten.
const char* const FAMILLES[] = {
    "Coque silicone",  "Câble USB-C",      "Chargeur rapide", "Écouteurs",  "Verre trempé",
    "Support voiture", "Batterie externe", "Housse cuir",     "Adaptateur", "Stylet"};

// Odd products carry a 12-digit maker code, which their labels print as EAN-13.
std::string code_stocke(int i) {
    char code[32];
    std::snprintf(code, sizeof code, "76%010d", i);
    return code;
}

fs::path racine() {
    return fs::temp_directory_path() / "vimarda-bench-catalogue";
}

// A store of `n` products, written once per run; makes it the current one.
void magasin(int n) {
    static std::map<int, fs::path> bases;
    auto it = bases.find(n);
    if (it == bases.end()) {
        fs::path maison = racine() / std::to_string(n);
        fs::remove_all(maison);
        config::charger(maison);
        db::init_db();
        db::db_cursor([n](db::Curseur& cur) {
            auto stmt = cur.requete(
                "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, "
                "prix_achat, prix_vente, quantite, seuil_alerte, code_barres, date_creation, "
                "recherche) VALUES (?, ?, ?, 'Acme', ?, 900, 1500, 10, 5, ?, "
                "'2026-01-10T09:00:00', ?)");
            char sku[32];
            for (int i = 1; i <= n; ++i) {
                std::snprintf(sku, sizeof sku, "ACC-%04d", i);
                const std::string nom = std::string(FAMILLES[i % 10]) + " " + std::to_string(i);
                const std::string modele = "Galaxy A" + std::to_string(i % 90);
                const std::string code = i % 2 ? code_stocke(i) : "";
                stmt.bind(1, sku);
                stmt.bind(2, nom);
                stmt.bind(3, i % 8 + 1);
                stmt.bind(4, modele);
                if (i % 2)
                    stmt.bind(5, code);
                else
                    stmt.bind(5);
                stmt.bind(6, models::detail::texte_recherche(nom, sku, "Acme", modele, code));
                stmt.exec();
                stmt.reset();
            }
        });
        it = bases.emplace(n, config::DB_PATH).first;
    }
    config::DB_PATH = it->second;
}

// Alternately a SKU and a maker code, spread over the catalogue: the stored code itself,
// or, with `imprime`, the 13 digits its label prints.
std::string code_numero(std::int64_t i, bool imprime) {
    const int n = static_cast<int>((i * 7919) % GRAND) + 1;
    if (n % 2 == 0) {
        char sku[32];
        std::snprintf(sku, sizeof sku, "ACC-%04d", n);
        return sku;
    }
    const std::string code = code_stocke(n);
    return imprime ? code + codes_barres::chiffre_de_controle(code) : code;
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
    p.archive = sqlite3_column_int64(s, 13) != 0;
    p.categorie = texte_col(s, 15);  // after archive and the search text
    p.marge = models::detail::arrondi_centime(p.prix_vente - p.prix_achat);
    return p;
}

// One raw scope running `sql` with its text parameters; every row becomes a record, or,
// with `compte`, the single number is returned in `nombre`.
std::vector<models::Produit> requete_brute(const std::string& sql,
                                           const std::vector<std::string>& valeurs,
                                           std::int64_t* nombre = nullptr) {
    sqlite3* base = nullptr;
    sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(base, db::BUSY_TIMEOUT_MS);
    sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(base, sql.c_str(), -1, &stmt, nullptr);
    for (std::size_t i = 0; i < valeurs.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i) + 1, valeurs[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<models::Produit> produits;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (nombre)
            *nombre = sqlite3_column_int64(stmt, 0);
        else
            produits.push_back(produit_brut(stmt));
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(base);
    return produits;
}

// The scan ----------------------------------------------------------------------------

void scanner(benchmark::State& state, bool imprime) {
    magasin(GRAND);
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = models::produit_par_code(code_numero(i++, imprime));
        if (!p)
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

// The code as stored, then the 13 digits a label of a 12-digit code prints.
void BM_produit_par_code(benchmark::State& state) {
    scanner(state, false);
}
void BM_produit_par_code_imprime(benchmark::State& state) {
    scanner(state, true);
}

// The raw indexed read of the stored code: the floor of both.
void BM_produit_par_code_brut(benchmark::State& state) {
    magasin(GRAND);
    const std::string sql = std::string(models::detail::PRODUIT_SELECT) +
                            "WHERE p.sku = ?1 OR p.code_barres = ?1 LIMIT 1";
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = requete_brute(sql, {code_numero(i++, false)});
        if (p.empty())
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

// The products screen's reload: count, then the first window -------------------------

const char* recherche(const benchmark::State& state) {
    return state.range(1) ? "sil" : "";
}

void BM_fenetre_catalogue(benchmark::State& state) {
    magasin(static_cast<int>(state.range(0)));
    const models::FiltreCatalogue filtre{recherche(state), std::nullopt, false};
    for (auto _ : state) {
        const auto n = models::compter_produits(filtre);
        auto page = models::page_produits(filtre, 0, FENETRE);
        benchmark::DoNotOptimize(page);
        state.counters["produits"] = static_cast<double>(n);
    }
}

void BM_fenetre_catalogue_brut(benchmark::State& state) {
    magasin(static_cast<int>(state.range(0)));
    const std::string texte = recherche(state);
    const std::string where =
        texte.empty() ? "WHERE archive = 0" : "WHERE archive = 0 AND instr(recherche, ?) > 0";
    const std::string compte = "SELECT COUNT(*) FROM products " + where;
    const std::string page = std::string(models::detail::PRODUIT_SELECT) +
                             "WHERE p.id IN (SELECT id FROM products " + where +
                             " ORDER BY nom, id LIMIT " + std::to_string(FENETRE) +
                             " OFFSET 0) ORDER BY p.nom, p.id";
    std::vector<std::string> valeurs;
    if (!texte.empty())
        valeurs.push_back(texte);
    for (auto _ : state) {
        std::int64_t n = 0;
        requete_brute(compte, valeurs, &n);
        auto lignes = requete_brute(page, valeurs);
        benchmark::DoNotOptimize(lignes);
        state.counters["produits"] = static_cast<double>(n);
    }
}

// A window deep in the catalogue, as when the scroll bar is dragged to its end.
void BM_fenetre_catalogue_fin(benchmark::State& state) {
    magasin(GRAND);
    const models::FiltreCatalogue filtre;
    for (auto _ : state) {
        auto page = models::page_produits(filtre, GRAND - FENETRE, FENETRE);
        benchmark::DoNotOptimize(page);
    }
}

void BM_fenetre_catalogue_fin_brut(benchmark::State& state) {
    magasin(GRAND);
    const std::string page = std::string(models::detail::PRODUIT_SELECT) +
                             "WHERE p.id IN (SELECT id FROM products WHERE archive = 0 "
                             "ORDER BY nom, id LIMIT " +
                             std::to_string(FENETRE) + " OFFSET " +
                             std::to_string(GRAND - FENETRE) + ") ORDER BY p.nom, p.id";
    for (auto _ : state) {
        auto lignes = requete_brute(page, {});
        benchmark::DoNotOptimize(lignes);
    }
}

// The whole list of a three-letter search (label sheets, exports).
void BM_lister_produits(benchmark::State& state) {
    magasin(GRAND);
    for (auto _ : state) {
        auto liste = models::lister_produits("sil");
        benchmark::DoNotOptimize(liste);
        state.counters["produits"] = static_cast<double>(liste.size());
    }
}

void BM_lister_produits_brut(benchmark::State& state) {
    magasin(GRAND);
    const std::string sql = std::string(models::detail::PRODUIT_SELECT) +
                            "WHERE p.id IN (SELECT id FROM products WHERE archive = 0 AND "
                            "instr(recherche, ?1) > 0 ORDER BY nom, id LIMIT -1 OFFSET 0) "
                            "ORDER BY p.nom, p.id";
    for (auto _ : state) {
        auto liste = requete_brute(sql, {"sil"});
        benchmark::DoNotOptimize(liste);
        state.counters["produits"] = static_cast<double>(liste.size());
    }
}

void tailles(benchmark::internal::Benchmark* b) {
    b->ArgNames({"produits", "sil"});
    for (int n : {10000, GRAND})
        for (int sil : {0, 1})
            b->Args({n, sil});
    b->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_produit_par_code)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_produit_par_code_imprime)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_produit_par_code_brut)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_fenetre_catalogue)->Apply(tailles);
BENCHMARK(BM_fenetre_catalogue_brut)->Apply(tailles);
BENCHMARK(BM_fenetre_catalogue_fin)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_fenetre_catalogue_fin_brut)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_lister_produits)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_lister_produits_brut)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::Paire> paires = {
        {"BM_produit_par_code", "BM_produit_par_code_brut"},
        {"BM_produit_par_code_imprime", "BM_produit_par_code_brut"},
        {"BM_fenetre_catalogue_fin", "BM_fenetre_catalogue_fin_brut"},
        {"BM_lister_produits", "BM_lister_produits_brut"}};
    for (const char* n : {"10000", "100000"})
        for (const char* s : {"0", "1"}) {
            const std::string args = std::string("/produits:") + n + "/sil:" + s;
            paires.push_back({"BM_fenetre_catalogue" + args, "BM_fenetre_catalogue_brut" + args});
        }
    bench::lancer(argc, argv, paires);
    fs::remove_all(racine());
}
