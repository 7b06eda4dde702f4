#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/reports.h"
#include "ui/toolkit/table.h"

class QLabel;

// What the discounts cost over a period: given per cashier and day, with the administrator
// who authorised them, and the sales made below cost.
namespace ui {

class ChoixPeriode;

// A row has no id of its own: its rank stands for it.
struct LigneRemise {
    std::int64_t rang = 0;
    reports::EntreeRemise entree;
};

class ModeleRemises : public toolkit::ModeleTable<LigneRemise> {
public:
    enum Colonne { Date, Vendeur, Ventes, Montant, Autorisees, Par };
    explicit ModeleRemises(QObject* parent);

protected:
    QString texte(const LigneRemise& l, int colonne) const override;
    std::int64_t id_de(const LigneRemise& l) const override { return l.rang; }
};

class ModeleSousCout : public toolkit::ModeleTable<reports::VenteSousCout> {
public:
    enum Colonne { Numero, Date, Vendeur, Montant, Cout, Par };
    explicit ModeleSousCout(QObject* parent);

protected:
    QString texte(const reports::VenteSousCout& v, int colonne) const override;
    std::int64_t id_de(const reports::VenteSousCout& v) const override { return v.id; }
};

// The discounts tab: the period chooser ("bouton_remises_jour"…, "entree_remises_du" and
// "entree_remises_au", see ChoixPeriode),
// "label_periode_remises", "table_remises" and "table_sous_cout" with their titles.
class DiscountsTab : public QWidget {
public:
    explicit DiscountsTab(QWidget* parent);
    // "jour", "mois" or anything else (every sale), as the margins tab.
    void charger(const std::string& periode);
    // Today's figures, read already by the screen's refresh.
    void montrer_jour(std::vector<reports::EntreeRemise> remises,
                      std::vector<reports::VenteSousCout> sous_cout);

private:
    void afficher(const std::optional<std::string>& debut, const std::optional<std::string>& fin);
    void montrer(const std::optional<std::string>& debut, const std::optional<std::string>& fin,
                 std::vector<reports::EntreeRemise> remises,
                 std::vector<reports::VenteSousCout> sous_cout);

    ChoixPeriode* m_choix;
    QLabel* m_periode;
    QLabel* m_total;
    ModeleRemises* m_remises;
    ModeleSousCout* m_sous_cout;
};

}  // namespace ui
