#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/programme.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
using test::AvecMaison;
using test::Programme;

// A real X server with no window manager, as on a bare till or a test bench: nothing
// focuses a new window for the program.
class ServeurX {
public:
    ServeurX() {
        // A display number of our own, away from the usual ones.
        for (int n = 100 + getpid() % 700; n < 1000 && m_pid <= 0; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            m_ecran = ":" + std::to_string(n);
            // No auto-repeat: on a loaded bench xdotool may be held between a key's press
            // and its release for longer than the repeat delay, and the display would then
            // type the key again, which no cashier did.
            std::string prog = "Xvfb", ecran = m_ecran, option_ecran = "-screen", numero = "0",
                        taille = "1280x800x24", sans_reseau = "-nolisten", tcp = "tcp",
                        sans_repetition = "-r", delai = "-ardelay", jamais = "600000";
            char* argv[] = {prog.data(),
                            ecran.data(),
                            option_ecran.data(),
                            numero.data(),
                            taille.data(),
                            sans_reseau.data(),
                            tcp.data(),
                            sans_repetition.data(),
                            delai.data(),
                            jamais.data(),
                            nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv, environ) != 0)
                m_pid = -1;
            posix_spawn_file_actions_destroy(&actions);
        }
        m_pret = m_pid > 0 &&
                 test::attendre_que([&] { return commande("xdpyinfo >/dev/null 2>&1") == 0; });
    }
    ~ServeurX() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool pret() const { return m_pret; }
    const std::string& ecran() const { return m_ecran; }

    int commande(const std::string& c) const {
        return std::system(("export DISPLAY=" + m_ecran + "; " + c).c_str());
    }
    // Keys as a person types them, `ms` apart.
    void taper(const std::string& texte, int ms = 120) const {
        commande("xdotool type --delay " + std::to_string(ms) + " '" + texte + "'");
    }
    // A code and Enter in one go, 5 ms a key, as a keyboard-wedge scanner sends them.
    void scanner(const std::string& code) const {
        commande("printf '%s\\r' '" + code + "' | xdotool type --delay 5 --file -");
    }
    void touche(const std::string& nom) const { commande("xdotool key " + nom); }
    bool fenetre_visible(const std::string& titre) const {
        return commande("xdotool search --onlyvisible --name '" + titre + "' >/dev/null 2>&1") == 0;
    }

private:
    pid_t m_pid = -1;
    std::string m_ecran;
    bool m_pret = false;
};

// Two busy loops, one a core, for as long as it lives: the machine a test on a loaded
// bench (or a till running a backup) sees.
class ChargeCpu {
public:
    ChargeCpu() {
        for (pid_t& pid : m_pids) {
            std::string sh = "sh", c = "-c", boucle = "while :; do :; done";
            char* argv[] = {sh.data(), c.data(), boucle.data(), nullptr};
            if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) != 0)
                pid = -1;
        }
    }
    ~ChargeCpu() {
        for (pid_t pid : m_pids) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }

private:
    pid_t m_pids[2] = {-1, -1};
};

// The store read while the program writes to it: a reader waits out the program's
// commits rather than failing on the first one it meets.
SQLite::Database lire_magasin(const fs::path& home) {
    SQLite::Database base((home / "data" / "stock.db").string(), SQLite::OPEN_READONLY);
    base.setBusyTimeout(20000);
    return base;
}

std::int64_t nombre_de_ventes(const fs::path& home) {
    SQLite::Database base = lire_magasin(home);
    return base.execAndGet("SELECT COUNT(*) FROM sales").getInt64();
}

bool caisse_ouverte(const fs::path& home, const std::string& vendeur) {
    SQLite::Database base = lire_magasin(home);
    SQLite::Statement q(base,
                        "SELECT COUNT(*) FROM cash_sessions WHERE vendeur = ? AND cloture IS NULL");
    q.bind(1, vendeur);
    return q.executeStep() && q.getColumn(0).getInt64() > 0;
}

struct Article {
    std::string sku;
    double prix = 0;
};

// Ten products, each with stock enough for the five units the sales below take of it.
std::vector<Article> articles_en_stock(const fs::path& home) {
    SQLite::Database base = lire_magasin(home);
    SQLite::Statement q(
        base,
        "SELECT sku, prix_vente FROM products WHERE quantite >= 5 AND prix_vente > 0"
        " AND prix_vente < 10000 ORDER BY id LIMIT 10");
    std::vector<Article> a;
    while (q.executeStep())
        a.push_back({q.getColumn(0).getString(), q.getColumn(1).getDouble()});
    return a;
}

// A recorded sale as the store has it: its items, its mode, its payments, the cash.
std::string vente_enregistree(const fs::path& home, std::int64_t id) {
    SQLite::Database base = lire_magasin(home);
    SQLite::Statement v(base,
                        "SELECT (SELECT SUM(quantite) FROM sale_items WHERE sale_id = s.id),"
                        " mode_paiement, COALESCE(montant_recu, -1) FROM sales s WHERE id = ?");
    v.bind(1, id);
    if (!v.executeStep())
        return "(absente)";
    std::string r = std::to_string(v.getColumn(0).getInt64()) + " article(s), " +
                    v.getColumn(1).getString() + ", reçu " +
                    std::to_string(static_cast<std::int64_t>(v.getColumn(2).getDouble())) + " :";
    SQLite::Statement p(base,
                        "SELECT mode, montant FROM sale_payments WHERE sale_id = ? ORDER BY id");
    p.bind(1, id);
    while (p.executeStep())
        r += " " + p.getColumn(0).getString() + " " +
             std::to_string(static_cast<std::int64_t>(p.getColumn(1).getDouble()));
    return r;
}

