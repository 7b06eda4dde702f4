#pragma once

#include <QDialog>
#include <cstdint>

#include "core/attente.h"
#include "core/auth.h"
#include "ui/toolkit/table.h"

class QLabel;
class QPushButton;

namespace ui {

// The parked tickets: label, cashier, till, age, total.
class ModeleTickets : public toolkit::ModeleTable<attente::TicketAttente> {
public:
    enum Colonne { Libelle, Caissier, Caisse, Age, Total };
    explicit ModeleTickets(QObject* parent);

protected:
    QString texte(const attente::TicketAttente& t, int colonne) const override;
    std::int64_t id_de(const attente::TicketAttente& t) const override { return t.id; }
};

// F12 at the till: the tickets waiting, oldest first, the first one selected. Enter (or a
// double click) takes the selected one; administrators delete one with Suppr after a
// question. Its widgets are named "table_tickets", "bouton_reprendre" (Enter),
// "bouton_supprimer_ticket" (administrators only) and "bouton_annuler" (Escape). It
// deletes itself when closed.
class ParkedTicketsDialog : public QDialog {
    Q_OBJECT
public:
    ParkedTicketsDialog(QWidget* parent, const auth::Utilisateur& user);

    void reprendre();
    void supprimer();

signals:
    void choisi(std::int64_t ticket_id);

private:
    void recharger();

    auth::Utilisateur m_user;
    ModeleTickets* m_modele;
    toolkit::VueTable* m_table;
};

}  // namespace ui
