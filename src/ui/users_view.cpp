#include "ui/users_view.h"

#include "base/erreurs.h"
#include "base/horloge.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

const QString ERREUR = QStringLiteral("Erreur");

// Runs a business operation; a refusal is shown in an error box and gives false.
template <class F>
bool tenter(QWidget* parent, F&& operation) {
    try {
        operation();
        return true;
    } catch (const ErreurMetier& e) {
        boites::erreur(parent, ERREUR, QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace

namespace detail {

QString date_creation(const std::optional<std::string>& stockee) {
    if (!stockee)
        return {};
    // A date that cannot be read, or one that does not exist (31 February), is shown as is.
    if (auto h = horloge::lire_horodatage(*stockee))
        return qs(h->date.fr());
    return qs(*stockee);
}

}  // namespace detail

// --- UsersView ---------------------------------------------------------------------

UsersView::UsersView(QWidget* parent, const auth::Utilisateur& user)
    : Vue(parent), current_user(user) {
    setObjectName("vue_utilisateurs");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(2, 1);

    placer(g, new Libelle(this, QStringLiteral("Utilisateurs"), 24, true), 0, 0, vertical(0, 10),
           Placement::gauche);

    auto* bouton_nouveau = (new Bouton(this, QStringLiteral("＋ Nouvel utilisateur"), [this] {
                               nouveau();
                           }))->largeur(180);
    bouton_nouveau->setObjectName("nouvel_utilisateur");
    placer(g, bouton_nouveau, 1, 0, {}, Placement::gauche);

    auto* cadre = new Cadre(this, Cadre::Fond::cadre);
    auto* pile = pile_verticale(cadre);
    m_table =
        new TableColonnes(cadre, {{"user", QStringLiteral("Nom d'utilisateur"), 220, Qt::AlignLeft},
                                  {"role", QStringLiteral("Rôle"), 120, Qt::AlignCenter},
                                  {"date", QStringLiteral("Créé le"), 160, Qt::AlignCenter}});
    m_table->setObjectName("table_utilisateurs");
    m_table->barre_verticale();
    empiler(pile, m_table, partout(6), Placement::remplir, 1);
    placer(g, cadre, 2, 0, vertical(10, 0), Placement::remplir, true);

    auto* barre = new Cadre(this);
    auto* ligne = rangee(barre);
    struct Action {
        const char* nom;
        QString texte;
        int largeur;
        void (UsersView::*handler)();
    };
    for (const Action& a :
         {Action{"changer_mdp", QStringLiteral("Changer le mot de passe"), 190,
                 &UsersView::changer_mdp},
          Action{"changer_role", QStringLiteral("Changer le rôle"), 140, &UsersView::changer_role},
          Action{"supprimer", QStringLiteral("Supprimer"), 110, &UsersView::supprimer}}) {
        auto* b = (new Bouton(barre, a.texte, [this, h = a.handler] {
                      (this->*h)();
                  }))->largeur(a.largeur);
        b->setObjectName(a.nom);
        if (a.handler == &UsersView::supprimer)
            b->couleurs("#b54343", "#933333");
        ligne->addLayout(entoure(b, cotes(4, 4), Placement::gauche));
    }
    ligne->addStretch(1);
    placer(g, barre, 3, 0, vertical(8, 8));

    charger();
}

void UsersView::on_show() {
    charger();
}

void UsersView::charger() {
    m_table->vider();
    for (const auth::Compte& c : auth::lister_utilisateurs()) {
        m_table->inserer(std::to_string(c.id), {qs(c.nom_utilisateur), qs(c.role),
                                                ui::detail::date_creation(c.date_creation)});
    }
}

std::optional<std::int64_t> UsersView::id_selectionne() {
    std::vector<std::string> choisis = m_table->selection();
    if (choisis.empty()) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez un utilisateur."));
        return std::nullopt;
    }
    return std::stoll(choisis.front());
}

void UsersView::nouveau() {
    auto* d = new UserDialog(this, [this] { charger(); });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
}

void UsersView::changer_mdp() {
    auto id = id_selectionne();
    if (!id)
        return;
    std::optional<QString> mdp = boites::saisie(this, QStringLiteral("Mot de passe"),
                                                QStringLiteral("Nouveau mot de passe :"), true);
    if (!mdp || mdp->isEmpty())
        return;
    // Taken exactly as typed: blanks around a password are part of it.
    if (tenter(this, [&] { auth::changer_mdp(*id, mdp->toStdString()); })) {
        boites::information(this, QStringLiteral("OK"), QStringLiteral("Mot de passe modifié."));
    }
}

void UsersView::changer_role() {
    auto id = id_selectionne();
    if (!id)
        return;
    // From the role shown, as read at the last reload.
    QStringList ligne = m_table->valeurs(std::to_string(*id));
    const QString& nom = ligne.at(0);
    const QString& actuel = ligne.at(1);
    QString nouveau = actuel == "admin" ? QStringLiteral("vendeur") : QStringLiteral("admin");
    if (!boites::oui_non(
            this, QStringLiteral("Changer le rôle"),
            QStringLiteral("Passer « %1 » du rôle %2 à %3 ?").arg(nom, actuel, nouveau))) {
        return;
    }
    if (tenter(this, [&] { auth::changer_role(*id, nouveau.toStdString()); }))
        charger();
}

void UsersView::supprimer() {
    auto id = id_selectionne();
    if (!id)
        return;
    if (*id == current_user.id) {
        boites::avertissement(this, QStringLiteral("Action refusée"),
                              QStringLiteral("Vous ne pouvez pas supprimer votre propre compte."));
        return;
    }
    if (!boites::oui_non(this, QStringLiteral("Confirmer"),
                         QStringLiteral("Supprimer cet utilisateur ?"))) {
        return;
    }
    if (tenter(this, [&] { auth::supprimer_utilisateur(*id); }))
        charger();
}

// --- UserDialog --------------------------------------------------------------------

UserDialog::UserDialog(QWidget* parent, std::function<void()> on_save)
    : Dialogue(parent, QStringLiteral("Nouvel utilisateur"), 360, 340),
      m_on_save(std::move(on_save)) {
    setObjectName("dialogue_utilisateur");
    auto* fond = pile_verticale(this);
    auto* cadre = new Cadre(this);
    fond->addLayout(entoure(cadre, partout(24), Placement::remplir, true));
    auto* pile = pile_verticale(cadre);

    auto champ = [&](const QString& libelle, QWidget* saisie, int apres) {
        empiler(pile, (new Libelle(cadre, libelle))->alignement(Qt::AlignLeft), {},
                Placement::remplir);
        empiler(pile, saisie, vertical(2, apres), Placement::remplir);
    };
    m_nom = new Entree(cadre);
    m_nom->setObjectName("nom");
    champ(QStringLiteral("Nom d'utilisateur"), m_nom, 12);
    m_mdp = (new Entree(cadre))->masquee();
    m_mdp->setObjectName("mdp");
    champ(QStringLiteral("Mot de passe"), m_mdp, 12);
    m_role = new MenuOptions(cadre, {"vendeur", "admin"}, "vendeur");
    m_role->setObjectName("role");
    champ(QStringLiteral("Rôle"), m_role, 16);

    auto* boutons = new Cadre(cadre);
    auto* ligne = rangee(boutons);
    ligne->addStretch(1);
    auto* creer = new Bouton(boutons, QStringLiteral("Créer"), [this] { this->creer(); });
    creer->setObjectName("creer");
    ligne->addWidget(creer);
    ligne->addSpacing(8);
    auto* annuler = (new Bouton(boutons, QStringLiteral("Annuler"), [this] {
                        fermer();
                    }))->couleurs("gray40", "gray30");
    annuler->setObjectName("annuler");
    ligne->addWidget(annuler);
    empiler(pile, boutons, {}, Placement::remplir);
    pile->addStretch(1);

    m_nom->setFocus();
}

void UserDialog::creer() {
    if (!tenter(this, [this] {
            auth::creer_utilisateur(m_nom->texte(), m_mdp->texte(), m_role->valeur().toStdString());
        })) {
        return;
    }
    if (m_on_save)
        m_on_save();
    fermer();
}

}  // namespace ui
