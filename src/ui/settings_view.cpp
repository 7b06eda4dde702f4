#include "ui/settings_view.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/config.h"
#include "core/settings.h"
#include "base/texte.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

struct Champ {
    const char* cle;
    QString libelle;
    QStringList offertes;  // empty: a text entry
    QString initiale;
};

// The fields from top to bottom, with what they show when the view is built.
std::vector<Champ> champs_reglages() {
    return {
        {"nom_boutique", QStringLiteral("Nom de la boutique *"), {}, qs(config::NOM_BOUTIQUE)},
        {"adresse", QStringLiteral("Adresse (ticket)"), {}, qs(config::ADRESSE_BOUTIQUE)},
        {"telephone", QStringLiteral("Téléphone (ticket)"), {}, qs(config::TEL_BOUTIQUE)},
        {"devise", QStringLiteral("Devise"), {}, qs(config::DEVISE)},
        {"decimales",
         QStringLiteral("Décimales (0 pour FCFA, 2 pour €)"),
         {"0", "2"},
         QString::number(config::DECIMALES)},
        {"largeur_ticket",
         QStringLiteral("Largeur ticket (mm)"),
         {"58", "80"},
         QString::number(config::LARGEUR_TICKET_MM)},
        {"pied_ticket", QStringLiteral("Message de pied de ticket"), {}, qs(config::PIED_TICKET)},
    };
}

}  // namespace

SettingsView::SettingsView(QWidget* parent) : Vue(parent) {
    setObjectName("vue_reglages");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(1, 1);

    placer(g, new Libelle(this, QStringLiteral("Réglages de la boutique"), 24, true), 0, 0,
           vertical(0, 10), Placement::gauche);

    auto* defilant = new CadreDefilant(this);
    auto* pile = pile_verticale(defilant->contenu());
    for (const Champ& c : champs_reglages()) {
        empiler(pile, (new Libelle(defilant->contenu(), c.libelle))->alignement(Qt::AlignLeft),
                cotes(12, 12, 10, 2), Placement::remplir);
        QWidget* saisie;
        if (c.offertes.isEmpty()) {
            auto* e = (new Entree(defilant->contenu()))->hauteur(38);
            e->setText(c.initiale);
            saisie = e;
        } else {
            // Shows the value in force even when it is not one of those offered.
            saisie = new MenuOptions(defilant->contenu(), c.offertes, c.initiale);
        }
        saisie->setObjectName(c.cle);
        champs[c.cle] = saisie;
        empiler(pile, saisie, cotes(12, 12), Placement::remplir);
    }
    pile->addStretch(1);
    placer(g, defilant, 1, 0, {}, Placement::remplir, true);

    auto* barre = new Cadre(this);
    auto* ligne = rangee(barre);
    auto* bouton = (new Bouton(barre, QStringLiteral("💾  Enregistrer"), [this] { enregistrer(); }))
                       ->hauteur(44)
                       ->police(15, true);
    bouton->setObjectName("enregistrer");
    ligne->addLayout(entoure(bouton, partout(4), Placement::gauche));
    m_info = (new Libelle(barre))->couleur("gray");
    m_info->setObjectName("info");
    ligne->addLayout(entoure(m_info, partout(12), Placement::gauche));
    ligne->addStretch(1);
    placer(g, barre, 2, 0, vertical(10, 10));
}

QString SettingsView::valeur(const std::string& cle) const {
    QWidget* w = champs.at(cle);
    if (auto* menu = dynamic_cast<MenuOptions*>(w))
        return menu->valeur();
    return static_cast<Entree*>(w)->text();
}

void SettingsView::enregistrer() {
    auto nettoye = [this](const char* cle) { return texte::trim(valeur(cle).toStdString()); };
    const std::string nom = nettoye("nom_boutique");
    if (nom.empty()) {
        boites::avertissement(this, QStringLiteral("Champ requis"),
                              QStringLiteral("Le nom de la boutique est obligatoire."));
        return;
    }
    std::string devise = nettoye("devise");
    if (devise.empty())
        devise = "FCFA";
    settings::set_many({
        {"nom_boutique", nom},
        {"adresse", nettoye("adresse")},
        {"telephone", nettoye("telephone")},
        {"devise", devise},
        {"decimales", valeur("decimales").toStdString()},
        {"largeur_ticket", valeur("largeur_ticket").toStdString()},
        {"pied_ticket", nettoye("pied_ticket")},
    });
    settings::charger_dans_config();
    m_info->couleur("#2fbf71");
    m_info->set_texte(QStringLiteral("Enregistré ✓  (redémarrez pour le titre/la barre latérale)"));
}

}  // namespace ui
