// The store's own costs on a shop's data shape (100 000 products, a drawer session, sales
// paid by two payments, returns, then 300 000 sale lines), each beside a floor doing the
// same work through the raw SQLite C API:
// - the till's scan (produit_par_code), beside the same statement prepared once on a
//   connection kept open: the cost of the scope itself;
// - a sale of five lines paid by two payments while another thread exports the sales
//   workbook (its long reads), beside the same sale with nothing else running;
// - the start-up copy (sauvegardes_auto::copie_automatique), beside an online backup with
//   its quick check, flush and rename;
// - a restore (sauvegarde::restaurer_base), beside the copy taken in with the whole check,
//   the former store copied out with the quick check, and the rename;
// - a sheet of 1 000 QR labels whose pictures are not made yet, beside the same sheet once
//   they are.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/codes_barres.h"
#include "base/config.h"
#include "catalogue_essai.h"
#include "core/auth.h"
#include "core/caisse.h"
#include "core/etiquettes_produits.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/retours.h"
#include "core/sales.h"
#include "core/sauvegardes_auto.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/models.h"
#include "database/sauvegarde.h"
#include "ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr int PRODUITS = 100'000;
constexpr int VENTES_PAYEES = 300;
constexpr int LIGNES_EN_PLUS = 300'000;
constexpr int ETIQUETTES = 1'000;

// Alternately a SKU and a maker code, spread over the catalogue.
std::string code_numero(std::int64_t i) {
    const int n = static_cast<int>((i * 7919) % PRODUITS) + 1;
    if (n % 2 == 1)
        return bench::code_stocke(n);
    char sku[32];
    std::snprintf(sku, sizeof sku, "ACC-%04d", n);
    return sku;
}

const std::vector<sales::LignePanier>& panier() {
    static const std::vector<sales::LignePanier> lignes = [] {
        std::vector<sales::LignePanier> l;
        for (int i = 1; i <= 5; ++i)
            l.push_back({i * 2, i % 3 + 1, 1500});
        return l;
    }();
    return lignes;
}

double total_panier() {
    double t = 0;
    for (const auto& l : panier())
        t += static_cast<double>(l.quantite) * l.prix_unitaire;
    return t;
}

void vendre(std::int64_t session) {
    const double total = total_panier();
    paiements::finaliser_vente_payee(
        panier(), {{"Mobile Money", total - 2000, "7F3K9QX2"}, {"Espèces", 5000, std::nullopt}},
        std::string("admin"), session);
}

// The store, made once per run: the catalogue, then the day's trade through the program
// (a drawer session, sales paid by two payments, returns), then older lines in bulk.
std::int64_t preparer() {
    static const std::int64_t session = [] {
        bench::magasin(PRODUITS);
        auth::assurer_utilisateurs_defaut();  // a restore wants an administrator
        db::db_cursor([](db::Curseur& cur) {
            cur.executer("UPDATE products SET quantite = 1000000 WHERE id <= 10");
        });
        const std::int64_t s = caisse::ouvrir_session("admin", 20000);
        std::vector<std::int64_t> ventes;
        for (int i = 0; i < VENTES_PAYEES; ++i) {
            vendre(s);
            if (i % 10 == 0)
                ventes.push_back(sales::historique_ventes(1).front().id);
        }
        for (std::int64_t v : ventes) {
            const auto detail = sales::detail_vente(v);
            retours::enregistrer_retour(v, {{detail.lignes.front().id, 1, true}}, "Espèces",
                                        std::string("admin"));
        }
        db::db_cursor([](db::Curseur& cur) {
            const auto avant = *cur.scalaire<std::int64_t>("SELECT MAX(id) FROM sales");
            cur.executer(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                " INSERT INTO sales (date, total, mode_paiement, vendeur)"
                " SELECT printf('2025-%02d-%02dT%02d:00:00', i % 12 + 1, i % 28 + 1, 8 + i % 10),"
                " 4500, 'Espèces', 'admin' FROM n",
                LIGNES_EN_PLUS / 3);
            for (int k = 0; k < 3; ++k)
                cur.executer(
                    "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire,"
                    " cout_unitaire, sous_total)"
                    " SELECT id, (id * 7 + ?) % ? + 1, 1, 1500, 900, 1500 FROM sales WHERE id > ?",
                    k, PRODUITS, avant);
            cur.executer(
                "INSERT INTO sale_payments (sale_id, mode, montant)"
                " SELECT id, 'Espèces', total FROM sales WHERE id > ?",
                avant);
        });
        return s;
    }();
    return session;
}

