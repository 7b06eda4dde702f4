/*
 * Drives the reports view, the daily report window, the progress dialogs of their exports and a
 * few ui formatting helpers against a real store filled through the core functions, with the clock
 * fixed through horloge so that "today", file names and dates are known. The EcranRapports fixture
 * builds on test::AvecBase, puts a fake xdg-open on PATH and answers message boxes through an
 * Automate, so each test can read which boxes appeared and which files were opened. Most tests
 * call boutique() first and then find widgets by object name through the small helpers. Excel and
 * PDF work runs on its own thread, so attendre_export waits for its ProgressDialog to go before
 * files or boxes are checked.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <cstdio>
#include <fstream>
#include <memory>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/inventory.h"
#include "core/paiements.h"
#include "core/remises.h"
#include "core/reports.h"
#include "core/retours.h"
#include "core/sales.h"
#include "core/settings.h"
#include "database/db.h"
#include "database/models.h"
#include "support/espion_base.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/caisse_dialogs.h"
#include "ui/daily_report_dialog.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/reports_caisse.h"
#include "ui/reports_remises.h"
#include "ui/reports_textes.h"
#include "ui/reports_view.h"

using namespace ui;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
namespace tk = ui::toolkit;
namespace fs = std::filesystem;

namespace {

// Every row of a table, top to bottom.
std::vector<QStringList> lignes(const QAbstractItemView* t) {
    std::vector<QStringList> r;
    // Reads each row through test::rangee_n from 0 to the model's rowCount, so an empty model
    // gives an empty vector.
    for (int i = 0; i < t->model()->rowCount(); ++i)
        r.push_back(test::rangee_n(t, i));
    return r;
}

// Defaults to QPushButton because most lookups in these tests are of buttons.
template <class W = QPushButton>
W* enfant(QWidget* parent, const char* nom) {
    return test::enfant<W>(parent, nom);
}

// The export runs on its own thread: waits until its progress window has gone.
void attendre_export(QWidget* vue) {
    // Waits at most twenty seconds and fails the test if the dialog is still a child of the view
    // by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vue->findChild<ProgressDialog*>(); }, 20000));
}

// Every file in the exports folder and below (temporary ones included).
std::vector<std::string> fichiers_exportes() {
    std::vector<std::string> r;
    // Walks config::EXPORTS_DIR recursively and keeps only non-directory entries, so an empty
    // subfolder is not counted but a leftover temporary file is.
    for (const auto& e : fs::recursive_directory_iterator(config::EXPORTS_DIR))
        if (!e.is_directory())
            r.push_back(e.path().string());
    return r;
}

QTreeView* table(QWidget* vue, const char* nom) {
    return enfant<QTreeView>(vue, nom);
}
int nb_lignes(QWidget* vue, const char* nom) {
    // Row count of the named tree view's model, without reading any row.
    return table(vue, nom)->model()->rowCount();
}
// The value of a figure card.
QLabel* carte(QWidget* vue, const char* nom) {
    // A card is a widget named after its figure, holding a QLabel named "valeur" with the shown
    // text.
    return enfant<QLabel>(enfant<QWidget>(vue, nom), "valeur");
}
QString resume(QWidget* vue) {
    return enfant<QLabel>(vue, "label_resume")->text();
}

// The daily report window, opened over `parent`.
DailyReportDialog* rapport(QWidget* parent) {
    // Parented to the given window, which deletes it when destroyed; open() shows it window-modal
    // and returns at once, so the test goes on.
    auto* d = new DailyReportDialog(parent);
    d->open();
    return d;
}
// Its cards' values, and its tables (or "Aucune donnée." labels), in order.
std::vector<QString> cartes(DailyReportDialog& d) {
    std::vector<QString> r;
    // Every QLabel named "valeur" under cadre_cartes, in findChildren order: the tests read 0 as
    // the sale count, 1 as turnover, 2 as profit and 3 as the margin.
    for (auto* l : enfant<QWidget>(&d, "cadre_cartes")->findChildren<QLabel*>("valeur"))
        r.push_back(l->text());
    return r;
}
std::vector<QWidget*> tableaux(DailyReportDialog& d) {
    std::vector<QWidget*> r;
    // Keeps only widgets named "tableau" or "aucune_donnee", so each section counts once whether
    // it has a table or the empty-data label; a report that failed to load gives an empty list.
    for (auto* w : enfant<QWidget>(&d, "zone_tableaux")->findChildren<QWidget*>()) {
        if (w->objectName() == "tableau" || w->objectName() == "aucune_donnee")
            r.push_back(w);
    }
    return r;
}

// A shop on 15 May 2024: three products, a sale last month, one yesterday, two today
// (the second at 23:59:30), a stock count and a movement without motif.
// Fake xdg-open on PATH records what is opened.
class EcranRapports : public test::AvecBase {
protected:
    // The fake commands live in a bin folder under the temporary home; registering xdg-open there
    // lets the tests read every path the screens ask to open.
    EcranRapports() : commandes(maison.chemin() / "bin") { commandes.commande("xdg-open"); }
    // Releases the clock the tests fixed, so a test may leave it set.
    ~EcranRapports() override { horloge::liberer(); }

    // Sale ids run 1 to 4 in the order made. The stock ends at 40 for the coque after it is
    // counted, 4 - 1 = 3 for the charger and 2 - 1 = 1 for the cable, so the last two are at or
    // below their thresholds of 5 and 3.
    void boutique() {
        // The products are created on 1 April, so their opening stock entries are the oldest
        // movements.
        horloge::fixer("2024-04-01T09:00:00");
        // The four numbers are cost, price, stock and alert threshold, as the tables read them:
        // cost 1 000 and price 2 500 give a profit of 1 500 per case.
        a = models::creer_produit("Coque iPhone 13", std::nullopt, "", "", 1000, 2500, 50, 5).first;
        b = models::creer_produit("Chargeur 20W", std::nullopt, "", "", 4000, 6000, 4, 5).first;
        c = models::creer_produit("Câble USB-C", std::nullopt, "", "", 500, 1500, 2, 3).first;
        horloge::fixer("2024-04-20T12:00:00");
        sales::finaliser_vente({{a, 1, 2500}}, "Espèces", "admin");
        horloge::fixer("2024-05-14T18:00:00");
        // Sale 2 is the only one paid by Mobile Money; it counts for the month and for all time
        // but not for today.
        sales::finaliser_vente({{a, 2, 2500}}, "Mobile Money", "awa");
        horloge::fixer("2024-05-15T10:00:00");
        // Sale 3: 2 500 + 6 000 = 8 500, with a profit of 1 500 + 2 000 = 3 500.
        sales::finaliser_vente({{a, 1, 2500}, {b, 1, 6000}}, "Espèces", "admin");
        horloge::fixer("2024-05-15T11:00:00");
        // The coque stands at 50 - 1 - 2 - 1 = 46 after three sales, so setting it to 40 records
        // an adjustment of -6 with the motif Inventaire.
        inventory::ajuster_stock(a, 40, "Inventaire");
        // Written directly in SQL so the movement has a NULL motif, which the movements table
        // shows as an empty cell.
        db::db_cursor([&](db::Curseur& cur) {
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
                " VALUES (?, 'entree', 5, NULL, '2024-05-15T12:00:00')",
                a);
        });
        // Thirty seconds before midnight, so the day's figures must include a sale made at the
        // very end of the day.
        horloge::fixer("2024-05-15T23:59:30");
        sales::finaliser_vente({{c, 1, 1500}}, "Carte", "awa");
    }

    test::FaussesCommandes commandes;
    // Answers and records the message boxes; relever hands back those shown since its previous
    // call, as the repeated calls in the tests rely on.
    tk::boites::Automate boites;
    // Ids of the three products made by boutique; they stay zero in tests that do not call it.
    std::int64_t a = 0, b = 0, c = 0;
};

}  // namespace

TEST_F(EcranRapports, CartesEtTablesDuJour) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // Today holds sales 3 and 4: turnover 8 500 + 1 500 = 10 000, profit 3 500 + 1 000 = 4 500.
    EXPECT_EQ(carte(&vue, "carte_ventes")->text(), "2");
    EXPECT_EQ(carte(&vue, "carte_ca")->text(), "10 000 FCFA");
    EXPECT_EQ(carte(&vue, "carte_benefice")->text(), "4 500 FCFA");  // 23:59:30 included
    // The charger at 3 of 5 and the cable at 1 of 3 are in alert; the coque at 40 is not.
    EXPECT_EQ(carte(&vue, "carte_alertes")->text(), "2");
    // Shown and sized so the cards are really painted before their colours are checked.
    fenetre.show();
    vue.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_TRUE(test::peint(carte(&vue, "carte_benefice"), QColor("#2e8b57")));
    EXPECT_TRUE(test::peint(carte(&vue, "carte_alertes"), QColor("#b54343")));

    // Charger 2 000 / 6 000 = 33,3 %, coque 1 500 / 2 500 = 60,0 %, cable 1 000 / 1 500 = 66,7 %;
    // here profit and turnover both fall down the rows, so either order gives these rows.
    EXPECT_THAT(lignes(table(&vue, "table_marges")),
                ElementsAre(QStringList{"ACC-0002", "Chargeur 20W", "1", "6 000 FCFA", "4 000 FCFA",
                                        "2 000 FCFA", "33,3 %"},
                            QStringList{"ACC-0001", "Coque iPhone 13", "1", "2 500 FCFA",
                                        "1 000 FCFA", "1 500 FCFA", "60,0 %"},
                            QStringList{"ACC-0003", "Câble USB-C", "1", "1 500 FCFA", "500 FCFA",
                                        "1 000 FCFA", "66,7 %"}));
    // 4 500 / 10 000 = 45,0 %, written with a decimal comma.
    EXPECT_EQ(resume(&vue), "CA 10 000 FCFA   •   Bénéfice 4 500 FCFA   •   Marge 45,0 %");

    // Lowest stock first.
    EXPECT_THAT(lignes(table(&vue, "table_alertes")),
                ElementsAre(QStringList{"ACC-0003", "Câble USB-C", "1", "3"},
                            QStringList{"ACC-0002", "Chargeur 20W", "3", "5"}));

    auto mouvements = lignes(table(&vue, "table_mouvements"));
    // Three opening entries, five sale exits (the coque in sales 1, 2 and 3, the charger in 3, the
    // cable in 4), the adjustment and the raw entry make ten.
    ASSERT_EQ(mouvements.size(), 10u);
    // Newest first; the motif of a sale's exit names its sale number.
    EXPECT_EQ(mouvements[0], (QStringList{"15/05/2024 23:59", "ACC-0003", "Câble USB-C", "sortie",
                                          "1", "Vente #4"}));
    EXPECT_EQ(mouvements[1],
              (QStringList{"15/05/2024 12:00", "ACC-0001", "Coque iPhone 13", "entree", "5", ""}));
    EXPECT_EQ(mouvements[2], (QStringList{"15/05/2024 11:00", "ACC-0001", "Coque iPhone 13",
                                          "ajustement", "-6", "Inventaire"}));
    // Of the three opening entries made in the same minute, the coque's comes last, being created
    // first.
    EXPECT_EQ(mouvements[9], (QStringList{"01/04/2024 09:00", "ACC-0001", "Coque iPhone 13",
                                          "entree", "50", "Stock initial"}));

    // Every sale ever made, newest first, with dates shown as dd/MM/yyyy HH:mm.
    EXPECT_THAT(lignes(table(&vue, "table_ventes")),
                ElementsAre(QStringList{"4", "15/05/2024 23:59", "1 500 FCFA", "Carte"},
                            QStringList{"3", "15/05/2024 10:00", "8 500 FCFA", "Espèces"},
                            QStringList{"2", "14/05/2024 18:00", "5 000 FCFA", "Mobile Money"},
                            QStringList{"1", "20/04/2024 12:00", "2 500 FCFA", "Espèces"}));
    // Loading the view raised no error box.
    EXPECT_TRUE(boites.affichees().empty());
}

TEST_F(EcranRapports, PeriodesPuisRafraichirRevientAuJour) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    enfant(&vue, "bouton_mois")->click();
    // Month: sales 2, 3 and 4, turnover 5 000 + 8 500 + 1 500 = 15 000, profit 3 000 + 3 500 + 1
    // 000 = 7 500, margin 50,0 %.
    EXPECT_EQ(resume(&vue), "CA 15 000 FCFA   •   Bénéfice 7 500 FCFA   •   Marge 50,0 %");
    // Column 2 is the quantity; the coque heads the month's rows with 2 + 1 = 3 sold.
    EXPECT_EQ(lignes(table(&vue, "table_marges")).front()[2],
              "3");  // the coque, yesterday's two with it
    enfant(&vue, "bouton_tout")->click();
    // All time adds sale 1: 17 500 turnover, 9 000 profit, 9 000 / 17 500 = 51,4 %, and the
    // coque's quantity rises to 4.
    EXPECT_EQ(resume(&vue), "CA 17 500 FCFA   •   Bénéfice 9 000 FCFA   •   Marge 51,4 %");
    EXPECT_EQ(lignes(table(&vue, "table_marges")).front()[2], "4");

    // A new day without sales, then "⟳ Rafraîchir": everything back to today's.
    horloge::fixer("2024-06-01T08:00:00");
    // The refresh reads the clock again and goes back to the day period, here 1 June with no
    // sales.
    enfant(&vue, "bouton_rafraichir")->click();
    EXPECT_EQ(carte(&vue, "carte_ventes")->text(), "0");
    EXPECT_EQ(carte(&vue, "carte_ca")->text(), "0 FCFA");
    EXPECT_EQ(carte(&vue, "carte_benefice")->text(), "0 FCFA");
    EXPECT_EQ(nb_lignes(&vue, "table_marges"), 0);
    // With zero turnover the margin reads 0,0 %.
    EXPECT_EQ(resume(&vue), "CA 0 FCFA   •   Bénéfice 0 FCFA   •   Marge 0,0 %");
    // "Ce mois" on the 1st: only that day's sales so far.
    enfant(&vue, "bouton_mois")->click();
    EXPECT_EQ(nb_lignes(&vue, "table_marges"), 0);
    enfant(&vue, "bouton_jour")->click();
    EXPECT_EQ(nb_lignes(&vue, "table_marges"), 0);
}

TEST_F(EcranRapports, CentDerniersSeulement) {
    horloge::fixer("2024-05-15T10:00:00");
    auto p = models::creer_produit("Coque", std::nullopt, "", "", 0, 100, 0).first;
    // 60 sales and movements yesterday, 45 today, one a minute, oldest first.
    db::db_cursor([&](db::Curseur& cur) {
        // i from 0 to 59 falls on the 14th at 09:00 to 09:59 and i from 60 to 104 on the 15th at
        // 09:00 to 09:44; sale ids follow as i + 1.
        for (int i = 0; i < 105; ++i) {
            char date[32];
            std::snprintf(date, sizeof date, "2024-05-%dT09:%02d:00", i < 60 ? 14 : 15, i % 60);
            cur.executer(
                "INSERT INTO sales (date, total, mode_paiement) VALUES (?, 100, 'Espèces')",
                std::string(date));
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
                " VALUES (?, 'entree', 1, 'x', ?)",
                p, std::string(date));
        }
    });
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // Both tables stop at the 100 newest rows out of 105.
    EXPECT_EQ(nb_lignes(&vue, "table_ventes"), 100);
    EXPECT_EQ(nb_lignes(&vue, "table_mouvements"), 100);
    // Newest first: ids 105 down to 6, with the five oldest left out.
    EXPECT_EQ(test::ids(table(&vue, "table_ventes")).front(), 105);
    EXPECT_EQ(test::ids(table(&vue, "table_ventes")).back(), 6);
    // The card counts all 45 sales of the day, whatever the table keeps.
    EXPECT_EQ(carte(&vue, "carte_ventes")->text(), "45");
    // The oldest movement kept is the sixth inserted, i = 5, at 14/05 09:05.
    EXPECT_EQ(lignes(table(&vue, "table_mouvements")).back()[0], "14/05/2024 09:05");
}

TEST_F(EcranRapports, ExportDuMoisProposeDeLOuvrir) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // One Yes is queued for the box that offers to open the file.
    boites.repondre_oui_non(true);
    enfant(&vue, "bouton_excel_mois")->click();
    attendre_export(&vue);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, tk::boites::Genre::oui_non);
    EXPECT_EQ(b[0].titre, "Export Excel");
    // The file name carries the fixed clock, 2024-05-15 23:59:30, as yyyyMMdd_HHmmss.
    const fs::path chemin = config::EXPORTS_DIR / "ventes_20240515_235930.xlsx";
    EXPECT_EQ(b[0].texte, QStringLiteral("Fichier généré :\n%1\n\nL'ouvrir maintenant ?")
                              .arg(QString::fromStdString(chemin.string())));
    // Answering Yes passes exactly that path to xdg-open, once.
    EXPECT_THAT(commandes.appels("xdg-open"), ElementsAre(ElementsAre(chemin.string())));

    // This month's three sales only, as a spreadsheet reads them.
    std::string cmd = std::string(POS_TEST_PYTHON) +
                      " -c \"import openpyxl,sys; print(openpyxl.load_workbook(sys.argv[1])"
                      "['Ventes'].max_row)\" '" +
                      chemin.string() + "'";
    // The stream is closed with pclose when p leaves scope.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char lu[16] = {};
    ASSERT_TRUE(std::fgets(lu, sizeof lu, p.get()));
    // One header row and the month's three sales make 4.
    EXPECT_STREQ(lu, "4\n");

    // Everything, answered No: the file is there, nothing is opened.
    horloge::avancer(std::chrono::seconds(1));
    enfant(&vue, "bouton_excel_tout")->click();
    attendre_export(&vue);
    // The one queued Yes went to the first export, so this box gets No and xdg-open is not called
    // again.
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_TRUE(fs::exists(config::EXPORTS_DIR / "ventes_20240515_235931.xlsx"));
    EXPECT_EQ(commandes.appels("xdg-open").size(), 1u);
}

TEST_F(EcranRapports, ExportAnnuleNeLaissePasDeFichier) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // The click starts the export at once, so its ProgressDialog already exists when the test
    // looks for it.
    enfant(&vue, "bouton_excel_tout")->click();
    auto* d = vue.findChild<ProgressDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    // Stopped as it starts: the workbook is already open in its temporary file.
    enfant(d, "bouton_annuler")->click();
    // Cancelling shows Annulation… and disables the button at once, while the work thread winds
    // down.
    EXPECT_EQ(enfant<QLabel>(d, "label_progression")->text(), "Annulation…");
    EXPECT_FALSE(enfant(d, "bouton_annuler")->isEnabled());
    attendre_export(&vue);
    EXPECT_TRUE(boites.relever().empty());
    // Neither a finished workbook nor its temporary file is left anywhere under the exports
    // folder.
    EXPECT_THAT(fichiers_exportes(), ::testing::IsEmpty());
    EXPECT_TRUE(commandes.appels("xdg-open").empty());

    // Escape stops it the same way.
    enfant(&vue, "bouton_excel_mois")->click();
    d = vue.findChild<ProgressDialog*>();
    ASSERT_NE(d, nullptr);
    // Escape on the progress dialog cancels in the same way as the button.
    QTest::keyClick(d, Qt::Key_Escape);
    attendre_export(&vue);
    EXPECT_TRUE(boites.relever().empty());
    EXPECT_THAT(fichiers_exportes(), ::testing::IsEmpty());
}

TEST_F(EcranRapports, ExportImpossible) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // The exports folder cannot be written: a file stands where its parent should be.
    std::ofstream(maison.chemin() / "bouchon") << "x";
    // config::EXPORTS_DIR is assigned directly and keeps this value for the rest of the test.
    config::EXPORTS_DIR = maison.chemin() / "bouchon" / "exports";
    boites.repondre_oui_non(true);
    enfant(&vue, "bouton_excel_tout")->click();
    attendre_export(&vue);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, tk::boites::Genre::erreur);
    EXPECT_EQ(b[0].titre, "Erreur");
    // The text starts with the fixed prefix and carries a reason after it.
    EXPECT_THAT(b[0].texte.toStdString(), StartsWith("Export Excel impossible : "));
    EXPECT_GT(b[0].texte.size(), QString("Export Excel impossible : ").size());
    // The queued Yes is still unused, so the yes/no box was never shown.
    EXPECT_EQ(boites.reponses_restantes(), 1u);  // no yes/no asked
    EXPECT_TRUE(commandes.appels("xdg-open").empty());
}

TEST_F(EcranRapports, PanneDuMagasinMontreeEtEcranUtilisable) {
    boutique();
    QWidget fenetre;
    ReportsView vue(&fenetre);
    // With stock_movements dropped, the refresh shows one error box naming the table.
    db::db_cursor([](db::Curseur& cur) { cur.executer("DROP TABLE stock_movements"); });
    enfant(&vue, "bouton_rafraichir")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, tk::boites::Genre::erreur);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_THAT(b[0].texte.toStdString(), HasSubstr("stock_movements"));
    // The all-time margins still load with their three products and no new box, so that period
    // does not read the dropped table.
    enfant(&vue, "bouton_tout")->click();
    EXPECT_EQ(nb_lignes(&vue, "table_marges"), 3);
    EXPECT_TRUE(boites.relever().empty());

    // Built on a broken store: the box, and a view that is there all the same.
    db::db_cursor([](db::Curseur& cur) { cur.executer("DROP TABLE sale_items"); });
    ReportsView autre(&fenetre);
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_EQ(carte(&autre, "carte_ventes")->text(), "0");
    // The month export fails on its thread and ends with an Erreur box once its dialog has gone.
    enfant(&autre, "bouton_excel_mois")->click();
    attendre_export(&autre);
    EXPECT_THAT(boites.relever(),
                ElementsAre(::testing::Field(&tk::boites::Boite::titre, QString("Erreur"))));
}

TEST_F(EcranRapports, FenetreDuJourSansVente) {
    // No boutique(): the store is empty, so every figure is zero and every section shows its
    // empty-data label.
    horloge::fixer("2024-05-15T10:00:00");
    QWidget fenetre;
    ReportsView vue(&fenetre);
    enfant(&vue, "bouton_rapport_jour")->click();
    auto* d = vue.findChild<DailyReportDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), "Rapport de fin de journée");
    EXPECT_EQ(d->size(), QSize(620, 560));
    // The date entry starts on today's date in dd/MM/yyyy.
    EXPECT_EQ(enfant<QLineEdit>(d, "entree_date")->text(), "15/05/2024");
    EXPECT_EQ(
        qobject_cast<QLabel*>(
            enfant<QLineEdit>(d, "entree_date")->parentWidget()->findChildren<QLabel*>().front())
            ->text(),
        "Date (JJ/MM/AAAA) :");
    EXPECT_EQ(enfant(d, "bouton_pdf")->text(), "🖨  Imprimer / PDF");

    // Cards in order: sale count, turnover, profit and margin.
    EXPECT_THAT(cartes(*d), ElementsAre("0", "0 FCFA", "0 FCFA", "0,0 %"));
    // Four sections, each shown as a QLabel reading Aucune donnée.
    ASSERT_EQ(tableaux(*d).size(), 4u);
    for (QWidget* t : tableaux(*d)) {
        auto* l = qobject_cast<QLabel*>(t);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), "Aucune donnée.");
    }
    EXPECT_TRUE(boites.affichees().empty());
    d->close();
}

TEST_F(EcranRapports, FenetreDuJourAvecVentes) {
    boutique();
    // Ten articles sold today, by a third seller.
    std::vector<sales::LignePanier> panier;
    // Article i sells i units at 250 for a cost of 100: 1 + … + 10 = 55 units, 13 750 turnover and
    // 55 × 150 = 8 250 profit.
    for (int i = 1; i <= 10; ++i) {
        auto id = models::creer_produit(
                      "Article numéro " + std::to_string(i) + " au nom assez long pour déborder",
                      std::nullopt, "", "", 100, 250, 50)
                      .first;
        panier.push_back({id, i, 250});
    }
    sales::finaliser_vente(panier, "Espèces", "moussa");

    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    // Today: sales 3, 4 and this one; turnover 10 000 + 13 750 = 23 750, profit 4 500 + 8 250 = 12
    // 750, margin 12 750 / 23 750 = 53,7 %.
    EXPECT_EQ(cartes(d)[0], "3");
    EXPECT_EQ(cartes(d)[1], "23 750 FCFA");
    EXPECT_EQ(cartes(d)[2], "12 750 FCFA");
    EXPECT_EQ(cartes(d)[3], "53,7 %");

    // Sections 0, 1 and 3 are the sellers, the payment modes and the articles; here they are
    // tables, not empty-data labels.
    auto* vendeurs = dynamic_cast<tk::VueTable*>(tableaux(d)[0]);
    auto* modes = dynamic_cast<tk::VueTable*>(tableaux(d)[1]);
    auto* articles = dynamic_cast<tk::VueTable*>(tableaux(d)[3]);
    ASSERT_TRUE(vendeurs && modes && articles);
    // Sellers come by amount, largest first: 13 750, 8 500, 1 500.
    EXPECT_THAT(lignes(vendeurs), ElementsAre(QStringList{"moussa", "1", "13 750 FCFA"},
                                              QStringList{"admin", "1", "8 500 FCFA"},
                                              QStringList{"awa", "1", "1 500 FCFA"}));
    // Espèces holds sale 3 and the new one, 8 500 + 13 750 = 22 250.
    EXPECT_THAT(lignes(modes), ElementsAre(QStringList{"Espèces", "2", "22 250 FCFA"},
                                           QStringList{"Carte", "1", "1 500 FCFA"}));
    auto top = lignes(articles);
    ASSERT_EQ(top.size(), 10u);
    // boutique made products 1 to 3, so article 10 is the 13th product, ACC-0013; it sold the most
    // units, 10, for 2 500 turnover and 1 500 profit.
    EXPECT_EQ(top[0], (QStringList{"ACC-0013", "Article numéro 10 au nom assez long pour déborder",
                                   "10", "2 500 FCFA", "1 500 FCFA"}));
    // The sellers' first column asks for a width of 120 through ROLE_LARGEUR.
    EXPECT_EQ(vendeurs->model()->headerData(0, Qt::Horizontal, tk::ROLE_LARGEUR).toInt(), 120);
    // Names are left-aligned and amounts right-aligned; only the horizontal bits of the alignment
    // are compared.
    EXPECT_EQ(articles->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(articles->model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Three sellers: three rows high; ten articles: eight at a time, scrolling to the rest.
    auto hauteur = [](tk::VueTable* t, int n) {
        // A table's height is its header, n rows and the frame on both sides.
        return t->header()->sizeHint().height() + n * t->hauteur_ligne() + 2 * t->frameWidth();
    };
    EXPECT_EQ(vendeurs->height(), hauteur(vendeurs, 3));
    // Ten rows but only eight rows of height, so the last row is reached by scrolling.
    EXPECT_EQ(articles->height(), hauteur(articles, 8));
    articles->scrollToBottom();
    EXPECT_GT(articles->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(articles->visualRect(articles->model()->index(9, 0)).isEmpty());

    // The name takes the width the other columns leave; a cut name shows whole on hover.
    QCoreApplication::processEvents();
    int autres = 0;
    // Every column but the name must fit its widest text; their widths are summed to check that
    // the name column takes exactly what remains of the viewport.
    for (int c : {0, 2, 3, 4}) {
        for (int r = 0; r < 10; ++r)
            EXPECT_LT(articles->fontMetrics().horizontalAdvance(
                          articles->model()->index(r, c).data().toString()),
                      articles->columnWidth(c))
                << r << " " << c;
        autres += articles->columnWidth(c);
    }
    EXPECT_EQ(articles->columnWidth(1), articles->viewport()->width() - autres);
    EXPECT_GT(articles->columnWidth(1), 2 * 120);
    // The full name is given as a tooltip even where the column cuts it.
    EXPECT_EQ(articles->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
              "Article numéro 10 au nom assez long pour déborder");

    // A month key, then every sale ever recorded.
    auto* entree = enfant<QLineEdit>(&d, "entree_date");
    // Spaces around the key are ignored, and a year-month key selects the whole month: sales 2, 3,
    // 4 and the new one make 4.
    entree->setText("  2024-05 ");
    enfant(&d, "bouton_voir")->click();
    EXPECT_EQ(cartes(d)[0], "4");
    // An empty entry selects every sale, 5 in all.
    entree->clear();
    enfant(&d, "bouton_voir")->click();
    EXPECT_EQ(cartes(d)[0], "5");
    // Reloading replaces the former tables instead of adding to them; the section without data is
    // a label, so three tables remain.
    EXPECT_EQ(d.findChildren<tk::VueTable*>().size(), 3u);  // the former ones are gone
    EXPECT_TRUE(boites.affichees().empty());
}

TEST_F(EcranRapports, PdfDeLaDateTapee) {
    boutique();
    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    // Another day typed, "Voir" not pressed: the document is the typed day's.
    enfant<QLineEdit>(&d, "entree_date")->setText("2024-05-14");
    enfant(&d, "bouton_pdf")->click();
    // Made on its own thread behind its progress window, then opened.
    auto* progression = d.findChild<ProgressDialog*>();
    ASSERT_NE(progression, nullptr);
    EXPECT_TRUE(progression->isModal());
    EXPECT_EQ(progression->windowTitle(), "Rapport PDF");
    attendre_export(&d);
    // The PDF name carries the day as yyyy-MM-dd.
    const fs::path pdf = config::EXPORTS_DIR / "rapport_jour_2024-05-14.pdf";
    EXPECT_THAT(commandes.appels("xdg-open"), ElementsAre(ElementsAre(pdf.string())));
    // One page is expected, and one of its text lines must hold the typed day as dd/MM/yyyy.
    auto pages = test::lire_pdf(pdf);
    ASSERT_EQ(pages.size(), 1u);
    bool titre = false;
    for (const auto& l : pages[0].lignes)
        titre = titre || l.texte.find("14/05/2024") != std::string::npos;
    EXPECT_TRUE(titre);
    EXPECT_EQ(cartes(d)[0], "2");  // still today's figures

    // The document cannot be written: the box, the window stays.
    std::ofstream(maison.chemin() / "bouchon") << "x";
    config::EXPORTS_DIR = maison.chemin() / "bouchon" / "exports";
    enfant(&d, "bouton_pdf")->click();
    attendre_export(&d);
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, tk::boites::Genre::erreur);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_FALSE(b[0].texte.isEmpty());
    EXPECT_TRUE(d.isVisible());
    // Still one call, so the failed PDF was not opened.
    EXPECT_EQ(commandes.appels("xdg-open").size(), 1u);
}

TEST_F(EcranRapports, PdfAnnuleNeLaissePasDeFichier) {
    boutique();
    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    // An earlier document of the day stays whole when a new one is stopped.
    enfant(&d, "bouton_pdf")->click();
    attendre_export(&d);
    const fs::path pdf = config::EXPORTS_DIR / "rapport_jour_2024-05-15.pdf";
    ASSERT_THAT(fichiers_exportes(), ElementsAre(pdf.string()));
    const auto avant = fs::last_write_time(pdf);

    // The same checks run once cancelling by the button and once by Escape; SCOPED_TRACE tells
    // which run failed.
    for (bool echap : {false, true}) {
        SCOPED_TRACE(echap);
        enfant(&d, "bouton_pdf")->click();
        auto* p = d.findChild<ProgressDialog*>();
        ASSERT_NE(p, nullptr);
        if (echap)
            QTest::keyClick(p, Qt::Key_Escape);
        else
            enfant(p, "bouton_annuler")->click();
        attendre_export(&d);
        EXPECT_TRUE(boites.relever().empty());
        EXPECT_THAT(fichiers_exportes(), ElementsAre(pdf.string()));
        // The stopped run neither leaves a temporary file nor overwrites the earlier PDF.
        EXPECT_EQ(fs::last_write_time(pdf), avant);
        EXPECT_EQ(commandes.appels("xdg-open").size(), 1u);
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(EcranRapports, DateRefuseeNiChiffresNiPdf) {
    boutique();
    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    auto* entree = enfant<QLineEdit>(&d, "entree_date");
    auto* message = enfant<QLabel>(&d, "message_date");
    // The message label stays hidden until a date is refused.
    EXPECT_TRUE(message->isHidden());
    // 31 February is not a real date, 15-05-2024 uses dashes, and hier is not a date at all.
    for (const char* faux : {"31/02/2024", "15-05-2024", "hier"}) {
        SCOPED_TRACE(faux);
        entree->setText(faux);
        for (const char* bouton : {"bouton_voir", "bouton_pdf"}) {
            enfant(&d, bouton)->click();
            // A refused date starts no PDF work.
            EXPECT_EQ(d.findChild<ProgressDialog*>(), nullptr);
            EXPECT_FALSE(message->isHidden());
            EXPECT_EQ(message->text(), QString("Date invalide : « %1 ». Format attendu : "
                                               "JJ/MM/AAAA.")
                                           .arg(faux));
            // Refusing a date also removes the cards and sections shown before.
            EXPECT_TRUE(cartes(d).empty());
            EXPECT_TRUE(tableaux(d).empty());
        }
    }
    EXPECT_TRUE(commandes.appels("xdg-open").empty());
    EXPECT_TRUE(boites.affichees().empty());

    // The day as the program writes it everywhere: that day's figures, the message gone.
    entree->setText("14/5/2024");
    enfant(&d, "bouton_voir")->click();
    EXPECT_TRUE(message->isHidden());
    EXPECT_EQ(cartes(d)[0], "1");
    EXPECT_EQ(tableaux(d).size(), 4u);
    enfant(&d, "bouton_pdf")->click();
    attendre_export(&d);
    EXPECT_THAT(
        commandes.appels("xdg-open"),
        ElementsAre(ElementsAre((config::EXPORTS_DIR / "rapport_jour_2024-05-14.pdf").string())));
}

TEST_F(EcranRapports, RapportImpossibleNeMontreRien) {
    boutique();
    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    ASSERT_EQ(tableaux(d).size(), 4u);
    // Dropping sale_items makes the reload fail after a first report was shown.
    db::db_cursor([](db::Curseur& cur) { cur.executer("DROP TABLE sale_items"); });
    enfant(&d, "bouton_voir")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_THAT(b[0].texte.toStdString(), HasSubstr("sale_items"));
    // On failure the former cards and tables are removed rather than left on screen, and the
    // window stays open.
    EXPECT_TRUE(cartes(d).empty());
    EXPECT_TRUE(tableaux(d).empty());
    EXPECT_TRUE(d.findChildren<tk::VueTable*>().empty());
    EXPECT_TRUE(d.isVisible());
}

TEST(DateCourte, FormesLuesEtLaissees) {
    struct Cas {
        std::optional<std::string> entree;
        const char* attendu;
    };
    // Full date-times and bare dates are shortened, a bare date getting 00:00; 29 February 2023
    // and month 13 are not real dates, so they and any other text come back as given; an empty
    // string or no value gives an empty string.
    for (const Cas& c : std::vector<Cas>{{"2024-05-01T09:05:30", "01/05/2024 09:05"},
                                         {"2024-05-01", "01/05/2024 00:00"},
                                         {"2024-02-29T23:59:59", "29/02/2024 23:59"},
                                         {"2023-02-29T10:00:00", "2023-02-29T10:00:00"},
                                         {"2024-13-01T10:00:00", "2024-13-01T10:00:00"},
                                         {"hier", "hier"},
                                         {"", ""},
                                         {std::nullopt, ""}}) {
        EXPECT_EQ(ui::detail::date_courte(c.entree), c.attendu) << c.entree.value_or("(rien)");
    }
}

TEST_F(EcranRapports, SectionDesAdministrateurs) {
    horloge::fixer("2024-05-15T10:00:00");
    // The third field of the user is the role: admin gets the reports section, vendeur does not.
    MainWindow admin({1, "admin", "admin", false});
    auto* b = enfant<QPushButton>(&admin, "section_rapports");
    EXPECT_EQ(b->text(), "📊  Rapports");
    b->click();
    EXPECT_NE(dynamic_cast<ReportsView*>(admin.vue("rapports")), nullptr);
    MainWindow vendeur({2, "awa", "vendeur", false});
    // A seller's window has neither the view nor its button.
    EXPECT_EQ(vendeur.vue("rapports"), nullptr);
    EXPECT_EQ(vendeur.findChild<QPushButton*>("section_rapports"), nullptr);
}

TEST_F(EcranRapports, FenetreEtroiteRienNEstCoupe) {
    horloge::fixer("2024-05-15T10:00:00");
    auto p = models::creer_produit("Téléviseur", std::nullopt, "", "", 900000, 1234500, 5).first;
    // 3 × 1 234 500 = 3 703 500, a long figure that must still fit its card in a window 960 pixels
    // wide.
    sales::finaliser_vente({{p, 3, 1234500}});
    MainWindow w({1, "admin", "admin", false});
    w.resize(960, 600);
    w.show();
    w.afficher("rapports");
    // Posted events run so the view is laid out before text widths are measured.
    QApplication::sendPostedEvents();
    auto* vue = dynamic_cast<ReportsView*>(w.vue("rapports"));
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(carte(vue, "carte_ca")->text(), "3 703 500 FCFA");
    const std::vector<QLabel*> libelles = {
        carte(vue, "carte_ventes"), carte(vue, "carte_ca"), carte(vue, "carte_benefice"),
        carte(vue, "carte_alertes"), enfant<QLabel>(vue, "label_resume")};
    for (QLabel* v : libelles) {
        // Each label's text must fit within its contents rect.
        EXPECT_LE(v->fontMetrics().horizontalAdvance(v->text()), v->contentsRect().width())
            << v->text().toStdString();
    }
}

// A switch of appearance keeps every card's value at its size when there is room for it.
TEST_F(EcranRapports, CartesALeurTailleApresUnChangementDApparence) {
    boutique();
    horloge::fixer("2024-05-15T23:59:50");
    MainWindow w({1, "admin", "admin", false});
    w.resize(1100, 680);
    w.show();
    w.afficher("rapports");
    QApplication::sendPostedEvents();
    auto* vue = w.vue("rapports");
    const std::vector<const char*> noms = {"carte_ventes", "carte_ca", "carte_benefice",
                                           "carte_alertes"};
    // Pixel sizes are read once, in the starting appearance, and compared after each switch.
    std::vector<int> tailles;
    for (const char* n : noms)
        tailles.push_back(carte(vue, n)->font().pixelSize());
    for (const char* mode : {"light", "dark", "light"}) {
        tk::set_appearance_mode(mode);
        QApplication::sendPostedEvents();
        for (std::size_t i = 0; i < noms.size(); ++i)
            EXPECT_EQ(carte(vue, noms[i])->font().pixelSize(), tailles[i])
                << mode << " " << noms[i];
    }
    // The appearance is set back to dark as the test ends.
    tk::set_appearance_mode("dark");
}

TEST_F(EcranRapports, RetoursDuJourParMode) {
    boutique();
    // The charger of this morning's sale comes back in the evening, refunded by card.
    horloge::fixer("2024-05-15T20:00:00");
    std::int64_t ligne_chargeur = 0;
    // The lines of sale 3 are searched for the charger, product b, to get its sale item id.
    for (const auto& l : retours::etat_retours(3).lignes) {
        if (l.product_id == b)
            ligne_chargeur = l.sale_item_id;
    }
    ASSERT_NE(ligne_chargeur, 0);
    // One charger is returned from sale 3 and refunded by card: 6 000.
    retours::enregistrer_retour(3, {{ligne_chargeur, 1}}, "Carte", "admin");

    QWidget fenetre;
    DailyReportDialog& d = *rapport(&fenetre);
    // Today's 10 000 less the 6 000 refunded.
    EXPECT_EQ(cartes(d)[1], "4 000 FCFA");  // net of the refund
    auto t = tableaux(d);
    ASSERT_EQ(t.size(), 4u);
    auto* table_retours = dynamic_cast<tk::VueTable*>(t[2]);
    ASSERT_NE(table_retours, nullptr);
    std::vector<QString> entetes;
    for (int c = 0; c < table_retours->model()->columnCount(); ++c)
        entetes.push_back(table_retours->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_THAT(entetes, ElementsAre("Mode", "Nb", "Remboursé"));
    // One row per refund mode, then a Total row.
    EXPECT_THAT(lignes(table_retours), ElementsAre(QStringList{"Carte", "1", "6 000 FCFA"},
                                                   QStringList{"Total", "1", "6 000 FCFA"}));

    // The day before had none.
    enfant<QLineEdit>(&d, "entree_date")->setText("2024-05-14");
    enfant(&d, "bouton_voir")->click();
    // There were no returns on the 14th, so the returns section is the empty-data label.
    EXPECT_EQ(tableaux(d)[2]->objectName(), "aucune_donnee");
    EXPECT_TRUE(boites.affichees().empty());
}

// The payments of each period broken down by mode, a split sale counted in both of its
// modes and an older sale as one payment of its stored mode; a refresh comes back to today.
TEST_F(EcranRapports, PaiementsParModeSurLaPeriode) {
    boutique();
    // Tonight's last customer pays 2 000 by phone and hands 1 000 in cash for the rest.
    paiements::finaliser_vente_payee({{a, 1, 2500}},
                                     {{"Mobile Money", 2000, "OM-7F3K"}, {"Espèces", 1000, {}}});
    QWidget fenetre;
    ReportsView vue(&fenetre);
    auto* t = table(&vue, "table_paiements");
    auto periode = [&] { return enfant<QLabel>(&vue, "label_periode_paiements")->text(); };
    EXPECT_EQ(test::entetes(t),
              QStringList({"Mode de paiement", "Paiements", "Encaissé, monnaie déduite"}));
    EXPECT_EQ(periode(), "Le 15/05/2024");
    // Espèces counts sale 3 and this one, 8 500 + 500 = 9 000 in 2 payments; the total is 4
    // payments for 12 500, today's 10 000 plus this 2 500.
    EXPECT_THAT(lignes(t), ElementsAre(QStringList{"Espèces", "2", "9 000 FCFA"},
                                       QStringList{"Mobile Money", "1", "2 000 FCFA"},
                                       QStringList{"Carte", "1", "1 500 FCFA"},
                                       QStringList{"Total", "4", "12 500 FCFA"}));
    // The Total row is bold and the amounts are right-aligned.
    EXPECT_TRUE(t->model()->index(3, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(t->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);

    enfant(&vue, "bouton_paiements_mois")->click();
    EXPECT_EQ(periode(), "Depuis le 01/05/2024");
    // The month adds sale 2's 5 000 by phone: 7 000 in 2 payments, 17 500 in 5.
    EXPECT_THAT(lignes(t), ElementsAre(QStringList{"Espèces", "2", "9 000 FCFA"},
                                       QStringList{"Mobile Money", "2", "7 000 FCFA"},
                                       QStringList{"Carte", "1", "1 500 FCFA"},
                                       QStringList{"Total", "5", "17 500 FCFA"}));
    enfant(&vue, "bouton_paiements_tout")->click();
    EXPECT_EQ(periode(), "Toutes les ventes");
    // All time adds sale 1's 2 500 in cash: 11 500 in 3 payments, 20 000 in 6.
    EXPECT_EQ(lignes(t).front(), (QStringList{"Espèces", "3", "11 500 FCFA"}));
    EXPECT_EQ(lignes(t).back(), (QStringList{"Total", "6", "20 000 FCFA"}));

    // Any period, typed: April alone holds the first sale.
    auto* du = enfant<QLineEdit>(&vue, "entree_du");
    auto* au = enfant<QLineEdit>(&vue, "entree_au");
    EXPECT_EQ(du->text(), "");
    du->setText("1/4/2024");
    au->setText("30/04/2024");
    // Return in the end-date entry applies the typed period.
    QTest::keyClick(au, Qt::Key_Return);
    EXPECT_EQ(periode(), "Du 01/04/2024 au 30/04/2024");
    // April holds sale 1 only, followed by its Total row.
    EXPECT_THAT(lignes(t), ElementsAre(QStringList{"Espèces", "1", "2 500 FCFA"},
                                       QStringList{"Total", "1", "2 500 FCFA"}));
    // A date refused is told and changes nothing.
    au->setText("31/02/2024");
    // The refused date is reported in an Erreur box, and the April period keeps its two rows.
    enfant(&vue, "bouton_voir_paiements")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_EQ(b[0].texte, "Date invalide : « 31/02/2024 ». Format attendu : JJ/MM/AAAA.");
    EXPECT_EQ(periode(), "Du 01/04/2024 au 30/04/2024");
    EXPECT_EQ(nb_lignes(&vue, "table_paiements"), 2);
    // "Ce mois" writes its bounds in the dates.
    enfant(&vue, "bouton_paiements_mois")->click();
    EXPECT_EQ(du->text(), "01/05/2024");
    EXPECT_EQ(au->text(), "");

    // A day without sales: no row, not even a total.
    horloge::fixer("2024-06-01T08:00:00");
    // A refresh goes back to today; a day without payments shows no Total row either.
    enfant(&vue, "bouton_rafraichir")->click();
    EXPECT_EQ(periode(), "Le 01/06/2024");
    EXPECT_EQ(nb_lignes(&vue, "table_paiements"), 0);
    EXPECT_TRUE(boites.affichees().empty());
}

TEST(PeriodePaiements, JoursSaisisEtEnMots) {
    using ui::detail::jours_saisis;
    using ui::detail::periode_en_mots;
    struct Cas {
        const char* du;
        const char* au;
        const char* mots;  // or the refusal
    };
    // Both blank means every sale; equal bounds read as one day; a missing bound leaves the period
    // open; a start after the end and an unreadable date are refused with an ErreurMetier whose
    // message is compared.
    for (const Cas& c : {
             Cas{"", "  ", "Toutes les ventes"},
             Cas{" 15/05/2024 ", "2024-05-15", "Le 15/05/2024"},
             Cas{"1/5/2024", "15/05/2024", "Du 01/05/2024 au 15/05/2024"},
             Cas{"01/05/2024", "", "Depuis le 01/05/2024"},
             Cas{"", "15/05/2024", "Jusqu'au 15/05/2024"},
             Cas{"16/05/2024", "15/05/2024", "La date de début est après la date de fin."},
             Cas{"05/2024", "", "Date invalide : « 05/2024 ». Format attendu : JJ/MM/AAAA."},
             Cas{"", "hier", "Date invalide : « hier ». Format attendu : JJ/MM/AAAA."},
         }) {
        std::string obtenu;
        try {
            // jours_saisis trims the entries and reads both dd/MM/yyyy and yyyy-MM-dd, as the
            // second case shows.
            const auto j = jours_saisis(c.du, c.au);
            obtenu = periode_en_mots(j.debut, j.fin).toStdString();
        } catch (const ErreurMetier& e) {
            obtenu = e.what();
        }
        EXPECT_EQ(obtenu, c.mots) << c.du << " / " << c.au;
    }
}

TEST(EcartPrix, SigneSeulementCeQuiNEstPasNul) {
    test::MaisonTemp maison;  // the configuration's defaults: no decimals, FCFA
    const std::pair<double, const char*> cas[] = {
        {500, "+500 FCFA"}, {-1000, "-1 000 FCFA"}, {0, "0 FCFA"},
        {0.2, "0 FCFA"},    {-0.2, "0 FCFA"},
    };
    // A positive difference gets a plus and a negative one a minus; ±0.2 rounds to 0 with no
    // decimals and is shown without a sign.
    for (const auto& [ecart, texte] : cas)
        EXPECT_EQ(ui::detail::ecart_prix(ecart), texte) << ecart;
}

// Today's drawer sessions and those left open, newest first, every one on demand: open
// ones shown open (in the alert colour when left open since an earlier day), differences
// that are not zero in the alert colour; the closing report of the selected one is written
// and opened.
TEST_F(EcranRapports, SessionsDeCaisseEtRapportDeCloture) {
    // Four sessions on Caisse 1: one opened and closed yesterday and counted short, one opened
    // yesterday and never closed, one opened and closed today with no difference, one opened today
    // and still open.
    horloge::fixer("2024-05-14T08:00:00");
    auto p = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 50).first;
    const auto hier = caisse::ouvrir_session("awa", 10000);
    horloge::fixer("2024-05-14T08:30:00");
    const auto oubliee = caisse::ouvrir_session("ibou", 0);
    horloge::fixer("2024-05-14T09:00:00");
    // The 5 000 cash sale goes to the first session, so its expected cash is 10 000 + 5 000 = 15
    // 000; counting 14 500 gives -500.
    paiements::finaliser_vente_payee({{p, 2, 2500}}, {{"Espèces", 5000, {}}}, "awa", hier);
    horloge::fixer("2024-05-14T19:00:00");
    caisse::cloturer_session(hier, 14500, {}, "awa");
    horloge::fixer("2024-05-15T08:00:00");
    const auto juste = caisse::ouvrir_session("awa", 5000);
    horloge::fixer("2024-05-15T12:00:00");
    caisse::cloturer_session(juste, 5000, {}, "awa");
    horloge::fixer("2024-05-15T13:00:00");
    const auto ouverte = caisse::ouvrir_session("admin", 2000);
    horloge::fixer("2024-05-15T14:00:00");

    QWidget fenetre;
    ReportsView vue(&fenetre);
    auto* t = enfant<tk::VueTable>(&vue, "table_sessions");
    EXPECT_EQ(test::entetes(t), QStringList({"Caisse", "Caissier", "Ouverture", "Clôture",
                                             "Attendu", "Compté", "Écart"}));
    // The default list holds today's sessions and any still open, newest opening first;
    // yesterday's closed session is left out.
    EXPECT_EQ(test::ids(t), (std::vector<std::int64_t>{ouverte, juste, oubliee}));
    enfant(&vue, "bouton_sessions_tout")->click();
    EXPECT_EQ(test::ids(t), (std::vector<std::int64_t>{ouverte, juste, oubliee, hier}));
    EXPECT_THAT(
        lignes(t),
        ElementsAre(
            QStringList{"Caisse 1", "admin", "15/05/2024 13:00", "Ouverte", "2 000 FCFA", "", ""},
            QStringList{"Caisse 1", "awa", "15/05/2024 08:00", "15/05/2024 12:00", "5 000 FCFA",
                        "5 000 FCFA", "0 FCFA"},
            QStringList{"Caisse 1", "ibou", "14/05/2024 08:30", "Ouverte", "0 FCFA", "", ""},
            QStringList{"Caisse 1", "awa", "14/05/2024 08:00", "14/05/2024 19:00", "15 000 FCFA",
                        "14 500 FCFA", "-500 FCFA"}));
    // The alert colour depends on whether dark mode is on.
    const QColor alerte = tk::couleurs::TEXTE_ALERTE.pour(tk::mode_sombre());
    auto couleur = [&](std::int64_t id, int colonne) {
        return t->model()->index(test::rang(t, id), colonne).data(Qt::ForegroundRole);
    };
    // Only a non-zero difference is coloured; a zero one has no foreground set.
    EXPECT_EQ(couleur(hier, ModeleSessions::Ecart).value<QColor>(), alerte);
    EXPECT_FALSE(couleur(juste, ModeleSessions::Ecart).isValid());
    // An open session is coloured in the Clôture column only when it was opened on an earlier day.
    EXPECT_EQ(couleur(oubliee, ModeleSessions::Cloture).value<QColor>(), alerte);
    EXPECT_FALSE(couleur(ouverte, ModeleSessions::Cloture).isValid());

    // Nothing selected: the user is asked to choose.
    enfant(&vue, "bouton_rapport_cloture")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texte, "Sélectionnez une session de caisse.");
    EXPECT_TRUE(commandes.appels("xdg-open").empty());

    test::selectionner(t, hier);
    enfant(&vue, "bouton_rapport_cloture")->click();
    auto ouverts = commandes.appels("xdg-open");
    ASSERT_EQ(ouverts.size(), 1u);
    // The closing report's file is named after the session id.
    EXPECT_THAT(ouverts[0][0],
                ::testing::EndsWith("cloture_caisse_" + std::to_string(hier) + ".pdf"));
    std::vector<std::string> textes;
    for (const auto& page : test::lire_pdf(ouverts[0][0]))
        for (const auto& l : page.lignes)
            textes.push_back(l.texte);
    // The PDF's lines give the session's day, its cashier and the -500 difference.
    EXPECT_THAT(textes, ::testing::IsSupersetOf({std::string("Clôture de caisse — 14/05/2024"),
                                                 std::string("Caissier awa"),
                                                 std::string("Écart total -500 FCFA")}));

    // Enter on the open one: its report reads it is not closed.
    test::selectionner(t, ouverte);
    // Return on the table opens the report of the selected session, as the button does.
    QTest::keyClick(t, Qt::Key_Return);
    ouverts = commandes.appels("xdg-open");
    ASSERT_EQ(ouverts.size(), 2u);
    textes.clear();
    for (const auto& page : test::lire_pdf(ouverts[1][0]))
        for (const auto& l : page.lignes)
            textes.push_back(l.texte);
    EXPECT_THAT(textes, ::testing::Contains(::testing::HasSubstr("non clôturée")));
    EXPECT_TRUE(boites.affichees().empty());
}

// A drawer its cashier left open is counted and closed by the administrator from the
// sessions tab, recorded as closed by them; a closed one is not closed again.
TEST_F(EcranRapports, LePatronClotureUneCaisseLaisseeOuverte) {
    horloge::fixer("2024-05-14T08:30:00");
    auto p = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 50).first;
    const auto oubliee = caisse::ouvrir_session("ibou", 5000);
    // A 2 500 cash sale goes into the forgotten session, which opened with 5 000: 7 500 expected.
    paiements::finaliser_vente_payee({{p, 1, 2500}}, {{"Espèces", 2500, {}}}, "ibou", oubliee);
    const auto close = caisse::ouvrir_session("awa", 0);
    caisse::cloturer_session(close, 0, {}, "awa");
    horloge::fixer("2024-05-15T08:00:00");
    // A named shop: no welcome box comes between the steps.
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    settings::charger_dans_config();

    // The user's second field is the name the closing records in cloture_par.
    MainWindow w(auth::Utilisateur{1, "patron", "admin", false});
    w.show();
    w.afficher("rapports");
    // Reads and drops any box shown while the window opened.
    boites.relever();
    auto* t = enfant<tk::VueTable>(&w, "table_sessions");
    enfant(&w, "bouton_sessions_tout")->click();  // yesterday's closed one too

    test::selectionner(t, close);
    enfant(&w, "bouton_cloturer_session")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    // A closed session is refused with a box, and no closing dialog opens.
    EXPECT_EQ(b[0].texte, "Cette caisse est déjà clôturée.");
    EXPECT_FALSE(w.findChild<CashCloseDialog*>());

    test::selectionner(t, oubliee);
    enfant(&w, "bouton_cloturer_session")->click();
    auto* d = w.findChild<CashCloseDialog*>();
    ASSERT_NE(d, nullptr);
    // The dialog's labels and entries are named per payment mode, as attendu:Espèces and
    // compte:Espèces.
    EXPECT_EQ(test::enfant<QLabel>(d, "attendu:Espèces")->text(), "7 500 FCFA");
    auto* especes = test::enfant<QLineEdit>(d, "compte:Espèces");
    test::taper(especes, "7000");
    QTest::keyClick(especes, Qt::Key_Return);  // the blind count is taken
    boites.repondre_oui_non(true);
    // The second Return confirms, answered by the queued Yes; two boxes are shown, the last titled
    // Caisse clôturée.
    QTest::keyClick(especes, Qt::Key_Return);
    b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].titre, "Caisse clôturée");

    auto bilan = caisse::bilan_session(oubliee);
    EXPECT_FALSE(bilan.session.ouverte());
    EXPECT_EQ(bilan.session.cloture_par, "patron");
    // 7 000 counted against the 7 500 expected.
    EXPECT_EQ(bilan.ecart_total, -500);
    // The table follows at once: the session reads closed with its difference.
    ASSERT_TRUE(test::rang(t, oubliee) >= 0);
    // The sessions table shows the closing without another click.
    EXPECT_EQ(t->model()->index(test::rang(t, oubliee), ModeleSessions::Ecart).data().toString(),
              "-500 FCFA");
}

// A sale on account is turnover, no money: the payments tab leaves its mode out and says it
// apart with the repayments received; the day's window has the same lines as its PDF.
TEST_F(EcranRapports, VentesACreditAPartDeLArgentRecu) {
    boutique();
    const auth::Utilisateur admin{1, "admin", "admin", false};
    const auto moussa = clients::creer_client({"Moussa", "70 11 22 33", 50000, ""}, admin);
    horloge::fixer("2024-05-15T12:00:00");
    // 5 000 due: 2 000 in cash and 3 000 on the client's account.
    clients::detail::vendre_a_credit({{a, 2, 2500}},
                                     {{"Espèces", 2000, {}}, {"Crédit client", 3000, {}}}, moussa,
                                     "awa", std::nullopt, std::nullopt);
    clients::encaisser_reglement(moussa, 1000, "Mobile Money", "MM-1", admin);

    QWidget fenetre;
    ReportsView vue(&fenetre);
    // The credit part is left out of the table: Espèces is 8 500 + 2 000 = 10 500, and the total
    // of 12 000 counts three payments; the 1 000 repayment is not among them.
    EXPECT_THAT(lignes(table(&vue, "table_paiements")),
                ElementsAre(QStringList{"Espèces", "2", "10 500 FCFA"},
                            QStringList{"Carte", "1", "1 500 FCFA"},
                            QStringList{"Total", "3", "12 000 FCFA"}));
    auto* credit = enfant<QLabel>(&vue, "label_credit");
    // The label gives the sales on account and the repayments received, with their modes.
    EXPECT_EQ(credit->text(),
              "Ventes à crédit (non encaissées) : 1 vente, 3 000 FCFA\n"
              "Règlements de clients reçus : 1 000 FCFA (Mobile Money 1 000 FCFA)");
    enfant(&vue, "bouton_paiements_tout")->click();
    EXPECT_FALSE(credit->isHidden());
    // A period without either: nothing said.
    horloge::fixer("2024-06-01T08:00:00");
    enfant(&vue, "bouton_rafraichir")->click();
    // With neither on 1 June, the label is hidden.
    EXPECT_TRUE(credit->isHidden());

    // The clock goes back to the 15th so the daily window reads that day.
    horloge::fixer("2024-05-15T18:00:00");
    DailyReportDialog& d = *rapport(&fenetre);
    auto* modes = dynamic_cast<tk::VueTable*>(tableaux(d)[1]);
    // With credit activity on the day, the section at index 3 is the credit table.
    auto* lignes_credit = dynamic_cast<tk::VueTable*>(tableaux(d)[3]);
    ASSERT_TRUE(modes && lignes_credit);
    EXPECT_THAT(lignes(modes), ElementsAre(QStringList{"Espèces", "2", "10 500 FCFA"},
                                           QStringList{"Carte", "1", "1 500 FCFA"}));
    EXPECT_EQ(test::entetes(lignes_credit), QStringList({"Opération", "Nb", "Montant"}));
    EXPECT_THAT(lignes(lignes_credit),
                ElementsAre(QStringList{"Ventes à crédit (non encaissées)", "", "3 000 FCFA"},
                            QStringList{"Règlement reçu — Mobile Money", "1", "1 000 FCFA"}));
    EXPECT_TRUE(boites.affichees().empty());
}

// The discounts per cashier and day with who authorised them, and the sales below cost.
TEST_F(EcranRapports, RemisesParVendeurEtVentesSousLeCout) {
    boutique();
    horloge::fixer("2024-05-15T12:00:00");
    sales::Conditions autorisee;
    autorisee.autorisation = remises::autorisation_demo("patron");
    // Two cases at 2 500 with a 500 discount: 4 500, authorised.
    sales::finaliser_vente({{a, 2, 2500, 500}}, "Espèces", "awa", autorisee);   // 4 500
    // 6 000 less 2 500 = 3 500, below the 4 000 cost, so it is listed among the sales below cost.
    sales::finaliser_vente({{b, 1, 6000, 2500}}, "Espèces", "awa", autorisee);  // below 4 000
    horloge::fixer("2024-05-14T12:00:00");
    sales::Conditions ticket;
    ticket.remise_ticket = 100;
    ticket.autorisation = remises::autorisation_demo("patron");
    // A 100 ticket discount on the 14th, outside today's period.
    sales::finaliser_vente({{c, 1, 1500}}, "Espèces", "admin", ticket);
    horloge::fixer("2024-05-15T18:00:00");

    QWidget fenetre;
    ReportsView vue(&fenetre);
    auto* onglet = enfant<QWidget>(&vue, "Remises");
    ASSERT_NE(onglet, nullptr);
    EXPECT_EQ(enfant<QLabel>(onglet, "label_periode_remises")->text(), "Le 15/05/2024");
    auto* t = table(onglet, "table_remises");
    EXPECT_EQ(test::entetes(t), QStringList({"Date", "Vendeur", "Ventes remisées", "Remises",
                                             "Autorisées", "Autorisées par"}));
    // Today's discounts, 500 + 2 500 = 3 000, on two sales that were both authorised.
    EXPECT_THAT(lignes(t),
                ElementsAre(QStringList{"15/05/2024", "awa", "2", "3 000 FCFA", "2", "patron"}));
    EXPECT_EQ(enfant<QLabel>(onglet, "label_total_remises")->text(),
              "2 vente(s) remisée(s), 3 000 FCFA de remises en tout.");
    auto sous_cout = lignes(table(onglet, "table_sous_cout"));
    ASSERT_EQ(sous_cout.size(), 1u);
    // mid(1) drops the first column; the rest are date, seller, price sold, cost and who
    // authorised it.
    EXPECT_EQ(sous_cout[0].mid(1),
              (QStringList{"15/05/2024 12:00", "awa", "3 500 FCFA", "4 000 FCFA", "patron"}));

    enfant(onglet, "bouton_remises_mois")->click();
    // The month gives one row per day and seller, oldest day first.
    EXPECT_THAT(lignes(t),
                ElementsAre(QStringList{"14/05/2024", "admin", "1", "100 FCFA", "1", "patron"},
                            QStringList{"15/05/2024", "awa", "2", "3 000 FCFA", "2", "patron"}));
    // Any period typed, as in the payments tab.
    enfant<QLineEdit>(onglet, "entree_remises_du")->setText("14/05/2024");
    enfant<QLineEdit>(onglet, "entree_remises_au")->setText("14/05/2024");
    enfant(onglet, "bouton_voir_remises")->click();
    EXPECT_EQ(lignes(t).size(), 1u);
    // The 14th had no sale below cost.
    EXPECT_EQ(nb_lignes(onglet, "table_sous_cout"), 0);
    horloge::fixer("2024-06-01T08:00:00");
    // The refresh takes the discounts tab back to today as well, an empty 1 June.
    enfant(&vue, "bouton_rafraichir")->click();
    EXPECT_EQ(enfant<QLabel>(onglet, "label_total_remises")->text(),
              "Aucune remise sur la période.");
    EXPECT_TRUE(boites.affichees().empty());
}

TEST_F(EcranRapports, LesMargesEtLeRapportDuJourDUneSeuleCaisse) {
    boutique();
    // A second till sells on the same day as the first.
    config::CAISSE = "Comptoir 2";
    horloge::fixer("2024-05-15T19:00:00");
    sales::finaliser_vente({{b, 1, 6000}}, "Espèces", "kofi");
    config::CAISSE = config::CAISSE_DEFAUT;
    QWidget fenetre;
    ReportsView vue(&fenetre);
    auto* menu = test::enfant<QComboBox>(&vue, "menu_caisse");
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->itemText(0), "Toutes les caisses");
    EXPECT_EQ(menu->itemText(1), "Caisse 1");
    EXPECT_EQ(menu->itemText(2), "Comptoir 2");
    // All tills: 10 000 + 6 000 = 16 000 turnover, 4 500 + 2 000 = 6 500 profit, 6 500 / 16 000 =
    // 40,6 %.
    EXPECT_EQ(resume(&vue), "CA 16 000 FCFA   •   Bénéfice 6 500 FCFA   •   Marge 40,6 %");

    menu->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not on setCurrentIndex, so the signal is
    // emitted by hand.
    emit menu->activated(2);
    EXPECT_EQ(resume(&vue), "CA 6 000 FCFA   •   Bénéfice 2 000 FCFA   •   Marge 33,3 %");
    enfant(&vue, "bouton_mois")->click();
    // The chosen till stays in force when the period changes.
    EXPECT_EQ(resume(&vue), "CA 6 000 FCFA   •   Bénéfice 2 000 FCFA   •   Marge 33,3 %");
    menu->setCurrentIndex(1);
    emit menu->activated(1);
    // Caisse 1 over the month gives the boutique's figures: 15 000, 7 500, 50,0 %.
    EXPECT_EQ(resume(&vue), "CA 15 000 FCFA   •   Bénéfice 7 500 FCFA   •   Marge 50,0 %");

    // The day report of one till says which and counts its sales only.
    DailyReportDialog jour(&vue, std::string("Comptoir 2"));
    EXPECT_EQ(test::enfant<QLabel>(&jour, "label_caisse")->text(), "Caisse : Comptoir 2");
    // rapport_journee counts one sale for Comptoir 2 and all three when no till is given.
    EXPECT_EQ(
        reports::rapport_journee(std::string("2024-05-15"), std::string("Comptoir 2")).nb_ventes,
        1);
    EXPECT_EQ(reports::rapport_journee(std::string("2024-05-15")).nb_ventes, 3);
    EXPECT_TRUE(boites.affichees().empty());
}

// A refresh reads every figure in one scope of the store, the same figures the screen's
// own period buttons read, a return of yesterday's sale taken off today; the sessions tab
// lists today's drawers and those left open, in statements that do not grow with the
// drawers of the past.
TEST_F(EcranRapports, UnRafraichissementUneLectureMemesChiffres) {
    boutique();
    // Opens and closes one session a day in April, n days from day premier, each counted with no
    // difference.
    auto sessions_d_avril = [](int premier, int n) {
        for (int j = premier; j < premier + n; ++j) {
            char jour[32];
            std::snprintf(jour, sizeof jour, "2024-04-%02dT", j);
            horloge::fixer(std::string(jour) + "08:00:00");
            const auto id = caisse::ouvrir_session("moussa", 1000);
            horloge::fixer(std::string(jour) + "19:00:00");
            caisse::cloturer_session(id, 1000, {}, "moussa");
        }
    };
    sessions_d_avril(1, 2);
    horloge::fixer("2024-05-14T08:00:00");
    const auto hier = caisse::ouvrir_session("awa", 2000);
    horloge::fixer("2024-05-14T08:30:00");
    const auto oubliee = caisse::ouvrir_session("ibou", 3000);
    horloge::fixer("2024-05-14T19:00:00");
    caisse::cloturer_session(hier, 2000, {}, "awa");
    horloge::fixer("2024-05-15T08:00:00");
    const auto juste = caisse::ouvrir_session("awa", 5000);
    horloge::fixer("2024-05-15T12:00:00");
    caisse::cloturer_session(juste, 4500, {}, "awa");
    // Yesterday's sale of two cases: one comes back tonight, refunded in cash.
    horloge::fixer("2024-05-15T23:59:45");
    const auto ligne = retours::etat_retours(2).lignes.at(0).sale_item_id;
    // One coque from the 14th's sale is refunded on the 15th: 2 500 in cash.
    retours::enregistrer_retour(2, {{ligne, 1}}, "Espèces", "admin");

    QWidget fenetre;
    ReportsView vue(&fenetre);
    auto* sessions = enfant<tk::VueTable>(&vue, "table_sessions");
    // Only today's session and the one left open; yesterday's closed one and April's are left out.
    EXPECT_EQ(test::ids(sessions), (std::vector<std::int64_t>{juste, oubliee}));
    EXPECT_THAT(lignes(sessions),
                ElementsAre(QStringList{"Caisse 1", "awa", "15/05/2024 08:00", "15/05/2024 12:00",
                                        "5 000 FCFA", "4 500 FCFA", "-500 FCFA"},
                            QStringList{"Caisse 1", "ibou", "14/05/2024 08:30", "Ouverte",
                                        "3 000 FCFA", "", ""}));

    // Read for the number of store scopes and of statements naming a given table since it was made
    // or reset.
    test::EspionBase espion;
    vue.on_show();
    // The whole refresh reads in a single scope.
    EXPECT_EQ(espion.scopes(), 1);
    const auto lectures_sessions = espion.executions("cash_session");
    // The same figures as each tab reads for today by its own button.
    EXPECT_EQ(carte(&vue, "carte_ventes")->text(), "2");
    EXPECT_EQ(carte(&vue, "carte_ca")->text(), "7 500 FCFA");  // 10 000 less 2 500 refunded
    // The profit card matches marge_periode for the same day.
    const reports::MargePeriode marge = reports::marge_periode("2024-05-15", "2024-05-15");
    EXPECT_EQ(carte(&vue, "carte_benefice")->text(),
              QString::fromStdString(config::format_prix(marge.benefice)));
    const auto marges = lignes(table(&vue, "table_marges"));
    const QString paiements = enfant<QLabel>(&vue, "label_especes_caisse")->text();
    const auto table_paiements = lignes(table(&vue, "table_paiements"));
    const auto remises = lignes(table(&vue, "table_remises"));
    const auto liste = lignes(sessions);
    // Each tab's own day button must show exactly what the refresh showed.
    enfant(&vue, "bouton_jour")->click();
    enfant(&vue, "bouton_paiements_jour")->click();
    enfant(&vue, "bouton_remises_jour")->click();
    enfant(&vue, "bouton_sessions_jour")->click();
    EXPECT_EQ(lignes(table(&vue, "table_marges")), marges);
    ASSERT_EQ(marges.size(), marge.par_produit.size());
    EXPECT_EQ(marges.front().at(0), QString::fromStdString(marge.par_produit.front().sku));
    EXPECT_EQ(enfant<QLabel>(&vue, "label_especes_caisse")->text(), paiements);
    EXPECT_EQ(lignes(table(&vue, "table_paiements")), table_paiements);
    EXPECT_EQ(lignes(table(&vue, "table_remises")), remises);
    EXPECT_EQ(lignes(sessions), liste);

    // Twenty more drawers counted in April: no statement more.
    sessions_d_avril(3, 20);
    horloge::fixer("2024-05-15T23:59:50");
    espion.remise_a_zero();
    vue.on_show();
    EXPECT_EQ(espion.scopes(), 1);
    EXPECT_EQ(espion.executions("cash_session"), lectures_sessions);

    // Every drawer on demand, newest first.
    enfant(&vue, "bouton_sessions_tout")->click();
    // 2 + 20 April sessions and the 3 of May make 25; the first May session is third, after
    // today's and the one opened at 08:30 on the 14th.
    EXPECT_EQ(test::ids(sessions).size(), 25u);
    EXPECT_EQ(test::ids(sessions)[2], hier);
    EXPECT_TRUE(boites.affichees().empty());
}
