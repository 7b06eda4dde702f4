/*
 * Settings box for store backups. It shows which store is protected and where automatic copies go,
 * and lets the user choose or remove a second folder for those copies. It also saves a copy by
 * hand and restores one. Each long task runs in a ProgressDialog whose work lambda calls
 * sauvegardes_auto and whose reussi or echoue signal reports back. A restore uses two such
 * dialogs: the first examines the chosen file and fills a shared Resume. After confirmation, an
 * unsaved-cart check and attendre_travaux, the second replaces the store; on success the
 * configuration is reloaded, restauree is emitted and the main window logs out.
 */
#include "ui/backup_panel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/config.h"
#include "core/auth.h"
#include "core/sauvegardes_auto.h"
#include "core/settings.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

QString entre_guillemets(const QString& t) {
    return QStringLiteral("« %1 »").arg(t);
}

// Converts through std::string, in the path's narrow encoding.
QString chemin(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The copies of the kind `nom` is, then any file.
QString filtre(const fs::path& nom) {
    // Only the extension of nom is used: filtre("stock.db") gives "Copies du magasin (*.db);;Tous
    // les fichiers (*)".
    return QStringLiteral("Copies du magasin (*%1);;Tous les fichiers (*)")
        .arg(chemin(nom.extension()));
}

// A note under a heading: wraps within the box.
QLabel* note(QWidget* parent, const QString& texte, const char* role = "discret") {
    // Size 0 and not bold; the role defaults to "discret", and a null role gives no special
    // styling.
    auto* l = libelle(parent, texte, 0, false, role);
    l->setWordWrap(true);
    return l;
}

// The trailing stretch keeps both buttons packed to the left of the row.
QHBoxLayout* deux_boutons(QPushButton* a, QPushButton* b) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 4, 0, 0);
    r->setSpacing(8);
    r->addWidget(a);
    r->addWidget(b);
    r->addStretch(1);
    return r;
}

// After a restore the values in force are those of the copy, as at start-up; the
// appearance is this session's, not the store's.
void relire_configuration() {
    // Appearance and theme are saved first because valeurs_par_defaut overwrites them.
    const std::string apparence = config::APPARENCE, theme = config::THEME;
    // Defaults come first, so a setting missing from the restored store does not keep this
    // session's value; the stored settings then override them.
    config::valeurs_par_defaut();
    config::APPARENCE = apparence;
    config::THEME = theme;
    auth::assurer_utilisateurs_defaut();
    settings::charger_dans_config();
}

}  // namespace

BackupPanel::BackupPanel(QWidget* parent) : QGroupBox(QStringLiteral("Sauvegardes"), parent) {
    setObjectName("sauvegardes");
    auto* pile = new QVBoxLayout(this);
    pile->setContentsMargins(14, 12, 14, 14);
    pile->setSpacing(6);

    // Which store these copies protect: this PC's file, or the shop's server.
    auto* protege_ici = note(this, qs(sauvegardes_auto::texte_protection()), nullptr);
    protege_ici->setObjectName("magasin_protege");
    protege_ici->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pile->addWidget(protege_ici);

    auto* automatiques =
        note(this, QStringLiteral("Une copie du magasin est faite au démarrage et à la "
                                  "déconnexion, toutes les 12 heures au plus, dans %1.")
                       .arg(entre_guillemets(chemin(sauvegardes_auto::dossier_sauvegardes()))));
    automatiques->setObjectName("copies_automatiques");
    automatiques->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pile->addWidget(automatiques);

    pile->addSpacing(8);
    pile->addWidget(libelle(this, QStringLiteral("Second dossier de sauvegarde"), 0, true));
    pile->addWidget(note(this, QStringLiteral("Chaque copie automatique y est aussi écrite : "
                                              "une clé USB, un dossier synchronisé.")));
    // Empty until actualiser fills it with the folder or a placeholder.
    m_dossier = libelle(this);
    m_dossier->setObjectName("dossier_externe");
    m_dossier->setWordWrap(true);
    m_dossier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pile->addWidget(m_dossier);
    // Starts empty; actualiser fills it and shows or hides it.
    m_etat = note(this, {});
    m_etat->setObjectName("etat_dossier_externe");
    pile->addWidget(m_etat);
    auto* choisir = bouton(this, QStringLiteral("📁  Choisir le dossier…"), "neutre");
    choisir->setObjectName("choisir_dossier_externe");
    connect(choisir, &QPushButton::clicked, this, protege(this, [this] { choisir_dossier(); }));
    m_retirer = bouton(this, QStringLiteral("Retirer"), "neutre");
    m_retirer->setObjectName("retirer_dossier_externe");
    connect(m_retirer, &QPushButton::clicked, this, protege(this, [this] { retirer_dossier(); }));
    pile->addLayout(deux_boutons(choisir, m_retirer));

    pile->addSpacing(8);
    pile->addWidget(libelle(this, QStringLiteral("Copie à la main"), 0, true));
    pile->addWidget(note(this, QStringLiteral("Restaurer remplace tout le magasin par une copie ; "
                                              "le magasin actuel est d'abord gardé parmi les "
                                              "sauvegardes.")));
    auto* maintenant = bouton(this, QStringLiteral("💾  Sauvegarder maintenant"));
    maintenant->setObjectName("sauvegarder_maintenant");
    connect(maintenant, &QPushButton::clicked, this, protege(this, [this] { sauvegarder(); }));
    auto* restaurer = bouton(this, QStringLiteral("Restaurer…"), "danger");
    restaurer->setObjectName("restaurer");
    connect(restaurer, &QPushButton::clicked, this, protege(this, [this] { this->restaurer(); }));
    pile->addLayout(deux_boutons(maintenant, restaurer));

    actualiser();
}