// The scan ----------------------------------------------------------------------------

void BM_scan(benchmark::State& state) {
    preparer();
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = models::produit_par_code(code_numero(i++));
        if (!p)
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

// The same statement and values, prepared once on a connection open for the whole run;
// each row copied into a record as the program does.
void BM_scan_brut(benchmark::State& state) {
    preparer();
    sqlite3* base = nullptr;
    sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(base, db::BUSY_TIMEOUT_MS);
    sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    const std::string sql = std::string(models::detail::PRODUIT_SELECT) +
                            "WHERE p.sku = ? OR p.code_barres = ? "
                            "OR p.code_barres = ? OR p.code_barres = ?";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(base, sql.c_str(), -1, &st, nullptr);
    std::map<std::string, int> col;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        col[sqlite3_column_name(st, c)] = c;
    auto texte = [&](const char* nom) -> std::optional<std::string> {
        const int c = col.at(nom);
        if (sqlite3_column_type(st, c) == SQLITE_NULL)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
    };
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::string code = code_numero(i++);
        const std::vector<std::string> formes = codes_barres::formes_stockees(code);
        sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        for (int k = 0; k < 3; ++k) {
            if (static_cast<std::size_t>(k) < formes.size())
                sqlite3_bind_text(st, 2 + k, formes[static_cast<std::size_t>(k)].c_str(), -1,
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, 2 + k);
        }
        std::vector<models::Produit> trouves;
        while (sqlite3_step(st) == SQLITE_ROW) {
            models::Produit p;
            p.id = sqlite3_column_int64(st, col.at("id"));
            p.sku = *texte("sku");
            p.nom = *texte("nom");
            p.marque = texte("marque");
            p.modele_compatible = texte("modele_compatible");
            p.prix_achat = sqlite3_column_double(st, col.at("prix_achat"));
            p.prix_vente = sqlite3_column_double(st, col.at("prix_vente"));
            p.quantite = sqlite3_column_int64(st, col.at("quantite"));
            p.seuil_alerte = sqlite3_column_int64(st, col.at("seuil_alerte"));
            p.qr_path = texte("qr_path");
            p.code_barres = texte("code_barres");
            p.date_creation = texte("date_creation");
            p.archive = sqlite3_column_int64(st, col.at("archive")) != 0;
            p.categorie = texte("categorie");
            trouves.push_back(std::move(p));
        }
        sqlite3_reset(st);
        if (trouves.empty())
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(trouves);
    }
    sqlite3_finalize(st);
    sqlite3_close(base);
}

// A sale during an export ----------------------------------------------------------------

void BM_vente_pendant_export(benchmark::State& state) {
    const std::int64_t session = preparer();
    std::atomic<bool> fin{false};
    std::atomic<std::int64_t> lignes{0};  // where the export was in its sheet: it did run
    std::thread exportation([&] {
        while (!fin) {
            try {
                fs::remove(reports::exporter_ventes_excel(
                    std::nullopt, std::nullopt, "banc.xlsx",
                    [&](const std::string&, std::int64_t fait, std::int64_t) {
                        lignes = fait;
                        return !fin;
                    }));
            } catch (const progression::Annulee&) {
                // stopped with the measure
            }
        }
    });
    ::usleep(300'000);  // the export well under way
    for (auto _ : state)
        vendre(session);
    fin = true;
    exportation.join();
    state.counters["lignes_lues"] = static_cast<double>(lignes.load());
}

void BM_vente_seule(benchmark::State& state) {
    const std::int64_t session = preparer();
    for (auto _ : state)
        vendre(session);
}

// The start-up copy ---------------------------------------------------------------------

void BM_copie_demarrage(benchmark::State& state) {
    preparer();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(sauvegarde::dossier_sauvegardes());
        state.ResumeTiming();
        auto bilan = sauvegardes_auto::copie_automatique();
        if (!bilan.locale)
            state.SkipWithError("pas de copie");
    }
}

