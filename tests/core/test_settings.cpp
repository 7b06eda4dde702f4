/*
 * Tests for the shop settings store: settings::set_many writes the allowed keys into the settings
 * table, settings::get_all and settings::est_configure read it, and settings::charger_dans_config
 * copies the acceptable values onto the config globals. Each test starts from the test::AvecBase
 * fixture and works through those calls or the table itself. Some tests check what the table
 * holds, some check the config globals after loading, and one checks that a failing batch leaves
 * the table untouched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/config.h"
#include "core/settings.h"
#include "database/db.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace {

using Reglages = test::AvecBase;

// Stored rows straight from the table, NULLs shown as "<NULL>".
std::map<std::string, std::string> lignes() {
    // Reads the table with plain SQL rather than through settings, so a test can compare what
    // set_many stored with what get_all reports.
    return db::db_cursor([](db::Curseur& cur) {
        std::map<std::string, std::string> m;
        for (const auto& l : cur.tous("SELECT cle, valeur FROM settings"))
            m[l.texte("cle")] = l.est_null("valeur") ? "<NULL>" : l.texte("valeur");
        return m;
    });
}

// Upserts one row directly, bypassing set_many, so each overlay case puts exactly the raw key and
// value it names into the table.
void stocker_brut(const std::string& cle, const std::string& valeur) {
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO settings (cle, valeur) VALUES (?, ?)"
            " ON CONFLICT(cle) DO UPDATE SET valeur = excluded.valeur",
            cle, valeur);
    });
}

// With an empty table, loading must leave every config default as it is; the four asserts pin
// those defaults.
TEST_F(Reglages, NothingStoredChangesNothing) {
    EXPECT_TRUE(settings::get_all().empty());
    EXPECT_FALSE(settings::est_configure());
    settings::charger_dans_config();
    EXPECT_EQ(config::NOM_BOUTIQUE, "Ma Boutique");
    EXPECT_EQ(config::PIED_TICKET, "Merci de votre visite !");
    EXPECT_EQ(config::DECIMALES, 0);
    EXPECT_EQ(config::LARGEUR_TICKET_MM, 58);
}

// A missing table is read like an empty one: no exception escapes, and the config keeps its
// defaults.
TEST_F(Reglages, UnreadableTableGivesAnEmptyMapping) {
    db::db_cursor([](db::Curseur& cur) { cur.executer("DROP TABLE settings"); });
    EXPECT_TRUE(settings::get_all().empty());
    EXPECT_FALSE(settings::est_configure());
    EXPECT_NO_THROW(settings::charger_dans_config());
    EXPECT_EQ(config::NOM_BOUTIQUE, "Ma Boutique");
}

// Keys outside the seven are dropped, including the lowercase key's uppercase spelling "DEVISE". A
// nullopt value is stored as an empty string rather than NULL, so lignes() shows "" and not
// "<NULL>".
TEST_F(Reglages, SetManyUpsertsTheSevenKeysOnly) {
    settings::set_many({{"nom_boutique", "Chez Awa"},
                        {"adresse", std::nullopt},
                        {"theme", "light"},
                        {"DEVISE", "EUR"}});
    // A second call updates the existing "nom_boutique" row and adds "decimales" next to the rows
    // already there.
    settings::set_many({{"nom_boutique", "Chez Awa & Fils"}, {"decimales", "2"}});
    EXPECT_EQ(lignes(),
              (std::map<std::string, std::string>{
                  {"adresse", ""}, {"decimales", "2"}, {"nom_boutique", "Chez Awa & Fils"}}));
    EXPECT_EQ(settings::get_all(), lignes());
    EXPECT_TRUE(settings::est_configure());
}

// The trigger is written in PL/pgSQL when the tests run on a server and in SQLite syntax
// otherwise; both reject only the "telephone" insert.
TEST_F(Reglages, BatchIsStoredEntirelyOrNotAtAll) {
    db::db_cursor([](db::Curseur& cur) {
        if (test::sur_serveur())
            cur.script(
                "CREATE FUNCTION refus() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                " RAISE EXCEPTION 'disque plein'; END $$;"
                "CREATE TRIGGER refus BEFORE INSERT ON settings FOR EACH ROW"
                " WHEN (NEW.cle = 'telephone') EXECUTE FUNCTION refus()");
        else
            cur.script(
                "CREATE TRIGGER refus BEFORE INSERT ON settings WHEN NEW.cle = 'telephone' "
                "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    });
    // "nom_boutique" is written before "telephone" fails.
    EXPECT_THROW(settings::set_many({{"nom_boutique", "X"}, {"telephone", "77 000 00 00"}}),
                 db::ErreurBase);
    // The earlier "nom_boutique" write is gone as well, so the whole batch must run in a single
    // transaction that is rolled back.
    EXPECT_TRUE(lignes().empty());
}

// A name made only of blanks counts as unset, both for est_configure and for the overlay.
TEST_F(Reglages, BlankShopNameIsNotASetUp) {
    settings::set_many({{"nom_boutique", "   "}});
    EXPECT_FALSE(settings::est_configure());
    settings::charger_dans_config();
    EXPECT_EQ(config::NOM_BOUTIQUE, "Ma Boutique");
}

// Each case stores one raw value, loads it, and counts it as accepted if the matching config field
// no longer holds its sentinel.
TEST_F(Reglages, OverlayAcceptanceRules) {
    struct Cas {
        const char* cle;
        const char* valeur;
        bool accepte;
    };
    // From these cases: nom_boutique and devise must be non-blank after trimming; adresse,
    // telephone and pied_ticket accept the empty string; decimales must be plain ASCII digits,
    // optionally framed by blanks, from 0 to 20; largeur_ticket must be 58 or 80, with no leading
    // zero or suffix.
    const std::vector<Cas> cas = {
        {"nom_boutique", "  Chez Awa  ", true},
        {"nom_boutique", " \t ", false},
        {"nom_boutique", "", false},
        {"adresse", "", true},
        {"adresse", "  Rue 10, Dakar ", true},
        {"telephone", "", true},
        {"devise", " XOF ", true},
        {"devise", "  ", false},
        {"decimales", "2", true},
        {"decimales", " 2 ", true},
        {"decimales", "0", true},
        {"decimales", "20", true},
        {"decimales", "2.5", false},
        {"decimales", "-1", false},
        {"decimales", "+2", false},
        {"decimales", "deux", false},
        {"decimales", "", false},
        {"decimales", "1 2", false},
        {"decimales", "٣", false},  // a digit of another script
        // Mended: a count this large would fill every amount with zeros or overflow.
        {"decimales", "21", false},
        {"decimales", "1000000", false},
        {"decimales", "99999999999999999999999", false},
        {"pied_ticket", "", true},
        {"largeur_ticket", "80", true},
        {"largeur_ticket", " 80 ", true},
        {"largeur_ticket", "58", true},
        {"largeur_ticket", "72", false},
        {"largeur_ticket", "80mm", false},
        {"largeur_ticket", "080", false},
    };
    for (const Cas& c : cas) {
        // Reset first, so a value accepted in one case does not carry over into the next.
        config::valeurs_par_defaut();
        // A recognisable current value, distinct from anything the case may set.
        config::NOM_BOUTIQUE = config::ADRESSE_BOUTIQUE = config::TEL_BOUTIQUE = config::DEVISE =
            config::PIED_TICKET = "avant";
        // 7 and 99 appear in no accepted case, so a value that was accepted can never be mistaken
        // for the sentinel.
        config::DECIMALES = 7;
        config::LARGEUR_TICKET_MM = 99;
        db::db_cursor([](db::Curseur& cur) { cur.executer("DELETE FROM settings"); });
        stocker_brut(c.cle, c.valeur);

        settings::charger_dans_config();
        const std::string cle = c.cle;
        std::string lu;
        if (cle == "nom_boutique")
            lu = config::NOM_BOUTIQUE;
        if (cle == "adresse")
            lu = config::ADRESSE_BOUTIQUE;
        if (cle == "telephone")
            lu = config::TEL_BOUTIQUE;
        if (cle == "devise")
            lu = config::DEVISE;
        if (cle == "pied_ticket")
            lu = config::PIED_TICKET;
        if (cle == "decimales")
            lu = config::DECIMALES == 7 ? "avant" : std::to_string(config::DECIMALES);
        if (cle == "largeur_ticket")
            lu = config::LARGEUR_TICKET_MM == 99 ? "avant"
                                                 : std::to_string(config::LARGEUR_TICKET_MM);
        EXPECT_EQ(lu != "avant", c.accepte) << c.cle << "=\"" << c.valeur << "\" -> " << lu;
    }
}

// Trimming is applied only to nom_boutique, devise, decimales and largeur_ticket; the address
// keeps its blanks, and empty telephone and footer values are taken as they are.
TEST_F(Reglages, OverlayTakesTrimmedOrUnchangedValues) {
    settings::set_many({{"nom_boutique", "  Chez Awa  "},
                        {"adresse", " Rue 10 "},
                        {"telephone", ""},
                        {"devise", " XOF "},
                        {"decimales", " 02 "},
                        {"pied_ticket", ""},
                        {"largeur_ticket", " 80 "}});
    // Gives the telephone a non-empty value, to show that a stored empty string replaces it
    // instead of being skipped.
    config::TEL_BOUTIQUE = "33 000 00 00";
    settings::charger_dans_config();
    EXPECT_EQ(config::NOM_BOUTIQUE, "Chez Awa");
    EXPECT_EQ(config::ADRESSE_BOUTIQUE, " Rue 10 ");
    EXPECT_EQ(config::TEL_BOUTIQUE, "");
    EXPECT_EQ(config::DEVISE, "XOF");
    // " 02 " is trimmed and then read as 2.
    EXPECT_EQ(config::DECIMALES, 2);
    EXPECT_EQ(config::PIED_TICKET, "");
    EXPECT_EQ(config::LARGEUR_TICKET_MM, 80);
    // With 2 decimals and the currency "XOF", 1234.5 is formatted with a space as the thousands
    // separator and two decimal places.
    EXPECT_EQ(config::format_prix(1234.5), "1 234.50 XOF");
}

// Loading does not go back to defaults first: a rejected value leaves whatever an earlier load
// set.
TEST_F(Reglages, RejectedValueKeepsAnEarlierOverlay) {
    settings::set_many({{"decimales", "2"}, {"devise", "EUR"}});
    settings::charger_dans_config();
    // 25 is above the 20 limit and " " is blank, so both values are refused.
    settings::set_many({{"decimales", "25"}, {"devise", " "}});
    settings::charger_dans_config();
    EXPECT_EQ(config::DECIMALES, 2);
    EXPECT_EQ(config::DEVISE, "EUR");
}

}  // namespace
