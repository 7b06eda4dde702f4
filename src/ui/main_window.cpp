/*
 * Builds the main work window: a sidebar listing the sections that the user's role allows in
 * ACCES, and a stacked widget. Sections without a factory in Fabriques are left out. Each
 * section's view is created by its factory the first time afficher shows it. m_sections holds the
 * shown keys in order, m_vues the views built so far, and m_boutons the buttons whose "courant"
 * property marks the current section. Closing or logging out first asks every built view through
 * peut_quitter. Logout hides the window and emits deconnexion, while a title-bar close emits
 * fermee. The window also follows other tills' changes and reloads the settings when they change.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>

#include "base/config.h"
#include "base/version.h"
#include "core/caisse.h"
#include "core/settings.h"
#include "ui/caisse_dialogs.h"
#include "ui/changes_notifier.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// The designed size, never larger than the screen's available area.
QSize dans_l_ecran(QSize voulue, const QWidget* w) {
    // Falls back to the primary screen when the widget has none yet, and returns the size
    // unchanged when no screen exists at all. Example: 1100x680 on a 1024x600 available area
    // becomes 1024x600.
    QScreen* ecran = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return voulue;
    return voulue.boundedTo(ecran->availableGeometry().size());
}

}  // namespace

MainWindow::MainWindow(const auth::Utilisateur& user, const Fabriques& fabriques)
    : QMainWindow(nullptr), m_user(user), m_fabriques(fabriques) {
    setObjectName("fenetre_principale");
    // What the other tills change shows here; their settings too.
    ChangesNotifier::instance()->suivre();
    connect(ChangesNotifier::instance(), &ChangesNotifier::reglagesChange, this,
            protege(this, [] { settings::charger_dans_config(); }));
    set_appearance_mode(config::APPARENCE);
    set_default_color_theme(config::THEME);
    setWindowTitle(
        QStringLiteral("Gestion de stock %1 — %2").arg(version::VERSION, qs(config::NOM_BOUTIQUE)));
    setMinimumSize(dans_l_ecran({960, 600}, this));
    resize(dans_l_ecran({1100, 680}, this));

    auto* centre = new QWidget(this);
    setCentralWidget(centre);
    auto* fenetre = grille(centre);
    fenetre->setColumnStretch(1, 1);
    fenetre->setRowStretch(0, 1);

    auto* barre = cadre(centre, "barre");
    barre->setFixedWidth(210);
    fenetre->addWidget(barre, 0, 0);
    auto* g = grille(barre);
    g->setColumnStretch(0, 1);

    auto* boutique = new LibelleRetour(barre, 180, qs(config::NOM_BOUTIQUE));
    boutique->setObjectName("label_boutique");
    police(boutique, 18, true);
    boutique->setAlignment(Qt::AlignCenter);
    placer(g, boutique, 0, 0, cotes(20, 20, 24, 6), Placement::centre);
    auto* connecte = new LibelleRetour(
        barre, 170,
        QStringLiteral("Connecté : %1 (%2)").arg(qs(m_user.nom_utilisateur), qs(m_user.role)));
    connecte->setObjectName("label_utilisateur");
    police(connecte, 12);
    set_role(connecte, "discret");
    placer(g, connecte, 1, 0, cotes(20, 20, 0, 16), Placement::centre);

    auto* pile = new QStackedWidget(centre);
    m_pile = pile;
    fenetre->addLayout(entoure(pile, partout(14), Placement::remplir, true), 0, 1);

    auto acces = ACCES.find(m_user.role);
    // Rows 0 and 1 hold the shop name and the user label, so section buttons start at row 2.
    int rang = 2;
    if (acces != ACCES.end()) {
        for (const std::string& cle : acces->second) {
            if (!m_fabriques.count(cle))
                continue;  // its screen is not there yet
            m_sections.push_back(cle);
            auto* b = bouton(barre, LIBELLES.at(cle), "section");
            b->setObjectName(qs("section_" + cle));
            b->setFixedHeight(44);
            police(b, 14);
            connect(b, &QPushButton::clicked, this, protege(this, [this, cle] { afficher(cle); }));
            m_boutons[cle] = b;
            placer(g, b, rang++, 0, cotes(14, 14, 6, 6));
        }
    }

    // Row 90 takes the stretch, and the appearance menu and logout button sit at rows 91 and 92.
    // This keeps them at the bottom as long as the section buttons stop below row 90.
    g->setRowStretch(90, 1);
    auto* apparence = menu_options(barre, {"dark", "light", "system"}, qs(config::APPARENCE));
    apparence->setObjectName("menu_apparence");
    connect(apparence, &QComboBox::textActivated, this,
            [this](const QString& v) { proteger(this, [v] { set_appearance_mode(ss(v)); }); });
    placer(g, apparence, 91, 0, cotes(20, 20, 0, 8));
    auto* sortie = bouton(barre, QStringLiteral("⎋  Déconnexion"), "neutre");
    sortie->setObjectName("bouton_deconnexion");
    connect(sortie, &QPushButton::clicked, this, protege(this, [this] { demander_deconnexion(); }));
    placer(g, sortie, 92, 0, cotes(20, 20, 0, 24));

    if (std::find(m_sections.begin(), m_sections.end(), "caisse") != m_sections.end()) {
        // F2 records a sale only where its cart is seen; elsewhere it brings the checkout.
        auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
        connect(f2, &QShortcut::activated, this, protege(this, [this] {
                    if (m_section != "caisse") {
                        afficher("caisse");
                        return;
                    }
                    // The cast gives null when the checkout factory builds some other kind of Vue;
                    // F2 then does nothing.
                    if (auto* caisse = dynamic_cast<POSView*>(vue("caisse")))
                        caisse->valider();
                }));
    }

    // An admin on a store not yet configured lands on the settings section. The welcome box is
    // queued through apres with a 400 ms delay rather than shown from inside the constructor.
    if (m_user.role == "admin" && m_fabriques.count("reglages") && !settings::est_configure()) {
        afficher("reglages");
        apres(this, 400, [this] {
            boites::information(this, QStringLiteral("Bienvenue"),
                                QStringLiteral("Renseignez le nom de votre boutique et vos infos "
                                               "dans Réglages — elles apparaîtront sur les "
                                               "tickets."));
        });
    } else if (!m_sections.empty()) {
        // When the role reaches no section, the stack stays empty and no section is current.
        afficher(m_sections.front());
    }
}

Vue* MainWindow::vue(const std::string& cle) const {
    auto v = m_vues.find(cle);
    return v == m_vues.end() ? nullptr : v->second;
}

void MainWindow::afficher(const std::string& cle) {
    // Keys outside m_sections are ignored, which also keeps m_fabriques.at from throwing for a
    // section the role lacks.
    if (std::find(m_sections.begin(), m_sections.end(), cle) == m_sections.end())
        return;
    Vue* v = vue(cle);
    if (!v) {
        v = m_fabriques.at(cle)(m_pile, m_user);
        m_pile->addWidget(v);
        m_vues[cle] = v;
    }
    m_pile->setCurrentWidget(v);
    m_section = cle;
    // on_show runs on every display of the section, not only the first.
    v->on_show();
    for (auto& [k, b] : m_boutons) {
        // Only buttons whose highlighted state actually changes get the property and have set_role
        // reapplied, so at most the old and new section buttons are restyled.
        if (b->property("courant").toBool() != (k == cle)) {
            b->setProperty("courant", k == cle);
            set_role(b, "section");
        }
    }
}

void MainWindow::demander_deconnexion() {
    if (!peut_quitter())
        return;
    std::optional<caisse::SessionCaisse> ouverte;
    // Only users who have the checkout section are asked about an open drawer.
    if (std::find(m_sections.begin(), m_sections.end(), "caisse") != m_sections.end())
        ouverte = caisse::session_ouverte(m_user.nom_utilisateur);
    if (!ouverte || !boites::oui_non(this, QStringLiteral("Déconnexion"),
                                     QStringLiteral("La caisse de %1 est encore ouverte : la "
                                                    "clôturer maintenant ?")
                                         .arg(qs(ouverte->vendeur)),
                                     true)) {
        deconnecter();
        return;
    }
    // Counted and closed first; the logout follows the close, cancelling it stays here.
    auto* d = new CashCloseDialog(this, ouverte->id, m_user);
    connect(d, &CashCloseDialog::cloturee, this,
            [this] { apres(this, 0, [this] { deconnecter(); }); });
    d->open();
}

void MainWindow::deconnecter() {
    // This guard makes a second call emit deconnexion only once. It also tells closeEvent not to
    // emit fermee after a logout.
    if (m_deconnecte)
        return;
    m_deconnecte = true;
    hide();
    emit deconnexion();
}

bool MainWindow::peut_quitter() {
    for (auto& [cle, v] : m_vues) {
        if (!v->peut_quitter())
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    bool oui = true;
    // oui starts true; only a false answer from peut_quitter keeps the window open.
    proteger(this, [&] { oui = peut_quitter(); });
    if (!oui) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    // fermee is emitted only for an accepted close that is not part of a logout.
    if (e->isAccepted() && !m_deconnecte)
        emit fermee();
}

}  // namespace ui
