#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>

#include <csignal>
#include <filesystem>
#include <map>

#include "app/instance_unique.h"
#include "app/lancement.h"
#include "app/programme.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
using test::AvecMaison;
using test::Programme;

struct CasSortie {
    std::vector<std::string> arguments;
    int code;
    std::string sortie;   // a part of the standard output
    std::string erreurs;  // a part of the error output
};

TEST_F(AvecMaison, OptionsQuiRepondentSansOuvrirDeFenetre) {
    const std::vector<CasSortie> cas = {
        {{"--version"}, 0, "Vimarda 1.0.3\n", ""},
        {{"--help"}, 0, "--home DOSSIER", ""},
        {{"--nimporte"}, 2, "", "option inconnue «\u00a0--nimporte\u00a0»"},
        {{"--home"}, 2, "", "attend «\u00a0DOSSIER\u00a0»"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.front());
        Programme p(c.arguments, maison.chemin() / "journal");
        EXPECT_EQ(p.attendre(), c.code);
        EXPECT_NE(p.sortie().find(c.sortie), std::string::npos) << p.sortie();
        EXPECT_NE(p.erreurs().find(c.erreurs), std::string::npos) << p.erreurs();
    }
    // None of them touched a home.
    EXPECT_FALSE(fs::exists(maison.chemin() / "data" / "stock.db"));
}

