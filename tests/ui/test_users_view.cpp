/*
 * Tests the accounts screen and its creation dialog by finding widgets by object name, clicking
 * them, and checking both the table the view shows and what is stored in the users table. The
 * fixture creates two accounts and then builds the view for a logged-in id. Every message box goes
 * through an automaton: answers are queued before the click that asks for them, and relever()
 * returns and clears the boxes shown since the last call. An account added behind the view's back
 * appears only after on_show() reloads the table.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <QTest>

#include "base/horloge.h"
#include "core/auth.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/users_view.h"

using namespace ui;
using ::testing::ElementsAre;
namespace tk = ui::toolkit;
using tk::boites::Genre;

namespace {

// An administrator "patron" at work on the accounts screen, beside a seller "awa".
class EcranUtilisateurs : public test::AvecBase {
protected:
    // Both accounts exist before any view is built, and patron is the only admin, which the
    // last-administrator test relies on.
    EcranUtilisateurs() {
        id_patron = test::compte("patron", "admin");
        id_awa = test::compte("awa", "vendeur");
    }

    // The view as the main window would build it, for the logged-in `id`.
    UsersView& ouvrir(std::int64_t id, const std::string& nom = "patron") {
        // The session always carries the admin role, whatever id is passed. Assigning vue destroys
        // any earlier view, and the view is parented to fond so it is shown inside it.
        vue = std::make_unique<UsersView>(&fond, auth::Utilisateur{id, nom, "admin", false});
        fond.resize(800, 600);
        fond.show();
        return *vue;
    }

    // Looked up by object name on each call rather than cached, so the helpers still work after
    // the view rebuilds its rows.
    QTreeView* table() { return test::enfant<QTreeView>(vue.get(), "table_utilisateurs"); }
    int nb_lignes() { return table()->model()->rowCount(); }
    void cliquer(const char* bouton) { test::enfant<QPushButton>(vue.get(), bouton)->click(); }
    void choisir(std::int64_t id) { test::selectionner(table(), id); }
    // Each shown row: name, role, date.
    std::vector<QStringList> lignes() {
        std::vector<QStringList> r;
        for (int i = 0; i < nb_lignes(); ++i)
            r.push_back(test::rangee_n(table(), i));
        return r;
    }
    // Column 1 is the role, so this reads what the view shows rather than what is stored.
    QString role_affiche(std::int64_t id) { return test::rangee(table(), id).at(1); }

    std::int64_t id_patron, id_awa;
    QWidget fond;
    std::unique_ptr<UsersView> vue;
    tk::boites::Automate boites;
};

// Reads the stored role straight from the database, bypassing the view, so a refused action can be
// shown to have left the data as it was.
std::string role_stocke(std::int64_t id) {
    return db::db_cursor([&](db::Curseur& cur) {
        return *cur.scalaire<std::string>("SELECT role FROM users WHERE id = ?", id);
    });
}

// Writes any text, or SQL NULL, into date_creation, so a test can store values that are not
// timestamps.
void dater(std::int64_t id, std::optional<std::string> date) {
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("UPDATE users SET date_creation = ? WHERE id = ?", date, id);
    });
}

}  // namespace

// An ISO timestamp, with or without a time, becomes dd/mm/yyyy: "2024-03-07T18:45:02" gives
// "07/03/2024". Text that does not parse, including the impossible 31 February, is shown
// unchanged. Both empty text and NULL show as empty.
TEST(DateCreation, TimestampTexteOuRien) {
    struct Cas {
        std::optional<std::string> stockee;
        const char* affichee;
    };
    for (const Cas& c :
         {Cas{"2024-03-07T18:45:02", "07/03/2024"}, Cas{"2024-03-07", "07/03/2024"},
          Cas{"importé", "importé"}, Cas{"2024-02-31T10:00:00", "2024-02-31T10:00:00"}, Cas{"", ""},
          Cas{std::nullopt, ""}}) {
        // The streamed stored value names the failing case, and "(nul)" marks the NULL one.
        EXPECT_EQ(detail::date_creation(c.stockee), QString::fromUtf8(c.affichee))
            << c.stockee.value_or("(nul)");
    }
}

// Rows are ordered by role, then by name: patron (admin) comes before awa (vendeur). A stored date
// that is not a timestamp is shown as stored.
TEST_F(EcranUtilisateurs, TableParRoleEtNomRechargeeAChaqueAffichage) {
    dater(id_awa, "ancien compte");
    ouvrir(id_patron);
    EXPECT_EQ(test::entetes(table()),
              QStringList({"Nom d'utilisateur", "Rôle", "Créé le", "État"}));
    EXPECT_EQ(table()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_THAT(lignes(), ElementsAre(QStringList{"patron", "admin", "01/01/2024", ""},
                                      QStringList{"awa", "vendeur", "ancien compte", ""}));

    // An account locked by failed logins reads so, with the time left.
    horloge::fixer("2026-05-04T10:00:00");
    // After MAX_ECHECS wrong passwords the account is locked. The lock exception is caught so that
    // the loop runs every attempt.
    for (int i = 0; i < auth::MAX_ECHECS; ++i) {
        try {
            auth::authentifier("awa", "faux");
        } catch (const auth::CompteVerrouille&) {
        }
    }
    vue->on_show();
    // The lock was taken at 10:00 and shows 5 minutes left. After the clock moves on 2 minutes,
    // the next reload shows 3.
    EXPECT_EQ(test::rangee(table(), id_awa).at(3), "Bloqué (5 min)");
    horloge::avancer(std::chrono::minutes(2));
    vue->on_show();
    EXPECT_EQ(test::rangee(table(), id_awa).at(3), "Bloqué (3 min)");

    std::int64_t zoe = test::compte("Zoé", "admin");
    // Still 2 rows: the new account is not shown until the next on_show().
    EXPECT_EQ(nb_lignes(), 2);
    vue->on_show();
    // Plain text order: capitals come first.
    EXPECT_THAT(test::ids(table()), ElementsAre(zoe, id_patron, id_awa));
    // Nothing in the reloads or the lock produced a message box.
    EXPECT_TRUE(boites.affichees().empty());
}

TEST_F(EcranUtilisateurs, SansSelectionChaqueActionDemandeUnChoixEtRienDAutre) {
    ouvrir(id_patron);
    for (const char* bouton : {"changer_mdp", "changer_role", "supprimer"}) {
        // With no row chosen, each action shows only the information box, changes nothing and
        // reloads nothing.
        cliquer(bouton);
        auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u) << bouton;
        EXPECT_EQ(b[0].genre, Genre::information);
        EXPECT_EQ(b[0].titre, "Sélection");
        EXPECT_EQ(b[0].texte, "Sélectionnez un utilisateur.");
    }
    EXPECT_EQ(boites.sans_reponse(), 0);
    EXPECT_EQ(role_stocke(id_patron), "admin");
    EXPECT_EQ(nb_lignes(), 2);
}

TEST_F(EcranUtilisateurs, ChangerLeMotDePasse) {
    ouvrir(id_patron);
    choisir(id_awa);

    // Blanks around it are part of the password.
    boites.repondre_saisie(QStringLiteral("  neuf  "));
    // The queued text answers the masked input box, and a success box follows.
    cliquer("changer_mdp");
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::saisie);
    EXPECT_EQ(b[0].titre, "Mot de passe");
    EXPECT_EQ(b[0].texte, "Nouveau mot de passe :");
    EXPECT_TRUE(b[0].masque);
    EXPECT_EQ(b[1].genre, Genre::information);
    EXPECT_EQ(b[1].titre, "OK");
    EXPECT_EQ(b[1].texte, "Mot de passe modifié.");
    // Set by someone else: awa chooses her own at her next login.
    EXPECT_TRUE(auth::authentifier("awa", "  neuf  ")->doit_changer_mdp);
    // The password is not trimmed, so the text without its spaces fails to log in.
    EXPECT_FALSE(auth::authentifier("awa", "neuf"));

    // Too short: refused with the rule's sentence, the password stays.
    boites.repondre_saisie(QStringLiteral("abc"));
    // "abc" has 3 characters, below the minimum of 4. After the input box comes only the error
    // box.
    cliquer("changer_mdp");
    b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].genre, Genre::erreur);
    EXPECT_EQ(b[1].titre, "Erreur");
    EXPECT_EQ(b[1].texte, "Le mot de passe doit faire au moins 4 caractères.");

    // Confirmed empty, or cancelled: nothing more.
    boites.repondre_saisie(QString());
    // The answers are used in order, one per click: an empty confirmed text, then a cancel. Each
    // leaves only the input box.
    boites.repondre_saisie(std::nullopt);
    cliquer("changer_mdp");
    cliquer("changer_mdp");
    b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::saisie);
    EXPECT_EQ(b[1].genre, Genre::saisie);
    EXPECT_TRUE(auth::authentifier("awa", "  neuf  "));
}

TEST_F(EcranUtilisateurs, PasserUnVendeurAdministrateur) {
    ouvrir(id_patron);
    choisir(id_awa);
    // Answering no leaves the stored role as it was.
    boites.repondre_oui_non(false);
    cliquer("changer_role");
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::oui_non);
    EXPECT_EQ(b[0].titre, "Changer le rôle");
    EXPECT_EQ(b[0].texte, "Passer « awa » du rôle vendeur à admin ?");
    EXPECT_EQ(role_stocke(id_awa), "vendeur");

    boites.repondre_oui_non(true);
    cliquer("changer_role");
    // Only the question box is shown; a successful change adds no message.
    EXPECT_EQ(boites.relever().size(), 1u);
    EXPECT_EQ(role_stocke(id_awa), "admin");
    EXPECT_EQ(role_affiche(id_awa), "admin");
}

TEST_F(EcranUtilisateurs, LeDernierAdministrateurResteAdministrateur) {
    ouvrir(id_patron);
    choisir(id_patron);
    boites.repondre_oui_non(true);
    // Patron is the only admin, so the change is refused after the confirmation, and the stored
    // and shown roles both stay admin.
    cliquer("changer_role");
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].texte, "Passer « patron » du rôle admin à vendeur ?");
    EXPECT_EQ(b[1].genre, Genre::erreur);
    EXPECT_EQ(b[1].titre, "Erreur");
    EXPECT_EQ(b[1].texte, "Impossible : c'est le dernier administrateur.");
    EXPECT_EQ(role_stocke(id_patron), "admin");
    EXPECT_EQ(role_affiche(id_patron), "admin");

    // With a second administrator the patron may step down; that one is then the last,
    // and the patron cannot delete it.
    std::int64_t chef = test::compte("chef", "admin");
    // Reloads the table so that chef can be selected.
    vue->on_show();
    choisir(id_patron);
    boites.repondre_oui_non(true);
    cliquer("changer_role");
    // Now chef is the only admin.
    EXPECT_EQ(role_affiche(id_patron), "vendeur");
    choisir(chef);
    boites.repondre_oui_non(true);
    cliquer("supprimer");
    b = boites.relever();
    // The boxes were not cleared after the role change, so b[0] is its question, b[1] asks to
    // confirm the deletion, and b[2] is the refusal. All three rows stay.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[1].titre, "Confirmer");
    EXPECT_EQ(b[1].texte, "Supprimer cet utilisateur ?");
    EXPECT_EQ(b[2].genre, Genre::erreur);
    EXPECT_EQ(b[2].texte, "Impossible de supprimer le dernier administrateur.");
    EXPECT_EQ(nb_lignes(), 3);
}

TEST_F(EcranUtilisateurs, SupprimerUnCompte) {
    ouvrir(id_patron);
    // One's own account: refused before any question.
    choisir(id_patron);
    // Deleting one's own account is refused before any confirmation is asked, so no answer is
    // queued.
    cliquer("supprimer");
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::avertissement);
    EXPECT_EQ(b[0].titre, "Action refusée");
    EXPECT_EQ(b[0].texte, "Vous ne pouvez pas supprimer votre propre compte.");

    choisir(id_awa);
    boites.repondre_oui_non(false);
    cliquer("supprimer");
    // A "no" answer keeps both rows.
    EXPECT_EQ(nb_lignes(), 2);
    boites.repondre_oui_non(true);
    cliquer("supprimer");
    EXPECT_THAT(test::ids(table()), ElementsAre(id_patron));
    EXPECT_EQ(auth::lister_utilisateurs().size(), 1u);
}

TEST_F(EcranUtilisateurs, NouveauCompteParLeDialogue) {
    ouvrir(id_patron);
    cliquer("nouvel_utilisateur");
    auto* d = test::fenetre_visible<UserDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Nouvel utilisateur");
    EXPECT_EQ(d->size(), QSize(360, 340));
    EXPECT_TRUE(d->isModal());
    auto* nom = test::enfant<QLineEdit>(d, "nom");
    auto* mdp = test::enfant<QLineEdit>(d, "mdp");
    auto* role = test::enfant<QComboBox>(d, "role");
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Password);
    ASSERT_EQ(role->count(), 2);
    EXPECT_EQ(role->itemText(0), "vendeur");
    EXPECT_EQ(role->itemText(1), "admin");
    EXPECT_EQ(role->currentText(), "vendeur");

    // A name already taken: the sentence, and the dialog stays with what was typed.
    test::taper(nom, " awa ");
    test::taper(mdp, "xxxx");
    // Names are trimmed for the uniqueness check, so " awa " is reported as « awa ». The fields
    // keep what was typed, spaces included.
    test::enfant<QPushButton>(d, "creer")->click();
    auto b = boites.relever();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_EQ(b[0].texte, "Le nom « awa » est déjà pris.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(nom->text(), " awa ");
    EXPECT_EQ(mdp->text(), "xxxx");
    EXPECT_EQ(nb_lignes(), 2);

    // Another name, as administrator: created, the table reloaded, the dialog gone.
    nom->clear();
    test::taper(nom, "Binta");
    role->setFocus();
    // Moves the combo box from vendeur (index 0) to admin (index 1).
    QTest::keyClick(role, Qt::Key_Down);  // from the keyboard
    test::enfant<QPushButton>(d, "creer")->click();
    // A successful creation shows no box.
    EXPECT_TRUE(boites.relever().empty());
    EXPECT_EQ(test::fenetre_visible<UserDialog>(), nullptr);
    ASSERT_EQ(nb_lignes(), 3);
    // Binta is an admin, and "B" sorts before "p", so Binta takes the first row.
    EXPECT_EQ(lignes()[0].mid(0, 2), QStringList({"Binta", "admin"}));
    EXPECT_TRUE(auth::authentifier("Binta", "xxxx"));

    // "Annuler" creates nothing.
    cliquer("nouvel_utilisateur");
    d = test::fenetre_visible<UserDialog>();
    ASSERT_NE(d, nullptr);
    test::taper(test::enfant<QLineEdit>(d, "nom"), "fatou");
    test::taper(test::enfant<QLineEdit>(d, "mdp"), "secret");
    test::enfant<QPushButton>(d, "annuler")->click();
    EXPECT_EQ(test::fenetre_visible<UserDialog>(), nullptr);
    // Cancelling leaves the count at the three existing accounts.
    EXPECT_EQ(auth::lister_utilisateurs().size(), 3u);
}
