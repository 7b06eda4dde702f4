/*
 * Builds the accounts screen: a title, a button for a new account, a table fed by ModeleComptes,
 * and a bar of actions on the selected account. Each action gets the selected id from the table,
 * asks or confirms through boites, calls auth, and on success reloads the model through charger.
 * tenter turns an ErreurMetier into an error box and a false result, leaving other exceptions to
 * the caller. UserDialog creates an account and emits cree, to which the view answers by
 * reloading.
 */
#include "ui/users_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// The title shared by every error box on this screen.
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

// Without a stored date the cell stays empty.
QString date_creation(const std::optional<std::string>& stockee) {
    if (!stockee)
        return {};
    // A date that cannot be read, or one that does not exist (31 February), is shown as is.
    if (auto h = horloge::lire_horodatage(*stockee))
        return qs(h->date.fr());
    return qs(*stockee);
}

}  // namespace detail

// The column order must follow the Colonne enum, since texte switches on the column index.
ModeleComptes::ModeleComptes(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Nom d'utilisateur"), 220, Qt::AlignLeft},
                           {QStringLiteral("Rôle"), 120, Qt::AlignHCenter},
                           {QStringLiteral("Créé le"), 160, Qt::AlignHCenter},
                           {QStringLiteral("État"), 160, Qt::AlignHCenter}}) {}

QString ModeleComptes::texte(const auth::Compte& c, int colonne) const {
    switch (colonne) {
        case Nom:
            return qs(c.nom_utilisateur);
        case Role:
            return qs(c.role);
        case Creation:
            return ui::detail::date_creation(c.date_creation);
        case Etat:
            // An account that is not locked (secondes_verrou of 0 or less) shows an empty cell.
            return c.secondes_verrou > 0 ? QStringLiteral("Bloqué (%1 min)")
                                               .arg(auth::minutes_affichees(c.secondes_verrou))
                                         : QString();
    }
    // A column outside the enum gives an empty cell.
    return {};
}

// --- UsersView ---------------------------------------------------------------------

UsersView::UsersView(QWidget* parent, const auth::Utilisateur& user) : Vue(parent), m_user(user) {
    setObjectName("vue_utilisateurs");
    // Column 0 takes the spare width, and row 2, the table's frame, takes the spare height.
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(2, 1);

    placer(g, libelle(this, QStringLiteral("Utilisateurs"), 24, true), 0, 0, vertical(0, 10),
           Placement::gauche);

    auto* nouveau = bouton(this, QStringLiteral("＋ Nouvel utilisateur"));
    nouveau->setFixedWidth(180);
    nouveau->setObjectName("nouvel_utilisateur");
    // "this->" reaches the member function, since the local button named nouveau hides it.
    connect(nouveau, &QPushButton::clicked, this, protege(this, [this] { this->nouveau(); }));
    placer(g, nouveau, 1, 0, {}, Placement::gauche);

    auto* fond = cadre(this, "cadre");
    auto* pile = pile_verticale(fond);
    m_modele = new ModeleComptes(this);
    m_table = new VueTable(fond, m_modele);
    m_table->setObjectName("table_utilisateurs");
    m_table->barre_verticale();
    empiler(pile, m_table, partout(6), Placement::remplir, 1);
    placer(g, fond, 2, 0, vertical(10, 0), Placement::remplir, true);

    auto* barre = cadre(this);
    auto* ligne = rangee(barre);
    // The three action buttons are built by one loop from this table, each bound to its handler
    // through a pointer to member.
    struct Action {
        const char* nom;
        QString texte;
        int largeur;
        void (UsersView::*handler)();
        const char* role;
    };
    for (const Action& a :
         {Action{"changer_mdp", QStringLiteral("Changer le mot de passe"), 190,
                 &UsersView::changer_mdp, "primaire"},
          Action{"changer_role", QStringLiteral("Changer le rôle"), 140, &UsersView::changer_role,
                 "primaire"},
          Action{"supprimer", QStringLiteral("Supprimer"), 110, &UsersView::supprimer, "danger"}}) {
        auto* b = bouton(barre, a.texte, a.role);
        b->setFixedWidth(a.largeur);
        b->setObjectName(a.nom);
        connect(b, &QPushButton::clicked, this,
                protege(this, [this, h = a.handler] { (this->*h)(); }));
        ligne->addLayout(entoure(b, cotes(4, 4), Placement::gauche));
    }
    ligne->addStretch(1);
    placer(g, barre, 3, 0, vertical(8, 8));

    // The table is filled at construction, and again on every on_show.
    charger();
}

void UsersView::on_show() {
    charger();
}

void UsersView::charger() {
    m_modele->recharger(auth::lister_utilisateurs());
}

