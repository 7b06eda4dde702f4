#pragma once

#include <QGroupBox>
#include <cstdint>
#include <optional>

#include "core/paiements.h"
#include "ui/toolkit/table.h"

class QPushButton;

// The shop's payment modes in the settings: their order at the till, which are offered,
// and which ask for a transaction reference. Each change is stored at once; the rules
// (one mode active at least, "Espèces" kept) are those of paiements, shown when refused.
namespace ui {

class ModeleModes : public toolkit::ModeleTable<paiements::ModePaiement> {
public:
    enum Colonne { Nom, Etat, Reference };
    explicit ModeleModes(QObject* parent);
    QVariant data(const QModelIndex& i, int role) const override;
    // The mode each sale starts in, said in its state.
    void definir_defaut(std::string nom) { m_defaut = std::move(nom); }

protected:
    QString texte(const paiements::ModePaiement& m, int colonne) const override;
    std::int64_t id_de(const paiements::ModePaiement& m) const override { return m.id; }

private:
    std::string m_defaut;
};

// Its widgets are named "table_modes", "ajouter_mode", "renommer_mode", "monter_mode",
// "descendre_mode", "activer_mode", "reference_mode" and "defaut_mode" (the mode each sale
// starts in). On the table, Enter (or a double
// click) renames and Ctrl+Up / Ctrl+Down move the selected mode.
class PaymentModesBox : public QGroupBox {
public:
    explicit PaymentModesBox(QWidget* parent);
    // Reads the list again, the selection kept.
    void charger();

private:
    // The selected mode; without one the user is told to choose and nothing is given.
    const paiements::ModePaiement* selection();
    void ajouter();
    void renommer();
    void deplacer(int sens);
    void basculer_actif();
    void basculer_reference();
    void choisir_defaut();
    void maj_boutons();

    ModeleModes* m_modele;
    toolkit::VueTable* m_table;
    QPushButton* m_activer;
    QPushButton* m_reference;
};

}  // namespace ui
