#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "core/auth.h"
#include "core/receptions.h"
#include "ui/toolkit/table.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

// Receptions: number, date, supplier, invoice, status, units, total.
class ModeleReceptions : public toolkit::ModeleTable<receptions::Reception> {
public:
    enum Colonne { Numero, Date, Fournisseur, Facture, Statut, Articles, Total };
    explicit ModeleReceptions(QObject* parent);

protected:
    QString texte(const receptions::Reception& r, int colonne) const override;
    std::int64_t id_de(const receptions::Reception& r) const override { return r.id; }
};

// The receptions of goods, newest first, of one supplier and a period when chosen, with
// what the validated ones add up to. Its widgets are named "filtre_fournisseur",
// "entree_du", "entree_au", "bouton_filtrer", "table_receptions", "label_totaux",
// "bouton_nouvelle" (Ctrl+N), "bouton_ouvrir" (Enter on a row), "bouton_supprimer"
// (drafts, Suppr) and "bouton_fermer" (Escape). It deletes itself when closed.
class ReceptionsDialog : public QDialog {
    Q_OBJECT
public:
    ReceptionsDialog(QWidget* parent, const auth::Utilisateur& user);

    void charger();
    void nouvelle();
    void ouvrir();
    void supprimer();

signals:
    // A reception was validated or dropped: the catalogue's stock and costs may differ.
    void change();

private:
    void editer(std::optional<std::int64_t> id);

    auth::Utilisateur m_user;
    std::vector<receptions::Fournisseur> m_fournisseurs;
    QComboBox* m_filtre;
    QLineEdit* m_du;
    QLineEdit* m_au;
    ModeleReceptions* m_modele;
    toolkit::VueTable* m_table;
    QLabel* m_totaux;
};

}  // namespace ui
