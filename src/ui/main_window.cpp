#include "ui/main_window.h"

#include "base/config.h"
#include "core/settings.h"
#include "base/version.h"

namespace ui {

using namespace toolkit;

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

MainWindow::MainWindow(const auth::Utilisateur& user, const Fabriques& fabriques)
    : current_user(user) {
    set_appearance_mode(config::APPARENCE);
    set_default_color_theme(config::THEME);
    setWindowTitle(
        QStringLiteral("Gestion de stock %1 — %2").arg(version::VERSION, qs(config::NOM_BOUTIQUE)));
    resize(1100, 680);
    setMinimumSize(960, 600);

    auto* fenetre = grille(this);
    fenetre->setColumnStretch(1, 1);
    fenetre->setRowStretch(0, 1);

    auto* barre = (new Cadre(this, Cadre::Fond::cadre))->coins_carres()->largeur(210);
    fenetre->addWidget(barre, 0, 0);
    m_barre = grille(barre);
    m_barre->setColumnStretch(0, 1);

    label_boutique = (new Libelle(barre, qs(config::NOM_BOUTIQUE), 18, true))->retour_ligne(180);
    label_boutique->setAlignment(Qt::AlignCenter);
    placer(m_barre, label_boutique, 0, 0, cotes(20, 20, 24, 6), Placement::centre);
    label_utilisateur =
        (new Libelle(barre,
                     QStringLiteral("Connecté : %1 (%2)")
                         .arg(qs(current_user.nom_utilisateur), qs(current_user.role)),
                     12))
            ->couleur(GRIS_TEXTE)
            ->retour_ligne(170);
    placer(m_barre, label_utilisateur, 1, 0, cotes(20, 20, 0, 16), Placement::centre);

    m_barre->setRowStretch(90, 1);
    menu_apparence =
        new MenuOptions(barre, {"dark", "light", "system"}, qs(config::APPARENCE),
                        [](const QString& v) { set_appearance_mode(v.toStdString()); });
    placer(m_barre, menu_apparence, 91, 0, cotes(20, 20, 0, 8));
    bouton_deconnexion = (new Bouton(barre, QStringLiteral("⎋  Déconnexion"), [this] {
                             deconnecter();
                         }))->couleurs("gray40", "gray30");
    placer(m_barre, bouton_deconnexion, 92, 0, cotes(20, 20, 0, 24));

    zone = new Cadre(this, Cadre::Fond::transparent);
    fenetre->addLayout(entoure(zone, partout(14), Placement::remplir, true), 0, 1);
    m_zone = grille(zone);
    m_zone->setRowStretch(0, 1);
    m_zone->setColumnStretch(0, 1);

    auto acces = ACCES.find(current_user.role);
    int rang = 2;
    if (acces != ACCES.end()) {
        for (const std::string& cle : acces->second) {
            auto fabrique = fabriques.find(cle);
            if (fabrique == fabriques.end())
                continue;  // its screen is not there yet
            Vue* v = fabrique->second(zone, current_user);
            v->hide();
            vues.emplace_back(cle, v);

            auto* b = (new Bouton(barre, LIBELLES.at(cle), [this, cle] { afficher(cle); }))
                          ->texte_a_gauche()
                          ->hauteur(44)
                          ->police(14);
            couleur_bouton_defaut = b->fond();
            boutons[cle] = b;
            placer(m_barre, b, rang++, 0, cotes(14, 14, 6, 6));
        }
    }

    if (current_user.role == "admin" && vue("reglages") && !settings::est_configure()) {
        afficher("reglages");
        apres(this, 400, [this] {
            boites::information(this, QStringLiteral("Bienvenue"),
                                QStringLiteral("Renseignez le nom de votre boutique et vos infos "
                                               "dans Réglages — elles apparaîtront sur les "
                                               "tickets."));
        });
    } else if (!vues.empty()) {
        afficher(vues.front().first);
    }
}

Vue* MainWindow::vue(const std::string& cle) const {
    for (const auto& [k, v] : vues) {
        if (k == cle)
            return v;
    }
    return nullptr;
}

void MainWindow::afficher(const std::string& cle) {
    Vue* v = vue(cle);
    if (!v)
        return;
    for (const auto& [k, autre] : vues) {
        autre->hide();
        m_zone->removeWidget(autre);
    }
    m_zone->addWidget(v, 0, 0);
    v->show();
    section_affichee = cle;
    v->on_show();
    for (auto& [k, b] : boutons) {
        b->set_fond(k == cle ? Couleur("gray75", "gray25") : couleur_bouton_defaut);
    }
}

void MainWindow::deconnecter() {
    relogin = true;
    detruire();
}

}  // namespace ui
