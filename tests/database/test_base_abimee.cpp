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
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/config.h"
#include "database/db.h"
#include "database/migrations.h"
#include "support/base_ancienne.h"
#include "support/enfant.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace fs = std::filesystem;

namespace {

// Writes `octets` as the whole content of `p`, in binary mode so that no byte is translated.
void ecrire(const fs::path& p, const std::string& octets) {
    std::ofstream(p, std::ios::binary) << octets;
}

// One start-up case. `nom` labels each failure, and `sans_privileges` goes to the child's
// Contraintes.
struct Cas {
    const char* nom;
    std::function<void()> preparer;     // makes DB_PATH what the case needs
    std::vector<const char*> morceaux;  // parts of the sentence
    bool sans_privileges = false;
};

TEST(BaseAbimee, LeDemarrageDitCeQuiNeVaPasEtLaisseLeFichierIntact) {
    SEULEMENT_SUR_FICHIER("un fichier abîmé, tenu par un autre programme ou ses droits");
    const std::string sauvegardes = "Des copies se trouvent dans ";
    // Each case builds an unusable DB_PATH, then runs init_db in a child. The child's message must
    // contain the quoted path and every expected part.
    const std::vector<Cas> cas = {
        {"fichier tronqué",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             // Halving the file cuts pages off its end. Because no backup exists yet, the message
             // says no copy is there.
             fs::resize_file(config::DB_PATH, fs::file_size(config::DB_PATH) / 2);
         },
         {"est endommagé (", "Aucune copie n'existe encore dans "}},
        {"octets au hasard",
         [] {
             // The fixed seed 7 makes the 8192 bytes the same on every run, so this case never
             // depends on chance.
             std::mt19937 hasard(7);
             std::string bruit(8192, '\0');
             for (char& c : bruit)
                 c = static_cast<char>(hasard());
             ecrire(config::DB_PATH, bruit);
         },
         {"est endommagé (ce fichier n'est pas une base de données)."}},
        {"copie déjà prise",
         [] {
             // 4096 'x' bytes do not form a SQLite header. The empty backup placed in sauvegardes
             // makes the message point to the existing copies instead.
             ecrire(config::DB_PATH, std::string(4096, 'x'));
             fs::create_directories(config::DATA_DIR / "sauvegardes");
             ecrire(config::DATA_DIR / "sauvegardes" / "stock-20260101-080000-avant-v3.db", "");
         },
         {"est endommagé (", "Des copies se trouvent dans ", "sauvegardes"}},
        {"dossier au nom de la base",
         [] { fs::create_directory(config::DB_PATH); },
         {"n'est pas un fichier", "renommez-le ou déplacez-le"}},
        {"colonne manquante",
         [] {
             // The file is a valid database, but its users table lacks mdp_hash. Start-up must
             // name both the table and the missing column.
             SQLite::Database d(config::DB_PATH.string(),
                                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             d.exec(
                 "CREATE TABLE users (id INTEGER PRIMARY KEY, nom_utilisateur TEXT, role TEXT, "
                 "date_creation TEXT);"
                 "INSERT INTO users (nom_utilisateur, role) VALUES ('patron', 'admin');");
         },
         {"est endommagé (la table « users » n'a pas la colonne « mdp_hash »)"}},
        {"base en lecture seule",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             test::confier_a_l_enfant(config::APP_HOME);
             // Mode 0444 leaves the store readable but not writable. The message must say it
             // cannot be modified and that the files must be writable.
             fs::permissions(config::DB_PATH, fs::perms(0444), fs::perm_options::replace);
         },
         {"ne peut pas être modifiée", "accessibles en écriture"},
         true},
        {"dossier en lecture seule",
         [] {
             test::construire_base_ancienne(config::DB_PATH, 6);
             test::confier_a_l_enfant(config::APP_HOME);
             // Mode 0555 keeps the file itself writable, but no file can be created in its
             // directory. The loop restores 0755 after every case.
             fs::permissions(config::DATA_DIR, fs::perms(0555), fs::perm_options::replace);
         },
         {"ne peut pas être modifiée"},
         true},
    };
    for (const Cas& c : cas) {
        // Each round gets its own temporary home, so one case's files never reach the next.
        test::MaisonTemp maison;
        c.preparer();
        std::error_code ec;
        // A case may leave a directory, or nothing, at DB_PATH. The bytes are compared only when a
        // regular file was there before start-up, and `ec` keeps the check from throwing.
        const bool fichier = fs::is_regular_file(config::DB_PATH, ec);
        const std::string avant = fichier ? test::lire_fichier(config::DB_PATH) : "";
        // test::dans_un_enfant returns the text that is checked. The first Contraintes field is
        // left empty, and the second carries the case's sans_privileges.
        const std::string message = test::dans_un_enfant(
            [] { db::init_db(); }, test::Contraintes{std::nullopt, c.sans_privileges});
        EXPECT_THAT(message, testing::HasSubstr("« " + config::DB_PATH.string() + " »")) << c.nom;
        for (const char* m : c.morceaux)
            EXPECT_THAT(message, testing::HasSubstr(m)) << c.nom;
        if (fichier) {
            EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant) << c.nom;
        }
        // The mode is restored after every case, including the read-only directory one. `ec` keeps
        // this call silent when it fails.
        fs::permissions(config::DATA_DIR, fs::perms(0755), fs::perm_options::replace, ec);
    }
}

