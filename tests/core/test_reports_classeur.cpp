#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/reports.h"
#include "reports_fixture.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;
using test::lire_classeur;

const std::string STYLE_ENTETE = "gras=1 couleur=FFFFFFFF motif=solid fond=FF4F81BD align=center";
// The default font colour is the theme's text colour.
const std::string STYLE_DONNEE = "gras=0 couleur=theme1 motif=- fond=- align=-";

std::vector<fs::path> fichiers_exportes() {
    std::vector<fs::path> f;
    for (const auto& e : fs::directory_iterator(config::EXPORTS_DIR))
        if (e.is_regular_file())
            f.push_back(e.path().filename());
    return f;
}

class Classeur : public test::AvecVentes {
protected:
    ~Classeur() override { reports::detail::LIGNES_PAR_FEUILLE = 1048576; }

    // Two sales on the 1st of March (one without seller nor mode, one with a line whose
    // product is gone), one on the 2nd at the last second, one on the 3rd.
    void remplir() {
        std::int64_t a = produit("ACC-0001", "Coque silicone", 1000);
        std::int64_t b = produit("ACC-0002", "Câble USB-C", 500);
        std::int64_t x = produit("ACC-0003", "Retiré", 0);
        std::int64_t v1 = vente("2026-03-01T09:15:00", 2500.5, "Espèces", "marie");
        ligne(v1, a, 1, 1000.5);
        ligne(v1, b, 3, 500);
        std::int64_t v2 = vente("2026-03-01T17:00:00", 4000, std::nullopt, std::nullopt);
        ligne(v2, x, 1, 4000);
        std::int64_t v3 = vente("2026-03-02T23:59:59", 1500, "Carte", "paul");
        ligne(v3, b, 3, 500);
        std::int64_t v4 = vente("2026-03-03T00:00:00", 999, "Carte", "paul");
        ligne(v4, a, 1, 999);
        orpheliner(x);
    }
};