std::optional<std::int64_t> UsersView::id_selectionne() {
    auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez un utilisateur."));
    }
    return id;
}

void UsersView::nouveau() {
    auto* d = new UserDialog(this);
    // The dialog deletes itself on close; open() returns at once, and the reload comes only when
    // the account has been created.
    connect(d, &UserDialog::cree, this, protege(this, [this] { charger(); }));
    d->open();
}

void UsersView::changer_mdp() {
    auto id = id_selectionne();
    if (!id)
        return;
    std::optional<QString> mdp = boites::saisie(this, QStringLiteral("Mot de passe"),
                                                QStringLiteral("Nouveau mot de passe :"), true);
    // Cancelling or leaving the field empty does nothing.
    if (!mdp || mdp->isEmpty())
        return;
    // Taken exactly as typed: blanks around a password are part of it.
    // Someone else's password chosen here is theirs to replace at their next login.
    const bool le_sien = *id == m_user.id;
    // The user's own account goes through changer_mdp and any other through reinitialiser_mdp; the
    // box appears only on success.
    if (tenter(this, [&] {
            le_sien ? auth::changer_mdp(*id, ss(*mdp)) : auth::reinitialiser_mdp(*id, ss(*mdp));
        })) {
        boites::information(this, QStringLiteral("OK"), QStringLiteral("Mot de passe modifié."));
    }
}

void UsersView::changer_role() {
    auto id = id_selectionne();
    if (!id)
        return;
    // From the role shown, as read at the last reload.
    const auth::Compte* compte = m_modele->par_id(*id);
    // An id missing from the model ends the action without a message.
    if (!compte)
        return;
    const QString nom = qs(compte->nom_utilisateur);
    const QString actuel = qs(compte->role);
    // The role toggles: "admin" becomes "vendeur", and any other role becomes "admin" (for example
    // "vendeur" gives "admin").
    QString nouveau = actuel == "admin" ? QStringLiteral("vendeur") : QStringLiteral("admin");
    if (!boites::oui_non(
            this, QStringLiteral("Changer le rôle"),
            QStringLiteral("Passer « %1 » du rôle %2 à %3 ?").arg(nom, actuel, nouveau))) {
        return;
    }
    // The reload comes only on success, so the table then shows the new role.
    if (tenter(this, [&] { auth::changer_role(*id, ss(nouveau)); }))
        charger();
}

void UsersView::supprimer() {
    auto id = id_selectionne();
    if (!id)
        return;
    // The user's own account is refused before any confirmation is asked.
    if (*id == m_user.id) {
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

UserDialog::UserDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("dialogue_utilisateur");
    setWindowTitle(QStringLiteral("Nouvel utilisateur"));
    setFixedSize(360, 340);
    // Deleted once closed, so each "new" opens a fresh dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* fond = pile_verticale(this);
    auto* c = cadre(this);
    fond->addLayout(entoure(c, partout(24), Placement::remplir, true));
    auto* pile = pile_verticale(c);

    m_nom = entree(c);
    m_nom->setObjectName("nom");
    champ(pile, c, QStringLiteral("Nom d'utilisateur"), m_nom, 0, 12);
    m_mdp = entree(c);
    m_mdp->setEchoMode(QLineEdit::Password);
    m_mdp->setObjectName("mdp");
    champ(pile, c, QStringLiteral("Mot de passe"), m_mdp, 0, 12);
    // "vendeur" is already one of the values, so no item is added.
    m_role = menu_options(c, {"vendeur", "admin"}, "vendeur");
    m_role->setObjectName("role");
    champ(pile, c, QStringLiteral("Rôle"), m_role, 0, 16);

    auto* boutons = cadre(c);
    auto* ligne = rangee(boutons);
    ligne->addStretch(1);
    auto* creer = bouton(boutons, QStringLiteral("Créer"));
    creer->setObjectName("creer");
    // Made the default so that Enter creates the account; bouton() leaves every other button
    // non-default.
    creer->setDefault(true);
    ligne->addWidget(creer);
    ligne->addSpacing(8);
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("annuler");
    ligne->addWidget(annuler);
    empiler(pile, boutons, {}, Placement::remplir);
    pile->addStretch(1);

    connect(creer, &QPushButton::clicked, this, protege(this, [this] { this->creer(); }));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    m_nom->setFocus();
}

void UserDialog::creer() {
    // On a refusal it returns, and the dialog stays open with its fields as typed.
    if (!tenter(this, [this] {
            auth::creer_utilisateur(ss(m_nom->text()), ss(m_mdp->text()),
                                    ss(m_role->currentText()));
        })) {
        return;
    }
    // cree is emitted before accept, so the view reloads while the dialog still exists; accept
    // then closes it, and WA_DeleteOnClose deletes it.
    emit cree();
    accept();
}

}  // namespace ui
