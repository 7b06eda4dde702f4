#include "ui/login_view.h"

#include "base/config.h"
#include "base/texte.h"
#include "base/version.h"

namespace ui {

using namespace toolkit;

namespace {
const Couleur ROUGE_ERREUR("#e06464");

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

namespace detail {
QString texte_echec(std::int64_t echecs) {
    QString texte = QStringLiteral("Identifiants incorrects.");
    std::int64_t reste = auth::MAX_ECHECS - echecs;
    if (reste == 1 || reste == 2) {
        texte += QStringLiteral(" Encore %1 essai%2.").arg(reste).arg(reste == 2 ? "s" : "");
    }
    return texte;
}
}  // namespace detail

// --- LoginWindow -------------------------------------------------------------------

LoginWindow::LoginWindow() {
    set_appearance_mode(config::APPARENCE);
    set_default_color_theme(config::THEME);
    setWindowTitle(QStringLiteral("Connexion — Vimarda %1").arg(version::VERSION));
    setFixedSize(380, 420);

    auto* fond = pile_verticale(this);
    auto* cadre = new Cadre(this, Cadre::Fond::cadre);
    fond->addLayout(entoure(cadre, partout(24), Placement::remplir, true));

    auto* pile = pile_verticale(cadre);
    label_boutique = (new Libelle(cadre, qs(config::NOM_BOUTIQUE), 20, true))->retour_ligne(300);
    label_boutique->setAlignment(Qt::AlignCenter);
    empiler(pile, label_boutique, vertical(24, 4));
    empiler(pile, (new Libelle(cadre, "Gestion de stock"))->couleur(GRIS_TEXTE), vertical(0, 24));

    empiler(pile, (new Libelle(cadre, "Nom d'utilisateur"))->alignement(Qt::AlignLeft),
            cotes(24, 24), Placement::remplir);
    entree_nom = (new Entree(cadre))->hauteur(40);
    empiler(pile, entree_nom, cotes(24, 24, 2, 12), Placement::remplir);

    empiler(pile, (new Libelle(cadre, "Mot de passe"))->alignement(Qt::AlignLeft), cotes(24, 24),
            Placement::remplir);
    entree_mdp = (new Entree(cadre))->hauteur(40)->masquee();
    empiler(pile, entree_mdp, cotes(24, 24, 2, 16), Placement::remplir);

    // The lock message is longer than the window is wide: it wraps instead of being cut.
    label_erreur = (new Libelle(cadre))->couleur(ROUGE_ERREUR)->retour_ligne(300);
    label_erreur->setAlignment(Qt::AlignCenter);
    empiler(pile, label_erreur);

    bouton_connexion = (new Bouton(cadre, "Se connecter", [this] { se_connecter(); }))
                           ->police(15, true)
                           ->hauteur(44);
    empiler(pile, bouton_connexion, cotes(24, 24, 6, 8), Placement::remplir);
    pile->addStretch(1);

    lier_entree(entree_mdp, [this] { se_connecter(); });
    entree_nom->setFocus();
}

void LoginWindow::sur_fermeture() {
    user.reset();
    detruire();
}

void LoginWindow::se_connecter() {
    std::string nom = texte::trim(entree_nom->texte());
    std::string mdp = entree_mdp->texte();

    std::optional<auth::Utilisateur> u;
    try {
        u = auth::authentifier(nom, mdp);
    } catch (const auth::CompteVerrouille& e) {
        label_erreur->set_texte(QString::fromUtf8(e.what()));
        entree_mdp->clear();
        return;
    }
    if (!u) {
        label_erreur->set_texte(ui::detail::texte_echec(auth::nb_echecs(nom)));
        entree_mdp->clear();
        return;
    }
    if (u->doit_changer_mdp) {
        ChangePasswordDialog dialogue(this, *u);
        dialogue.attendre();
        if (!dialogue.ok) {
            label_erreur->set_texte(QStringLiteral("Vous devez définir un nouveau mot de passe."));
            entree_mdp->clear();
            return;
        }
        u->doit_changer_mdp = false;
    }
    user = u;
    detruire();
}

// --- ChangePasswordDialog ----------------------------------------------------------

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent, const auth::Utilisateur& u)
    : Dialogue(parent, QStringLiteral("Nouveau mot de passe requis"), 400, 340), user(u) {
    auto* fond = pile_verticale(this);
    auto* cadre = new Cadre(this, Cadre::Fond::fenetre);
    fond->addLayout(entoure(cadre, partout(24), Placement::remplir, true));
    auto* pile = pile_verticale(cadre);

    empiler(pile, new Libelle(cadre, "Sécurité", 18, true), {}, Placement::gauche);
    auto* explication =
        (new Libelle(cadre, QStringLiteral("Compte « %1 » : le mot de passe par défaut doit être "
                                           "changé avant la première utilisation.")
                                .arg(qs(user.nom_utilisateur))))
            ->couleur(GRIS_TEXTE)
            ->retour_ligne(330)
            ->alignement(Qt::AlignLeft);
    empiler(pile, explication, vertical(2, 14), Placement::gauche);

    empiler(pile, (new Libelle(cadre, "Nouveau mot de passe"))->alignement(Qt::AlignLeft), {},
            Placement::remplir);
    entree_nouveau = (new Entree(cadre))->hauteur(38)->masquee();
    empiler(pile, entree_nouveau, vertical(2, 10), Placement::remplir);
    empiler(pile, (new Libelle(cadre, "Confirmer"))->alignement(Qt::AlignLeft), {},
            Placement::remplir);
    entree_confirmation = (new Entree(cadre))->hauteur(38)->masquee();
    empiler(pile, entree_confirmation, vertical(2, 6), Placement::remplir);

    label_erreur = (new Libelle(cadre))->couleur(ROUGE_ERREUR)->retour_ligne(330);
    label_erreur->setAlignment(Qt::AlignCenter);
    empiler(pile, label_erreur);
    bouton_valider = (new Bouton(cadre, "Valider", [this] { valider(); }))->hauteur(42);
    empiler(pile, bouton_valider, vertical(6, 0), Placement::remplir);
    pile->addStretch(1);

    lier_entree(entree_confirmation, [this] { valider(); });
    show();
    entree_nouveau->setFocus();
}

void ChangePasswordDialog::valider() {
    std::string nouveau = entree_nouveau->texte();
    if (nouveau != entree_confirmation->texte()) {
        label_erreur->set_texte(QStringLiteral("Les deux mots de passe diffèrent."));
        return;
    }
    try {
        auth::changer_mdp(user.id, nouveau);
    } catch (const ErreurMetier& e) {
        label_erreur->set_texte(QString::fromUtf8(e.what()));
        return;
    }
    ok = true;
    fermer();
}

}  // namespace ui
