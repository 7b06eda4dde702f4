/*
 * Checks that app::demarrer refuses to start, returning nonzero, when the home cannot hold its
 * data folder or the store is newer than the application. Each refusal must appear both on stderr
 * and in exactly one error box read from the Automate. The newer-store case also checks that the
 * store's bytes are unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>

#include "app/demarrage.h"
#include "base/config.h"
#include "database/migrations.h"
#include "support/maison.h"
#include "ui/toolkit/boites.h"

namespace {

using test::AvecMaison;
namespace boites = ui::toolkit::boites;

// The start-up's refusal is said in one error box too, whose text holds `extrait`.
void une_boite_d_erreur(boites::Automate& automate, const std::string& extrait) {
    // Boxes gathered by the automaton since it was created.
    const auto vues = automate.relever();
    ASSERT_EQ(vues.size(), 1u);
    EXPECT_EQ(vues[0].genre, boites::Genre::erreur);
    EXPECT_NE(vues[0].texte.toStdString().find(extrait), std::string::npos)
        << vues[0].texte.toStdString();
}

TEST_F(AvecMaison, UneMaisonImpossibleArreteLeDemarrage) {
    auto home = maison.chemin() / "bloquee";
    std::filesystem::create_directories(home);
    // A regular file named data takes the place the data directory needs.
    std::ofstream(home / "data") << "un fichier à la place du dossier";
    boites::Automate automate;
    testing::internal::CaptureStderr();
    int statut = app::demarrer(home);
    std::string erreur = testing::internal::GetCapturedStderr();
    EXPECT_NE(statut, 0);
    EXPECT_NE(erreur.find("data"), std::string::npos) << erreur;
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "stock.db"));
    une_boite_d_erreur(automate, "data");
}

TEST_F(AvecMaison, UneBasePlusRecenteArreteLeDemarrageIntacte) {
    {
        SQLite::Database base(config::DB_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        base.exec("PRAGMA user_version = 99");
    }
    // The file is read before the start, so any write, even a migration, would show in the
    // comparison below.
    auto avant = test::lire_fichier(config::DB_PATH);
    boites::Automate automate;
    testing::internal::CaptureStderr();
    int statut = app::demarrer(maison.chemin());
    std::string erreur = testing::internal::GetCapturedStderr();
    EXPECT_NE(statut, 0);
    EXPECT_NE(erreur.find("La base est en version 99, l'application ne connaît que la version "),
              std::string::npos)
        << erreur;
    EXPECT_EQ(test::lire_fichier(config::DB_PATH), avant);
    une_boite_d_erreur(automate, "version 99");
}

}  // namespace
