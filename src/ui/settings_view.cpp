#include "ui/settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/poste.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/remises.h"
#include "core/settings.h"
#include "core/ticket.h"
#include "ui/backup_panel.h"
#include "ui/modes_paiement_box.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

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

    placer(g, libelle(this, QStringLiteral("Réglages de la boutique"), 24, true), 0, 0,
           vertical(0, 10), Placement::gauche);

    QFrame* contenu = nullptr;
    auto* defilant = zone_defilante(this, &contenu);
    auto* pile = pile_verticale(contenu);
    for (const Champ& c : champs_reglages()) {
        QWidget* saisie;
        if (c.offertes.isEmpty()) {
            auto* e = entree(contenu, {}, 38);
            e->setText(c.initiale);
            saisie = e;
        } else {
            // Shows the value in force even when it is not one of those offered.
            saisie = menu_options(contenu, c.offertes, c.initiale);
        }
        saisie->setObjectName(c.cle);
        m_champs[c.cle] = saisie;
        champ(pile, contenu, c.libelle, saisie, 10, 0, 12);
        if (std::string_view(c.cle) == "pied_ticket") {
            // Longer lines wrap on the receipt: the owner sees where before printing.
            auto car = [](double mm) {
                return QString::number(ticket::detail::geometrie(mm).caracteres);
            };
            auto* place = libelle(contenu,
                                  QStringLiteral("Une ligne de ticket tient %1 caractères sur "
                                                 "58 mm, %2 sur 80 mm.")
                                      .arg(car(58), car(80)),
                                  0, false, "discret");
            place->setObjectName("caracteres_ligne");
            empiler(pile, place, cotes(12, 12, 4, 0), Placement::gauche);
        }
    }
    // This PC's till: kept in its poste.conf, not in the store, since every till shares the
    // store.
    empiler(pile, libelle(contenu, QStringLiteral("Poste"), 14, true), cotes(12, 12, 18, 0),
            Placement::gauche);
    auto* nom_caisse = entree(contenu, {}, 38);
    nom_caisse->setText(qs(config::CAISSE));
    nom_caisse->setObjectName("caisse");
    m_champs["caisse"] = nom_caisse;
    champ(pile, contenu, QStringLiteral("Nom de cette caisse (sur les tickets et les rapports)"),
          nom_caisse, 6, 0, 12);
    // The closing count: stored as soon as it changes, like the payment modes below.
    auto* aveugle = new QCheckBox(
        QStringLiteral("Comptage à l'aveugle à la clôture de caisse (l'attendu et l'écart "
                       "s'affichent une fois les montants comptés saisis)"),
        contenu);
    aveugle->setObjectName("case_comptage_aveugle");
    aveugle->setChecked(caisse::comptage_aveugle());
    connect(aveugle, &QCheckBox::toggled, this,
            protege(this, [aveugle] { caisse::choisir_comptage_aveugle(aveugle->isChecked()); }));
    empiler(pile, aveugle, cotes(12, 12, 18, 0), Placement::gauche);
    // Each role's largest discount, in percent of a line; above it an administrator
    // authorises at the till. Blank: no limit.
    empiler(pile, libelle(contenu, QStringLiteral("Remise maximale"), 14, true),
            cotes(12, 12, 18, 0), Placement::gauche);
    for (auto [role, libelle_role] :
         {std::pair<const char*, QString>{"vendeur", QStringLiteral("Caissier (%)")},
          {"admin", QStringLiteral("Administrateur (% ; vide : sans limite)")}}) {
        auto* e = entree(contenu, {}, 38);
        const std::optional<double> limite = remises::remise_maximale(role);
        e->setText(limite ? qs(config::format_saisie(*limite)) : QString());
        const std::string cle = std::string("remise_max_") + role;
        e->setObjectName(QString::fromStdString(cle));
        m_champs[cle] = e;
        champ(pile, contenu, libelle_role, e, 6, 0, 12);
    }
    // The payment modes: their own group, stored as they change.
    empiler(pile, new PaymentModesBox(contenu), cotes(12, 12, 18, 0), Placement::remplir);
    empiler(pile, new BackupPanel(contenu), cotes(12, 12, 24, 0), Placement::remplir);
    pile->addStretch(1);
    placer(g, defilant, 1, 0, {}, Placement::remplir, true);

    auto* barre = cadre(this);
    auto* ligne = rangee(barre);
    auto* enregistrer = bouton(barre, QStringLiteral("💾  Enregistrer"));
    enregistrer->setFixedHeight(44);
    police(enregistrer, 15, true);
    enregistrer->setObjectName("enregistrer");
    connect(enregistrer, &QPushButton::clicked, this,
            protege(this, [this] { this->enregistrer(); }));
    ligne->addLayout(entoure(enregistrer, partout(4), Placement::gauche));
    m_info = libelle(barre, {}, 0, false, "discret");
    m_info->setObjectName("info");
    ligne->addLayout(entoure(m_info, partout(12), Placement::gauche));
    ligne->addStretch(1);
    placer(g, barre, 2, 0, vertical(10, 10));
}

QString SettingsView::valeur(const std::string& cle) const {
    QWidget* w = m_champs.at(cle);
    if (auto* menu = qobject_cast<QComboBox*>(w))
        return menu->currentText();
    return static_cast<QLineEdit*>(w)->text();
}

void SettingsView::enregistrer() {
    auto nettoye = [this](const char* cle) { return texte::trim(ss(valeur(cle))); };
    const std::string nom = nettoye("nom_boutique");
    if (nom.empty()) {
        boites::avertissement(this, QStringLiteral("Champ requis"),
                              QStringLiteral("Le nom de la boutique est obligatoire."));
        return;
    }
    std::string devise = nettoye("devise");
    if (devise.empty())
        devise = "FCFA";
    // The till's name and both limits read before anything is stored.
    std::string caisse_nommee;
    try {
        caisse_nommee = poste::nom_caisse_valide(ss(valeur("caisse")));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Nom de la caisse"), qs(e.what()));
        return;
    }
    std::vector<std::pair<std::string, std::optional<double>>> limites;
    try {
        for (const char* role : {"vendeur", "admin"}) {
            const std::string t = nettoye((std::string("remise_max_") + role).c_str());
            limites.emplace_back(role, t.empty() ? std::nullopt
                                                 : std::optional<double>(config::lire_nombre(
                                                       t, "Remise maximale", 0, 100)));
        }
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Remise maximale"), qs(e.what()));
        return;
    }
    for (const auto& [role, limite] : limites) {
        if (limite != remises::remise_maximale(role))  // only a change is stored
            remises::fixer_remise_maximale(role, limite);
    }
    settings::set_many({
        {"nom_boutique", nom},
        {"adresse", nettoye("adresse")},
        {"telephone", nettoye("telephone")},
        {"devise", devise},
        {"decimales", ss(valeur("decimales"))},
        {"largeur_ticket", ss(valeur("largeur_ticket"))},
        {"pied_ticket", nettoye("pied_ticket")},
    });
    settings::charger_dans_config();
    if (caisse_nommee != config::CAISSE)
        caisse::nommer_caisse(caisse_nommee);
    set_role(m_info, "succes");
    m_info->setText(QStringLiteral("Enregistré ✓  (redémarrez pour le titre/la barre latérale)"));
}

}  // namespace ui
