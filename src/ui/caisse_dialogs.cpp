/*
 * Two modal dialogs for a drawer's open session: one records cash put in or taken out, the other
 * counts the drawer and closes the session. Both build their widgets with the toolkit helpers. A
 * business refusal (ErreurMetier) appears in a red label under the entries and keeps the dialog
 * open. Each dialog emits its signal and accepts only after the caisse call has stored the change.
 * Drawer and printer work then runs through en_arriere_plan, and its outcome is reported in a
 * message box over the parent window. In the close dialog, m_lignes, m_comptes and m_ecarts share
 * one index per payment mode. In a blind count, a Valider button stands where the close button
 * goes until valider_comptage locks the counted amounts.
 */
#include "ui/caisse_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <tuple>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/attente.h"
#include "core/escpos.h"
#include "core/paiements.h"
#include "core/ticket.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// A refusal shown under the entries; the dialog stays open.
void montrer_erreur(QLabel* erreur, const std::exception& e) {
    erreur->setText(QString::fromUtf8(e.what()));
    erreur->show();
}

// Chooses the style role from the sign of a difference: exactly 0 gives "succes", -1.50 gives
// "danger" and 2.00 gives "alerte". The test against zero is an exact floating-point comparison.
const char* role_ecart(double ecart) {
    return ecart == 0 ? "succes" : (ecart < 0 ? "danger" : "alerte");
}

// Calls set_role only when the stored "role" property differs. maj_ecarts calls this for every row
// on each keystroke, so unchanged rows are left alone.
void fixer_role(QWidget* w, const char* role) {
    if (w->property("role").toString() != QLatin1String(role))
        set_role(w, role);
}

// Annuler and the default action at the right of a dialog's last row.
QPushButton* rangee_boutons(QBoxLayout* pile, QDialog* d, const QString& action, const char* nom,
                            const char* role) {
    auto* boutons = cadre(d);
    auto* ligne = rangee(boutons);
    // Made in their visual order, which Tab follows.
    auto* annuler = bouton(boutons, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    // The action becomes the default button, so Enter triggers it. Its click is connected by the
    // caller through the returned pointer.
    auto* ok = bouton(boutons, action, role);
    ok->setObjectName(nom);
    ok->setDefault(true);
    // Only Annuler is wired here; it rejects the dialog.
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The stretch pushes both buttons to the right edge of the row.
    ligne->addStretch(1);
    ligne->addWidget(annuler);
    ligne->addSpacing(8);
    ligne->addWidget(ok);
    empiler(pile, boutons, vertical(12, 0), Placement::remplir);
    return ok;
}

}  // namespace