// A store that cannot be reached stops the start with its address and the setting that
// chose it; no login window opens, no local file stands in for it.
TEST_F(AvecMaison, UneBaseInjoignableArreteLeDemarrageEnLaNommant) {
    const fs::path home = maison.chemin() / "poste";
    fs::create_directories(home);
    std::ofstream(home / "poste.conf") << "base = nulle-part://conf/boutique\n";
    struct Cas {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> variables;
        std::string adresse, origine;
    };
    const std::vector<Cas> cas = {
        {{"--base", "nulle-part://option/boutique"},
         {{"VIMARDA_BASE", "nulle-part://variable/boutique"}},
         "nulle-part://option/boutique",
         "l'option --base"},
        {{},
         {{"VIMARDA_BASE", "nulle-part://variable/boutique"}},
         "nulle-part://variable/boutique",
         "la variable VIMARDA_BASE"},
        {{},
         {},
         "nulle-part://conf/boutique",
         "la clé « base » de " + (home / "poste.conf").string()},
    };
    for (const Cas& c : cas) {
        std::vector<std::string> arguments = {"--home", home.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Programme p(arguments, maison.chemin() / "journal", c.variables);
        EXPECT_EQ(p.attendre(), 1) << c.adresse;
        EXPECT_NE(p.erreurs().find("« " + c.adresse + " »"), std::string::npos) << p.erreurs();
        EXPECT_NE(p.erreurs().find("(choisie par " + c.origine + ")"), std::string::npos)
            << p.erreurs();
    }
    EXPECT_FALSE(fs::exists(home / "data" / "stock.db"));
}

// Read from the kernel's table of locks, never by trying the lock: a try from here could
// hold it for an instant and turn a program starting at that moment away.
bool verrou_tenu(const fs::path& home) {
    struct stat st {};
    if (::stat(app::fichier_verrou(home).c_str(), &st) != 0)
        return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream verrous("/proc/locks");
    for (std::string ligne; std::getline(verrous, ligne);)
        if (ligne.find("FLOCK") != std::string::npos && ligne.find(inode) != std::string::npos)
            return true;
    return false;
}

// The first program holds its home; a second one on the same home (named by the
// variable this time) is refused; once the first is killed the home is free again.
TEST_F(AvecMaison, UnSeulProgrammeParMaisonMemeApresUnKill) {
    fs::path home = maison.chemin() / "boutique";
    Programme premier({"--home", home.string()}, maison.chemin() / "premier");
    ASSERT_TRUE(test::attendre_que([&] { return verrou_tenu(home) || premier.fini(); }))
        << premier.erreurs();
    ASSERT_FALSE(premier.fini()) << premier.erreurs();
    ASSERT_TRUE(test::attendre_que([&] { return fs::exists(home / "data" / "stock.db"); }));

    Programme second({}, maison.chemin() / "second", {{"VIMARDA_HOME", home.string()}});
    EXPECT_EQ(second.attendre(), 1);
    EXPECT_NE(second.erreurs().find(app::DEJA_OUVERT), std::string::npos) << second.erreurs();
    EXPECT_FALSE(premier.fini());

    // Another home is another shop: it starts beside the first.
    fs::path autre = maison.chemin() / "autre boutique";
    Programme voisin({"--home=" + autre.string()}, maison.chemin() / "voisin");
    EXPECT_TRUE(test::attendre_que([&] { return verrou_tenu(autre) || voisin.fini(); }));
    EXPECT_FALSE(voisin.fini()) << voisin.erreurs();

    kill(premier.pid(), SIGKILL);
    EXPECT_EQ(premier.attendre(), 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(app::fichier_verrou(home)));  // left behind, but free
    Programme troisieme({"--home", home.string()}, maison.chemin() / "troisieme");
    EXPECT_TRUE(test::attendre_que([&] { return verrou_tenu(home) || troisieme.fini(); }));
    EXPECT_FALSE(troisieme.fini()) << troisieme.erreurs();
}

// A home the program makes is its owner's alone, and so is the lock: another account can
// neither read the store nor hold the lock to keep the till from starting.
TEST_F(AvecMaison, UneMaisonNeuveEtSonVerrouSontPrives) {
    const fs::path home = maison.chemin() / "nouvelle" / "boutique";
    Programme p({"--home", home.string()}, maison.chemin() / "journal");
    ASSERT_TRUE(test::attendre_que([&] { return verrou_tenu(home) || p.fini(); })) << p.erreurs();
    ASSERT_TRUE(test::attendre_que([&] { return fs::exists(home / "data" / "stock.db"); }));
    auto mode = [](const fs::path& f) {
        struct stat st {};
        ::lstat(f.c_str(), &st);
        return st.st_mode & 07777;
    };
    for (const fs::path& dossier :
         {maison.chemin() / "nouvelle", home, home / "data", home / "exports",
          home / "exports" / "tickets", home / "assets", home / "assets" / "qr"})
        EXPECT_EQ(mode(dossier), 0700u) << dossier;
    EXPECT_EQ(mode(app::fichier_verrou(home)), 0600u);
    kill(p.pid(), SIGKILL);
    p.attendre();
}

// The lock never writes through a name someone else put in its place.
TEST_F(AvecMaison, UnVerrouDetourneEstRefuseSansRienEcrire) {
    const fs::path verrou = app::fichier_verrou(maison.chemin());
    const fs::path precieux = maison.chemin() / "precieux.txt";
    struct Cas {
        const char* nom;
        void (*placer)(const fs::path& verrou, const fs::path& cible);
        const char* raison;
    };
    const std::vector<Cas> cas = {
        {"lien symbolique", [](const fs::path& v, const fs::path& c) { fs::create_symlink(c, v); },
         "c'est un lien symbolique"},
        {"lien physique", [](const fs::path& v, const fs::path& c) { fs::create_hard_link(c, v); },
         "ce n'est pas un fichier ordinaire de ce compte"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::ofstream(precieux) << "à garder";
        c.placer(verrou, precieux);
        try {
            app::VerrouMaison::prendre(verrou);
            ADD_FAILURE() << "verrou pris";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind(
                    "Impossible d'utiliser le verrou « " + verrou.string() + " » : " + c.raison, 0),
                0u)
                << e.what();
        }
        EXPECT_EQ(test::lire_fichier(precieux), "à garder");
        fs::remove(verrou);
    }
    // A lock an older release left readable by all becomes private.
    std::ofstream(verrou) << "123\n";
    fs::permissions(verrou, fs::perms(0644), fs::perm_options::replace);
    auto pris = app::VerrouMaison::prendre(verrou);
    ASSERT_TRUE(pris);
    EXPECT_EQ(fs::status(verrou).permissions(), fs::perms(0600));
}

// A program started while the lock is held (a document viewer) must not keep it.
TEST_F(AvecMaison, UnProgrammeLanceNHeritePasDuVerrou) {
    auto verrou = app::VerrouMaison::prendre(app::fichier_verrou(maison.chemin()));
    ASSERT_TRUE(verrou);
    EXPECT_FALSE(app::VerrouMaison::prendre(app::fichier_verrou(maison.chemin())));
    pid_t enfant = 0;
    char nom[] = "sleep", duree[] = "600";
    char* argv[] = {nom, duree, nullptr};
    ASSERT_EQ(posix_spawn(&enfant, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    verrou.reset();
    // The child drops its copy while it starts `sleep`; an inherited lock would stay.
    EXPECT_TRUE(test::attendre_que([&] {
        return app::VerrouMaison::prendre(app::fichier_verrou(maison.chemin())).has_value();
    }));
    EXPECT_EQ(kill(enfant, 0), 0);  // still running
    kill(enfant, SIGKILL);
    waitpid(enfant, nullptr, 0);
}

}  // namespace
