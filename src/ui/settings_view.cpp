/*
 * Builds the store settings screen and saves it. Every text entry and menu is registered in
 * m_champs under a key that is also its object name. valeur reads any of them back as text, and
 * enregistrer and imprimante_saisie read the form only through valeur and the printer check boxes
 * kept in members. On save, the shop name, till name, printer and discount limits are all checked
 * before anything is written. Then come the changed limits, the shop settings in one batch
 * reloaded into config, a new till name, and last the printer in poste.conf. The blind-count box
 * and the payment modes box store their changes on their own, outside the save button.
 */
#include "ui/settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>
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
#include "core/escpos.h"
#include "core/remises.h"
#include "core/settings.h"
#include "core/ticket.h"
#include "ui/backup_panel.h"
#include "ui/modes_paiement_box.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/travaux.h"

namespace ui {

using namespace toolkit;

namespace {

// One field of the shop form: its key in the store and in m_champs, its label, the values a menu
// offers (none for a text entry), and the text shown when the view is built.
struct Champ {
    const char* cle;
    QString libelle;
    QStringList offertes;  // empty: a text entry
    QString initiale;
};

// The fields from top to bottom, with what they show when the view is built.
std::vector<Champ> champs_reglages() {
    // Initial texts come from config, so the form shows the values loaded when the view is built.
    // Decimals and receipt width are menus; the rest are free text.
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

// Grid layout: the title in row 0, the scrolling form in row 1 taking the extra height, and the
// save bar in row 2.
SettingsView::SettingsView(QWidget* parent) : Vue(parent) {
    setObjectName("vue_reglages");
    auto* g = grille(this);
    g->setColumnStretch(0, 1);
    g->setRowStretch(1, 1);

    placer(g, libelle(this, QStringLiteral("Réglages de la boutique"), 24, true), 0, 0,
           vertical(0, 10), Placement::gauche);

    QFrame* contenu = nullptr;
    // Returns the scroll area and hands back, through contenu, the frame that holds the form's
    // widgets.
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
        // The key doubles as the widget's object name.
        saisie->setObjectName(c.cle);
        // Registered so that valeur can read the field back by key when saving.
        m_champs[c.cle] = saisie;
        champ(pile, contenu, c.libelle, saisie, 10, 0, 12);
        if (std::string_view(c.cle) == "pied_ticket") {
            // Longer lines wrap on the receipt: the owner sees where before printing.
            auto car = [](double mm) { return QString::number(ticket::geometrie(mm).caracteres); };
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
    // Registered under "caisse" like the shop fields, but it is saved through
    // caisse::nommer_caisse, not through settings.
    auto* nom_caisse = entree(contenu, {}, 38);
    nom_caisse->setText(qs(config::CAISSE));
    nom_caisse->setObjectName("caisse");
    m_champs["caisse"] = nom_caisse;
    champ(pile, contenu, QStringLiteral("Nom de cette caisse (sur les tickets et les rapports)"),
          nom_caisse, 6, 0, 12);
    // The printer block comes right after the till name, among this PC's own settings.
    imprimante_du_poste(contenu, pile);
    // The closing count: stored as soon as it changes, like the payment modes below.
    auto* aveugle = new QCheckBox(
        QStringLiteral("Comptage à l'aveugle à la clôture de caisse (l'attendu et l'écart "
                       "s'affichent une fois les montants comptés saisis)"),
        contenu);
    aveugle->setObjectName("case_comptage_aveugle");
    aveugle->setChecked(caisse::comptage_aveugle());
    // toggled fires on each change, and the slot stores the state read from the box itself.
    connect(aveugle, &QCheckBox::toggled, this,
            protege(this, [aveugle] { caisse::choisir_comptage_aveugle(aveugle->isChecked()); }));
    empiler(pile, aveugle, cotes(12, 12, 18, 0), Placement::gauche);
    // Each role's largest discount, in percent of a line; above it an administrator
    // authorises at the till. Blank: no limit.
    empiler(pile, libelle(contenu, QStringLiteral("Remise maximale"), 14, true),
            cotes(12, 12, 18, 0), Placement::gauche);
    // Cashier first, then administrator. Their keys, remise_max_vendeur and remise_max_admin, are
    // rebuilt the same way in enregistrer.
    for (auto [role, libelle_role] :
         {std::pair<const char*, QString>{"vendeur", QStringLiteral("Caissier (%)")},
          {"admin", QStringLiteral("Administrateur (% ; vide : sans limite)")}}) {
        auto* e = entree(contenu, {}, 38);
        const std::optional<double> limite = remises::remise_maximale(role);
        // No limit shows as an empty field; a limit is written with format_saisie.
        e->setText(limite ? qs(config::format_saisie(*limite)) : QString());
        const std::string cle = std::string("remise_max_") + role;
        e->setObjectName(QString::fromStdString(cle));
        m_champs[cle] = e;
        champ(pile, contenu, libelle_role, e, 6, 0, 12);
    }
    // The payment modes: their own group, stored as they change.
    empiler(pile, new PaymentModesBox(contenu), cotes(12, 12, 18, 0), Placement::remplir);
    // The backup panel is the last group in the scrolling form.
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
    // Status line for saving and for the test page; its role switches between succes and erreur.
    m_info = libelle(barre, {}, 0, false, "discret");
    m_info->setObjectName("info");
    ligne->addLayout(entoure(m_info, partout(12), Placement::gauche));
    ligne->addStretch(1);
    placer(g, barre, 2, 0, vertical(10, 10));
}

namespace {
// The menus' texts and what they stand for.
const QStringList CONNEXIONS = {QStringLiteral("USB (fichier de périphérique)"),
                                QStringLiteral("Port série"), QStringLiteral("Réseau (hôte:port)"),
                                QStringLiteral("File CUPS (brut)")};
// Kept in the same order as CONNEXIONS. The index of the menu text picks the connection type at
// the same index, both when the block is built and when it is read back.
const escpos::Connexion SORTES[] = {escpos::Connexion::fichier, escpos::Connexion::serie,
                                    escpos::Connexion::reseau, escpos::Connexion::cups};
// These texts are both shown in the menus and compared with valeur(), so changing one changes what
// imprimante_saisie recognises.
const QString PDF = QStringLiteral("PDF (imprimante du système)");
const QString ESCPOS = QStringLiteral("ESC/POS");
const QString QR_COMMANDE = QStringLiteral("Commande de l'imprimante");
const QString QR_IMAGE = QStringLiteral("Image (imprimantes sans code QR)");
}  // namespace

// Built from poste.conf. With no printer stored, PDF is selected and the hidden ESC/POS fields
// take the defaults of escpos::Imprimante{}.
void SettingsView::imprimante_du_poste(QWidget* contenu, QBoxLayout* pile) {
    const auto actuelle = escpos::imprimante_du_poste(config::APP_HOME / "poste.conf");
    const escpos::Imprimante i = actuelle.value_or(escpos::Imprimante{});
    auto* sorte = menu_options(contenu, {PDF, ESCPOS}, actuelle ? ESCPOS : PDF);
    sorte->setObjectName("imprimante");
    m_champs["imprimante"] = sorte;
    champ(pile, contenu, QStringLiteral("Imprimante des tickets"), sorte, 6, 0, 12);

    // The ESC/POS fields show only when it is chosen.
    auto* bloc = new QFrame(contenu);
    bloc->setObjectName("bloc_escpos");
    auto* p = pile_verticale(bloc);
    // Finds the menu entry for the stored connection type. A type not in SORTES leaves the first
    // entry, the USB device file.
    int n = 0;
    for (std::size_t k = 0; k < std::size(SORTES); ++k)
        if (SORTES[k] == i.destination.sorte)
            n = static_cast<int>(k);
    auto* connexion = menu_options(bloc, CONNEXIONS, CONNEXIONS[n]);
    connexion->setObjectName("imprimante_connexion");
    m_champs["imprimante_connexion"] = connexion;
    champ(p, bloc, QStringLiteral("Connexion"), connexion, 6, 0, 12);
    auto* adresse =
        entree(bloc, QStringLiteral("/dev/usb/lp0, /dev/ttyUSB0, 192.168.1.50:9100…"), 38);
    adresse->setText(qs(i.destination.adresse));
    adresse->setObjectName("imprimante_adresse");
    m_champs["imprimante_adresse"] = adresse;
    champ(p, bloc, QStringLiteral("Périphérique, adresse ou file"), adresse, 6, 0, 12);
    auto* vitesse = menu_options(bloc, {"9600", "19200", "38400", "57600", "115200"},
                                 QString::number(i.destination.vitesse));
    vitesse->setObjectName("imprimante_vitesse");
    m_champs["imprimante_vitesse"] = vitesse;
    champ(p, bloc, QStringLiteral("Vitesse du port série (bauds)"), vitesse, 6, 0, 12);
    // This is the ESC/POS roll width, held apart from the shop's largeur_ticket field above.
    auto* largeur = menu_options(bloc, {"58", "80"}, QString::number(i.reglages.largeur_mm));
    largeur->setObjectName("imprimante_largeur");
    m_champs["imprimante_largeur"] = largeur;
    champ(p, bloc, QStringLiteral("Largeur du rouleau (mm) : 32 caractères sur 58, 48 sur 80"),
          largeur, 6, 0, 12);
    auto* page = menu_options(bloc, {"CP858", "CP850"},
                              i.reglages.page == escpos::PageCode::cp850 ? "CP850" : "CP858");
    page->setObjectName("imprimante_page");
    m_champs["imprimante_page"] = page;
    champ(p, bloc, QStringLiteral("Page de code (accents)"), page, 6, 0, 12);
    auto* qr =
        menu_options(bloc, {QR_COMMANDE, QR_IMAGE}, i.reglages.qr_natif ? QR_COMMANDE : QR_IMAGE);
    qr->setObjectName("imprimante_qr");
    m_champs["imprimante_qr"] = qr;
    champ(p, bloc, QStringLiteral("Code QR"), qr, 6, 0, 12);
    // The check boxes are kept in members, not m_champs, since valeur reads only menus and text
    // entries.
    m_coupe = new QCheckBox(QStringLiteral("Couper le papier à la fin du ticket"), bloc);
    m_coupe->setObjectName("imprimante_coupe");
    m_coupe->setChecked(i.reglages.coupe);
    empiler(p, m_coupe, cotes(12, 12, 10, 0), Placement::gauche);
    m_tiroir = new QCheckBox(
        QStringLiteral("Ouvrir le tiroir-caisse avec les tickets d'espèces (ventes, retours)"),
        bloc);
    m_tiroir->setObjectName("tiroir");
    m_tiroir->setChecked(i.tiroir.actif);
    empiler(p, m_tiroir, cotes(12, 12, 10, 0), Placement::gauche);
    auto* broche = menu_options(bloc, {"2", "5"}, QString::number(i.tiroir.broche));
    broche->setObjectName("tiroir_broche");
    m_champs["tiroir_broche"] = broche;
    champ(p, bloc, QStringLiteral("Broche du tiroir-caisse"), broche, 6, 0, 12);
    // Administrators always may; cashiers only when the owner says so.
    m_tiroir_caissiers = new QCheckBox(
        QStringLiteral("Les caissiers peuvent aussi ouvrir le tiroir sans vente (Maj+F6 à la "
                       "caisse)"),
        bloc);
    m_tiroir_caissiers->setObjectName("tiroir_caissiers");
    m_tiroir_caissiers->setChecked(i.tiroir.caissiers);
    empiler(p, m_tiroir_caissiers, cotes(12, 12, 10, 0), Placement::gauche);
    auto* test = bouton(bloc, QStringLiteral("Page de test"), "neutre");
    test->setObjectName("page_de_test");
    empiler(p, test, cotes(12, 12, 10, 0), Placement::gauche);
    connect(
        test, &QPushButton::clicked, this, protege(this, [this, test] {
            std::optional<escpos::Imprimante> choisie;
            try {
                // Reads the form as it stands, without saving it. A rejected value is shown in a
                // box, and nothing is sent.
                choisie = imprimante_saisie();
            } catch (const ErreurMetier& e) {
                boites::erreur(this, QStringLiteral("Page de test"), qs(e.what()));
                return;
            }
            // With PDF chosen there is no ticket printer to try.
            if (!choisie) {
                boites::information(this, QStringLiteral("Page de test"),
                                    QStringLiteral("Choisissez « ESC/POS » pour essayer une "
                                                   "imprimante de tickets."));
                return;
            }
            // Disabled until the send returns, so a second click cannot queue another page.
            test->setEnabled(false);
            m_info->setText(QStringLiteral("Page de test envoyée…"));
            // Copied out so the background lambda holds its own printer settings.
            const escpos::Imprimante im = *choisie;
            en_arriere_plan<escpos::Envoi>(
                this,
                [im] { return escpos::envoyer(escpos::page_de_test(im.reglages), im.destination); },
                [this, test](escpos::Envoi e) {
                    test->setEnabled(true);
                    set_role(m_info, e.reussi ? "succes" : "erreur");
                    m_info->setText(e.reussi ? QStringLiteral("Page de test imprimée ✓")
                                             : qs(e.raison));
                });
        }));
    empiler(pile, bloc, cotes(0, 0, 0, 0), Placement::remplir);
    // Hidden when poste.conf holds no printer. The menu then shows or hides the block as ESC/POS
    // is chosen or left.
    bloc->setVisible(actuelle.has_value());
    connect(sorte, &QComboBox::currentTextChanged, bloc,
            [bloc](const QString& t) { bloc->setVisible(t == ESCPOS); });
}

// Returns nullopt for PDF. Otherwise it builds the printer from the form and may throw
// ErreurMetier, which both callers catch.
std::optional<escpos::Imprimante> SettingsView::imprimante_saisie() const {
    if (valeur("imprimante") != ESCPOS)
        return std::nullopt;
    escpos::Imprimante i;
    // A text not found gives -1, which is mapped to the first connection.
    const auto k = CONNEXIONS.indexOf(valeur("imprimante_connexion"));
    i.destination.sorte = SORTES[k < 0 ? 0 : k];
    i.destination.adresse = texte::trim(ss(valeur("imprimante_adresse")));
    // toLongLong gives 0 for text that is not a number; the check below sees the result.
    i.destination.vitesse = valeur("imprimante_vitesse").toLongLong();
    i.reglages.largeur_mm = valeur("imprimante_largeur").toLongLong();
    i.reglages.page =
        valeur("imprimante_page") == "CP850" ? escpos::PageCode::cp850 : escpos::PageCode::cp858;
    i.reglages.qr_natif = valeur("imprimante_qr") != QR_IMAGE;
    i.reglages.coupe = m_coupe->isChecked();
    // The pulse's times stay as poste.conf has them.
    if (const auto actuelle = escpos::imprimante_du_poste(config::APP_HOME / "poste.conf"))
        i.tiroir = actuelle->tiroir;
    // The form's active flag, pin and cashier permission are written over the times taken from
    // poste.conf.
    i.tiroir.actif = m_tiroir->isChecked();
    i.tiroir.broche = valeur("tiroir_broche").toLongLong();
    i.tiroir.caissiers = m_tiroir_caissiers->isChecked();
    // The same checks as when it is stored, before anything is sent or written.
    escpos::verifier(i);
    return i;
}

QString SettingsView::valeur(const std::string& cle) const {
    // at() throws std::out_of_range for an unregistered key. Any widget that is not a combo box is
    // read as a QLineEdit.
    QWidget* w = m_champs.at(cle);
    if (auto* menu = qobject_cast<QComboBox*>(w))
        return menu->currentText();
    return static_cast<QLineEdit*>(w)->text();
}

void SettingsView::enregistrer() {
    // Trims the text of the field with the given key.
    auto nettoye = [this](const char* cle) { return texte::trim(ss(valeur(cle))); };
    const std::string nom = nettoye("nom_boutique");
    if (nom.empty()) {
        boites::avertissement(this, QStringLiteral("Champ requis"),
                              QStringLiteral("Le nom de la boutique est obligatoire."));
        return;
    }
    std::string devise = nettoye("devise");
    // An empty currency is saved as FCFA.
    if (devise.empty())
        devise = "FCFA";
    // The till's name and both limits read before anything is stored.
    std::string caisse_nommee;
    try {
        // Returns the name to use or throws ErreurMetier; on failure nothing has been stored yet.
        caisse_nommee = poste::nom_caisse_valide(ss(valeur("caisse")));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Nom de la caisse"), qs(e.what()));
        return;
    }
    std::optional<escpos::Imprimante> imprimante;
    try {
        // For PDF this gives nullopt, which is passed as is to enregistrer_imprimante further
        // down.
        imprimante = imprimante_saisie();
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Imprimante des tickets"), qs(e.what()));
        return;
    }
    std::vector<std::pair<std::string, std::optional<double>>> limites;
    try {
        for (const char* role : {"vendeur", "admin"}) {
            const std::string t = nettoye((std::string("remise_max_") + role).c_str());
            // Each limit is blank for none, or a number that lire_nombre reads within 0 to 100. A
            // bad entry in either field, such as "120", stops the save before any limit is
            // written.
            limites.emplace_back(role, t.empty() ? std::nullopt
                                                 : std::optional<double>(config::lire_nombre(
                                                       t, "Remise maximale", 0, 100)));
        }
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Remise maximale"), qs(e.what()));
        return;
    }
    for (const auto& [role, limite] : limites) {
        // Both sides are optionals, so a blank field against no stored limit counts as unchanged
        // and is not written.
        if (limite != remises::remise_maximale(role))  // only a change is stored
            remises::fixer_remise_maximale(role, limite);
    }
    // Decimals and receipt width are saved as the menu's text.
    settings::set_many({
        {"nom_boutique", nom},
        {"adresse", nettoye("adresse")},
        {"telephone", nettoye("telephone")},
        {"devise", devise},
        {"decimales", ss(valeur("decimales"))},
        {"largeur_ticket", ss(valeur("largeur_ticket"))},
        {"pied_ticket", nettoye("pied_ticket")},
    });
    // Copies the stored settings into config at once.
    settings::charger_dans_config();
    // Compared with the name in force, so only a new name is passed to nommer_caisse.
    if (caisse_nommee != config::CAISSE)
        caisse::nommer_caisse(caisse_nommee);
    try {
        // Written last. If this fails, the shop settings, limits and till name are already stored,
        // and the success message is not shown.
        escpos::enregistrer_imprimante(config::APP_HOME / "poste.conf", imprimante);
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Imprimante des tickets"), qs(e.what()));
        return;
    }
    // Reached only when every step above has succeeded.
    set_role(m_info, "succes");
    m_info->setText(QStringLiteral("Enregistré ✓  (redémarrez pour le titre/la barre latérale)"));
}

}  // namespace ui