TEST_F(Classeur, FeuillesEntetesStylesLargeursEtCellules) {
    remplir();
    // The sale of the 2nd was paid by phone and in cash: its payment rows count, not its
    // stored mode.
    executer(
        "INSERT INTO sale_payments (sale_id, mode, montant, reference) VALUES"
        " (3, 'Mobile Money', 1000, 'X'), (3, 'Espèces', 500, NULL)");
    executer("UPDATE products SET prix_gros = 800 WHERE sku = 'ACC-0001'");
    config::DEVISE = "EUR";
    horloge::fixer("2024-05-01T14:30:09");
    std::string chemin = reports::exporter_ventes_excel("2026-03-01", "2026-03-02");
    EXPECT_EQ(fs::path(chemin), config::EXPORTS_DIR / "ventes_20240501_143009.xlsx");
    auto f = lire_classeur(chemin);

    EXPECT_EQ(f["#feuilles"],
              "Ventes|Détail lignes|Résumé par jour|Retours|Paiements par mode|Paiements|"
              "Inventaires|Espèces en caisse|Créances|Comptes clients|Remises|Ventes sous le "
              "coût|Produits");

    // Headings, with the currency where there is an amount, all in the heading style.
    const std::map<std::string, std::vector<std::string>> entetes = {
        {"Ventes", {"N°", "Date", "Vendeur", "Paiement", "Total (EUR)", "Caisse"}},
        {"Détail lignes",
         {"N° vente", "Date", "SKU", "Produit", "Quantité", "Prix U. (EUR)", "Sous-total (EUR)",
          "Vendeur"}},
        {"Résumé par jour", {"Date", "Nb ventes", "CA (EUR)"}},
        {"Paiements par mode", {"Mode", "Nb ventes", "Encaissé, monnaie déduite (EUR)"}}};
    const std::map<std::string, std::vector<int>> largeurs = {
        {"Ventes", {8, 22, 15, 14, 16, 15}},
        {"Détail lignes", {10, 22, 14, 32, 10, 14, 16, 14}},
        {"Résumé par jour", {14, 14, 18}},
        {"Paiements par mode", {20, 12, 18}}};
    for (const auto& [feuille, titres] : entetes) {
        for (std::size_t i = 0; i < titres.size(); ++i) {
            std::string col(1, char('A' + i));
            EXPECT_EQ(f[feuille + "!" + col + "1"], "str:" + titres[i]);
            EXPECT_EQ(f[feuille + "!" + col + "1#style"], STYLE_ENTETE) << feuille << col;
            EXPECT_EQ(f[feuille + "!" + col + "2#style"], STYLE_DONNEE) << feuille << col;
            // The file holds the width plus the cell padding the format adds.
            double lue = std::stod(f[feuille + "!" + col + "#largeur"]);
            EXPECT_GE(lue, largeurs.at(feuille)[i]) << feuille << col;
            EXPECT_LT(lue, largeurs.at(feuille)[i] + 1) << feuille << col;
        }
    }

    // Sales of the period by date; the one of the 3rd at midnight is out.
    EXPECT_EQ(f["Ventes#lignes"], "4");
    EXPECT_EQ(f["Ventes!A2"], "int:1");
    // Dates are dates, shown the French way; a day has no time.
    EXPECT_EQ(f["Ventes!B2"], "datetime:2026-03-01 09:15:00");
    EXPECT_EQ(f["Ventes!B2#format"], "dd/mm/yyyy hh:mm:ss");
    EXPECT_EQ(f["Ventes!C2"], "str:marie");
    EXPECT_EQ(f["Ventes!D2"], "str:Espèces");
    EXPECT_EQ(f["Ventes!E2"], "float:2500.5");
    EXPECT_EQ(f["Ventes!F2"], "str:Caisse 1");
    EXPECT_EQ(f["Ventes!C3"], "NoneType:");  // no seller, no mode: blank cells
    EXPECT_EQ(f["Ventes!D3"], "NoneType:");
    EXPECT_EQ(f["Ventes!E3"], "int:4000");
    EXPECT_EQ(f["Ventes!B4"], "datetime:2026-03-02 23:59:59");
    EXPECT_EQ(f["Détail lignes!B4"], "datetime:2026-03-02 23:59:59");

    // Lines: the one whose product is gone has no row.
    EXPECT_EQ(f["Détail lignes#lignes"], "4");
    EXPECT_EQ(f["Détail lignes!A2"], "int:1");
    EXPECT_EQ(f["Détail lignes!D4"], "str:Câble USB-C");
    EXPECT_EQ(f["Détail lignes!E4"], "int:3");
    EXPECT_EQ(f["Détail lignes!F4"], "int:500");
    EXPECT_EQ(f["Détail lignes!G4"], "int:1500");
    EXPECT_EQ(f["Détail lignes!H4"], "str:paul");
    EXPECT_EQ(f["Détail lignes!C2"], "str:ACC-0001");

    // Days: the sale without lines still counts.
    EXPECT_EQ(f["Résumé par jour#lignes"], "3");
    EXPECT_EQ(f["Résumé par jour!A2"], "datetime:2026-03-01 00:00:00");
    EXPECT_EQ(f["Résumé par jour!A2#format"], "dd/mm/yyyy");
    EXPECT_EQ(f["Résumé par jour!B2"], "int:2");
    EXPECT_EQ(f["Résumé par jour!C2"], "float:6500.5");
    EXPECT_EQ(f["Résumé par jour!A3"], "datetime:2026-03-02 00:00:00");
    EXPECT_EQ(f["Résumé par jour!C3"], "int:1500");

    // Payments by mode, the largest amount first; the sale without a mode shows "?".
    EXPECT_EQ(f["Paiements par mode#lignes"], "4");
    EXPECT_EQ(f["Paiements par mode!A2"], "str:?");
    EXPECT_EQ(f["Paiements par mode!C2"], "int:4000");
    EXPECT_EQ(f["Paiements par mode!A3"], "str:Espèces");
    EXPECT_EQ(f["Paiements par mode!B3"], "int:2");
    EXPECT_EQ(f["Paiements par mode!C3"], "float:3000.5");
    EXPECT_EQ(f["Paiements par mode!A4"], "str:Mobile Money");
    EXPECT_EQ(f["Paiements par mode!C4"], "int:1000");

    // Each payment with its reference; the sale without payment rows has none.
    EXPECT_EQ(f["Paiements#lignes"], "3");
    const std::map<std::string, std::string> paiements = {{"A1", "str:N° vente"},
                                                          {"E1", "str:Référence"},
                                                          {"A2", "int:3"},
                                                          {"B2", "datetime:2026-03-02 23:59:59"},
                                                          {"C2", "str:Mobile Money"},
                                                          {"D2", "int:1000"},
                                                          {"E2", "str:X"},
                                                          {"C3", "str:Espèces"},
                                                          {"E3", "NoneType:"}};
    for (const auto& [cellule, attendu] : paiements)
        EXPECT_EQ(f["Paiements!" + cellule], attendu) << cellule;

    // The catalogue with its wholesale price where there is one.
    EXPECT_EQ(f["Produits!F1"], "str:Prix de gros (EUR)");
    EXPECT_EQ(f["Produits!A2"], "str:ACC-0001");
    EXPECT_EQ(f["Produits!F2"], "int:800");
    EXPECT_EQ(f["Produits!A3"], "str:ACC-0002");
    EXPECT_EQ(f["Produits!F3"], "NoneType:");
    // Each product's stock at cost, and under them their sum: the stock's value.
    EXPECT_EQ(f["Produits!H1"], "str:Valeur au coût (EUR)");
    auto nombre = [&](const std::string& cellule) {
        const std::string v = f["Produits!" + cellule];
        return std::stod(v.substr(v.find(':') + 1));
    };
    double somme = 0;
    int ligne = 2;
    for (; f["Produits!B" + std::to_string(ligne)] != "str:Valeur du stock"; ++ligne) {
        ASSERT_LT(ligne, 50) << "pas de ligne « Valeur du stock »";
        const std::string n = std::to_string(ligne);
        const double stock = nombre("G" + n);
        EXPECT_DOUBLE_EQ(nombre("H" + n), stock > 0 ? stock * nombre("D" + n) : 0) << ligne;
        somme += nombre("H" + n);
    }
    EXPECT_DOUBLE_EQ(nombre("H" + std::to_string(ligne)), somme);
    EXPECT_GT(somme, 0);

    // Nothing else is left in the exports folder.
    EXPECT_EQ(fichiers_exportes(), std::vector<fs::path>{"ventes_20240501_143009.xlsx"});
}

