// The script that prepares the shop's server, run on copies of the private server's
// configuration files (no network, nothing installed, no service restarted).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/dossiers.h"
#include "support/serveur_pg.h"

namespace fs = std::filesystem;

namespace {

// Holds a command's exit code and its combined output; statut stays -1 when the child did not exit
// normally, for example when a signal killed it.
struct Sortie {
    int statut = -1;
    std::string texte;
};

// Stderr is folded into stdout with 2>&1, so the error text of a failed script reaches the
// assertion messages. fread in 4096-byte chunks keeps the output whole even without a final
// newline. pclose gives a wait status, which WIFEXITED/WEXITSTATUS turn into the plain exit code.
Sortie lancer(const std::string& commande) {
    Sortie s;
    FILE* f = ::popen((commande + " 2>&1").c_str(), "r");
    char tampon[4096];
    for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;)
        s.texte.append(tampon, n);
    const int statut = ::pclose(f);
    s.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return s;
}

// Reads a whole file into a string; a file that cannot be opened yields an empty string.
std::string lire(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes one byte after each match, so overlapping matches count: "aa" in "aaa" gives
// 2.
int compter(const std::string& texte, const std::string& motif) {
    int n = 0;
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1))
        ++n;
    return n;
}

class ServeurMagasin : public ::testing::Test {
protected:
    // Skips when no private PostgreSQL host is running. The script then edits copies of
    // postgresql.conf and pg_hba.conf in a temporary folder named after the pid, never the live
    // files, whose data directory is read from the first line of .services/postgresql/dossier.
    void SetUp() override {
        hote = test::hote_serveur();
        if (!hote)
            GTEST_SKIP() << "sans serveur PostgreSQL privé (make test en démarre un)";
        std::ifstream in(test::dossier_source() / ".services" / "postgresql" / "dossier");
        std::string dossier;
        std::getline(in, dossier);
        dossier_temp =
            fs::temp_directory_path() / ("serveur-magasin-" + std::to_string(::getpid()));
        fs::create_directories(dossier_temp);
        for (const char* f : {"postgresql.conf", "pg_hba.conf"})
            fs::copy_file(fs::path(dossier) / "data" / f, dossier_temp / f,
                          fs::copy_options::overwrite_existing);
        // A suffix between 0 and 999999 keeps this run's role and database names apart from
        // earlier ones.
        suffixe = std::to_string(std::random_device{}() % 1000000);
    }
    // A skipped test returns here before touching anything. The database is dropped before the
    // role, because PostgreSQL refuses to drop a role that still owns a database; the -c commands
    // run in that order.
    void TearDown() override {
        if (!hote)
            return;
        lancer("psql -X -q -h '" + *hote +
               "' -U vimarda -d postgres -c 'DROP DATABASE IF EXISTS magasin_" + suffixe +
               "' -c 'DROP ROLE IF EXISTS caisses_" + suffixe + "'");
        fs::remove_all(dossier_temp);
    }
    // reseau is pasted into the command unquoted, so the shell splits it the way it would split a
    // user's input. PGUSER applies to this one run. The data folder and the password file both
    // point inside the temporary folder.
    Sortie script(const std::string& reseau) {
        return lancer("PGUSER=vimarda bash '" +
                      (test::dossier_source() / "scripts/serveur-magasin.sh").string() + "' " +
                      reseau + " --sans-installation --donnees '" + dossier_temp.string() +
                      "' --hote '" + *hote + "' --mot-de-passe '" +
                      (dossier_temp / "mdp").string() + "' --role caisses_" + suffixe +
                      " --base magasin_" + suffixe);
    }

    std::optional<std::string> hote;
    fs::path dossier_temp;
    std::string suffixe;
};

