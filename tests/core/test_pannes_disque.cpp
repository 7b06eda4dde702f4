// A full disk (the file-size limit lowered in a child process) and folders that cannot
// be written: every write fails with a French sentence, no partial file takes a final
// name, and the store stays sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/config.h"
#include "base/fichier.h"
#include "core/qr_generator.h"
#include "core/reports.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/models.h"
#include "support/base_ancienne.h"
#include "support/comptage.h"
#include "support/enfant.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace fs = std::filesystem;

namespace {

// Every regular file under the home, with its size.
std::set<std::string> fichiers(const fs::path& racine) {
    std::set<std::string> noms;
    for (const auto& e : fs::recursive_directory_iterator(racine))
        if (e.is_regular_file())
            noms.insert(fs::relative(e.path(), racine).string() + " " +
                        std::to_string(e.file_size()));
    return noms;
}

std::string integrite() {
    return db::db_lecture(
        [](db::Curseur& cur) { return *cur.scalaire<std::string>("PRAGMA integrity_check"); });
}

class PannesDisque : public test::AvecBase {
protected:
    void SetUp() override {
        models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 50);
        models::creer_produit("Câble", std::nullopt, "", "", 500, 1500, 50);
        sales::finaliser_vente({{1, 1, 2500}}, "Espèces", "awa");
    }
};

struct Cas {
    const char* nom;
    std::function<void()> action;
    const char* debut_message;  // the sentence the user reads
};

const std::vector<Cas>& cas() {
    static const std::vector<Cas> liste = {
        {"vente",
         [] {
             sales::finaliser_vente({{2, 2, 1500}}, "Espèces", "awa");
         },
         ""},
        {"ticket", [] { ticket::generer_ticket(1); }, "Impossible d'écrire le fichier « "},
        {"export", [] { reports::exporter_ventes_excel(); }, "Impossible d'écrire le fichier « "},
        {"étiquettes",
         [] {
             qr_generator::generer_planche_etiquettes(models::lister_produits("", std::nullopt));
         },
         "Impossible d'écrire le fichier « "},
    };
    return liste;
}

TEST_F(PannesDisque, UnDisquePleinFaitEchouerChaqueEcritureSansRienLaisser) {
    SEULEMENT_SUR_FICHIER("un disque plein sous le fichier");
    const auto avant = fichiers(maison.chemin());
    const auto ventes = test::compter("SELECT COUNT(*) FROM sales");
    for (const Cas& c : cas()) {
        // A few lines: the store cannot journal, no document or picture fits (a label's
        // one-bit picture takes some 200 bytes).
        const std::string message = test::dans_un_enfant(c.action, test::Contraintes{128, false});
        EXPECT_NE(message, "OK") << c.nom;
        EXPECT_THAT(message, testing::StartsWith(c.debut_message)) << c.nom;
        EXPECT_THAT(message, testing::Not(testing::HasSubstr("database"))) << c.nom;
        if (std::string(c.nom) == "vente") {
            EXPECT_THAT(message, testing::HasSubstr("stock.db")) << c.nom;
        }
        EXPECT_EQ(fichiers(maison.chemin()), avant) << c.nom;
        EXPECT_EQ(integrite(), "ok") << c.nom;
    }
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM sales"), ventes);
}

TEST_F(PannesDisque, DesDossiersEnLectureSeuleFontEchouerChaqueEcritureSansRienLaisser) {
    SEULEMENT_SUR_FICHIER("un disque plein sous le fichier");
    test::confier_a_l_enfant(maison.chemin());
    for (const fs::path& d :
         {config::EXPORTS_DIR, config::TICKETS_DIR, config::QR_DIR, config::DATA_DIR})
        fs::permissions(d, fs::perms(0555), fs::perm_options::replace);
    fs::permissions(config::DB_PATH, fs::perms(0444), fs::perm_options::replace);
    const auto avant = fichiers(maison.chemin());
    for (const Cas& c : cas()) {
        const std::string message =
            test::dans_un_enfant(c.action, test::Contraintes{std::nullopt, true});
        EXPECT_NE(message, "OK") << c.nom;
        EXPECT_THAT(message, testing::StartsWith(c.debut_message)) << c.nom;
        EXPECT_THAT(message, testing::Not(testing::HasSubstr("readonly"))) << c.nom;
        EXPECT_EQ(fichiers(maison.chemin()), avant) << c.nom;
    }
    for (const fs::path& d :
         {config::EXPORTS_DIR, config::TICKETS_DIR, config::QR_DIR, config::DATA_DIR})
        fs::permissions(d, fs::perms(0755), fs::perm_options::replace);
    fs::permissions(config::DB_PATH, fs::perms(0600), fs::perm_options::replace);
    EXPECT_EQ(integrite(), "ok");
}

TEST(SauvegardeAvantMigration, UnDisquePleinOuUnDossierFermeNeLaissentAucuneCopie) {
    SEULEMENT_SUR_FICHIER("un disque plein sous le fichier");
    test::MaisonTemp maison;
    test::construire_base_ancienne(config::DB_PATH, 3);
    const std::string contenu = test::lire_fichier(config::DB_PATH);
    const fs::path copies = config::DATA_DIR / "sauvegardes";
    auto sauvegarder = [] { migrations::sauvegarder_base(3); };

    std::string message =
        test::dans_un_enfant(sauvegarder, test::Contraintes{contenu.size() / 2, false});
    EXPECT_THAT(message, testing::StartsWith("Impossible d'écrire le fichier « " + copies.string() +
                                             "/stock-"));
    EXPECT_THAT(message, testing::EndsWith("-avant-v3.db » : plus de place sur le disque."));
    EXPECT_TRUE(fs::is_empty(copies));

    test::confier_a_l_enfant(maison.chemin());
    fs::permissions(copies, fs::perms(0555), fs::perm_options::replace);
    message = test::dans_un_enfant(sauvegarder, test::Contraintes{std::nullopt, true});
    EXPECT_THAT(message, testing::EndsWith(" : accès refusé."));
    EXPECT_TRUE(fs::is_empty(copies));
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), contenu);
}

}  // namespace
