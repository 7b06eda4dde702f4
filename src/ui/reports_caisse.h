#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/caisse.h"
#include "core/reports.h"
#include "ui/reports_textes.h"
#include "ui/toolkit/table.h"

class QLabel;
class QLineEdit;

// The money side of the reports screen: what was paid in each mode over a period, and
// the cash drawer sessions with their count.
namespace ui {

// A breakdown row; the last one of a non-empty table is the period's total.
struct LignePaiementMode {
    std::int64_t rang = 0;
    reports::EntreePaiement entree;
    bool total = false;
};

class ModelePaiements : public toolkit::ModeleTable<LignePaiementMode> {
public:
    enum Colonne { Mode, Paiements, Montant };
    explicit ModelePaiements(QObject* parent);
    QVariant data(const QModelIndex& i, int role) const override;
    // The rows of a breakdown, then its total.
    void afficher(const std::vector<reports::EntreePaiement>& entrees);

protected:
    QString texte(const LignePaiementMode& l, int colonne) const override;
    std::int64_t id_de(const LignePaiementMode& l) const override { return l.rang; }
};

class ModeleSessions : public toolkit::ModeleTable<caisse::ResumeSession> {
public:
    enum Colonne { Caisse, Caissier, Ouverture, Cloture, Attendu, Compte, Ecart };
    explicit ModeleSessions(QObject* parent);
    // A difference that is not zero, and a drawer still open from an earlier day, read in
    // the alert colour.
    QVariant data(const QModelIndex& i, int role) const override;

protected:
    QString texte(const caisse::ResumeSession& s, int colonne) const override;
    std::int64_t id_de(const caisse::ResumeSession& s) const override { return s.session.id; }

private:
    bool en_alerte(const caisse::ResumeSession& s, int colonne) const;
};

// A period of whole days for a tab: "bouton_{prefixe}_jour", "…_mois", "…_tout", the dates
// `noms_dates` (the payments tab's are "entree_du" and "entree_au") with
// "bouton_voir_{prefixe}" (Enter in a date does the same). Each choice hands the days
// (absent: that side open) to `afficher`.
class ChoixPeriode : public QWidget {
public:
    using Afficher = std::function<void(const std::optional<std::string>& debut,
                                        const std::optional<std::string>& fin)>;
    ChoixPeriode(QWidget* parent, const std::string& prefixe,
                 std::pair<const char*, const char*> noms_dates, Afficher afficher);
    // "jour", "mois" or anything else (every sale), as the margins tab; the dates show it.
    void charger(const std::string& periode);
    // The same period in the dates, without showing its figures: the caller has them.
    rapports::Periode montrer(const std::string& periode);
    // The days typed in the two dates; a date refused is shown and nothing changes.
    void voir();

private:
    Afficher m_afficher;
    QLineEdit* m_du;
    QLineEdit* m_au;
};

// The payments tab: "bouton_paiements_jour", "bouton_paiements_mois",
// "bouton_paiements_tout", the dates "entree_du" and "entree_au" with "bouton_voir_paiements"
// (Enter in a date does the same), "label_periode_paiements", "table_paiements" and, under
// it, the sales put on account and the customers' repayments "label_credit", then the
// drawer's expected cash for the period "label_especes_caisse".
class PaymentsTab : public QWidget {
public:
    explicit PaymentsTab(QWidget* parent);
    // "jour", "mois" or anything else (every sale), as the margins tab.
    void charger(const std::string& periode);
    // Today's figures, read already by the screen's refresh.
    void montrer_jour(const reports::PaiementsPeriode& p, const caisse::EspecesEnCaisse& especes);
    // The days typed in the two dates; a date refused is shown and nothing changes.
    void voir();

private:
    void afficher(const std::optional<std::string>& debut, const std::optional<std::string>& fin);
    void montrer(const std::optional<std::string>& debut, const std::optional<std::string>& fin,
                 const reports::PaiementsPeriode& p, const caisse::EspecesEnCaisse& especes);

    ChoixPeriode* m_choix;
    QLabel* m_periode;
    QLabel* m_credit;
    QLabel* m_especes;
    ModelePaiements* m_modele;
};

// The sessions tab: the period chooser ("bouton_sessions_jour"…, "entree_sessions_du" and
// "entree_sessions_au", see ChoixPeriode), "table_sessions", "bouton_rapport_cloture" and
// "bouton_cloturer_session". Enter or a double click on a session opens its closing report
// too. The sessions opened in the period are listed newest first, with the drawers still
// open from any other day: those wait to be counted.
class SessionsTab : public QWidget {
public:
    explicit SessionsTab(QWidget* parent);
    // "jour", "mois" or anything else (every session), as the margins tab.
    void charger(const std::string& periode);
    // Today's sessions, read already by the screen's refresh.
    void montrer_jour(std::vector<caisse::ResumeSession> sessions);
    // The period shown, read again.
    void recharger();
    // Writes the selected session's closing report (A4) and opens it; an open session's
    // reads "non clôturée".
    void rapport_cloture();
    // Counts and closes the selected session if it is still open, whoever's it is: the
    // owner counts a drawer its cashier left open.
    void cloturer();

private:
    void afficher(const std::optional<std::string>& debut, const std::optional<std::string>& fin);

    ChoixPeriode* m_choix;
    std::optional<std::string> m_debut, m_fin;  // the period shown
    ModeleSessions* m_modele;
    toolkit::VueTable* m_table;
};

namespace detail {
struct Jours {
    std::optional<std::string> debut, fin;  // day keys, absent: that side open
};
// The two days typed (any form the date reader takes, blank: open). Throws ErreurMetier
// for a text that is not a day, or a start after the end.
Jours jours_saisis(const std::string& du, const std::string& au);
// What a period covers, in words: "Le 15/05/2024", "Du 01/05/2024 au 15/05/2024",
// "Depuis le 01/05/2024", "Jusqu'au 15/05/2024" or "Toutes les ventes".
QString periode_en_mots(const std::optional<std::string>& debut,
                        const std::optional<std::string>& fin);
// A difference with its sign through the money format: "+500 FCFA", "-1 000 FCFA",
// "0 FCFA" (what rounds to zero has no sign).
QString ecart_prix(double ecart);
}  // namespace detail

}  // namespace ui
