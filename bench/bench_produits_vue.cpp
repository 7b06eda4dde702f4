// The products screen's reload at each key release of its search, over a catalogue of
// 10 000 products: the real view, offscreen, gets a key release in its search entry
// (which lists the products and refills the table), then the event loop fits the
// columns and the table is drawn. Beside it, the same SQL through the
// raw SQLite C API with every row copied into a record, the least a reload can cost.
#include <sqlite3.h>
#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"
#include "ui/products_view.h"
#include "ui/toolkit/theme.h"

namespace {

namespace fs = std::filesystem;

constexpr int NB_PRODUITS = 10000;

const char* const FAMILLES[] = {
    "Coque silicone",  "Câble USB-C",      "Chargeur rapide", "Écouteurs",  "Verre trempé",
    "Support voiture", "Batterie externe", "Housse cuir",     "Adaptateur", "Stylet"};

const fs::path& maison() {
    static const fs::path chemin = [] {
        fs::path p = fs::temp_directory_path() / "vimarda-bench-produits-vue";
        fs::remove_all(p);
        config::charger(p);
        db::init_db();
        db::db_cursor([](db::Curseur& cur) {
            auto stmt = cur.requete(
                "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, "
                "prix_achat, prix_vente, quantite, seuil_alerte, date_creation) "
                "VALUES (?, ?, ?, 'Acme', ?, 900, 1500, ?, 5, '2026-01-10T09:00:00')");
            char sku[32];
            for (int i = 1; i <= NB_PRODUITS; ++i) {
                std::snprintf(sku, sizeof sku, "ACC-%04d", i);
                stmt.bind(1, sku);
                stmt.bind(2, std::string(FAMILLES[i % 10]) + " " + std::to_string(i));
                stmt.bind(3, i % 8 + 1);
                stmt.bind(4, "Galaxy A" + std::to_string(i % 90));
                stmt.bind(5, i % 12);
                stmt.exec();
                stmt.reset();
            }
        });
        return p;
    }();
    return chemin;
}

// Built once; it goes before the application does (end of main).
std::unique_ptr<ui::ProductsView> g_vue;

ui::ProductsView& vue() {
    if (!g_vue) {
        maison();
        g_vue = std::make_unique<ui::ProductsView>(nullptr);
        g_vue->resize(1100, 680);
        g_vue->show();
        QApplication::processEvents();
    }
    return *g_vue;
}

std::optional<std::string> texte_col(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
}

// The floor: one raw scope, every row copied into a record by its fixed position.
std::vector<models::Produit> lister_brut(const std::string& recherche) {
    // The statement lister_produits runs: no filter at all for an empty search.
    const std::string ordre = " ORDER BY p.nom, p.id";
    const std::string sql =
        std::string(models::detail::PRODUIT_SELECT) +
        (recherche.empty()
             ? ordre
             : "WHERE (p.nom LIKE '%' || ?1 || '%' OR p.sku LIKE '%' || ?1 || '%' "
               "OR p.marque LIKE '%' || ?1 || '%' OR p.modele_compatible LIKE '%' || ?1 || '%' "
               "OR p.code_barres LIKE '%' || ?1 || '%')" +
                   ordre);
    sqlite3* base = nullptr;
    sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(base, sql.c_str(), -1, &s, nullptr);
    if (!recherche.empty())
        sqlite3_bind_text(s, 1, recherche.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<models::Produit> r;
    while (sqlite3_step(s) == SQLITE_ROW) {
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
        r.push_back(std::move(p));
    }
    sqlite3_finalize(s);
    sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(base);
    return r;
}

void recherche_vue(benchmark::State& state, const char* recherche) {
    ui::ProductsView& v = vue();
    v.entree_recherche->setText(recherche);
    for (auto _ : state) {
        QKeyEvent relache(QEvent::KeyRelease, Qt::Key_L, Qt::NoModifier, "l");
        QApplication::sendEvent(v.entree_recherche, &relache);
        // What the user waits for: the columns fitted and the table drawn again.
        QApplication::processEvents();
        v.table->viewport()->repaint();
    }
    state.counters["lignes"] = v.table->nb_lignes();
}

void recherche_brut(benchmark::State& state, const char* recherche) {
    maison();
    std::size_t n = 0;
    for (auto _ : state) {
        auto r = lister_brut(recherche);
        n = r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["lignes"] = static_cast<double>(n);
}

// Two searches: none (every product listed: the worst case, a key released on an emptied
// entry), and a few letters that find one product in ten.
void BM_vue_tout(benchmark::State& s) {
    recherche_vue(s, "");
}
void BM_brut_tout(benchmark::State& s) {
    recherche_brut(s, "");
}
void BM_vue_sil(benchmark::State& s) {
    recherche_vue(s, "sil");
}
void BM_brut_sil(benchmark::State& s) {
    recherche_brut(s, "sil");
}

BENCHMARK(BM_vue_tout)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_brut_tout)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_vue_sil)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_brut_sil)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    bench::lancer(argc, argv, {{"BM_vue_tout", "BM_brut_tout"}, {"BM_vue_sil", "BM_brut_sil"}});
    g_vue.reset();
    fs::remove_all(maison());
}