// A commit under way elsewhere (a backup, another tool) is waited for at start-up like
// everywhere else, not taken for a store in use.
TEST(BaseAbimee, LeDemarrageAttendUnEnregistrementEnCours) {
    SEULEMENT_SUR_FICHIER("un verrou pris sur le fichier");
    test::MaisonTemp maison;
    db::init_db();
    SQLite::Database autre(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
    // A second connection holds an exclusive lock, and a thread commits it 300 ms later. init_db
    // must wait through that lock instead of reporting the store as in use.
    autre.exec("BEGIN EXCLUSIVE");
    std::thread fin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        autre.exec("COMMIT");
    });
    EXPECT_NO_THROW(db::init_db());
    fin.join();
}

TEST(BaseAbimee, UneBaseTenueParUnAutreProgrammeEstDiteOccupee) {
    SEULEMENT_SUR_FICHIER("un fichier abîmé, tenu par un autre programme ou ses droits");
    test::MaisonTemp maison;
    db::init_db();
    const std::string avant = test::lire_fichier(config::DB_PATH);
    SQLite::Database autre(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
    autre.exec("BEGIN EXCLUSIVE");
    // The wait is shortened to 50 ms so that both attempts give up quickly against the lock held
    // by `autre`. It is set back to 5000 afterwards.
    db::BUSY_TIMEOUT_MS = 50;
    // Both start-up and an ordinary write must raise ErreurBase of kind occupee, with a message
    // that starts with the quoted path.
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
            EXPECT_EQ(e.genre(), db::ErreurBase::Genre::occupee);
            // The code may be an extended SQLite result code. Its low byte is the primary code,
            // which must be SQLITE_BUSY.
            EXPECT_EQ(e.code() & 0xFF, SQLITE_BUSY);
        }
    }
    db::BUSY_TIMEOUT_MS = 5000;
    autre.exec("ROLLBACK");
    // After the ROLLBACK the file is byte for byte what it was before the lock was taken.
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
}

}  // namespace

namespace {

TEST(FichiersDeLaBase, UneBaseNeuveEstPriveeEtUneBaseExistanteGardeSesDroits) {
    SEULEMENT_SUR_FICHIER("un fichier abîmé, tenu par un autre programme ou ses droits");
    test::MaisonTemp maison;
    db::init_db();
    struct stat st {};
    ASSERT_EQ(::stat(config::DB_PATH.c_str(), &st), 0);
    // A store newly created by init_db has mode 0600, so only its owner can read or write it.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // An existing store set to 0640 keeps that mode through a write, so the private mode applies
    // only to new files.
    fs::permissions(config::DB_PATH, fs::perms(0640), fs::perm_options::replace);
    db::db_cursor(
        [](db::Curseur& cur) { cur.executer("INSERT INTO categories (nom) VALUES ('Y')"); });
    ASSERT_EQ(::stat(config::DB_PATH.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FichiersDeLaBase, UneSauvegardeTueeEnPleineCopieEstEntiereOuAbsente) {
    SEULEMENT_SUR_FICHIER("un fichier abîmé, tenu par un autre programme ou ses droits");
    test::MaisonTemp maison;
    test::construire_base_ancienne(config::DB_PATH, 3);
    {
        // A few megabytes, so that a kill lands inside the copy.
        SQLite::Database d(config::DB_PATH.string(), SQLite::OPEN_READWRITE);
        // 400 random blobs of 8000 bytes, about 3.2 MB, make each copy long enough for a kill to
        // land inside it.
        d.exec(
            "CREATE TABLE lest (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < 400) INSERT INTO lest SELECT randomblob(8000) FROM n;");
    }
    const std::string source = test::lire_fichier(config::DB_PATH);
    const fs::path copies = config::DATA_DIR / "sauvegardes";
    // Taken before any kill, this backup makes the copies directory exist and holds one complete
    // file to check.
    ASSERT_TRUE(migrations::sauvegarder_base(3));  // one whole copy beside the killed ones
    std::mt19937 hasard(42);
    for (int tour = 0; tour < 20; ++tour) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child makes backups in an endless loop until SIGKILL ends it, so it never reaches
        // the checks below.
        if (pid == 0) {
            for (;;)
                migrations::sauvegarder_base(3);
        }
        // Later rounds wait longer, so that a loaded machine still finishes some copies.
        ::usleep(std::uniform_int_distribution<unsigned>(0, 20000 + 10000 * tour)(hasard));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Every finished copy must equal the source byte for byte. Files whose name contains
        // ".tmp-" are skipped.
        for (const auto& e : fs::directory_iterator(copies)) {
            const std::string nom = e.path().filename().string();
            if (nom.find(".tmp-") != std::string::npos)
                continue;  // swept at the next start-up
            ASSERT_EQ(test::lire_fichier(e.path()), source) << "tour " << tour << " : " << nom;
        }
    }
}

}  // namespace
