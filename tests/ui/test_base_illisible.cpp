// A store whose catalogue pages cannot be read (a bad sector): every section opens, none
// ends the program, and the user reads in French what is wrong and where the copies are.
#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>

#include "base/config.h"
#include "database/models.h"
#include "support/maison.h"
#include "support/pages_abimees.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"

using ::testing::HasSubstr;
using ::testing::Not;
namespace tk = ui::toolkit;

namespace {
class BaseIllisible : public test::AvecBase {};
}  // namespace

TEST_F(BaseIllisible, UnCatalogueIllisibleNArreteAucuneSection) {
    test::compte("patron", "admin");
    // Enough products for the rows to take several pages below the table's root.
    for (int i = 0; i < 300; ++i)
        models::creer_produit("Coque de protection renforcée n° " + std::to_string(i), std::nullopt,
                              "Marque", "Modèle", 900, 1500, 10, 5);
    ASSERT_GT(test::abimer_lignes(config::DB_PATH, "products"), 1);

    tk::boites::Automate boites;
    ui::MainWindow w({1, "patron", "admin", false}, ui::fabriques_sections());
    w.show();
    auto ouvrir = [&](const std::string& cle) {
        test::enfant<QPushButton>(&w, ("section_" + cle).c_str())->click();
        w.grab();  // paints every visible row
        QApplication::processEvents();
    };
    for (const std::string& cle : ui::ACCES.at("admin"))
        if (ui::fabriques_sections().count(cle))
            ouvrir(cle);
    // The second opening of the products is the one that ended the program.
    ouvrir("produits");
    ouvrir("produits");

    auto* bandeau = test::enfant<QLabel>(&w, "bandeau_erreur");
    EXPECT_TRUE(bandeau->isVisible());
    EXPECT_THAT(bandeau->text().toStdString(),
                testing::StartsWith("La base de données est illisible : le fichier « " +
                                    config::DB_PATH.string() + " »"));
    EXPECT_THAT(bandeau->text().toStdString(), HasSubstr("sauvegardes"));
    int erreurs = 0;
    for (const auto& b : boites.relever()) {
        if (b.genre != tk::boites::Genre::erreur)
            continue;  // the first-run invitation to fill in the shop's settings
        ++erreurs;
        // SQLite's own English never reaches the user.
        EXPECT_THAT(b.texte.toStdString(), Not(HasSubstr("malformed"))) << b.texte.toStdString();
        EXPECT_THAT(b.texte.toStdString(), Not(HasSubstr("database disk image")));
    }
    EXPECT_GT(erreurs, 0);
}
