// The screens, driven in-process off screen:
// - the checkout's scan, from Enter in the scan entry to the refreshed cart, on a
//   catalogue of 100 000 products, beside the same product lookup through the raw
//   SQLite C API (open, foreign keys, BEGIN, query, COMMIT, close);
// - start-up on an existing store up to the login window shown, beside the store work
//   of start-up through the raw C API and beside a bare window of the same size shown;
// - switching the appearance (dark to light or back) with the administrator's main window
//   open and every section built, beside the palette alone changed on as many bare
//   widgets.
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/config.h"
#include "core/auth.h"
#include "core/settings.h"
#include "database/db.h"
#include "database/models.h"
#include "ratio.h"
#include "ui/login_view.h"
#include "ui/main_window.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr int NB_PRODUITS = 100000;
constexpr int LIGNES_PAR_PANIER = 10;  // the cart is emptied, off the clock, after as many

const fs::path& maison() {
    static const fs::path chemin = [] {
        fs::path p = fs::temp_directory_path() / "vimarda-bench-ecrans";
        fs::remove_all(p);
        config::charger(p);
        db::init_db();
        auth::assurer_utilisateurs_defaut();
        settings::set_many({{"nom_boutique", "Awa Mobile"}});
        // Every other product carries a maker's barcode; stock high enough never to stop.
        db::db_cursor([](db::Curseur& cur) {
            cur.executer(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO products (sku, nom, prix_achat, prix_vente, quantite, seuil_alerte, "
                "code_barres, date_creation) "
                "SELECT printf('ACC-%04d', i), 'Article ' || i, 900, 1500, 1000000000, 5, "
                "CASE WHEN i % 2 = 1 THEN printf('376%010d', i) END, '2026-01-10T09:00:00' "
                "FROM n",
                NB_PRODUITS);
        });
        return p;
    }();
    return chemin;
}

// Alternately a SKU and a maker's barcode, spread over the catalogue.
std::string code_numero(std::int64_t i) {
    const int n = static_cast<int>((i * 7919) % NB_PRODUITS) + 1;
    char code[32];
    std::snprintf(code, sizeof code, n % 2 ? "376%010d" : "ACC-%04d", n);
    return code;
}

void entree(QWidget* w) {
    QKeyEvent appui(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &appui);
}

void BM_scan_vers_panier(benchmark::State& state) {
    maison();
    ui::toolkit::boites::Automate boites;
    ui::POSView vue(nullptr, auth::Utilisateur{1, "admin", "admin", false});
    vue.resize(900, 600);
    vue.show();
    QApplication::processEvents();
    auto* scan = vue.findChild<QLineEdit*>("entree_scan");
    std::int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (vue.contenu().entrees().size() >= LIGNES_PAR_PANIER)
            vue.vider();
        scan->setText(QString::fromStdString(code_numero(i++)));
        state.ResumeTiming();
        entree(scan);
        QApplication::processEvents();  // the table's columns are fitted once back in the loop
    }
    if (!boites.affichees().empty())
        state.SkipWithError("une boîte s'est ouverte");
}

void BM_scan_vers_panier_brut(benchmark::State& state) {
    maison();
    const std::string sql = std::string(models::detail::PRODUIT_SELECT) +
                            "WHERE p.sku = ?1 OR p.code_barres = ?1 LIMIT 1";
    std::int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string code = code_numero(i++);
        state.ResumeTiming();
        sqlite3* base = nullptr;
        sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(base, sql.c_str(), -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_ROW)
            state.SkipWithError("code introuvable");
        std::string sku = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        benchmark::DoNotOptimize(sku);
        sqlite3_finalize(stmt);
        sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(base);
    }
}

// The program's start-up on the existing store, up to its login window painted.
void BM_demarrage_vers_connexion(benchmark::State& state) {
    const fs::path home = maison();
    for (auto _ : state) {
        config::charger(home);
        db::init_db();
        auth::assurer_utilisateurs_defaut();
        settings::charger_dans_config();
        ui::LoginWindow login;
        login.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(login.findChild<QLabel*>("label_boutique")->text());
    }
}

// What start-up asks of the store, through the raw C API: the schema version, whether
// any account exists, the shop settings.
void BM_demarrage_vers_connexion_brut(benchmark::State& state) {
    maison();
    for (auto _ : state) {
        sqlite3* base = nullptr;
        sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        for (const char* sql : {"PRAGMA user_version", "SELECT COUNT(*) FROM users",
                                "SELECT cle, valeur FROM settings"}) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(base, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(base);
    }
}

// A bare window of the login window's size with one label, shown and painted.
void BM_fenetre_nue(benchmark::State& state) {
    for (auto _ : state) {
        QWidget w;
        w.setFixedSize(380, 420);
        QLabel l(QStringLiteral("Awa Mobile"), &w);
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(l.text());
    }
}

// The administrator's main window, every section built, switched between dark and light.
void BM_changement_apparence(benchmark::State& state) {
    maison();
    settings::charger_dans_config();
    ui::toolkit::boites::Automate boites;
    ui::MainWindow fenetre(auth::Utilisateur{1, "admin", "admin", false});
    fenetre.show();
    for (const std::string& cle : fenetre.sections())
        fenetre.afficher(cle);
    QApplication::processEvents();
    bool sombre = true;
    for (auto _ : state) {
        sombre = !sombre;
        ui::toolkit::set_appearance_mode(sombre ? "dark" : "light");
        QApplication::processEvents();  // painted
    }
    ui::toolkit::set_appearance_mode("dark");
    state.counters["widgets"] = static_cast<double>(fenetre.findChildren<QWidget*>().size());
}

// The palette alone changed on a window of as many bare labels, painted.
void BM_changement_apparence_palette(benchmark::State& state) {
    int n = 0;
    {
        maison();
        ui::toolkit::boites::Automate boites;
        ui::MainWindow fenetre(auth::Utilisateur{1, "admin", "admin", false});
        for (const std::string& cle : fenetre.sections())
            fenetre.afficher(cle);
        n = static_cast<int>(fenetre.findChildren<QWidget*>().size());
    }
    QWidget w;
    w.resize(1100, 680);
    for (int i = 0; i < n; ++i)
        (new QLabel(QStringLiteral("x"), &w))->move((i * 37) % 1000, (i * 13) % 600);
    w.show();
    QApplication::processEvents();
    const QPalette depart = QApplication::palette();
    QPalette autre = depart;
    autre.setColor(QPalette::Window, Qt::white);
    autre.setColor(QPalette::WindowText, Qt::black);
    bool bascule = false;
    for (auto _ : state) {
        bascule = !bascule;
        QApplication::setPalette(bascule ? autre : depart);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        QApplication::processEvents();
    }
    QApplication::setPalette(depart);
}

BENCHMARK(BM_scan_vers_panier)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_scan_vers_panier_brut)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_demarrage_vers_connexion)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_demarrage_vers_connexion_brut)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_fenetre_nue)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_changement_apparence)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_changement_apparence_palette)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    bench::lancer(argc, argv,
                  {{"BM_scan_vers_panier", "BM_scan_vers_panier_brut"},
                   {"BM_demarrage_vers_connexion", "BM_demarrage_vers_connexion_brut"},
                   {"BM_demarrage_vers_connexion", "BM_fenetre_nue"},
                   {"BM_changement_apparence", "BM_changement_apparence_palette"}});
    fs::remove_all(maison());
}
