/*
 * Checks the login window through its widgets against a test database with one vendeur account,
 * whose password is secret. essayer types a name and password and submits by Enter or by the
 * button. The tests then read the error label, whether the window is still visible, and the user
 * the window hands back. Covered are the fixed layout and keyboard behaviour, messages that count
 * down failed attempts before locking, trimming and case folding of the name, and a forced
 * password change. That change runs in a modal dialog that opens over the window for an account
 * flagged to replace its default password.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/config.h"
#include "base/horloge.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"
#include "ui/toolkit/boites.h"

using namespace std::chrono_literals;
using ui::ChangePasswordDialog;
using ui::LoginWindow;

namespace {

// The automaton is declared before the window, so it exists before the window is built and catches
// any box the window shows. The account is created afterwards, in the constructor body.
class Connexion : public test::AvecBase {
protected:
    Connexion() {
        test::compte("caissier", "vendeur", "secret");
        fenetre.show();
    }
    // Deletes every change-password dialog still parented to the window before the members are
    // torn down.
    ~Connexion() override {
        for (auto* d : fenetre.findChildren<ChangePasswordDialog*>())
            delete d;
    }

    QLineEdit* nom() { return test::enfant<QLineEdit>(&fenetre, "entree_nom"); }
    QLineEdit* mdp() { return test::enfant<QLineEdit>(&fenetre, "entree_mdp"); }
    QString erreur() { return test::enfant<QLabel>(&fenetre, "label_erreur")->text(); }
    bool fermee() { return !fenetre.isVisible(); }

    // Only the name entry is cleared before typing. The password entry is left as is, which works
    // because the window empties it after each refusal, as the tests check after every attempt.
    void essayer(const QString& n, const QString& m, bool par_entree = true) {
        nom()->clear();
        test::taper(nom(), n);
        test::taper(mdp(), m);
        if (par_entree)
            QTest::keyClick(mdp(), Qt::Key_Return);
        else
            test::enfant<QPushButton>(&fenetre, "bouton_connexion")->click();
    }

    // The forced-change dialog, open over the login window.
    ChangePasswordDialog* dialogue() {
        // A dialog that was closed stays a child of the window, so only a visible one counts as
        // the current dialog; null when none is open.
        for (auto* d : fenetre.findChildren<ChangePasswordDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    ui::toolkit::boites::Automate boites;
    LoginWindow fenetre;
};

}  // namespace

TEST_F(Connexion, FenetreTelleQuOuverte) {
    EXPECT_EQ(fenetre.windowTitle(), "Connexion — Vimarda 1.0.3");
    EXPECT_EQ(fenetre.size(), QSize(380, 420));
    EXPECT_EQ(fenetre.minimumSize(), fenetre.maximumSize());
    EXPECT_EQ(test::enfant<QLabel>(&fenetre, "label_boutique")->text(), "Ma Boutique");
    EXPECT_EQ(fenetre.focusWidget(), nom());
    EXPECT_EQ(mdp()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(erreur().isEmpty());

    // Enter in the user-name entry is bound to nothing; Escape does not close the window
    // (and with it the program).
    test::taper(nom(), "caissier");
    QTest::keyClick(nom(), Qt::Key_Return);
    QTest::keyClick(nom(), Qt::Key_Escape);
    // Neither key started an attempt: the failure count for the account is still 0.
    EXPECT_FALSE(fermee());
    EXPECT_EQ(auth::nb_echecs("caissier"), 0);

    // Tab follows the visual order: name, password, button.
    QTest::keyClick(nom(), Qt::Key_Tab);
    EXPECT_EQ(fenetre.focusWidget(), mdp());
    QTest::keyClick(mdp(), Qt::Key_Tab);
    EXPECT_EQ(fenetre.focusWidget()->objectName(), "bouton_connexion");
}

TEST_F(Connexion, EssaisRestantsPuisBlocage) {
    // Five wrong attempts on the same account, matched whatever the name's case. The first two
    // give the plain message, the third and fourth count down the attempts left (2, then 1), and
    // the fifth locks the account.
    const char* attendus[] = {
        "Identifiants incorrects.",
        "Identifiants incorrects.",
        "Identifiants incorrects. Encore 2 essais.",
        "Identifiants incorrects. Encore 1 essai.",
        "Compte temporairement bloqué après 5 tentatives. Réessayez dans 5 minutes.",
    };
    for (const char* attendu : attendus) {
        essayer("Caissier", "mauvais");
        EXPECT_EQ(erreur(), QString::fromUtf8(attendu));
        EXPECT_TRUE(mdp()->text().isEmpty());
        EXPECT_EQ(nom()->text(), "Caissier");  // the name stays
    }
    // Locked: even the right password is refused, with the minutes left.
    horloge::fixer(horloge::maintenant() + 150s);
    essayer("caissier", "secret", false);
    EXPECT_EQ(erreur(),
              "Compte temporairement bloqué après 5 tentatives. Réessayez dans 2 minutes.");
    EXPECT_TRUE(mdp()->text().isEmpty());
    EXPECT_FALSE(fenetre.user());
    EXPECT_TRUE(boites.affichees().empty());  // every refusal in the label, no box
}

TEST_F(Connexion, NomVideSansIndication) {
    // An empty name never gets the countdown. After four attempts it still reads the plain
    // message, where a real name would by then read "Encore 1 essai."
    for (int i = 0; i < 4; ++i)
        essayer("", "x");
    EXPECT_EQ(erreur(), "Identifiants incorrects.");
}

TEST_F(Connexion, ReussiteDetruitLaFenetre) {
    // Surrounding spaces and upper case are dropped: the user comes back with the stored
    // lower-case name and its role.
    essayer("  CAISSIER ", "secret");
    ASSERT_TRUE(fenetre.user());
    EXPECT_EQ(fenetre.user()->nom_utilisateur, "caissier");
    EXPECT_EQ(fenetre.user()->role, "vendeur");
    EXPECT_TRUE(fermee());
    EXPECT_FALSE(fenetre.isVisible());
}

TEST_F(Connexion, FermerLaFenetreNeDonneAucunUtilisateur) {
    fenetre.close();
    EXPECT_TRUE(fermee());
    EXPECT_FALSE(fenetre.user());
}

TEST_F(Connexion, ChangementForceRefusPuisReussite) {
    // Created with the change flag set, with admin as both role and password.
    auto id = test::compte("patron", "admin", "admin", true);

    // Closed without a new password: refused, and asked again at the next attempt.
    essayer("patron", "admin");
    ChangePasswordDialog* d = dialogue();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Nouveau mot de passe requis");
    EXPECT_EQ(d->size(), QSize(400, 340));
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->focusWidget()->objectName(), "entree_nouveau");
    // The Enter that logged in is not also taken for the new dialog's "Valider".
    EXPECT_EQ(test::enfant<QLabel>(d, "label_erreur")->text().toStdString(), "");
    bool explique = false;
    for (QLabel* l : d->findChildren<QLabel*>()) {
        explique |= l->text() ==
                    "Compte « patron » : le mot de passe par défaut doit être changé avant "
                    "la première utilisation.";
    }
    EXPECT_TRUE(explique);
    // Escape rejects the dialog. The login is refused with its own message, the password is
    // emptied, and the window stays open for another attempt.
    QTest::keyClick(test::enfant<QLineEdit>(d, "entree_nouveau"), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(erreur(), "Vous devez définir un nouveau mot de passe.");
    EXPECT_TRUE(mdp()->text().isEmpty());
    EXPECT_FALSE(fenetre.user());
    EXPECT_FALSE(fermee());

    essayer("patron", "admin", false);
    d = dialogue();
    ASSERT_NE(d, nullptr);
    auto* nouveau = test::enfant<QLineEdit>(d, "entree_nouveau");
    auto* confirmation = test::enfant<QLineEdit>(d, "entree_confirmation");
    struct Cas {
        const char* nouveau;
        const char* confirmation;
        const char* erreur;
    };
    // Each invalid pair keeps the dialog open with its message and leaves the entries as typed. A
    // 4-character mismatch fails on the mismatch; a matching 3-character pair fails on length.
    for (Cas c : {Cas{"abcd", "abce", "Les deux mots de passe diffèrent."},
                  Cas{"abc", "abc", "Le mot de passe doit faire au moins 4 caractères."}}) {
        nouveau->setText(c.nouveau);
        confirmation->setText(c.confirmation);
        QTest::keyClick(confirmation, Qt::Key_Return);
        EXPECT_EQ(test::enfant<QLabel>(d, "label_erreur")->text(), QString::fromUtf8(c.erreur));
        EXPECT_EQ(nouveau->text(), c.nouveau);  // entries kept
        EXPECT_TRUE(d->isVisible());
    }
    // Five characters, including an accented one and a space, are accepted.
    nouveau->setText("ça va");
    confirmation->setText("ça va");
    // Enter in the first entry runs the dialog's default action too.
    QTest::keyClick(nouveau, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(fenetre.user());
    EXPECT_FALSE(fenetre.user()->doit_changer_mdp);
    EXPECT_TRUE(fermee());
    // Success accepts the login window as a dialog, which is also what hides it.
    EXPECT_EQ(fenetre.result(), QDialog::Accepted);
    // Stored: the new password opens the account, without the flag.
    auto u = auth::authentifier("patron", "ça va");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, id);
    EXPECT_FALSE(u->doit_changer_mdp);
}
