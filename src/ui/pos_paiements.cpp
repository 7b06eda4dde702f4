// The till's payments panel and its cash drawer: payments added until the total is covered,
// the sale recorded with them, the opening float, cash movements and the evening close.
#include "ui/pos_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/caisse_dialogs.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// An amount typed at the till; empty: none.
std::optional<double> montant_tape(const QString& texte, const char* champ) {
    if (texte.trimmed().isEmpty())
        return std::nullopt;
    return config::lire_montant(ss(texte), champ);
}

QString nom_paiement(const paiements::Paiement& p) {
    QString nom = qs(p.mode);
    if (p.reference)
        nom += QStringLiteral(" (réf. %1)").arg(qs(*p.reference));
    return nom;
}

QString texte_paiement(const paiements::Paiement& p) {
    return QStringLiteral("%1 : %2").arg(nom_paiement(p), qs(config::format_prix(p.montant)));
}

}  // namespace

QString resume_paiements(const paiements::PaiementsVente& p) {
    if (p.paiements.size() == 1)
        return nom_paiement(p.paiements.front());
    QStringList parts;
    for (const paiements::Paiement& x : p.paiements)
        parts << QStringLiteral("%1 %2").arg(nom_paiement(x), qs(config::format_prix(x.montant)));
    return parts.join(QStringLiteral(", "));
}

void POSView::charger_modes() {
    const QString courant = m_paiement->currentText();
    m_modes = paiements::lister_modes(true);
    QSignalBlocker bloque(m_paiement);
    m_paiement->clear();
    for (const paiements::ModePaiement& m : m_modes)
        m_paiement->addItem(qs(m.nom));
    const int i = m_paiement->findText(courant);
    m_paiement->setCurrentIndex(i >= 0 ? i : 0);
}

paiements::Reglement POSView::reglement() {
    paiements::Reglement r(m_panier.total(), m_modes);
    std::vector<paiements::Paiement> gardes;
    for (const paiements::Paiement& p : m_saisis) {
        try {
            r.ajouter(p.mode, p.montant, p.reference);
            gardes.push_back(p);
        } catch (const ErreurMetier& e) {
            // The cart shrank under a payment (or its mode went away): it no longer fits.
            avertir(QStringLiteral("Paiement retiré"),
                    QStringLiteral("%1 — %2").arg(texte_paiement(p), QString::fromUtf8(e.what())));
        }
    }
    m_saisis = std::move(gardes);
    return r;
}

void POSView::maj_paiements() {
    const paiements::Reglement r = reglement();
    const bool ref = r.reference_requise(ss(m_paiement->currentText()));
    m_reference->setVisible(ref);

    const int ligne = m_liste->currentRow();
    m_liste->clear();
    for (const paiements::Paiement& p : r.paiements())
        m_liste->addItem(texte_paiement(p));
    if (ligne >= 0 && m_liste->count() > 0)
        m_liste->setCurrentRow(std::min(ligne, m_liste->count() - 1));

    const char* role = "discret";
    if (r.paiements().empty()) {
        m_reste->setText(
            QStringLiteral("Reste à payer : %1").arg(qs(config::format_prix(r.reste()))));
    } else if (r.couvert()) {
        m_reste->setText(QStringLiteral("Total couvert"));
        role = "succes";
    } else {
        m_reste->setText(
            QStringLiteral("Reste à payer : %1").arg(qs(config::format_prix(r.reste()))));
        role = "alerte";
    }
    if (m_reste->property("role").toString() != QLatin1String(role))
        set_role(m_reste, role);
    m_recu->setPlaceholderText(qs(config::format_saisie(r.reste(), config::DECIMALES)));
    calc_monnaie();
}

void POSView::calc_monnaie() {
    const paiements::Reglement r = reglement();
    const QString tape = m_recu->text();
    const bool especes = ss(m_paiement->currentText()) == paiements::ESPECES;
    QString texte = QStringLiteral("Monnaie : —");
    const char* role = "discret";
    if (tape.trimmed().isEmpty()) {
        if (r.monnaie() > 0) {
            texte = QStringLiteral("Monnaie : %1").arg(qs(config::format_prix(r.monnaie())));
            role = "succes";
        }
    } else {
        std::optional<double> montant;
        try {
            montant = montant_tape(tape, "Montant");
        } catch (const ErreurMetier&) {
        }
        if (!montant) {
            texte = QStringLiteral("Montant invalide");
            role = "alerte";
        } else {
            const double ecart =
                paiements::detail::arrondi(paiements::detail::arrondi(*montant) - r.reste());
            if (ecart < 0) {
                texte = QStringLiteral("Manque %1").arg(qs(config::format_prix(-ecart)));
                role = "danger";
            } else if (especes || ecart == 0) {
                texte = QStringLiteral("Monnaie : %1")
                            .arg(qs(config::format_prix(
                                paiements::detail::arrondi(ecart + r.monnaie()))));
                role = "succes";
            } else {
                texte = QStringLiteral("Dépasse le reste à payer");
                role = "alerte";
            }
        }
    }
    m_monnaie->setText(texte);
    if (m_monnaie->property("role").toString() != QLatin1String(role))
        set_role(m_monnaie, role);
}

