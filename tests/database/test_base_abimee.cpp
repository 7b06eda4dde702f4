// Start-up on a store that cannot be used: the user reads a French sentence naming the
// file and the way out, and the file stays byte for byte as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "base/config.h"
#include "database/db.h"
#include "database/migrations.h"
#include "support/base_ancienne.h"
#include "support/enfant.h"
#include "support/maison.h"

namespace fs = std::filesystem;

namespace {

void ecrire(const fs::path& p, const std::string& octets) {
    std::ofstream(p, std::ios::binary) << octets;
}

struct Cas {
    const char* nom;
    std::function<void()> preparer;     // makes DB_PATH what the case needs
    std::vector<const char*> morceaux;  // parts of the sentence
    bool sans_privileges = false;
};

TEST(BaseAbimee, LeDemarrageDitCeQuiNeVaPasEtLaisseLeFichierIntact) {
    const std::string sauvegardes = "Des copies se trouvent dans ";
    const std::vector<Cas> cas = {
        {"fichier tronqué",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             fs::resize_file(config::DB_PATH, fs::file_size(config::DB_PATH) / 2);
         },
         {"est endommagée (", "Aucune copie n'existe encore dans "}},
        {"octets au hasard",
         [] {
             std::mt19937 hasard(7);
             std::string bruit(8192, '\0');
             for (char& c : bruit)
                 c = static_cast<char>(hasard());
             ecrire(config::DB_PATH, bruit);
         },
         {"est endommagée (ce fichier n'est pas une base de données)."}},
        {"copie déjà prise",
         [] {
             ecrire(config::DB_PATH, std::string(4096, 'x'));
             fs::create_directories(config::DATA_DIR / "sauvegardes");
             ecrire(config::DATA_DIR / "sauvegardes" / "stock-20260101-080000-avant-v3.db", "");
         },
         {"est endommagée (", "Des copies se trouvent dans ", "sauvegardes"}},
        {"dossier au nom de la base",
         [] { fs::create_directory(config::DB_PATH); },
         {"n'est pas un fichier", "renommez-le ou déplacez-le"}},
        {"colonne manquante",
         [] {
             SQLite::Database d(config::DB_PATH.string(),
                                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             d.exec(
                 "CREATE TABLE users (id INTEGER PRIMARY KEY, nom_utilisateur TEXT, role TEXT, "
                 "date_creation TEXT);"
                 "INSERT INTO users (nom_utilisateur, role) VALUES ('patron', 'admin');");
         },
         {"est endommagée (la table « users » n'a pas la colonne « mdp_hash »)"}},
        {"base en lecture seule",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             test::confier_a_l_enfant(config::APP_HOME);
             fs::permissions(config::DB_PATH, fs::perms(0444), fs::perm_options::replace);
         },
         {"ne peut pas être modifiée", "accessibles en écriture"},
         true},
        {"dossier en lecture seule",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             test::confier_a_l_enfant(config::APP_HOME);
             fs::permissions(config::DATA_DIR, fs::perms(0555), fs::perm_options::replace);
         },
         {"ne peut pas être modifiée"},
         true},
    };
    for (const Cas& c : cas) {
        test::MaisonTemp maison;
        c.preparer();
        std::error_code ec;
        const bool fichier = fs::is_regular_file(config::DB_PATH, ec);
        const std::string avant = fichier ? test::lire_fichier(config::DB_PATH) : "";
        const std::string message =
            test::dans_un_enfant([] { db::init_db(); }, {.sans_privileges = c.sans_privileges});
        EXPECT_THAT(message, testing::HasSubstr("« " + config::DB_PATH.string() + " »")) << c.nom;
        for (const char* m : c.morceaux)
            EXPECT_THAT(message, testing::HasSubstr(m)) << c.nom;
        if (fichier)
            EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant) << c.nom;
        fs::permissions(config::DATA_DIR, fs::perms(0755), fs::perm_options::replace, ec);
    }
}

TEST(BaseAbimee, UneBaseTenueParUnAutreProgrammeEstDiteOccupee) {
    test::MaisonTemp maison;
    db::init_db();
    const std::string avant = test::lire_fichier(config::DB_PATH);
    SQLite::Database autre(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
    autre.exec("BEGIN EXCLUSIVE");
    db::BUSY_TIMEOUT_MS = 50;
    for (const auto& action : std::vector<std::function<void()>>{
             [] { db::init_db(); },
             [] {
                 db::db_cursor([](db::Curseur& cur) {
                     cur.executer("INSERT INTO categories (nom) VALUES ('X')");
                 });
             }}) {
        try {
            action();
            ADD_FAILURE() << "la base tenue ailleurs a été utilisée";
        } catch (const db::ErreurBase& e) {
            EXPECT_THAT(e.what(),
                        testing::StartsWith("La base est utilisée par un autre programme (« " +
                                            config::DB_PATH.string() + " »)"));
            EXPECT_EQ(e.getErrorCode(), SQLITE_BUSY);
        }
    }
    db::BUSY_TIMEOUT_MS = 5000;
    autre.exec("ROLLBACK");
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
}

}  // namespace