TEST_F(Classeur, PeriodeSansVenteOuSansBorne) {
    remplir();
    auto vide =
        lire_classeur(reports::exporter_ventes_excel("2030-01-01", std::nullopt, "vide.xlsx"));
    for (const char* feuille : {"Ventes", "Détail lignes", "Résumé par jour", "Paiements par mode"})
        EXPECT_EQ(vide[std::string(feuille) + "#lignes"], "1") << feuille;

    auto tout = lire_classeur(reports::exporter_ventes_excel(std::nullopt, "", "tout.xlsx"));
    EXPECT_EQ(tout["Ventes#lignes"], "5");
    EXPECT_EQ(tout["Résumé par jour#lignes"], "4");
}

// Numbers are written in the C form whatever the locale the process runs under.
TEST_F(Classeur, NombresIndependantsDeLaLocale) {
    remplir();
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "locale fr_FR.UTF-8 absente";
    char tampon[16];
    std::snprintf(tampon, sizeof tampon, "%.1f", 2.5);
    std::string chemin;
    try {
        chemin = reports::exporter_ventes_excel(std::nullopt, std::nullopt, "fr.xlsx");
    } catch (...) {
        std::setlocale(LC_ALL, "C");
        throw;
    }
    std::snprintf(tampon, sizeof tampon, "%.1f", 2.5);
    std::string apres = tampon;
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(apres, "2,5");  // the process's own locale is left as it was

    auto f = lire_classeur(chemin);
    EXPECT_EQ(f["Ventes!E2"], "float:2500.5");
    EXPECT_EQ(f["Ventes!F2"], "str:Caisse 1");
    EXPECT_EQ(f["Détail lignes!F2"], "float:1000.5");
    EXPECT_EQ(f["Résumé par jour!C2"], "float:6500.5");
}

TEST_F(Classeur, NomDonneRestantDansLeDossierEtRemplace) {
    remplir();
    for (const char* nom : {"../evade.xlsx", "/tmp/abs.xlsx", "..", "sous/dossier.xlsx"}) {
        fs::path chemin = reports::exporter_ventes_excel(std::nullopt, std::nullopt, nom);
        EXPECT_EQ(chemin.parent_path(), config::EXPORTS_DIR) << nom;
        EXPECT_TRUE(fs::is_regular_file(chemin)) << nom;
    }
    EXPECT_FALSE(fs::exists(config::APP_HOME / "evade.xlsx"));

    // Two exports in the same second: the second replaces the first.
    horloge::fixer("2026-03-03T12:00:00");
    std::string premier = reports::exporter_ventes_excel("2026-03-03", "2026-03-03");
    std::string second = reports::exporter_ventes_excel();
    EXPECT_EQ(premier, second);
    EXPECT_EQ(lire_classeur(second)["Ventes#lignes"], "5");
}

