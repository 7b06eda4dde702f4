#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "core/auth.h"
#include "core/receptions.h"
#include "ui/toolkit/table.h"

class QLineEdit;

namespace ui {

// Suppliers: name, phone, note.
class ModeleFournisseurs : public toolkit::ModeleTable<receptions::Fournisseur> {
public:
    enum Colonne { Nom, Telephone, Note };
    explicit ModeleFournisseurs(QObject* parent);

protected:
    QString texte(const receptions::Fournisseur& f, int colonne) const override;
    std::int64_t id_de(const receptions::Fournisseur& f) const override { return f.id; }
};

// The suppliers list of the products section. Its widgets are named "table_fournisseurs",
// "bouton_nouveau" (Ctrl+N), "bouton_modifier" (Enter on a row), "bouton_supprimer"
// (Suppr) and "bouton_fermer" (Escape). It deletes itself when closed.
class SuppliersDialog : public QDialog {
    Q_OBJECT
public:
    SuppliersDialog(QWidget* parent, const auth::Utilisateur& user);

    void charger(std::optional<std::int64_t> garder = std::nullopt);
    void nouveau();
    void modifier();
    void supprimer();

private:
    void editer(const receptions::Fournisseur& f);

    auth::Utilisateur m_user;
    ModeleFournisseurs* m_modele;
    toolkit::VueTable* m_table;
};

// One supplier's form: "entree_nom", "entree_telephone", "entree_note",
// "bouton_enregistrer" (Enter) and "bouton_annuler" (Escape).
class SupplierDialog : public QDialog {
    Q_OBJECT
public:
    SupplierDialog(QWidget* parent, const auth::Utilisateur& user, receptions::Fournisseur f);
    void enregistrer();

signals:
    void enregistre(std::int64_t id);

private:
    auth::Utilisateur m_user;
    receptions::Fournisseur m_fournisseur;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    QLineEdit* m_note;
};

}  // namespace ui
