// The reports screen's refresh (on_show) on a year of trade, 1 000 000 sale lines, in this
// release's data shape: a payment on every sale (two on one sale in ten), cash handed over
// and change given, a drawer session per cashier and day with its count and a cash
// movement, and returns; "today" is the busiest day, three drawers still open and one left
// open since the day before. The cards, the tables and the tabs are read afresh and filled.
// Beside it, its raw floor: every statement the refresh runs, with the very values it
// binds (recorded once from the screen itself, so that none is left out), through the
// sqlite3 C API on one connection kept open, in one transaction, each statement prepared
// once, every row and column read.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/horloge.h"
#include "magasin_million.h"
#include "ratio.h"
#include "support/espion_base.h"
#include "ui/reports_view.h"
#include "ui/toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace bench::million;

void executer(sqlite3* db, const std::string& sql) {
    char* erreur = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erreur) != SQLITE_OK)
        throw std::runtime_error(erreur ? erreur : sql);
}

// The payments, drawers and counts added to a copy of the year of trade.
void ajouter_caisse(const fs::path& chemin) {
    sqlite3* db = nullptr;
    if (sqlite3_open(chemin.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open");
    const std::string jour = JOUR_CHARGE;
    executer(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    // A drawer per cashier and day up to today, 07:30 to 20:30.
    executer(
        db,
        "INSERT INTO cash_sessions (caisse, vendeur, ouverture, fond_initial, cloture,"
        " cloture_par, compte_par) SELECT 'Caisse 1', v.vendeur, d.jour || 'T07:30:00', 20000,"
        " d.jour || 'T20:30:00', v.vendeur, v.vendeur FROM (SELECT DISTINCT substr(date, 1, 10)"
        " AS jour FROM sales WHERE date < '" +
            jour +
            "T99') d, (SELECT DISTINCT vendeur FROM sales WHERE vendeur IS NOT NULL) v"
            " ORDER BY d.jour, v.vendeur");
    // Today: three drawers open; moussa's of yesterday was never counted.
    executer(db,
             "DELETE FROM cash_sessions WHERE vendeur = 'moussa' AND ouverture >= '" + jour + "'");
    executer(db,
             "UPDATE cash_sessions SET cloture = NULL, cloture_par = NULL, compte_par = NULL"
             " WHERE ouverture >= '" +
                 jour +
                 "' OR (vendeur = 'moussa' AND ouverture = (SELECT MAX(ouverture) FROM"
                 " cash_sessions WHERE vendeur = 'moussa'))");
    executer(db,
             "CREATE TEMP TABLE tiroir (vendeur TEXT, jour TEXT, id INTEGER,"
             " PRIMARY KEY (vendeur, jour));"
             "INSERT INTO tiroir SELECT vendeur, substr(ouverture, 1, 10), id FROM cash_sessions;"
             "UPDATE sales SET session_id = (SELECT id FROM tiroir t WHERE t.vendeur ="
             " sales.vendeur AND t.jour = substr(sales.date, 1, 10));");
    // Cash handed over to the next thousand, the change given back.
    executer(db,
             "UPDATE sales SET montant_recu = (CAST(total / 1000 AS INTEGER) + 1) * 1000,"
             " monnaie_rendue = (CAST(total / 1000 AS INTEGER) + 1) * 1000 - total"
             " WHERE mode_paiement = 'Espèces'");
    executer(db,
             "INSERT INTO sale_payments (sale_id, mode, montant) SELECT id,"
             " COALESCE(mode_paiement, 'Espèces'), total FROM sales WHERE id % 10 <> 0;"
             "INSERT INTO sale_payments (sale_id, mode, montant) SELECT id, 'Mobile Money',"
             " CAST(total / 2 AS INTEGER) FROM sales WHERE id % 10 = 0;"
             "INSERT INTO sale_payments (sale_id, mode, montant) SELECT id, 'Espèces',"
             " total - CAST(total / 2 AS INTEGER) FROM sales WHERE id % 10 = 0;"
             "UPDATE sales SET mode_paiement = 'Mixte' WHERE id % 10 = 0;");
    executer(db,
             "INSERT INTO cash_session_counts (session_id, mode, attendu, compte) SELECT id,"
             " 'Espèces', 150000, 149500 FROM cash_sessions WHERE cloture IS NOT NULL;"
             "INSERT INTO cash_session_counts (session_id, mode, attendu, compte) SELECT id,"
             " 'Mobile Money', 80000, 80000 FROM cash_sessions WHERE cloture IS NOT NULL;"
             "INSERT INTO cash_movements (session_id, date, type, montant, motif, vendeur)"
             " SELECT id, substr(ouverture, 1, 10) || 'T13:00:00', 'sortie', 5000,"
             " 'Achat de fournitures', vendeur FROM cash_sessions;");
    executer(db, "COMMIT");
    sqlite3_close(db);
}

// The home of the run, beside the year of trade's: its store made once from a copy.
void preparer_vue() {
    static bool fait = [] {
        preparer();
        const fs::path source = config::DB_PATH;
        const fs::path home = fs::read_symlink("/proc/self/exe").parent_path() / "maison-rapports";
        const fs::path pret = home / "data" / "pret-v1";
        config::charger(home);
        if (!fs::exists(pret)) {
            std::printf("adding payments and drawers to a copy in %s...\n", home.c_str());
            fs::remove(config::DB_PATH);
            sqlite3* db = nullptr;
            sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            executer(db, "VACUUM INTO '" + config::DB_PATH.string() + "'");
            sqlite3_close(db);
            ajouter_caisse(config::DB_PATH);
            std::ofstream(pret) << "ok\n";
        }
        db::init_db();
        return true;
    }();
    (void)fait;
    horloge::fixer(std::string(JOUR_CHARGE) + "T20:00:00");
}

// Built once: the screen, whose refresh is measured and recorded.
ui::ReportsView& vue() {
    // Never deleted: it would outlive the application at exit.
    static ui::ReportsView* v = [] {
        preparer_vue();
        return new ui::ReportsView(new QWidget);
    }();
    return *v;
}

void BM_on_show(benchmark::State& state) {
    ui::ReportsView& v = vue();
    // Tables are found by name, as the screen tests find them.
    auto lignes_de = [&](const char* nom) {
        return v.findChild<QAbstractItemView*>(nom)->model()->rowCount();
    };
    for (auto _ : state) {
        v.on_show();
        benchmark::DoNotOptimize(lignes_de("table_ventes"));
    }
    state.counters["lignes_marges"] = lignes_de("table_marges");
    state.counters["sessions"] = lignes_de("table_sessions");
}

// Every statement of one refresh, as the screen ran it.
std::vector<test::EspionBase::Execution> lectures_du_rafraichissement() {
    ui::ReportsView& v = vue();
    test::EspionBase espion;
    v.on_show();
    if (espion.scopes() != 1)
        std::fprintf(stderr, "the refresh opened %lld scopes\n",
                     static_cast<long long>(espion.scopes()));
    return espion.journal();
}

class Plancher {
public:
    explicit Plancher(const std::vector<test::EspionBase::Execution>& lectures) {
        if (sqlite3_open_v2(config::DB_PATH.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr))
            throw std::runtime_error("open");
        sqlite3_busy_timeout(m_db, db::BUSY_TIMEOUT_MS);
        executer(m_db, "PRAGMA foreign_keys = ON");
        for (const auto& l : lectures) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(m_db, l.sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            m_instructions.push_back({st, l.valeurs});
        }
    }
    ~Plancher() {
        for (auto& i : m_instructions)
            sqlite3_finalize(i.st);
        sqlite3_close(m_db);
    }

    double lire() {
        double s = 0;
        executer(m_db, "BEGIN");
        for (auto& i : m_instructions) {
            for (std::size_t p = 0; p < i.valeurs.size(); ++p) {
                const int n = static_cast<int>(p) + 1;
                const db::Valeur& v = i.valeurs[p];
                if (const auto* e = std::get_if<std::int64_t>(&v))
                    sqlite3_bind_int64(i.st, n, *e);
                else if (const auto* r = std::get_if<double>(&v))
                    sqlite3_bind_double(i.st, n, *r);
                else if (const auto* t = std::get_if<std::string>(&v))
                    sqlite3_bind_text(i.st, n, t->c_str(), static_cast<int>(t->size()),
                                      SQLITE_STATIC);
                else
                    sqlite3_bind_null(i.st, n);
            }
            while (sqlite3_step(i.st) == SQLITE_ROW)
                s += somme_colonnes(i.st);
            sqlite3_reset(i.st);
        }
        executer(m_db, "COMMIT");
        return s;
    }

private:
    struct Instruction {
        sqlite3_stmt* st;
        std::vector<db::Valeur> valeurs;
    };
    sqlite3* m_db = nullptr;
    std::vector<Instruction> m_instructions;
};

void BM_on_show_brut(benchmark::State& state) {
    const auto lectures = lectures_du_rafraichissement();
    Plancher plancher(lectures);
    for (auto _ : state)
        benchmark::DoNotOptimize(plancher.lire());
    state.counters["instructions"] = static_cast<double>(lectures.size());
}

#define BANC(f) BENCHMARK(f)->Repetitions(5)->ReportAggregatesOnly(true)
BANC(BM_on_show);
BANC(BM_on_show_brut);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_boite;  // a store failure would show a box: none waits
    bench::lancer(argc, argv, {{"BM_on_show", "BM_on_show_brut"}});
    for (const auto& b : sans_boite.affichees())
        std::fprintf(stderr, "box shown during the run: %s\n", b.texte.toStdString().c_str());
    return sans_boite.affichees().empty() ? 0 : 1;
}
