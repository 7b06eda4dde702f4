#pragma once

#include <QStringList>
#include <QTreeView>
#include <string>
#include <vector>

#include "ui/toolkit/couleurs.h"

// A column table: headings only (no tree column), rows with an identifier, values and
// tags, a background per tag, selection, a vertical scroll bar.
namespace ui::toolkit {

struct Colonne {
    std::string cle;
    QString titre;
    int largeur = 100;
    Qt::Alignment alignement = Qt::AlignLeft;
};

class ModeleTable;

class TableColonnes : public QTreeView {
public:
    TableColonnes(QWidget* parent, std::vector<Colonne> colonnes);

    // Background of the rows that carry `tag`.
    void definir_tag(const std::string& tag, Couleur fond);
    // Appends a row; an identifier already present is refused (std::invalid_argument).
    void inserer(const std::string& id, const QStringList& valeurs,
                 const std::vector<std::string>& tags = {});
    void vider();

    int nb_lignes() const;
    std::vector<std::string> ids() const;
    QStringList valeurs(const std::string& id) const;
    std::vector<std::string> tags(const std::string& id) const;
    // The background drawn for a row, invalid when it has none of its own.
    QColor fond(const std::string& id) const;

    // The selected rows' identifiers, top to bottom.
    std::vector<std::string> selection() const;
    void selectionner(const std::vector<std::string>& ids);

    // Tall enough for `n` rows below the headings; with `fixe` it never grows.
    void lignes_visibles(int n, bool fixe = false);
    int hauteur_ligne() const;
    // The scroll bar is always shown instead of only when needed.
    void barre_verticale();
    const std::vector<Colonne>& colonnes() const { return m_colonnes; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Fits the columns to the width there is; after a change of rows, once the event
    // loop is back (a fill of many rows fits them once).
    void repartir_largeurs();
    void revoir_largeurs();
    bool m_revision_prevue = false;
    std::vector<Colonne> m_colonnes;
    ModeleTable* m_modele;
    int m_lignes_visibles = 10;
};

}  // namespace ui::toolkit