void BackupPanel::showEvent(QShowEvent* e) {
    QGroupBox::showEvent(e);
    // Refreshed each time the box is shown, since a removable folder may have been plugged in or
    // out in between.
    proteger(this, [this] { actualiser(); });
}

void BackupPanel::actualiser() {
    const std::optional<fs::path> dossier = sauvegardes_auto::dossier_externe();
    // Retirer is enabled only while a second folder is set.
    m_retirer->setEnabled(dossier.has_value());
    if (!dossier) {
        m_dossier->setText(QStringLiteral("Aucun second dossier choisi."));
        set_role(m_dossier, "discret");
        m_etat->clear();
        m_etat->hide();
        return;
    }
    m_dossier->setText(chemin(*dossier));
    set_role(m_dossier, nullptr);
    QString etat = QString::fromStdString(
        sauvegardes_auto::texte_derniere_externe(sauvegardes_auto::derniere_copie_externe()));
    std::error_code ec;
    // The error_code overload makes an unreachable folder read as absent instead of throwing.
    const bool present = fs::is_directory(*dossier, ec);
    // A missing folder puts a warning before the last-copy text and switches the note to the
    // "alerte" role.
    if (!present)
        etat = QStringLiteral(
                   "Dossier introuvable (clé non branchée ?) : les copies y sont "
                   "sautées. ") +
               etat;
    m_etat->setText(etat);
    set_role(m_etat, present ? "discret" : "alerte");
    m_etat->show();
}

void BackupPanel::choisir_dossier() {
    auto choisi = boites::choisir_dossier(this, QStringLiteral("Second dossier de sauvegarde"));
    if (!choisi)
        return;
    const fs::path dossier = choisi->toStdString();
    // The same folder again keeps the date of its last copy.
    if (dossier != sauvegardes_auto::dossier_externe())
        sauvegardes_auto::choisir_dossier_externe(dossier);
    actualiser();
}

void BackupPanel::retirer_dossier() {
    // An empty optional clears the second folder.
    sauvegardes_auto::choisir_dossier_externe(std::nullopt);
    actualiser();
}

void BackupPanel::sauvegarder() {
    // Proposed beside the last copies of the second folder when it is there, else at home.
    fs::path dossier = QDir::homePath().toStdString();
    std::error_code ec;
    // The second folder is proposed only when it exists right now; otherwise the home directory
    // stays.
    if (auto externe = sauvegardes_auto::dossier_externe();
        externe && fs::is_directory(*externe, ec))
        dossier = *externe;
    const fs::path nom = sauvegardes_auto::nom_copie_a_la_main();
    auto choisi = boites::choisir_fichier_a_ecrire(this, QStringLiteral("Sauvegarder le magasin"),
                                                   chemin(dossier / nom), filtre(nom));
    if (!choisi)
        return;
    fs::path cible = choisi->toStdString();
    // A name typed without extension gets the extension of the proposed name, so "lundi" becomes
    // "lundi" plus that extension.
    if (!cible.has_extension())
        cible += nom.extension();
    // cible is captured by value because the work runs after this function returns; the returned
    // path reaches the reussi handler as its text.
    auto* d = new ProgressDialog(this, QStringLiteral("Sauvegarde"),
                                 [cible](const progression::Rappel& rappel) {
                                     sauvegardes_auto::sauvegarder_vers(cible, rappel);
                                     return cible.string();
                                 });
    connect(d, &ProgressDialog::echoue, this, [this](const QString& message) {
        boites::erreur(this, QStringLiteral("Sauvegarde"), message);
    });
    connect(d, &ProgressDialog::reussi, this, [this](const QString& fichier) {
        boites::information(
            this, QStringLiteral("Sauvegarde"),
            QStringLiteral("Copie du magasin écrite dans %1.").arg(entre_guillemets(fichier)));
    });
    d->open();
}

