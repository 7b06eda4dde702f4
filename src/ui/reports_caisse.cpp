/*
 * Builds the payments tab and the cash drawer sessions tab of the reports screen. Each tab owns a
 * ChoixPeriode: a preset button ("jour", "mois", "tout") or two typed dates become optional day
 * keys, which it passes to the tab's afficher to query the figures and refill the tab's model.
 * montrer_jour instead takes figures the caller has already read and only puts today's period in
 * the dates. ModelePaiements appends a bold total row, and ModeleSessions marks non-zero
 * differences and drawers left open from an earlier day in the alert colour. SessionsTab remembers
 * the period it shows so that recharger can query it again after a close.
 */
#include "ui/reports_caisse.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/paiements.h"
#include "core/ticket.h"
#include "ui/caisse_dialogs.h"
#include "ui/main_window.h"
#include "ui/reports_textes.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Zero once rounded to the decimals shown.
bool zero_affiche(double montant) {
    // Comparing after paiements::arrondi means a floating-point residue that rounds away raises no
    // alert.
    return paiements::arrondi(montant) == 0;
}

QColor alerte() {
    return couleurs::TEXTE_ALERTE.pour(mode_sombre());
}

// A key the date reader cannot read is shown as it stands rather than dropped.
QString jour_fr(const std::string& cle) {
    auto d = horloge::lire_date(cle);
    return d ? qs(d->fr()) : qs(cle);
}

}  // namespace

namespace detail {

// Each side is trimmed first: blank means that side is open, an unreadable text throws with the
// trimmed text quoted, and a read date becomes its day key. The start-after-end check only applies
// when both sides are given, and it compares the keys as strings.
Jours jours_saisis(const std::string& du, const std::string& au) {
    auto jour = [](const std::string& saisie) -> std::optional<std::string> {
        const std::string t = texte::trim(saisie);
        if (t.empty())
            return std::nullopt;
        if (auto d = horloge::lire_date(t))
            return d->cle();
        throw ErreurMetier("Date invalide : « " + t + " ». Format attendu : JJ/MM/AAAA.");
    };
    Jours j{jour(du), jour(au)};
    if (j.debut && j.fin && *j.debut > *j.fin)
        throw ErreurMetier("La date de début est après la date de fin.");
    return j;
}

// Equal start and end collapse to a single day; with both sides open the period is every sale.
QString periode_en_mots(const std::optional<std::string>& debut,
                        const std::optional<std::string>& fin) {
    if (debut && fin)
        return *debut == *fin ? QStringLiteral("Le %1").arg(jour_fr(*debut))
                              : QStringLiteral("Du %1 au %2").arg(jour_fr(*debut), jour_fr(*fin));
    if (debut)
        return QStringLiteral("Depuis le %1").arg(jour_fr(*debut));
    if (fin)
        return QStringLiteral("Jusqu'au %1").arg(jour_fr(*fin));
    return QStringLiteral("Toutes les ventes");
}

QString ecart_prix(double ecart) {
    return qs(caisse::texte_ecart_prix(ecart));
}

}  // namespace detail

// --- Payments by mode ----------------------------------------------------------------

ModelePaiements::ModelePaiements(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Mode de paiement"), 200, Qt::AlignLeft},
                           {QStringLiteral("Paiements"), 100, Qt::AlignRight},
                           {QStringLiteral("Encaissé, monnaie déduite"), 200, Qt::AlignRight}}) {}

QString ModelePaiements::texte(const LignePaiementMode& l, int colonne) const {
    switch (colonne) {
        case Mode:
            return qs(l.entree.mode);
        case Paiements:
            return QString::number(l.entree.nb);
        case Montant:
            return qs(config::format_prix(l.entree.ca));
    }
    return {};
}

