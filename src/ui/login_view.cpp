/*
 * Runs the login flow. LoginWindow reads a user name and password and asks auth to check them. It
 * then shows a refusal, accepts itself, or first opens ChangePasswordDialog when the account must
 * change its password. A locked account arrives as a CompteVerrouille exception whose text is
 * shown; a plain failure shows a message built by detail::texte_echec from the failure count auth
 * keeps for that name. m_user is set only by terminer, right before accept, so user() stays empty
 * on every refused path. ChangePasswordDialog checks that its two entries match and stores the new
 * password through auth.
 */
#include "ui/login_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "base/version.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace detail {
QString texte_echec(std::int64_t echecs) {
    QString texte = QStringLiteral("Identifiants incorrects.");
    // The remaining count is appended only when one or two tries are left. Example: if MAX_ECHECS
    // minus echecs is 2, the text ends with "Encore 2 essais."; if it is 1, with "Encore 1
    // essai."; any other value gives the bare message.
    std::int64_t reste = auth::MAX_ECHECS - echecs;
    if (reste == 1 || reste == 2) {
        texte += QStringLiteral(" Encore %1 essai%2.").arg(reste).arg(reste == 2 ? "s" : "");
    }
    return texte;
}
}  // namespace detail

// --- LoginWindow -------------------------------------------------------------------

LoginWindow::LoginWindow() : QDialog(nullptr) {
    setObjectName("fenetre_connexion");
    set_appearance_mode(config::APPARENCE);
    set_default_color_theme(config::THEME);
    setWindowTitle(QStringLiteral("Connexion — Vimarda %1").arg(version::VERSION));
    setFixedSize(380, 420);

    auto* fond = pile_verticale(this);
    auto* c = cadre(this, "cadre");
    fond->addLayout(entoure(c, partout(24), Placement::remplir, true));

    auto* pile = pile_verticale(c);
    auto* boutique = new LibelleRetour(c, 300, qs(config::NOM_BOUTIQUE));
    boutique->setObjectName("label_boutique");
    police(boutique, 20, true);
    boutique->setAlignment(Qt::AlignCenter);
    empiler(pile, boutique, vertical(24, 4));
    empiler(pile, libelle(c, QStringLiteral("Gestion de stock"), 0, false, "discret"),
            vertical(0, 24));

    m_nom = entree(c, {}, 40);
    m_nom->setObjectName("entree_nom");
    champ(pile, c, QStringLiteral("Nom d'utilisateur"), m_nom, 0, 12, 24);
    m_mdp = entree(c, {}, 40);
    m_mdp->setObjectName("entree_mdp");
    m_mdp->setEchoMode(QLineEdit::Password);
    champ(pile, c, QStringLiteral("Mot de passe"), m_mdp, 0, 16, 24);

    // The lock message is longer than the window is wide: it wraps instead of being cut.
    m_erreur = new LibelleRetour(c, 300);
    m_erreur->setObjectName("label_erreur");
    set_role(m_erreur, "danger");
    m_erreur->setAlignment(Qt::AlignCenter);
    empiler(pile, m_erreur);

    auto* connexion = bouton(c, QStringLiteral("Se connecter"));
    connexion->setObjectName("bouton_connexion");
    police(connexion, 15, true);
    connexion->setFixedHeight(44);
    empiler(pile, connexion, cotes(24, 24, 6, 8), Placement::remplir);
    pile->addStretch(1);
    m_note = libelle(c, {}, 0, false, "discret");
    m_note->setObjectName("label_note");
    m_note->setAlignment(Qt::AlignCenter);
    empiler(pile, m_note, cotes(24, 24, 0, 4), Placement::remplir);
    m_note->hide();

    // Enter in the user-name entry does nothing: only the password entry logs in.
    connect(connexion, &QPushButton::clicked, this, protege(this, [this] { se_connecter(); }));
    connect(m_mdp, &QLineEdit::returnPressed, this, protege(this, [this] { se_connecter(); }));
    m_nom->setFocus();
}