// The copy is checked, and the store replaced, on a thread of their own: on a large store
// each integrity check takes seconds, during which the window must keep drawing.
void BackupPanel::restaurer() {
    auto choisi = boites::choisir_fichier_a_lire(this, QStringLiteral("Restaurer une copie"),
                                                 chemin(sauvegardes_auto::dossier_sauvegardes()),
                                                 filtre("stock.db"));
    if (!choisi)
        return;
    const fs::path fichier = choisi->toStdString();
    // Shared because the work lambda fills the Resume and the reussi handler reads it later; both
    // captures point to the same object.
    auto resume = std::make_shared<sauvegardes_auto::Resume>();
    auto* d = new ProgressDialog(this, QStringLiteral("Restauration"),
                                 [fichier, resume](const progression::Rappel& rappel) {
                                     *resume = sauvegardes_auto::examiner_copie(fichier);
                                     // The check itself cannot stop midway; an "Annuler" pressed
                                     // meanwhile counts here.
                                     if (rappel && !rappel("Vérification de la copie", 1, 1))
                                         throw progression::Annulee();
                                     return fichier.string();
                                 });
    d->annoncer(
        QStringLiteral("Vérification de %1…").arg(entre_guillemets(chemin(fichier.filename()))));
    connect(d, &ProgressDialog::echoue, this, [this](const QString& message) {
        boites::erreur(this, QStringLiteral("Restauration"), message);
    });
    connect(d, &ProgressDialog::reussi, this,
            [this, fichier, resume] { confirmer_restauration(fichier, *resume); });
    d->open();
}

void BackupPanel::confirmer_restauration(const fs::path& fichier,
                                         const sauvegardes_auto::Resume& resume) {
    if (!boites::oui_non(this, QStringLiteral("Restaurer une copie"),
                         QString::fromStdString(sauvegardes_auto::texte_confirmation(resume)),
                         true))
        return;
    // The views go with the old store: a cart in progress is asked about first.
    auto* fenetre = qobject_cast<MainWindow*>(window());
    // A refusal from peut_quitter, such as a cart the user keeps, cancels the restore before
    // anything is touched.
    if (fenetre && !fenetre->peut_quitter())
        return;
    // An automatic copy still reading the store ends first (a copy takes seconds at most).
    attendre_travaux();

    // Once started, the store is replaced or left whole: the work cannot be cancelled.
    auto* d = new ProgressDialog(this, QStringLiteral("Restauration"),
                                 [fichier](const progression::Rappel&) {
                                     auto avant = sauvegardes_auto::restaurer(fichier);
                                     // restaurer gives the path where the old store was kept, or
                                     // nothing; the empty string is tested by the reussi handler
                                     // below.
                                     return avant ? avant->string() : std::string();
                                 });
    d->annoncer(QStringLiteral("Restauration du magasin…"));
    // No cancel is offered for this work.
    d->sans_annulation();
    connect(d, &ProgressDialog::echoue, this, [this](const QString& message) {
        boites::erreur(this, QStringLiteral("Restauration"), message);
    });
    connect(d, &ProgressDialog::reussi, this, [this, fichier, resume](const QString& avant) {
        // The restored store is read here: what it throws is shown, never passed to Qt.
        proteger(this, relire_configuration);
        QString texte = QStringLiteral("Magasin restauré depuis %1 (%2).")
                            .arg(entre_guillemets(chemin(fichier)),
                                 QString::fromStdString(sauvegardes_auto::texte_resume(resume)));
        // The note about the old store is added only when restaurer reported where it was kept.
        if (!avant.isEmpty())
            texte += QStringLiteral("\nL'ancien magasin est gardé dans %1.")
                         .arg(entre_guillemets(avant));
        texte += QStringLiteral("\n\nReconnectez-vous.");
        boites::information(this, QStringLiteral("Restauration"), texte);
        emit restauree();
        // Logging out ends the session on the old store, as the message asks the user to log in
        // again.
        if (auto* f = qobject_cast<MainWindow*>(window()))
            f->deconnecter();
    });
    d->open();
}

}  // namespace ui