void POSView::ajouter_paiement() {
    effacer_message();
    paiements::Reglement r = reglement();
    const std::string mode = ss(m_paiement->currentText());
    // The entry shows only for a mode that asks for a reference: what it kept from another
    // mode is not this payment's.
    const std::string reference =
        r.reference_requise(mode) ? texte::trim(ss(m_reference->text())) : std::string();
    try {
        const std::optional<double> montant = montant_tape(m_recu->text(), "Montant");
        r.ajouter(mode, montant,
                  reference.empty() ? std::nullopt : std::optional<std::string>(reference));
        if (montant && mode == paiements::ESPECES)
            m_especes_tapees = true;
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Paiement"), QString::fromUtf8(e.what()));
        (r.reference_requise(mode) && reference.empty() ? m_reference : m_recu)->setFocus();
        return;
    }
    m_saisis = r.paiements();
    m_recu->clear();
    m_reference->clear();
    maj_paiements();
    m_liste->setCurrentRow(m_liste->count() - 1);
    if (r.couvert())
        findChild<QPushButton*>("bouton_valider")->setFocus();
    else
        m_paiement->setFocus();
}

void POSView::retirer_paiement() {
    const int ligne = m_liste->currentRow();
    if (ligne < 0 || ligne >= static_cast<int>(m_saisis.size()))
        return;
    m_saisis.erase(m_saisis.begin() + ligne);
    if (std::none_of(m_saisis.begin(), m_saisis.end(),
                     [](const paiements::Paiement& p) { return p.mode == paiements::ESPECES; }))
        m_especes_tapees = false;
    maj_paiements();
}

bool POSView::session_prete(std::optional<std::int64_t>& session) {
    session.reset();
    if (m_user.nom_utilisateur.empty())
        return true;  // no cashier, no drawer to count
    caisse::AvantVente a = caisse::avant_vente(m_user.nom_utilisateur);
    if (a.etat == caisse::EtatCaisse::ouverte) {
        session = a.session->id;
        return true;
    }
    if (a.etat == caisse::EtatCaisse::oubliee) {
        avertir(QStringLiteral("Caisse"),
                QStringLiteral("La caisse ouverte le %1 n'est pas clôturée : comptez-la avec "
                               "« Clôturer la caisse » (F8) avant de continuer.")
                    .arg(qs(ticket::detail::date_fr(a.session->ouverture))));
        return false;
    }
    QString invite =
        QStringLiteral(
            "Première vente de la journée sur « %1 ».\nFond de caisse (espèces dans le tiroir ; "
            "vide : 0) :")
            .arg(qs(caisse::CAISSE_PAR_DEFAUT));
    for (;;) {
        std::optional<QString> saisi =
            boites::saisie(this, QStringLiteral("Ouverture de la caisse"), invite);
        if (!saisi)
            return false;
        try {
            // An empty drawer is the common morning: Enter alone opens it at 0.
            const std::string tape = texte::trim(ss(*saisi));
            const double fond = tape.empty() ? 0.0 : config::lire_montant(tape, "Fond de caisse");
            session = caisse::ouvrir_session(m_user.nom_utilisateur, fond);
            return true;
        } catch (const ErreurMetier& e) {
            invite = QStringLiteral("%1\nFond de caisse (espèces dans le tiroir ; vide : 0) :")
                         .arg(QString::fromUtf8(e.what()));
        }
    }
}

