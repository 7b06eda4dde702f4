// The products screen per keystroke over 10 000 and 100 000 products, with an empty search
// and with "sil" (one product in ten): the real main window at its default size, whose
// content area is narrower than the table's designed columns (so that the columns are
// fitted to it), reloads the table as the end of a pause in typing does; then the event
// loop lays it out and the table is drawn.
// Beside it, its raw floor: the same SQL through the sqlite3 C API on a connection kept
// open with its statements prepared, in one transaction, every row of the page read.
#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue_essai.h"
#include "core/auth.h"
#include "core/settings.h"
#include "ratio.h"
#include "ui/main_window.h"
#include "ui/products_view.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Built once; it goes before the application does (end of main).
std::unique_ptr<ui::MainWindow> g_fenetre;

ui::ProductsView& vue() {
    if (!g_fenetre) {
        // A named shop: no welcome box.
        settings::set_many({{"nom_boutique", "Banc"}});
        settings::charger_dans_config();
        g_fenetre = std::make_unique<ui::MainWindow>(auth::Utilisateur{1, "admin", "admin", false});
        g_fenetre->show();
        g_fenetre->afficher("produits");
        QApplication::processEvents();
    }
    // By name: the view class has no meta-object of its own to be found by.
    auto* v = dynamic_cast<ui::ProductsView*>(g_fenetre->findChild<QWidget*>("vue_produits"));
    if (!v)
        throw std::runtime_error("no products view in the main window");
    return *v;
}

const char* recherche(const benchmark::State& state) {
    return state.range(1) ? "sil" : "";
}

QTreeView* table() {
    return vue().findChild<QTreeView*>("table_produits");
}

// The designed widths add up to more than the table has: its columns are fitted.
void verifier_ajustement() {
    int prevues = 0;
    for (int i = 0; i < table()->model()->columnCount(); ++i)
        prevues +=
            table()->model()->headerData(i, Qt::Horizontal, ui::toolkit::ROLE_LARGEUR).toInt();
    if (table()->viewport()->width() >= prevues)
        throw std::runtime_error("the table is wide enough for its columns: nothing is fitted");
}

void BM_vue_produits(benchmark::State& state) {
    bench::magasin(static_cast<int>(state.range(0)));
    ui::ProductsView& v = vue();
    verifier_ajustement();
    v.findChild<QLineEdit*>("entree_recherche")->setText(recherche(state));
    v.charger();
    QApplication::processEvents();
    for (auto _ : state) {
        v.charger();
        // What the user waits for: the table laid out and drawn again.
        QApplication::processEvents();
        table()->viewport()->repaint();
    }
    state.counters["produits"] = table()->model()->rowCount();
}

// The statements of the reload on an open connection: the filter's count and the first
// page of 100 products in name order, every column read. An empty search has no LIKE.
class PlancherProduits {
public:
    explicit PlancherProduits(const std::string& cherche) : m_cherche(cherche) {
        if (sqlite3_open_v2(config::DB_PATH.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr))
            throw std::runtime_error("open");
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        std::string ou = "WHERE archive = ?";
        if (!cherche.empty())
            ou += " AND recherche LIKE '%' || ? || '%' ESCAPE '!'";
        m_compte = preparer("SELECT COUNT(*) FROM products " + ou);
        m_page = preparer(std::string(models::detail::PRODUIT_SELECT) +
                          "WHERE p.id IN (SELECT id FROM products " + ou +
                          " ORDER BY nom, id LIMIT ? OFFSET ?) ORDER BY p.nom, p.id");
    }
    ~PlancherProduits() {
        sqlite3_finalize(m_compte);
        sqlite3_finalize(m_page);
        sqlite3_close(m_db);
    }

    double recharger() {
        double s = 0;
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        int n = 1;
        for (sqlite3_stmt* st : {m_compte, m_page}) {
            n = 1;
            sqlite3_bind_int(st, n++, 0);
            if (!m_cherche.empty())
                sqlite3_bind_text(st, n++, m_cherche.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(m_page, n++, 100);
        sqlite3_bind_int(m_page, n, 0);
        for (sqlite3_stmt* st : {m_compte, m_page}) {
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    s += sqlite3_column_type(st, c) == SQLITE_TEXT
                             ? static_cast<double>(sqlite3_column_bytes(st, c))
                             : sqlite3_column_double(st, c);
            sqlite3_reset(st);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return s;
    }

private:
    sqlite3_stmt* preparer(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return st;
    }
    std::string m_cherche;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_compte = nullptr;
    sqlite3_stmt* m_page = nullptr;
};

void BM_vue_produits_brut(benchmark::State& state) {
    bench::magasin(static_cast<int>(state.range(0)));
    PlancherProduits plancher(recherche(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(plancher.recharger());
}

void tailles(benchmark::internal::Benchmark* b) {
    b->ArgNames({"produits", "sil"})
        ->ArgsProduct({{10000, 100000}, {0, 1}})
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_vue_produits)->Apply(tailles);
BENCHMARK(BM_vue_produits_brut)->Apply(tailles);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_boite;  // nothing may wait for an answer
    std::vector<bench::Paire> paires;
    for (const char* n : {"10000", "100000"})
        for (const char* s : {"0", "1"}) {
            const std::string args = std::string("/produits:") + n + "/sil:" + s;
            paires.push_back({"BM_vue_produits" + args, "BM_vue_produits_brut" + args});
        }
    bench::lancer(argc, argv, paires);
    g_fenetre.reset();
    std::filesystem::remove_all(bench::racine());
    for (const auto& b : sans_boite.affichees())
        std::fprintf(stderr, "box shown during the run: %s\n", b.texte.toStdString().c_str());
    return 0;
}