CashMovementDialog::CashMovementDialog(QWidget* parent, std::int64_t session_id,
                                       const auth::Utilisateur& user)
    : QDialog(parent), m_session_id(session_id), m_user(user) {
    setObjectName("mouvement_caisse");
    setWindowTitle(QStringLiteral("Entrée / sortie de caisse"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(contenu, libelle(c, QStringLiteral("Entrée / sortie de caisse"), 18, true), {},
            Placement::gauche);

    // Starts on "Sortie". enregistrer maps index 0 ("Entrée") to "entree" and any other index to
    // "sortie".
    m_type = menu_options(c, {QStringLiteral("Entrée"), QStringLiteral("Sortie")},
                          QStringLiteral("Sortie"));
    m_type->setObjectName("menu_type");
    champ(contenu, c, QStringLiteral("Type :"), m_type, 10, 0);
    m_montant = entree(c, QStringLiteral("Montant en espèces"));
    m_montant->setObjectName("entree_montant");
    champ(contenu, c, QStringLiteral("Montant :"), m_montant, 8, 0);
    m_motif = entree(c, QStringLiteral("Obligatoire : dépôt en banque, achat de fournitures…"));
    m_motif->setObjectName("entree_motif");
    m_motif->setMinimumWidth(380);
    champ(contenu, c, QStringLiteral("Motif :"), m_motif, 8, 0);
    // Stays hidden until montrer_erreur fills and shows it.
    m_erreur = libelle(c, {}, 0, false, "danger");
    m_erreur->setObjectName("label_erreur");
    m_erreur->setWordWrap(true);
    empiler(contenu, m_erreur, vertical(8, 0), Placement::remplir);
    m_erreur->hide();

    auto* ok = rangee_boutons(contenu, this, QStringLiteral("Enregistrer"), "bouton_enregistrer",
                              "primaire");
    connect(ok, &QPushButton::clicked, this, protege(this, [this] { enregistrer(); }));
    m_type->setFocus();
}

// Parses the amount and records the movement with the trimmed reason. A bad amount or a refusal
// from mouvement_caisse throws ErreurMetier, which is shown in the dialog, and nothing is emitted.
// Other exception types are not caught here.
void CashMovementDialog::enregistrer() {
    const std::string type = m_type->currentIndex() == 0 ? "entree" : "sortie";
    std::int64_t id = 0;
    double montant = 0;
    try {
        montant = config::lire_montant(ss(m_montant->text()), "Montant");
        id = caisse::mouvement_caisse(m_session_id, type, montant, texte::trim(ss(m_motif->text())),
                                      m_user.auteur());
    } catch (const ErreurMetier& e) {
        montrer_erreur(m_erreur, e);
        return;
    }
    // The id is emitted before accept, so listeners receive it while the dialog still exists.
    emit enregistre(id);
    accept();
    // The drawer opens for the cash; a printer that fails says so over the till.
    QWidget* parent = parentWidget();
    en_arriere_plan<std::optional<escpos::Envoi>>(
        parent ? static_cast<QObject*>(parent) : qApp, [] { return escpos::ouvrir_tiroir(); },
        [parent](std::optional<escpos::Envoi> e) {
            // An empty optional produces no message; only a drawer order that was sent and failed
            // is reported.
            if (e && !e->reussi)
                boites::erreur(parent, QStringLiteral("Tiroir-caisse"),
                               QStringLiteral("Le mouvement est enregistré, mais le tiroir-caisse "
                                              "ne s'est pas ouvert : %1")
                                   .arg(qs(e->raison)));
        });
    // The confirmation appears at once, without waiting for the drawer result.
    boites::information(
        parentWidget(), QStringLiteral("Entrée / sortie de caisse"),
        QStringLiteral("%1 de %2 enregistrée.")
            .arg(type == "entree" ? QStringLiteral("Entrée") : QStringLiteral("Sortie"),
                 qs(config::format_prix(montant))));
}

CashCloseDialog::CashCloseDialog(QWidget* parent, std::int64_t session_id,
                                 const auth::Utilisateur& user)
    : QDialog(parent), m_session_id(session_id), m_user(user) {
    setObjectName("cloture_caisse");
    setWindowTitle(QStringLiteral("Clôturer la caisse"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // The session summary is read once. Its comptage lines fix the order of rows and of every
    // per-mode vector.
    const caisse::BilanSession b = caisse::bilan_session(session_id);
    m_lignes = b.comptage;
    // The blind-count setting is read once, at construction.
    m_a_l_aveugle = caisse::comptage_aveugle();

    auto* pile = pile_verticale(this);
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);
    empiler(
        contenu,
        libelle(c, QStringLiteral("Clôturer la caisse — %1").arg(qs(b.session.caisse)), 18, true),
        {}, Placement::gauche);
    QStringList infos = {QStringLiteral("Ouverte le %1 par %2, fond de caisse %3")
                             .arg(qs(ticket::date_fr(b.session.ouverture)), qs(b.session.vendeur),
                                  qs(config::format_prix(b.session.fond_initial))),
                         QStringLiteral("Ventes : %1 pour %2")
                             .arg(b.nb_ventes)
                             .arg(qs(config::format_prix(b.total_ventes)))};
    if (b.retours.presents())
        infos << QStringLiteral("Retours : %1 pour %2")
                     .arg(b.retours.nb)
                     .arg(qs(config::format_prix(b.retours.montant)));
    // Any movement whose type is not "entree" counts as a sortie. For example, entree 50, sortie
    // 20 and sortie 10 give "Entrées 50 · sorties 30".
    double entrees = 0, sorties = 0;
    for (const caisse::MouvementCaisse& m : b.mouvements)
        (m.type == "entree" ? entrees : sorties) += m.montant;
    if (!b.mouvements.empty())
        infos << QStringLiteral("Entrées de caisse : %1 · sorties : %2")
                     .arg(qs(config::format_prix(entrees)), qs(config::format_prix(sorties)));
    auto* resume = libelle(c, infos.join('\n'), 0, false, "discret");
    resume->setObjectName("label_resume");
    empiler(contenu, resume, vertical(6, 10), Placement::gauche);

    m_compte_par = entree(c, QStringLiteral("Nom de la personne qui compte"));
    m_compte_par->setObjectName("entree_compte_par");
    // Pre-filled with the user's author name or, when that is empty, the session's seller. It
    // stays editable.
    m_compte_par->setText(qs(m_user.auteur().value_or(b.session.vendeur)));
    champ(contenu, c, QStringLiteral("Compté par :"), m_compte_par, 0, 8);

    m_aveugle = libelle(c,
                        QStringLiteral("Comptage à l'aveugle : saisissez ce que contient le "
                                       "tiroir ; l'attendu et l'écart s'affichent ensuite."),
                        0, false, "discret");
    m_aveugle->setObjectName("label_aveugle");
    m_aveugle->setWordWrap(true);
    empiler(contenu, m_aveugle, vertical(0, 8), Placement::remplir);

    auto* table = new QWidget(c);
    auto* g = grille(table);
    g->setColumnStretch(0, 1);
    const QStringList entetes = {QStringLiteral("Mode"), QStringLiteral("Compté"),
                                 QStringLiteral("Attendu"), QStringLiteral("Écart")};
    for (int col = 0; col < entetes.size(); ++col) {
        auto* entete = libelle(table, entetes[col], 0, true, "discret");
        placer(g, entete, 0, col, cotes(4, 8, 0, 4),
               col == 0 ? Placement::gauche : Placement::droite);
        // Only the "Attendu" and "Écart" headers (columns 2 and 3) join the widgets hidden during
        // a blind count.
        if (col >= 2)
            m_attendus.push_back(entete);
    }
    int rang = 1;
    // Row numbers start at 1 below the headers, so the row for m_lignes[i] is i + 1.
    for (const caisse::LigneComptage& l : m_lignes) {
        const bool especes = l.mode == paiements::ESPECES;
        const QString mode = qs(l.mode);
        auto* nom = libelle(table, especes ? mode + QStringLiteral(" (obligatoire)") : mode);
        placer(g, nom, rang, 0, cotes(4, 8, 2, 2), Placement::gauche);
        // What was counted comes first: in a blind count it is all that shows.
        auto* compte =
            entree(table, especes ? QStringLiteral("Compté") : QStringLiteral("Facultatif"));
        compte->setObjectName(QStringLiteral("compte:") + mode);
        compte->setAlignment(Qt::AlignRight);
        compte->setFixedWidth(140);
        compte->setAccessibleName(mode);
        nom->setBuddy(compte);
        placer(g, compte, rang, 1, cotes(4, 8, 2, 2), Placement::droite);
        auto* attendu = libelle(table, qs(config::format_prix(l.attendu)));
        attendu->setObjectName(QStringLiteral("attendu:") + mode);
        placer(g, attendu, rang, 2, cotes(4, 8, 2, 2), Placement::droite);
        auto* ecart = libelle(table, {}, 0, true, "discret");
        ecart->setObjectName(QStringLiteral("ecart:") + mode);
        ecart->setMinimumWidth(110);
        ecart->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        placer(g, ecart, rang, 3, cotes(4, 8, 2, 2), Placement::droite);
        // The texts on the entry's middle line.
        for (QLabel* l : {nom, attendu, ecart}) {
            // Each label takes the entry's height so its text lines up with the typed amount.
            l->setFixedHeight(compte->minimumHeight());
            l->setAlignment((l == nom ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        }
        // Every keystroke recomputes the differences of all rows and the total.
        connect(compte, &QLineEdit::textChanged, this, protege(this, [this] { maj_ecarts(); }));
        // These two pushes keep m_comptes[i] and m_ecarts[i] aligned with m_lignes[i]. maj_ecarts
        // and comptes rely on that.
        m_comptes.push_back(compte);
        m_ecarts.push_back(ecart);
        // The expected amount and the difference are also added to m_attendus, so a blind count
        // hides both.
        m_attendus.push_back(attendu);
        m_attendus.push_back(ecart);
        ++rang;
    }
    empiler(contenu, table, vertical(0, 8), Placement::remplir);
    m_ecart_total = libelle(c, {}, 15, true);
    m_ecart_total->setObjectName("label_ecart_total");
    // The total difference is hidden along with the per-row values.
    m_attendus.push_back(m_ecart_total);
    empiler(contenu, m_ecart_total, vertical(4, 0), Placement::droite);
    m_erreur = libelle(c, {}, 0, false, "danger");
    m_erreur->setObjectName("label_erreur");
    m_erreur->setWordWrap(true);
    empiler(contenu, m_erreur, vertical(8, 0), Placement::remplir);
    m_erreur->hide();

    m_cloturer = rangee_boutons(contenu, this, QStringLiteral("Clôturer la caisse"),
                                "bouton_cloturer", "danger");
    connect(m_cloturer, &QPushButton::clicked, this, protege(this, [this] { cloturer(); }));
    // In a blind count, the Valider button takes the close button's slot in the same row. The
    // close button stays connected but hidden until valider_comptage swaps it back.
    if (m_a_l_aveugle) {
        // Takes the place of the close until the count is taken.
        m_valider =
            bouton(m_cloturer->parentWidget(), QStringLiteral("Valider le comptage"), "primaire");
        m_valider->setObjectName("bouton_valider_comptage");
        // The item that held the other button is ours to free.
        delete m_cloturer->parentWidget()->layout()->replaceWidget(m_cloturer, m_valider);
        m_cloturer->hide();
        m_cloturer->setDefault(false);
        // The default flag moves with the slot, so Enter validates the count rather than closing.
        m_valider->setDefault(true);
        connect(m_valider, &QPushButton::clicked, this,
                protege(this, [this] { valider_comptage(); }));
    }
    montrer_attendus(!m_a_l_aveugle);
    m_aveugle->setVisible(m_a_l_aveugle);
    // Filled once at the start, so blank rows show "—" before anything is typed.
    maj_ecarts();
    // With no count lines there is no entry to focus.
    if (!m_comptes.empty())
        m_comptes.front()->setFocus();
}

void CashCloseDialog::montrer_attendus(bool visibles) {
    for (QWidget* w : m_attendus)
        w->setVisible(visibles);
}

// Works on a copy of the lines with every counted amount cleared. Each non-blank entry is parsed.
// An unreadable entry stays unset and raises illisible. caisse::ecarts then gives an optional
// difference per line and an optional total.
void CashCloseDialog::maj_ecarts() {
    std::vector<caisse::LigneComptage> saisies = m_lignes;
    bool illisible = false;
    for (std::size_t i = 0; i < saisies.size(); ++i) {
        saisies[i].compte.reset();
        const QString tape = m_comptes[i]->text();
        if (tape.trimmed().isEmpty())
            continue;
        try {
            saisies[i].compte = config::lire_montant(ss(tape), "Montant");
        } catch (const ErreurMetier&) {
            illisible = true;
        }
    }
    const caisse::Ecarts ecarts = caisse::ecarts(saisies);
    for (std::size_t i = 0; i < saisies.size(); ++i) {
        QLabel* e = m_ecarts[i];
        if (const std::optional<double> ecart = ecarts.lignes[i]) {
            e->setText(qs(caisse::texte_ecart_prix(*ecart)));
            fixer_role(e, role_ecart(*ecart));
        } else if (m_comptes[i]->text().trimmed().isEmpty()) {
            e->setText(QStringLiteral("—"));
            fixer_role(e, "discret");
        } else {
            e->setText(QStringLiteral("Montant invalide"));
            fixer_role(e, "alerte");
        }
    }
    // One unreadable entry blanks the total, even when caisse::ecarts returns one. For example,
    // typing "12x" in any row shows "Écart total : —".
    if (!ecarts.total || illisible) {
        m_ecart_total->setText(QStringLiteral("Écart total : —"));
        fixer_role(m_ecart_total, "discret");
    } else {
        m_ecart_total->setText(
            QStringLiteral("Écart total : %1").arg(qs(caisse::texte_ecart_prix(*ecarts.total))));
        fixer_role(m_ecart_total, role_ecart(*ecarts.total));
    }
}

// Reads the entries in row order. For example, cash "100" with a blank optional mode returns {100,
// {}}. A blank cash entry throws. A mode with no cash line leaves especes at 0.
std::pair<double, std::map<std::string, double>> CashCloseDialog::comptes() const {
    double especes = 0;
    std::map<std::string, double> autres;
    for (std::size_t i = 0; i < m_lignes.size(); ++i) {
        const std::string& mode = m_lignes[i].mode;
        const std::string tape = ss(m_comptes[i]->text());
        const bool cash = mode == paiements::ESPECES;
        if (!cash && texte::est_blanc(tape))
            continue;
        if (cash && texte::est_blanc(tape))
            throw ErreurMetier("Comptez les espèces du tiroir avant de clôturer.");
        // The mode name is passed to lire_montant, presumably as a label for its message; an
        // unreadable amount throws ErreurMetier there.
        const double lu = config::lire_montant(tape, mode);
        if (cash)
            especes = lu;
        else
            autres[mode] = lu;
    }
    // The counter's name is checked only after every amount has been read, so amount errors are
    // reported first.
    if (texte::est_blanc(ss(m_compte_par->text())))
        throw ErreurMetier("Indiquez qui a compté la caisse.");
    return {especes, autres};
}

// Runs comptes only to check the entries and discards the result. On a refusal, nothing is locked
// and nothing is revealed.
void CashCloseDialog::valider_comptage() {
    try {
        comptes();
    } catch (const ErreurMetier& e) {
        montrer_erreur(m_erreur, e);
        return;
    }
    m_erreur->hide();
    // Clearing the flag first lets cloturer take the real close path from now on.
    m_a_l_aveugle = false;
    // Read-only entries fix the counted amounts that cloturer will read again.
    for (QLineEdit* e : m_comptes)
        e->setReadOnly(true);
    m_compte_par->setReadOnly(true);
    m_aveugle->hide();
    montrer_attendus(true);
    m_valider->setDefault(false);
    // Reverses the constructor's swap and frees the returned layout item the same way.
    delete m_valider->parentWidget()->layout()->replaceWidget(m_valider, m_cloturer);
    m_valider->hide();
    m_cloturer->show();
    m_cloturer->setDefault(true);
    m_cloturer->setFocus();
}

namespace {
// The parked tickets a close leaves behind, one per line, for the close's question.
QString tickets_en_attente() {
    // Returns an empty string when no ticket is parked, which leaves the close question unchanged.
    const auto tickets = attente::lister_tickets();
    if (tickets.empty())
        return {};
    QString texte = QStringLiteral("\n\nTickets encore en attente (%1) :").arg(tickets.size());
    const std::string maintenant = horloge::maintenant_iso();
    // Lists at most 10 tickets. With 13 parked, 10 lines are followed by "… et 3 autre(s).", and
    // every description uses the same "now".
    const std::size_t montres = std::min<std::size_t>(tickets.size(), 10);
    for (std::size_t i = 0; i < montres; ++i)
        texte += QStringLiteral("\n• ") + qs(attente::decrire(tickets[i], maintenant));
    if (tickets.size() > montres)
        texte += QStringLiteral("\n… et %1 autre(s).").arg(tickets.size() - montres);
    return texte;
}
}  // namespace

void CashCloseDialog::cloturer() {
    // Enter or a click while the count is still blind validates the count instead of closing.
    if (m_a_l_aveugle) {
        valider_comptage();
        return;
    }
    double especes = 0;
    std::map<std::string, double> autres;
    try {
        std::tie(especes, autres) = comptes();
    } catch (const ErreurMetier& e) {
        montrer_erreur(m_erreur, e);
        return;
    }
    m_erreur->hide();
    // The question repeats the total line as currently displayed, for example "Écart total : —.",
    // followed by any parked tickets. Answering no leaves the dialog as it was.
    if (!boites::oui_non(
            this, QStringLiteral("Clôturer la caisse"),
            QStringLiteral("Clôturer la caisse ? %1\nAucune vente ne pourra plus "
                           "y être enregistrée.%2")
                .arg(m_ecart_total->text() + QStringLiteral("."), tickets_en_attente()))) {
        return;
    }
    caisse::BilanSession b;
    try {
        // A refusal from cloturer_session keeps the dialog open with its message; nothing is
        // emitted.
        b = caisse::cloturer_session(m_session_id, especes, autres, m_user.auteur(),
                                     texte::trim(ss(m_compte_par->text())));
    } catch (const ErreurMetier& e) {
        montrer_erreur(m_erreur, e);
        return;
    }
    // The signal and accept come before any report is written, so a report failure cannot leave
    // the dialog open on a session already closed.
    emit cloturee(m_session_id);
    accept();

    // The close is stored: a report that cannot be written never undoes it.
    QWidget* parent = parentWidget();
    QStringList message = {QStringLiteral("Caisse clôturée.")};
    if (b.ecart_total)
        message
            << QStringLiteral("Écart total : %1").arg(qs(caisse::texte_ecart_prix(*b.ecart_total)));
    caisse::DocumentsCloture documents;
    // Any std::exception is caught here, not only ErreurMetier. On failure, only the error box
    // appears and no summary follows.
    try {
        documents = caisse::documents_cloture(m_session_id);
        message << QStringLiteral("Rapport A4 : %1").arg(qs(documents.a4));
    } catch (const std::exception& e) {
        boites::erreur(parent, QStringLiteral("Erreur"),
                       QStringLiteral("Caisse clôturée, mais le rapport n'a pas pu être écrit : %1")
                           .arg(QString::fromUtf8(e.what())));
        return;
    }
    const QString ligne = QStringLiteral("Rapport ticket : %1").arg(qs(documents.rouleau));
    // Without automatic printing, the summary with both report paths appears immediately.
    if (!config::IMPRIMER_TICKET_AUTO) {
        boites::information(parent, QStringLiteral("Caisse clôturée"),
                            (message << ligne).join('\n'));
        return;
    }
    // The slip prints off the window's thread; the summary follows with how it went.
    en_arriere_plan<ticket::Sortie>(
        parent ? static_cast<QObject*>(parent) : qApp,
        [rouleau = documents.rouleau, session = m_session_id] {
            return caisse::imprimer_cloture(session, rouleau);
        },
        [parent, message, ligne](ticket::Sortie l) mutable {
            message << ligne + (l.imprime ? QStringLiteral(" (imprimé)")
                                          : QStringLiteral(" (non imprimé)"));
            // When the slip did not print, the reason is added on its own line.
            if (!l.imprime)
                message << qs(l.raison);
            boites::information(parent, QStringLiteral("Caisse clôturée"), message.join('\n'));
        });
}

}  // namespace ui
