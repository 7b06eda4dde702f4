#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/auth.h"
#include "core/historique.h"
#include "ui/toolkit/table.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

// The sales a search found, read from the store by pages as the view scrolls: number,
// date, cashier, till, payment, total.
class ModeleHistorique
    : public toolkit::ModelePagine<historique::FenetreVentes, historique::FiltreVentes> {
public:
    enum Colonne { Numero, Date, Caissier, Caisse, Paiement, Total };
    explicit ModeleHistorique(QObject* parent);

    std::int64_t nombre() const { return m_fenetre.nombre(); }

protected:
    QString texte_rang(int rang, int colonne) const override;
};

// The "Ventes" tab: a search over every past sale (a cashier's: their own sales of the
// day), and a double click or Enter on a row opens the sale with its reprint and return.
// Its widgets are named "entree_du", "entree_au", "entree_numero", "entree_montant",
// "entree_produit", "entree_client", "menu_mode", "entree_reference_paiement", "entree_caissier",
// "entree_caisse", "bouton_rechercher", "label_nombre", "label_erreur" and
// "table_historique". Enter in any field searches.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    HistoryView(QWidget* parent, const auth::Utilisateur& user);

    void rechercher();
    void ouvrir(std::int64_t sale_id);

private:
    void preparer_visibles();

    auth::Utilisateur m_user;
    QLineEdit* m_du;
    QLineEdit* m_au;
    QLineEdit* m_numero;
    QLineEdit* m_montant;
    QLineEdit* m_produit;
    QLineEdit* m_client;
    QComboBox* m_mode;
    QLineEdit* m_reference;
    QLineEdit* m_caissier;
    QLineEdit* m_caisse;
    QLabel* m_nombre;
    QLabel* m_erreur;
    ModeleHistorique* m_modele;
    toolkit::VueTable* m_table;
};

// The same search in its own window, for a cashier at the till (their sales of the day).
// Named "fenetre_mes_ventes"; Escape closes it. It deletes itself when closed.
class SalesHistoryDialog : public QDialog {
    Q_OBJECT
public:
    SalesHistoryDialog(QWidget* parent, const auth::Utilisateur& user);
};

}  // namespace ui