// The online backup of `source` into `cible` with its check, flush and rename: what every
// copy of the program does at the least.
void copie_brute(const fs::path& source, const fs::path& cible, const char* controle) {
    const std::string tmp = cible.string() + ".tmp";
    sqlite3 *src = nullptr, *dst = nullptr;
    sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(dst, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(src);
    sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(dst, controle, nullptr, nullptr, nullptr);
    sqlite3_close(dst);
    const int fd = ::open(tmp.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    std::rename(tmp.c_str(), cible.c_str());
    const int d = ::open(cible.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
}

void BM_copie_demarrage_brut(benchmark::State& state) {
    preparer();
    const fs::path dossier = config::DATA_DIR / "brut";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        state.ResumeTiming();
        copie_brute(config::DB_PATH, dossier / "copie.db", "PRAGMA quick_check");
    }
    fs::remove_all(dossier);
}

// A restore -----------------------------------------------------------------------------

const fs::path& copie_a_restaurer() {
    static const fs::path f = [] {
        preparer();
        fs::path c = config::APP_HOME / "a-restaurer.db";
        sauvegarde::copier_base(config::DB_PATH, c);
        return c;
    }();
    return f;
}

void BM_restauration(benchmark::State& state) {
    const fs::path& copie = copie_a_restaurer();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(sauvegarde::dossier_sauvegardes());
        state.ResumeTiming();
        sauvegarde::restaurer_base(copie);
    }
}

void BM_restauration_brut(benchmark::State& state) {
    const fs::path& copie = copie_a_restaurer();
    const fs::path dossier = config::DATA_DIR / "brut";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        db::fermer_connexions();
        state.ResumeTiming();
        copie_brute(copie, dossier / "entrant.db", "PRAGMA integrity_check");
        copie_brute(config::DB_PATH, dossier / "ancien.db", "PRAGMA quick_check");
        std::rename((dossier / "entrant.db").c_str(), config::DB_PATH.c_str());
        state.PauseTiming();
        db::init_db();  // the store as the program leaves it, for the next benchmarks
        state.ResumeTiming();
    }
    fs::remove_all(dossier);
}

// A label sheet -------------------------------------------------------------------------

std::vector<models::Produit> a_etiqueter() {
    preparer();
    static const std::vector<models::Produit> liste = [] {
        std::vector<models::Produit> l;
        for (int i = 1; i <= ETIQUETTES; ++i)
            l.push_back(*models::produit_par_id(i));
        return l;
    }();
    return liste;
}

void BM_etiquettes_a_froid(benchmark::State& state) {
    const auto liste = a_etiqueter();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(config::QR_DIR);
        fs::create_directories(config::QR_DIR);
        state.ResumeTiming();
        fs::remove(etiquettes_produits::planche(liste, "qr", 1));
    }
}

void BM_etiquettes_images_faites(benchmark::State& state) {
    auto liste = a_etiqueter();
    for (auto& p : liste)
        etiquettes_produits::assurer_qr(p);
    for (auto _ : state)
        fs::remove(etiquettes_produits::planche(liste, "qr", 1));
}

#define BANC(f, n, r) BENCHMARK(f)->Iterations(n)->Repetitions(r)->ReportAggregatesOnly(true)
BANC(BM_scan, 2000, 7);
BANC(BM_scan_brut, 2000, 7);
BANC(BM_vente_pendant_export, 30, 5)->UseRealTime();
BANC(BM_vente_seule, 30, 5)->UseRealTime();
BANC(BM_copie_demarrage, 1, 3);
BANC(BM_copie_demarrage_brut, 1, 3);
BANC(BM_restauration, 1, 3);
BANC(BM_restauration_brut, 1, 3);
BANC(BM_etiquettes_a_froid, 1, 3);
BANC(BM_etiquettes_images_faites, 1, 3);

}  // namespace

int main(int argc, char** argv) {
    const fs::path racine = bench::racine();
    preparer();
    bench::lancer(argc, argv,
                  {{"BM_scan", "BM_scan_brut"},
                   {"BM_vente_pendant_export", "BM_vente_seule"},
                   {"BM_copie_demarrage", "BM_copie_demarrage_brut"},
                   {"BM_restauration", "BM_restauration_brut"},
                   {"BM_etiquettes_a_froid", "BM_etiquettes_images_faites"}});
    db::fermer_connexions();
    fs::remove_all(racine);
}
