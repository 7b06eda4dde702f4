#include <gmock/gmock.h>

#include <QTest>

#include "base/config.h"
#include "base/horloge.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"

using namespace std::chrono_literals;
using ui::ChangePasswordDialog;
using ui::LoginWindow;

namespace {

class Connexion : public test::AvecBase {
protected:
    Connexion() {
        test::compte("caissier", "vendeur", "secret");
        fenetre.show();
    }

    void essayer(const QString& nom, const QString& mdp, bool par_entree = true) {
        fenetre.entree_nom->clear();
        test::taper(fenetre.entree_nom, nom);
        test::taper(fenetre.entree_mdp, mdp);
        if (par_entree)
            QTest::keyClick(fenetre.entree_mdp, Qt::Key_Return);
        else
            fenetre.bouton_connexion->click();
    }

    // While the login action waits for the forced-change dialog, `fn` acts in it.
    void dans_le_dialogue(std::function<void(ChangePasswordDialog&)> fn) {
        test::ensuite(&fenetre, [this, fn] {
            auto* d = fenetre.findChild<ChangePasswordDialog*>();
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(d->isVisible());
            fn(*d);
            if (d->isVisible())
                d->close();  // never leave the test waiting
        });
    }

    ui::toolkit::boites::Automate boites;
    LoginWindow fenetre;
};

}  // namespace

TEST_F(Connexion, FenetreTelleQuOuverte) {
    EXPECT_EQ(fenetre.windowTitle(), "Connexion — Vimarda 1.0.3");
    EXPECT_EQ(fenetre.size(), QSize(380, 420));
    EXPECT_EQ(fenetre.minimumSize(), fenetre.maximumSize());
    EXPECT_EQ(fenetre.label_boutique->text(), "Ma Boutique");
    EXPECT_EQ(fenetre.focusWidget(), fenetre.entree_nom);
    EXPECT_EQ(fenetre.entree_mdp->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(fenetre.label_erreur->text().isEmpty());

    // Enter in the user-name entry is bound to nothing.
    test::taper(fenetre.entree_nom, "caissier");
    QTest::keyClick(fenetre.entree_nom, Qt::Key_Return);
    EXPECT_FALSE(fenetre.detruite());
    EXPECT_EQ(auth::nb_echecs("caissier"), 0);
}

TEST_F(Connexion, EssaisRestantsPuisBlocage) {
    const char* attendus[] = {
        "Identifiants incorrects.",
        "Identifiants incorrects.",
        "Identifiants incorrects. Encore 2 essais.",
        "Identifiants incorrects. Encore 1 essai.",
        "Compte temporairement bloqué après 5 tentatives. Réessayez dans 5 minutes.",
    };
    for (const char* attendu : attendus) {
        essayer("Caissier", "mauvais");
        EXPECT_EQ(fenetre.label_erreur->text(), QString::fromUtf8(attendu));
        EXPECT_TRUE(fenetre.entree_mdp->text().isEmpty());
        EXPECT_EQ(fenetre.entree_nom->text(), "Caissier");  // the name stays
    }
    // Locked: even the right password is refused, with the minutes left.
    horloge::fixer(horloge::maintenant() + 150s);
    essayer("caissier", "secret", false);
    EXPECT_EQ(fenetre.label_erreur->text(),
              "Compte temporairement bloqué après 5 tentatives. Réessayez dans 2 minutes.");
    EXPECT_TRUE(fenetre.entree_mdp->text().isEmpty());
    EXPECT_FALSE(fenetre.user);
    EXPECT_TRUE(boites.affichees().empty());  // every refusal in the label, no box
}

TEST_F(Connexion, NomVideSansIndication) {
    for (int i = 0; i < 4; ++i)
        essayer("", "x");
    EXPECT_EQ(fenetre.label_erreur->text(), "Identifiants incorrects.");
}

TEST_F(Connexion, ReussiteDetruitLaFenetre) {
    essayer("  CAISSIER ", "secret");
    ASSERT_TRUE(fenetre.user);
    EXPECT_EQ(fenetre.user->nom_utilisateur, "caissier");
    EXPECT_EQ(fenetre.user->role, "vendeur");
    EXPECT_TRUE(fenetre.detruite());
    EXPECT_FALSE(fenetre.isVisible());
}

TEST_F(Connexion, FermerLaFenetreNeDonneAucunUtilisateur) {
    fenetre.close();
    EXPECT_TRUE(fenetre.detruite());
    EXPECT_FALSE(fenetre.user);
}

TEST_F(Connexion, ChangementForceRefusPuisReussite) {
    auto id = test::compte("patron", "admin", "admin", true);

    // Closed without a new password: refused, and asked again at the next attempt.
    dans_le_dialogue([](ChangePasswordDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Nouveau mot de passe requis");
        EXPECT_EQ(d.size(), QSize(400, 340));
        EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(d.focusWidget(), d.entree_nouveau);
        EXPECT_TRUE(d.findChildren<QLabel*>().size() > 0);
        bool explique = false;
        for (QLabel* l : d.findChildren<QLabel*>()) {
            explique |= l->text() ==
                        "Compte « patron » : le mot de passe par défaut doit être changé avant "
                        "la première utilisation.";
        }
        EXPECT_TRUE(explique);
        d.close();
    });
    essayer("patron", "admin");
    EXPECT_EQ(fenetre.label_erreur->text(), "Vous devez définir un nouveau mot de passe.");
    EXPECT_TRUE(fenetre.entree_mdp->text().isEmpty());
    EXPECT_FALSE(fenetre.user);
    EXPECT_FALSE(fenetre.detruite());

    bool ferme = false;
    dans_le_dialogue([&](ChangePasswordDialog& d) {
        struct Cas {
            const char* nouveau;
            const char* confirmation;
            const char* erreur;
        };
        for (Cas c : {Cas{"abcd", "abce", "Les deux mots de passe diffèrent."},
                      Cas{"abc", "abc", "Le mot de passe doit faire au moins 4 caractères."}}) {
            d.entree_nouveau->setText(c.nouveau);
            d.entree_confirmation->setText(c.confirmation);
            QTest::keyClick(d.entree_confirmation, Qt::Key_Return);
            EXPECT_EQ(d.label_erreur->text(), QString::fromUtf8(c.erreur));
            EXPECT_EQ(d.entree_nouveau->text(), c.nouveau);  // entries kept
            EXPECT_FALSE(d.ok);
        }
        d.entree_nouveau->setText("ça va");
        d.entree_confirmation->setText("ça va");
        d.bouton_valider->click();
        EXPECT_TRUE(d.ok);
        ferme = !d.isVisible();
    });
    essayer("patron", "admin", false);
    EXPECT_TRUE(ferme);
    ASSERT_TRUE(fenetre.user);
    EXPECT_FALSE(fenetre.user->doit_changer_mdp);
    EXPECT_TRUE(fenetre.detruite());
    // Stored: the new password opens the account, without the flag.
    auto u = auth::authentifier("patron", "ça va");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, id);
    EXPECT_FALSE(u->doit_changer_mdp);
}