void POSView::valider() {
    effacer_message();
    if (m_panier.vide()) {
        boites::information(this, QStringLiteral("Panier vide"),
                            QStringLiteral("Ajoutez au moins un article."));
        m_scan->setFocus();
        return;
    }
    // The settings may have switched off the chosen mode meanwhile: never sell in another
    // one behind the cashier's back.
    const QString choisi = m_paiement->currentText();
    charger_modes();
    if (!choisi.isEmpty() && m_paiement->findText(choisi) < 0) {
        avertir(QStringLiteral("Paiement"),
                QStringLiteral("Le mode « %1 » n'est plus proposé : choisissez-en un autre.")
                    .arg(choisi));
        maj_paiements();
        m_paiement->setFocus();
        return;
    }
    // The typed payment, or what is left in the selected mode, on a copy: a refusal changes
    // nothing in the panel. A payment dropped meanwhile (its mode switched off) stops the
    // sale, so that its warning is read.
    const std::size_t saisis = m_saisis.size();
    paiements::Reglement r = reglement();
    if (m_saisis.size() != saisis) {
        maj_paiements();
        m_scan->setFocus();
        return;
    }
    bool especes_tapees = m_especes_tapees;
    const std::string mode = ss(m_paiement->currentText());
    // The entry shows only for a mode that asks for a reference: what it kept from another
    // mode is not this payment's.
    const std::string reference =
        r.reference_requise(mode) ? texte::trim(ss(m_reference->text())) : std::string();
    try {
        const std::optional<double> montant = montant_tape(m_recu->text(), "Montant");
        if (montant || !r.couvert() || r.paiements().empty())
            r.ajouter(mode, montant,
                      reference.empty() ? std::nullopt : std::optional<std::string>(reference));
        if (montant && mode == paiements::ESPECES)
            especes_tapees = true;
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Paiement"), QString::fromUtf8(e.what()));
        m_scan->setFocus();
        return;
    }
    if (!r.couvert()) {
        avertir(QStringLiteral("Paiement"),
                QStringLiteral("Montant reçu insuffisant : il manque %1.")
                    .arg(qs(config::format_prix(r.reste()))));
        m_scan->setFocus();
        return;
    }

    std::optional<std::int64_t> session;
    if (!session_prete(session)) {
        m_scan->setFocus();
        return;
    }
    std::vector<sales::LignePanier> lignes;
    for (const panier::EntreePanier& e : m_panier.entrees())
        lignes.push_back({e.produit.id, e.quantite, e.produit.prix_vente});
    paiements::VentePayee vente;
    try {
        vente = paiements::finaliser_vente_payee(lignes, r.paiements(), m_user.auteur(), session);
    } catch (const ErreurMetier& e) {
        avertir(QStringLiteral("Vente refusée"), QString::fromUtf8(e.what()));
        m_scan->setFocus();
        return;
    }
    m_derniere_vente = vente.id;

    const QString paiement = resume_paiements(paiements::paiements_vente(vente.id));
    QStringList message = {QStringLiteral("Vente #%1 validée.").arg(vente.id),
                           QStringLiteral("Total : %1").arg(qs(config::format_prix(vente.total))),
                           QStringLiteral("Paiement : %1").arg(paiement)};
    if (especes_tapees || vente.monnaie > 0)
        message
            << QStringLiteral("Monnaie à rendre : %1").arg(qs(config::format_prix(vente.monnaie)));

    vider();
    // The sale is recorded: a receipt that fails never undoes it, and says so in the strip.
    if (config::IMPRIMER_TICKET_AUTO)
        imprimer(vente.id, false);
    else
        proteger(this, [&] { ticket::generer_ticket(vente.id); });
    boites::information(this, QStringLiteral("Vente enregistrée"), message.join('\n'));
    m_scan->setFocus();
}

void POSView::mouvement_caisse() {
    effacer_message();
    std::optional<std::int64_t> session;
    if (m_user.nom_utilisateur.empty()) {
        avertir(QStringLiteral("Caisse"), QStringLiteral("Aucun caissier connecté."));
        return;
    }
    if (!session_prete(session) || !session)
        return;
    auto* d = new CashMovementDialog(this, *session, m_user);
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

void POSView::cloturer_caisse() {
    effacer_message();
    std::optional<caisse::SessionCaisse> s;
    if (!m_user.nom_utilisateur.empty())
        s = caisse::session_ouverte(m_user.nom_utilisateur);
    if (!s) {
        boites::information(this, QStringLiteral("Clôturer la caisse"),
                            QStringLiteral("Aucune caisse n'est ouverte à votre nom."));
        m_scan->setFocus();
        return;
    }
    auto* d = new CashCloseDialog(this, s->id, m_user);
    connect(d, &QDialog::finished, m_scan, [this] { m_scan->setFocus(); });
    d->open();
}

}  // namespace ui