// The till on a real display with no window manager, as a cashier with a scanner works:
// each window the program shows takes the keys, and no scan is ever lost.
TEST_F(AvecMaison, SurUnVraiEcranVingtVentesAuRythmeDuLecteur) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                    "command -v xdpyinfo >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb, xdotool ou xdpyinfo absent";
    ServeurX x;
    ASSERT_TRUE(x.pret());
    const fs::path home = maison.chemin() / "boutique";
    // A printer that takes each receipt at once: the till's own pace is under test here.
    const fs::path bin = maison.chemin() / "bin";
    fs::create_directories(bin);
    for (const char* c : {"lp", "xdg-open"}) {
        std::ofstream(bin / c) << "#!/bin/sh\nexit 0\n";
        fs::permissions(bin / c, fs::perms::owner_all);
    }
    Programme p({"--home", home.string(), "--demo"}, maison.chemin() / "programme",
                {{"QT_QPA_PLATFORM", "xcb"},
                 {"DISPLAY", x.ecran()},
                 {"PATH", bin.string() + ":" + std::getenv("PATH")}});
    ASSERT_TRUE(test::attendre_que([&] { return x.fenetre_visible("Connexion") || p.fini(); }));
    ASSERT_FALSE(p.fini()) << p.erreurs();
    const std::int64_t avant = nombre_de_ventes(home);

    x.taper("vendeur");
    x.touche("Tab");
    x.taper("vendeur");
    x.touche("Return");
    ASSERT_TRUE(test::attendre_que([&] { return x.fenetre_visible("Nouveau mot de passe"); }));
    x.taper("Caisse2026!x");
    x.touche("Tab");
    x.taper("Caisse2026!x");
    x.touche("Return");
    ASSERT_TRUE(test::attendre_que([&] { return x.fenetre_visible("Gestion de stock"); }));

    // The till opens on its float, asked in the panel.
    x.taper("10000");
    x.touche("Return");
    ASSERT_TRUE(test::attendre_que([&] { return caisse_ouverte(home, "vendeur"); })) << p.erreurs();

    // Twenty customers back to back at the scanner's pace, while both cores are busy:
    // some have a mode picked or an amount typed before their next scan, which must reach
    // the cart all the same. No box to close: the next scan starts the next cart.
    const std::vector<Article> articles = articles_en_stock(home);
    ASSERT_EQ(articles.size(), 10u);
    const auto francs = [](double x) { return std::to_string(static_cast<std::int64_t>(x)); };
    std::vector<std::string> attendues;
    {
        ChargeCpu charge;
        for (std::size_t i = 0; i < 20; ++i) {
            const Article* a = &articles[i % 5 * 2];
            const double total = a[0].prix + a[1].prix;
            x.scanner(a[0].sku);
            switch (i % 4) {
                case 0:  // the one-key cash sale
                    x.scanner(a[1].sku);
                    attendues.push_back("2 article(s), Espèces, reçu " + francs(total) +
                                        " : Espèces " + francs(total));
                    break;
                case 1:  // the card picked in the menu, then a scan with the menu focused
                    x.touche("F3");
                    x.touche("Down");
                    x.touche("Down");
                    x.scanner(a[1].sku);
                    attendues.push_back("2 article(s), Carte, reçu -1 : Carte " + francs(total));
                    break;
                case 2:  // an amount typed by hand, then a scan with the amount focused
                    x.touche("F3");
                    x.touche("Tab");
                    x.taper("20000");
                    x.scanner(a[1].sku);
                    attendues.push_back("2 article(s), Espèces, reçu 20000 : Espèces " +
                                        francs(total));
                    break;
                default:  // a button focused when the scan comes
                    x.touche("F3");
                    x.touche("Tab");
                    x.touche("Tab");
                    x.scanner(a[1].sku);
                    x.scanner(a[1].sku);
                    attendues.push_back("3 article(s), Espèces, reçu " + francs(total + a[1].prix) +
                                        " : Espèces " + francs(total + a[1].prix));
                    break;
            }
            x.touche("F2");
        }
    }
    // Every key is stamped by the display as it is sent: the till may take its time now.
    if (!test::attendre_que([&] { return nombre_de_ventes(home) >= avant + 20; })) {
        // What the cashier would have seen, for whoever reads the failure.
        const fs::path image =
            fs::temp_directory_path() / ("vimarda-ecran-" + std::to_string(getpid()) + ".png");
        x.commande("import -window root '" + image.string() + "' 2>/dev/null");
        FAIL() << "ventes enregistrées : " << nombre_de_ventes(home) - avant
               << " ; écran : " << image.string() << "\n"
               << p.erreurs();
    }
    SQLite::Database base = lire_magasin(home);
    SQLite::Statement ids(base, "SELECT id FROM sales ORDER BY id DESC LIMIT 20");
    std::vector<std::int64_t> ventes;
    while (ids.executeStep())
        ventes.insert(ventes.begin(), ids.getColumn(0).getInt64());
    ASSERT_EQ(ventes.size(), 20u);
    for (std::size_t i = 0; i < ventes.size(); ++i)
        EXPECT_EQ(vente_enregistree(home, ventes[i]), attendues[i]) << "vente " << i + 1;
    EXPECT_FALSE(p.fini()) << p.erreurs();
}

}  // namespace
