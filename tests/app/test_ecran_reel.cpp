#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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
            std::string prog = "Xvfb", ecran = m_ecran, option_ecran = "-screen", numero = "0",
                        taille = "1280x800x24", sans_reseau = "-nolisten", tcp = "tcp";
            char* argv[] = {prog.data(),   ecran.data(),       option_ecran.data(), numero.data(),
                            taille.data(), sans_reseau.data(), tcp.data(),          nullptr};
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
        return std::system(("DISPLAY=" + m_ecran + " " + c).c_str());
    }
    // Keys as a cashier's keyboard (or a scanner, which is one) sends them.
    void taper(const std::string& texte) const {
        commande("xdotool type --delay 20 '" + texte + "'");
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

std::int64_t nombre_de_ventes(const fs::path& home) {
    SQLite::Database base((home / "data" / "stock.db").string(), SQLite::OPEN_READONLY);
    base.setBusyTimeout(5000);
    return base.execAndGet("SELECT COUNT(*) FROM sales").getInt64();
}

// F2 at the till answers the cashier's keyboard on a real display too, before and after
// a box has come and gone: each window the program shows takes the keys, and a closed
// dialog hands them back.
TEST_F(AvecMaison, SurUnVraiEcranSansGestionnaireF2EnregistreLaVente) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                    "command -v xdpyinfo >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb, xdotool ou xdpyinfo absent";
    ServeurX x;
    ASSERT_TRUE(x.pret());
    const fs::path home = maison.chemin() / "boutique";
    Programme p({"--home", home.string(), "--demo"}, maison.chemin() / "programme",
                {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.ecran()}});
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

    // First sale: the drawer's opening float is asked, then the sale is recorded.
    x.taper("ACC-0001");
    x.touche("Return");
    x.touche("F2");
    ASSERT_TRUE(test::attendre_que([&] { return x.fenetre_visible("Ouverture de la caisse"); }));
    x.taper("10000");
    x.touche("Return");
    ASSERT_TRUE(test::attendre_que([&] { return nombre_de_ventes(home) == avant + 1; }))
        << p.erreurs();

    // The box that says so is closed with Enter; the next sale is one key again.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    x.touche("Return");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    x.taper("ACC-0002");
    x.touche("Return");
    x.touche("F2");
    EXPECT_TRUE(test::attendre_que([&] { return nombre_de_ventes(home) == avant + 2; }))
        << p.erreurs();
    EXPECT_FALSE(p.fini()) << p.erreurs();
}

}  // namespace