TEST_F(ServeurMagasin, PrepareLeServeurUneSeuleFois) {
    const Sortie premiere = script("192.168.1.0/24");
    ASSERT_EQ(premiere.statut, 0) << premiere.texte;
    const std::string hba = lire(dossier_temp / "pg_hba.conf");
    const std::string conf = lire(dossier_temp / "postgresql.conf");
    const std::string mdp = lire(dossier_temp / "mdp");

    // Run again: the same files, the same password, no second line.
    const Sortie seconde = script("192.168.1.0/24");
    ASSERT_EQ(seconde.statut, 0) << seconde.texte;
    EXPECT_EQ(lire(dossier_temp / "pg_hba.conf"), hba);
    EXPECT_EQ(lire(dossier_temp / "postgresql.conf"), conf);
    EXPECT_EQ(lire(dossier_temp / "mdp"), mdp);

    // Exactly one tab-separated pg_hba line grants this role on this database from the given
    // network.
    EXPECT_EQ(compter(hba, "host\tmagasin_" + suffixe + "\tcaisses_" + suffixe +
                               "\t192.168.1.0/24\tscram-sha-256"),
              1);
    // The last listen_addresses line is the one the server keeps.
    EXPECT_NE(conf.rfind("listen_addresses = '*'"), std::string::npos);
    // Both positions must exist: if the copied file had no listen_addresses = '' line, rfind would
    // return npos, the largest value, and this check would fail.
    EXPECT_GT(conf.rfind("listen_addresses = '*'"), conf.rfind("listen_addresses = ''"));
    struct stat st {};
    ASSERT_EQ(::stat((dossier_temp / "mdp").c_str(), &st), 0);
    // Only the owner's read and write bits remain on the password file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(mdp.size(), 16u);

    // The address for the tills, never the password.
    EXPECT_NE(seconde.texte.find("postgresql://caisses_" + suffixe + "@"), std::string::npos)
        << seconde.texte;
    // The printed output gives the address and points to ~/.pgpass, but never the password.
    EXPECT_EQ(seconde.texte.find(mdp), std::string::npos);
    EXPECT_NE(seconde.texte.find("~/.pgpass"), std::string::npos);

    // The role and the database are there, the role owning the database, its password
    // stored as a SCRAM verifier.
    const Sortie base = lancer("psql -X -At -h '" + *hote +
                               "' -U vimarda -d postgres -c \"SELECT r.rolname, "
                               "left(r.rolpassword, 14) FROM pg_database d JOIN pg_authid r ON "
                               "r.oid = d.datdba WHERE d.datname = 'magasin_" +
                               suffixe + "'\"");
    // With -At, psql prints "role|value" on one line. The first 14 characters of a SCRAM verifier
    // are "SCRAM-SHA-256$".
    EXPECT_EQ(base.texte, "caisses_" + suffixe + "|SCRAM-SHA-256$\n");
}

TEST_F(ServeurMagasin, RefuseUnReseauQuiNEstPasCeluiDeLaBoutique) {
    // Each of these is rejected: a host address, public or too-wide networks, an out-of-range
    // prefix or octet, a missing prefix, and a quoted value that the shell passes as one argument
    // with a trailing "trust".
    for (const char* reseau :
         {"192.168.1.5/24", "8.8.8.0/24", "0.0.0.0/0", "10.0.0.0/8", "192.168.1.0/33",
          "300.1.1.0/24", "192.168.1.0", "'192.168.1.0/24 trust'"}) {
        const Sortie s = script(reseau);
        EXPECT_EQ(s.statut, 1) << reseau << " : " << s.texte;
        EXPECT_NE(s.texte.find("serveur-magasin : "), std::string::npos) << s.texte;
    }
    // An empty reseau leaves no network argument at all.
    const Sortie s = script("");
    EXPECT_EQ(s.statut, 1) << s.texte;
    // Nothing was touched.
    EXPECT_FALSE(fs::exists(dossier_temp / "mdp"));
    // Counts the marker line the script appends to pg_hba.conf; none must be there after the
    // refusals.
    EXPECT_EQ(compter(lire(dossier_temp / "pg_hba.conf"), "scram-sha-256\t# vimarda"), 0);
}

}  // namespace