// Only the total row is bold; every other role and row goes to the base model.
QVariant ModelePaiements::data(const QModelIndex& i, int role) const {
    if (role == Qt::FontRole) {
        if (const auto* l = ligne(i.row()); l && l->total) {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    return ModeleTable::data(i, role);
}

// A row's rank is its position, which serves as its id. The total is appended only when there are
// rows, so an empty period shows an empty table rather than a total of zero. Entries of 3 payments
// for 1500 and 2 for 800 give ranks 0 and 1, then a total at rank 2 with 5 payments and 2300.
void ModelePaiements::afficher(const std::vector<reports::EntreePaiement>& entrees) {
    std::vector<LignePaiementMode> lignes;
    reports::EntreePaiement total{"Total", 0, 0.0};
    for (const reports::EntreePaiement& e : entrees) {
        lignes.push_back({static_cast<std::int64_t>(lignes.size()), e, false});
        total.nb += e.nb;
        total.ca += e.ca;
    }
    if (!lignes.empty())
        lignes.push_back({static_cast<std::int64_t>(lignes.size()), total, true});
    recharger(std::move(lignes));
}

// The preset buttons call charger with their key, while Enter in a date and the Voir button call
// voir. The string literals captured as keys outlive every button.
ChoixPeriode::ChoixPeriode(QWidget* parent, const std::string& prefixe,
                           std::pair<const char*, const char*> noms_dates, Afficher afficher)
    : QWidget(parent), m_afficher(std::move(afficher)) {
    auto* ligne = rangee(this);
    ligne->addSpacing(8);
    ligne->addWidget(libelle(this, QStringLiteral("Période :")));
    auto periode = [&](const std::string& nom, const QString& texte, const char* cle) {
        auto* b = bouton(this, texte);
        b->setMinimumWidth(90);  // and as wide as its text needs
        b->setObjectName(qs(nom));
        connect(b, &QPushButton::clicked, this, protege(this, [this, cle] { charger(cle); }));
        ligne->addSpacing(3);
        ligne->addWidget(b);
        ligne->addSpacing(3);
    };
    periode("bouton_" + prefixe + "_jour", QStringLiteral("Aujourd'hui"), "jour");
    periode("bouton_" + prefixe + "_mois", QStringLiteral("Ce mois"), "mois");
    periode("bouton_" + prefixe + "_tout", QStringLiteral("Tout"), "tout");
    // Any period: from one day to another, either side left open.
    ligne->addSpacing(12);
    auto date = [&](const char* nom, const QString& titre) {
        auto* e = entree(this, QStringLiteral("JJ/MM/AAAA"));
        e->setObjectName(nom);
        e->setFixedWidth(100);
        auto* l = libelle(this, titre);
        l->setBuddy(e);
        ligne->addWidget(l);
        ligne->addSpacing(4);
        ligne->addWidget(e);
        ligne->addSpacing(6);
        connect(e, &QLineEdit::returnPressed, this, protege(this, [this] { voir(); }));
        return e;
    };
    m_du = date(noms_dates.first, QStringLiteral("Du"));
    m_au = date(noms_dates.second, QStringLiteral("au"));
    auto* voir = bouton(this, QStringLiteral("Voir"));
    voir->setObjectName(qs("bouton_voir_" + prefixe));
    voir->setFixedWidth(60);
    connect(voir, &QPushButton::clicked, this, protege(this, [this] { this->voir(); }));
    ligne->addWidget(voir);
    ligne->addStretch(1);
}

// The dates are filled first, so after a preset they show the days whose figures are then loaded.
void ChoixPeriode::charger(const std::string& periode) {
    const rapports::Periode p = montrer(periode);
    m_afficher(p.debut, p.fin);
}

// periode_marges turns the key into its days, and writing them into the date fields lets a later
// Voir repeat or adjust that period.
rapports::Periode ChoixPeriode::montrer(const std::string& periode) {
    const rapports::Periode p = rapports::periode_marges(periode);
    // The dates show the period chosen, ready to be changed.
    m_du->setText(p.debut ? jour_fr(*p.debut) : QString());
    m_au->setText(p.fin ? jour_fr(*p.fin) : QString());
    return p;
}

// On a refused date the callback is not called, so the tab keeps the figures it showed before.
void ChoixPeriode::voir() {
    detail::Jours j;
    try {
        j = detail::jours_saisis(ss(m_du->text()), ss(m_au->text()));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    m_afficher(j.debut, j.fin);
}

PaymentsTab::PaymentsTab(QWidget* parent) : QWidget(parent) {
    auto* pile = pile_verticale(this);
    m_choix =
        new ChoixPeriode(this, "paiements", {"entree_du", "entree_au"},
                         [this](const std::optional<std::string>& debut,
                                const std::optional<std::string>& fin) { afficher(debut, fin); });
    empiler(pile, m_choix, vertical(6, 4), Placement::remplir);
    // What the table covers, on a line of its own: the bar is full.
    m_periode = libelle(this, {}, 13, true);
    m_periode->setObjectName("label_periode_paiements");
    empiler(pile, m_periode, cotes(8, 8, 0, 6), Placement::gauche);

    m_modele = new ModelePaiements(this);
    auto* table = new VueTable(this, m_modele);
    table->setObjectName("table_paiements");
    table->barre_verticale();
    empiler(pile, table, {}, Placement::remplir, 1);
    // A sale on account is no money received: said apart, with the repayments that are.
    m_credit = libelle(this, {});
    m_credit->setObjectName("label_credit");
    m_credit->setWordWrap(true);
    empiler(pile, m_credit, cotes(8, 8, 6, 0), Placement::remplir);
    // The drawer's cash for the same days, with its terms: the figure the drawer is counted
    // against, which the cash row above is not.
    m_especes = libelle(this, {}, 0, true);
    m_especes->setObjectName("label_especes_caisse");
    m_especes->setWordWrap(true);
    empiler(pile, m_especes, cotes(8, 8, 6, 6), Placement::remplir);
}

void PaymentsTab::charger(const std::string& periode) {
    m_choix->charger(periode);
}

void PaymentsTab::voir() {
    m_choix->voir();
}

// Only the dates change to today's period; the figures are the caller's, with no query here.
void PaymentsTab::montrer_jour(const reports::PaiementsPeriode& p,
                               const caisse::EspecesEnCaisse& especes) {
    const rapports::Periode jour = m_choix->montrer("jour");
    montrer(jour.debut, jour.fin, p, especes);
}

void PaymentsTab::afficher(const std::optional<std::string>& debut,
                           const std::optional<std::string>& fin) {
    montrer(debut, fin, reports::paiements_periode(debut, fin),
            caisse::especes_en_caisse(debut, fin));
}

// The credit label is hidden whenever its text comes back empty, so a period with no sale on
// account leaves no blank gap under the table.
void PaymentsTab::montrer(const std::optional<std::string>& debut,
                          const std::optional<std::string>& fin, const reports::PaiementsPeriode& p,
                          const caisse::EspecesEnCaisse& especes) {
    m_modele->afficher(p.recus);
    m_credit->setText(rapports::texte_credit(p));
    m_credit->setVisible(!m_credit->text().isEmpty());
    m_periode->setText(detail::periode_en_mots(debut, fin));
    m_especes->setText(rapports::texte_especes(especes));
}

// --- Drawer sessions -----------------------------------------------------------------

ModeleSessions::ModeleSessions(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Caisse"), 90, Qt::AlignLeft},
                           {QStringLiteral("Caissier"), 110, Qt::AlignLeft},
                           {QStringLiteral("Ouverture"), 130, Qt::AlignHCenter},
                           {QStringLiteral("Clôture"), 130, Qt::AlignHCenter},
                           {QStringLiteral("Attendu"), 110, Qt::AlignRight},
                           {QStringLiteral("Compté"), 110, Qt::AlignRight},
                           {QStringLiteral("Écart"), 100, Qt::AlignRight}}) {}

// Absent amounts leave their cell empty, and a session still open reads "Ouverte" instead of a
// closing date.
QString ModeleSessions::texte(const caisse::ResumeSession& s, int colonne) const {
    auto prix = [](const std::optional<double>& m) {
        return m ? qs(config::format_prix(*m)) : QString();
    };
    switch (colonne) {
        case Caisse:
            return qs(s.session.caisse);
        case Caissier:
            return qs(s.session.vendeur);
        case Ouverture:
            return ui::detail::date_courte(s.session.ouverture);
        case Cloture:
            return s.session.ouverte() ? QStringLiteral("Ouverte")
                                       : ui::detail::date_courte(s.session.cloture);
        case Attendu:
            return prix(s.attendu);
        case Compte:
            return prix(s.compte);
        case Ecart:
            return s.ecart_total ? detail::ecart_prix(*s.ecart_total) : QString();
    }
    return {};
}

// The difference cell alerts only when a total exists and does not show as zero. The closing cell
// alerts when the session is open and the first ten characters of its opening time sort before
// today's key.
bool ModeleSessions::en_alerte(const caisse::ResumeSession& s, int colonne) const {
    if (colonne == Ecart)
        return s.ecart_total && !zero_affiche(*s.ecart_total);
    // Left open at the end of the day it was opened.
    if (colonne == Cloture)
        return s.session.ouverte() && s.session.ouverture.substr(0, 10) < horloge::aujourdhui();
    return false;
}

// An alert cell gets both the alert colour and a bold font; every other cell keeps the base
// model's look.
QVariant ModeleSessions::data(const QModelIndex& i, int role) const {
    if (role == Qt::ForegroundRole || role == Qt::FontRole) {
        if (const auto* s = ligne(i.row()); s && en_alerte(*s, i.column())) {
            if (role == Qt::ForegroundRole)
                return alerte();
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    return ModeleTable::data(i, role);
}

SessionsTab::SessionsTab(QWidget* parent) : QWidget(parent) {
    auto* pile = pile_verticale(this);
    m_choix =
        new ChoixPeriode(this, "sessions", {"entree_sessions_du", "entree_sessions_au"},
                         [this](const std::optional<std::string>& debut,
                                const std::optional<std::string>& fin) { afficher(debut, fin); });
    empiler(pile, m_choix, vertical(6, 0), Placement::remplir);
    auto* barre = new QWidget(this);
    auto* ligne = rangee(barre);
    auto* rapport = bouton(barre, QStringLiteral("📄 Rapport de clôture"));
    rapport->setObjectName("bouton_rapport_cloture");
    rapport->setFixedWidth(180);
    connect(rapport, &QPushButton::clicked, this, protege(this, [this] { rapport_cloture(); }));
    auto* cloturer = bouton(barre, QStringLiteral("Clôturer…"), "neutre");
    cloturer->setObjectName("bouton_cloturer_session");
    cloturer->setFixedWidth(120);
    connect(cloturer, &QPushButton::clicked, this, protege(this, [this] { this->cloturer(); }));
    ligne->addSpacing(5);
    ligne->addWidget(rapport);
    ligne->addSpacing(8);
    ligne->addWidget(cloturer);
    ligne->addSpacing(12);
    ligne->addWidget(libelle(barre,
                             QStringLiteral("Écart = compté − attendu, sur les modes comptés."), 0,
                             false, "discret"));
    ligne->addStretch(1);
    empiler(pile, barre, vertical(6, 6), Placement::remplir);

    m_modele = new ModeleSessions(this);
    m_table = new VueTable(this, m_modele);
    m_table->setObjectName("table_sessions");
    m_table->barre_verticale();
    connect(m_table, &QAbstractItemView::activated, this,
            protege(this, [this] { rapport_cloture(); }));
    empiler(pile, m_table, {}, Placement::remplir, 1);
}

void SessionsTab::charger(const std::string& periode) {
    m_choix->charger(periode);
}

// The period is stored along with the rows handed in, so recharger later queries this same day.
void SessionsTab::montrer_jour(std::vector<caisse::ResumeSession> sessions) {
    const rapports::Periode p = m_choix->montrer("jour");
    m_debut = p.debut;
    m_fin = p.fin;
    m_modele->recharger(std::move(sessions));
}

// The period is stored after the query, so a query that throws leaves recharger on the period
// shown before.
void SessionsTab::afficher(const std::optional<std::string>& debut,
                           const std::optional<std::string>& fin) {
    m_modele->recharger(caisse::lister_sessions(debut, fin, true));
    m_debut = debut;
    m_fin = fin;
}

void SessionsTab::recharger() {
    afficher(m_debut, m_fin);
}

// Nothing selected gets a message rather than a report.
void SessionsTab::rapport_cloture() {
    auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez une session de caisse."));
        return;
    }
    ouvrir_en_arriere_plan(this, caisse::generer_rapport_cloture_pdf(*id));
}

void SessionsTab::cloturer() {
    auto id = m_table->id_selectionne();
    if (!id) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez une session de caisse."));
        return;
    }
    // The session is read again from storage, since the row may be older than its state. A session
    // not found or already closed stops here.
    auto session = caisse::session_par_id(*id);
    if (!session || !session->ouverte()) {
        boites::information(this, QStringLiteral("Clôturer la caisse"),
                            QStringLiteral("Cette caisse est déjà clôturée."));
        return;
    }
    // The one who counts is the one logged in, recorded as having closed it.
    auth::Utilisateur qui;
    // Outside a MainWindow, qui stays default-constructed and is handed on as such.
    if (auto* fenetre = qobject_cast<MainWindow*>(window()))
        qui = fenetre->current_user();
    auto* d = new CashCloseDialog(this, *id, qui);
    // Once the drawer is closed, the shown period is queried again, so the row shows its count and
    // difference.
    connect(d, &CashCloseDialog::cloturee, this, protege(this, [this] { recharger(); }));
    d->open();
}

}  // namespace ui