TEST_F(Classeur, TropDeLignesPourUneFeuilleRefuseSansFichier) {
    remplir();
    std::string ancien = reports::exporter_ventes_excel(std::nullopt, std::nullopt, "x.xlsx");
    std::string contenu = test::lire_fichier(ancien);
    // Sheets of 4 rows: the 3 sales and 3 lines of two days fit, not the 4 sales overall.
    reports::detail::LIGNES_PAR_FEUILLE = 4;
    EXPECT_NO_THROW(reports::exporter_ventes_excel("2026-03-01", "2026-03-02", "ok.xlsx"));
    try {
        reports::exporter_ventes_excel(std::nullopt, std::nullopt, "x.xlsx");
        ADD_FAILURE() << "export accepté";
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(),
                     "La période compte plus de 3 lignes pour la feuille « Ventes », le maximum "
                     "d'une feuille de classeur : choisissez une période plus courte. Aucun "
                     "fichier n'a été écrit.");
    }
    EXPECT_EQ(test::lire_fichier(ancien), contenu);
    auto restants = fichiers_exportes();
    std::sort(restants.begin(), restants.end());
    EXPECT_EQ(restants, (std::vector<fs::path>{"ok.xlsx", "x.xlsx"}));
}

TEST_F(Classeur, EchecDEcritureRemonte) {
    remplir();
    config::EXPORTS_DIR = config::APP_HOME / "absent";
    try {
        reports::exporter_ventes_excel(std::nullopt, std::nullopt, "v.xlsx");
        ADD_FAILURE() << "export sans dossier accepté";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire le fichier « " +
                                             (config::EXPORTS_DIR / "v.xlsx").string() +
                                             " » : dossier introuvable.");
    }
    EXPECT_FALSE(fs::exists(config::EXPORTS_DIR));

    // A folder in the way of the name: the workbook is built, then cannot take its place.
    config::EXPORTS_DIR = config::APP_HOME / "exports";
    fs::create_directory(config::EXPORTS_DIR / "dossier.xlsx");
    EXPECT_THROW(reports::exporter_ventes_excel(std::nullopt, std::nullopt, "dossier.xlsx"),
                 std::runtime_error);
    EXPECT_TRUE(fichiers_exportes().empty());
}

TEST_F(Classeur, ProgresParFeuilleEtAnnulationSansFichier) {
    remplir();
    std::vector<std::string> vus;
    std::map<std::string, std::int64_t> totaux;
    auto suivre = [&](const std::string& etape, std::int64_t fait, std::int64_t total) {
        vus.push_back(etape + " " + std::to_string(fait) + "/" + std::to_string(total));
        totaux[etape] = total;
        return true;
    };
    reports::exporter_ventes_excel("2026-03-01", "2026-03-02", "p.xlsx", suivre);
    // Three sales and three lines over the two days (the line of a gone product is not
    // exported and not counted), each sheet from 0 to its end, then the file.
    EXPECT_EQ(totaux["Feuille Ventes"], 3);
    EXPECT_EQ(totaux["Feuille Détail lignes"], 3);
    EXPECT_EQ(vus.front(), "Feuille Ventes 0/3");
    EXPECT_NE(std::find(vus.begin(), vus.end(), "Feuille Détail lignes 3/3"), vus.end());
    EXPECT_EQ(vus.back(), "Écriture du fichier 1/1");

    // Stopped in the middle of the lines: nothing under the final name, no temporary file.
    fs::remove(config::EXPORTS_DIR / "p.xlsx");
    auto arreter = [](const std::string& etape, std::int64_t fait, std::int64_t) {
        return !(etape == "Feuille Détail lignes" && fait >= 1);
    };
    EXPECT_THROW(reports::exporter_ventes_excel(std::nullopt, std::nullopt, "a.xlsx", arreter),
                 progression::Annulee);
    EXPECT_TRUE(fichiers_exportes().empty());
}

TEST_F(Classeur, TexteMalFormeEtMontantInfiniRestentLisibles) {
    // Written by another tool or an old release: a name that is not UTF-8, with a NUL,
    // and a total that became infinite. The server refuses text that is not UTF-8.
    const bool fichier = !test::sur_serveur();
    std::int64_t a = produit("ACC-0001", "Coque", 1000);
    std::int64_t v = vente("2026-03-01T09:15:00", 1000,
                           fichier ? "Esp\xE8"
                                     "ces"
                                   : "Espèces",
                           "marie");
    ligne(v, a, 1, 1000);
    db::db_cursor([&](db::Curseur& cur) {
        if (fichier)
            cur.executer("UPDATE products SET nom = CAST(? AS BLOB)",
                         std::string("Co\xFFque\0 \xC3", 10));
        cur.executer("UPDATE sales SET total = ?", std::numeric_limits<double>::infinity());
    });
    auto f = lire_classeur(reports::exporter_ventes_excel(std::nullopt, std::nullopt, "x.xlsx"));
    EXPECT_EQ(f["Détail lignes!D2"], fichier ? "str:Co\uFFFDque \uFFFD" : "str:Coque");
    EXPECT_EQ(f["Ventes!D2"], fichier ? "str:Esp\uFFFDces" : "str:Espèces");
    EXPECT_EQ(f["Ventes!E2"], "NoneType:");
}

}  // namespace
