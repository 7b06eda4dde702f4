// An administrator's login up to the first screen shown and painted, as the program runs
// it: the login window filled in, "Se connecter" (the password check), then the main window
// built, shown and painted with its first section, and the failed-copy message looked up.
// Measured on a store of a year of trade (1 000 000 sale lines, 100 000 products) and, as
// its floor, the very same on an empty store: what the store's size costs the login.
// A second pair leaves the password check out (main window to first screen only), since
// the check's fixed cost would otherwise hide what the size costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/auth.h"
#include "core/sauvegardes_auto.h"
#include "core/settings.h"
#include "database/db.h"
#include "magasin_million.h"
#include "ratio.h"
#include "ui/login_view.h"
#include "ui/main_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr int NB_PRODUITS_GRAND = 100'000;
const char* const NOM = "patron";
const char* const MDP = "mot de passe du banc";

fs::path dossier_du_banc() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The account and the settings both stores share: an administrator who need not change
// the password, and a shop already named (no welcome box).
void comptes_et_reglages() {
    auth::assurer_utilisateurs_defaut();
    auth::creer_utilisateur(NOM, MDP, "admin");
    settings::set_many({{"nom_boutique", "Awa Mobile"}});
}

// The year of trade, copied from the reports' store and grown to 100 000 products; kept
// beside the binary for the next runs.
const fs::path& maison_pleine() {
    static const fs::path home = [] {
        bench::million::preparer();  // builds the reports' store when missing
        const fs::path source = config::DB_PATH;
        fs::path h = dossier_du_banc() / "maison-connexion-1M-100k";
        fs::path pret = h / "data" / "pret-v1";
        config::charger(h);
        if (!fs::exists(pret)) {
            std::printf("copying the store and growing it to %d products in %s...\n",
                        NB_PRODUITS_GRAND, h.c_str());
            fs::create_directories(config::DATA_DIR);
            fs::copy_file(source, config::DB_PATH, fs::copy_options::overwrite_existing);
            db::init_db();
            db::db_cursor([](db::Curseur& cur) {
                cur.executer(
                    "WITH RECURSIVE n(i) AS (SELECT (SELECT MAX(id) FROM products) + 1"
                    " UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                    " INSERT INTO products (id, sku, nom, prix_achat, prix_vente, quantite,"
                    " seuil_alerte, date_creation)"
                    " SELECT i, printf('ART-%06d', i), 'Article ' || i, 900, 1500, i % 40, 5,"
                    " '2025-01-01T08:00:00' FROM n",
                    NB_PRODUITS_GRAND);
            });
            comptes_et_reglages();
            std::ofstream(pret) << "ok\n";
        }
        db::init_db();
        return h;
    }();
    return home;
}

const fs::path& maison_vide() {
    static const fs::path home = [] {
        // Beside the large one, on the same disk: both pay the same for each commit.
        fs::path h = dossier_du_banc() / "maison-connexion-vide";
        fs::remove_all(h);
        config::charger(h);
        db::init_db();
        comptes_et_reglages();
        return h;
    }();
    return home;
}

void ouvrir(const fs::path& home) {
    config::charger(home);
    settings::charger_dans_config();
}

// What the login loop does once the account is known.
void premier_ecran(const auth::Utilisateur& u, benchmark::State& state) {
    ui::MainWindow fenetre(u);
    fenetre.show();
    if (u.role == "admin")
        benchmark::DoNotOptimize(sauvegardes_auto::prendre_message_echec());
    QApplication::processEvents();  // shown and painted
    if (!fenetre.isVisible())
        state.SkipWithError("main window not shown");
}

void connexion(benchmark::State& state, const fs::path& home) {
    ouvrir(home);
    for (auto _ : state) {
        ui::LoginWindow login;
        login.show();
        QApplication::processEvents();
        login.findChild<QLineEdit*>("entree_nom")->setText(QString::fromUtf8(NOM));
        login.findChild<QLineEdit*>("entree_mdp")->setText(QString::fromUtf8(MDP));
        login.se_connecter();
        if (!login.user()) {
            state.SkipWithError("login refused");
            break;
        }
        login.hide();
        premier_ecran(*login.user(), state);
    }
}

void vers_premier_ecran(benchmark::State& state, const fs::path& home) {
    ouvrir(home);
    const auto u = auth::authentifier(NOM, MDP);
    if (!u) {
        state.SkipWithError("login refused");
        return;
    }
    for (auto _ : state)
        premier_ecran(*u, state);
}

void BM_connexion_grand_magasin(benchmark::State& state) {
    connexion(state, maison_pleine());
}
void BM_connexion_magasin_vide(benchmark::State& state) {
    connexion(state, maison_vide());
}
void BM_premier_ecran_grand_magasin(benchmark::State& state) {
    vers_premier_ecran(state, maison_pleine());
}
void BM_premier_ecran_magasin_vide(benchmark::State& state) {
    vers_premier_ecran(state, maison_vide());
}

#define BANC(f) BENCHMARK(f)->Repetitions(7)->ReportAggregatesOnly(true)
BANC(BM_connexion_grand_magasin);
BANC(BM_connexion_magasin_vide);
BANC(BM_premier_ecran_grand_magasin);
BANC(BM_premier_ecran_magasin_vide);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    ui::toolkit::boites::Automate sans_boite;  // a box would wait for nobody: none may show
    // Both stores made before any run, so that no repetition pays for a build.
    maison_pleine();
    maison_vide();
    bench::lancer(argc, argv,
                  {{"BM_connexion_grand_magasin", "BM_connexion_magasin_vide"},
                   {"BM_premier_ecran_grand_magasin", "BM_premier_ecran_magasin_vide"}});
    for (const auto& b : sans_boite.affichees())
        std::fprintf(stderr, "box shown during the run: %s\n", b.texte.toStdString().c_str());
    fs::remove_all(maison_vide());
    return sans_boite.affichees().empty() ? 0 : 1;
}