void LoginWindow::keyPressEvent(QKeyEvent* e) {
    // Escape would close the window, and the program with it. The password entry handles
    // Enter itself; passed on, the dialog would press the first default button among all its
    // children: the forced-change dialog's "Valider", with both entries still empty.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void LoginWindow::montrer_note(const QString& note) {
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void LoginWindow::refuser(const QString& texte) {
    m_erreur->setText(texte);
    // The password is cleared on every refusal, so the next try starts from an empty entry, while
    // the user name is kept.
    m_mdp->clear();
}

void LoginWindow::se_connecter() {
    // Only the user name is trimmed; the password is passed exactly as typed, spaces included.
    std::string nom = texte::trim(ss(m_nom->text()));
    std::string mdp = ss(m_mdp->text());

    std::optional<auth::Utilisateur> u;
    try {
        u = auth::authentifier(nom, mdp);
    } catch (const auth::CompteVerrouille& e) {
        refuser(QString::fromUtf8(e.what()));
        return;
    }
    if (!u) {
        // The failure count is looked up by the same trimmed name that was just tried.
        refuser(ui::detail::texte_echec(auth::nb_echecs(nom)));
        return;
    }
    if (!u->doit_changer_mdp) {
        terminer(*u);
        return;
    }
    // The dialog is opened with open rather than exec, so se_connecter returns at once and the
    // outcome is handled in the finished slot. u is captured by value because the local optional
    // is gone by the time that slot runs.
    auto* dialogue = new ChangePasswordDialog(this, *u);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::finished, this, protege(this, [this, dialogue, u] {
                if (dialogue->result() != QDialog::Accepted) {
                    refuser(QStringLiteral("Vous devez définir un nouveau mot de passe."));
                    return;
                }
                // Only this copy drops the flag, so the user handed on no longer reads as needing
                // a change. The stored password was already written by the dialog's own call to
                // changer_mdp.
                auth::Utilisateur fait = *u;
                fait.doit_changer_mdp = false;
                terminer(fait);
            }));
    dialogue->open();
}

void LoginWindow::terminer(auth::Utilisateur u) {
    m_user = std::move(u);
    accept();
}

// --- ChangePasswordDialog ----------------------------------------------------------

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent, const auth::Utilisateur& u)
    : QDialog(parent), m_user(u) {
    setObjectName("dialogue_mot_de_passe");
    setWindowTitle(QStringLiteral("Nouveau mot de passe requis"));
    setFixedSize(400, 340);
    auto* fond = pile_verticale(this);
    auto* c = cadre(this, "fenetre");
    fond->addLayout(entoure(c, partout(24), Placement::remplir, true));
    auto* pile = pile_verticale(c);

    empiler(pile, libelle(c, QStringLiteral("Sécurité"), 18, true), {}, Placement::gauche);
    auto* explication =
        new LibelleRetour(c, 330,
                          QStringLiteral("Compte « %1 » : le mot de passe par défaut doit être "
                                         "changé avant la première utilisation.")
                              .arg(qs(m_user.nom_utilisateur)));
    set_role(explication, "discret");
    explication->setAlignment(Qt::AlignLeft);
    empiler(pile, explication, vertical(2, 14), Placement::gauche);

    m_nouveau = entree(c, {}, 38);
    m_nouveau->setObjectName("entree_nouveau");
    m_nouveau->setEchoMode(QLineEdit::Password);
    champ(pile, c, QStringLiteral("Nouveau mot de passe"), m_nouveau, 0, 10);
    m_confirmation = entree(c, {}, 38);
    m_confirmation->setObjectName("entree_confirmation");
    m_confirmation->setEchoMode(QLineEdit::Password);
    champ(pile, c, QStringLiteral("Confirmer"), m_confirmation, 0, 6);

    m_erreur = new LibelleRetour(c, 330);
    m_erreur->setObjectName("label_erreur");
    set_role(m_erreur, "danger");
    m_erreur->setAlignment(Qt::AlignCenter);
    empiler(pile, m_erreur);
    auto* valider = bouton(c, QStringLiteral("Valider"));
    valider->setObjectName("bouton_valider");
    valider->setFixedHeight(42);
    valider->setDefault(true);
    empiler(pile, valider, vertical(6, 0), Placement::remplir);
    pile->addStretch(1);

    connect(valider, &QPushButton::clicked, this, protege(this, [this] { this->valider(); }));
    m_nouveau->setFocus();
}

void ChangePasswordDialog::valider() {
    std::string nouveau = ss(m_nouveau->text());
    // The two entries are compared before anything is stored. Any rule on the new password itself
    // is left to changer_mdp, and the ErreurMetier message it throws is shown below.
    if (nouveau != ss(m_confirmation->text())) {
        m_erreur->setText(QStringLiteral("Les deux mots de passe diffèrent."));
        return;
    }
    try {
        auth::changer_mdp(m_user.id, nouveau);
    } catch (const ErreurMetier& e) {
        m_erreur->setText(QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after changer_mdp succeeded; LoginWindow's finished slot relies on this to
    // complete the login.
    accept();
}

}  // namespace ui
