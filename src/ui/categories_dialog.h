#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "core/auth.h"
#include "core/categories.h"
#include "ui/toolkit/table.h"

class QComboBox;

namespace ui {

// The categories in the shop's order, base ones marked.
class ModeleCategories : public toolkit::ModeleTable<categories::Categorie> {
public:
    enum Colonne { Nom, Type };
    explicit ModeleCategories(QObject* parent);

protected:
    QString texte(const categories::Categorie& c, int colonne) const override;
    std::int64_t id_de(const categories::Categorie& c) const override { return c.id; }
};

// The categories editor. Its widgets are named "table_categories", "bouton_nouvelle"
// (Ctrl+N), "bouton_renommer" (F2), "bouton_monter" (Ctrl+Haut), "bouton_descendre"
// (Ctrl+Bas), "bouton_fusionner", "bouton_supprimer" (Suppr) and "bouton_fermer"
// (Escape). Names are asked in the input box; a merge asks where to in
// CategoryMergeDialog. It deletes itself when closed.
class CategoriesDialog : public QDialog {
    Q_OBJECT
public:
    CategoriesDialog(QWidget* parent, const auth::Utilisateur& user);

    void charger(std::optional<std::int64_t> garder = std::nullopt);
    void nouvelle();
    void renommer();
    void deplacer(int sens);
    void fusionner();
    void supprimer();

signals:
    // Products may have changed category: the catalogue reloads.
    void change();

private:
    const categories::Categorie* choisie();

    auth::Utilisateur m_user;
    ModeleCategories* m_modele;
    toolkit::VueTable* m_table;
};

// Where a merged category's products go: "choix_cible", "bouton_fusionner" (Enter),
// "bouton_annuler" (Escape).
class CategoryMergeDialog : public QDialog {
    Q_OBJECT
public:
    CategoryMergeDialog(QWidget* parent, const categories::Categorie& source);
    void confirmer();

signals:
    void choisie(std::int64_t cible);

private:
    std::vector<categories::Categorie> m_cibles;
    QComboBox* m_choix;
};

}  // namespace ui
