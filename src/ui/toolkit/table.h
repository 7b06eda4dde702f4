#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTreeView>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/toolkit/couleurs.h"

// Tables: a typed model per table, holding its records and formatting them in data(), and
// one view that fits the columns to the width there is and keeps the selection across a
// reload by record id.
namespace ui::toolkit {

// Qt::UserRole of any cell gives its row's record id.
inline constexpr int ROLE_ID = Qt::UserRole;
// The header's: a column's width as designed, and its alignment.
inline constexpr int ROLE_LARGEUR = Qt::UserRole + 1;

struct Colonne {
    QString titre;
    int largeur = 100;
    Qt::Alignment alignement = Qt::AlignHCenter;
};

// A table model over records of type T. A subclass gives its columns, the text of a cell,
// the record id, and optionally a row's background.
template <class T>
class ModeleTable : public QAbstractTableModel {
public:
    ModeleTable(QObject* parent, std::vector<Colonne> colonnes)
        : QAbstractTableModel(parent), m_colonnes(std::move(colonnes)) {}

    // Replaces every record, in one reset.
    void recharger(std::vector<T> lignes) {
        beginResetModel();
        m_lignes = std::move(lignes);
        endResetModel();
    }
    const std::vector<T>& lignes() const { return m_lignes; }
    const T* ligne(int rang) const {
        return rang >= 0 && rang < static_cast<int>(m_lignes.size())
                   ? &m_lignes[static_cast<std::size_t>(rang)]
                   : nullptr;
    }
    const T* par_id(std::int64_t id) const {
        for (const T& l : m_lignes) {
            if (id_de(l) == id)
                return &l;
        }
        return nullptr;
    }

    int rowCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(m_lignes.size());
    }
    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(m_colonnes.size());
    }

    QVariant data(const QModelIndex& i, int role) const override {
        const T* l = i.isValid() ? ligne(i.row()) : nullptr;
        if (!l)
            return {};
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:  // a cut text shows whole there
                return texte(*l, i.column());
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(colonne(i.column()).alignement | Qt::AlignVCenter);
            case ROLE_ID:
                return QVariant::fromValue<qlonglong>(id_de(*l));
            case Qt::BackgroundRole: {
                QColor c = fond(*l);
                return c.isValid() ? QVariant(c) : QVariant();
            }
            case Qt::ForegroundRole: {
                QColor c = fond(*l);
                return c.isValid() ? QVariant(couleurs::texte_sur(c)) : QVariant();
            }
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        switch (role) {
            case Qt::DisplayRole:
                return colonne(section).titre;
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(Qt::AlignCenter);
            case ROLE_LARGEUR:
                return colonne(section).largeur;
            default:
                return {};
        }
    }

protected:
    virtual QString texte(const T& ligne, int colonne) const = 0;
    virtual std::int64_t id_de(const T& ligne) const = 0;
    virtual QColor fond(const T&) const { return {}; }

private:
    const Colonne& colonne(int i) const { return m_colonnes[static_cast<std::size_t>(i)]; }
    std::vector<Colonne> m_colonnes;
    std::vector<T> m_lignes;
};

// The view of a table: headings only, whole rows selected, no editing; the columns share
// the width in proportion to their designed widths, and when there is too little of it
// the text columns give way before any value is cut.
class VueTable : public QTreeView {
public:
    explicit VueTable(QWidget* parent, QAbstractItemModel* modele = nullptr);
    void setModel(QAbstractItemModel* modele) override;

    // The selected rows' record ids, top to bottom; the first of them.
    std::vector<std::int64_t> ids_selectionnes() const;
    std::optional<std::int64_t> id_selectionne() const;
    void selectionner(const std::vector<std::int64_t>& ids);

    // Tall enough for `n` rows below the headings; with `fixe` it never grows.
    void lignes_visibles(int n, bool fixe = false);
    int hauteur_ligne() const;
    // The scroll bar is always shown instead of only when needed.
    void barre_verticale();
    // The other columns take the width of their heading and values; this one takes what
    // is left (its cut text shows whole in the tooltip).
    void colonne_extensible(int colonne);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void repartir_largeurs();
    void revoir_largeurs();
    int largeur_prevue(int colonne) const;
    bool m_revision_prevue = false;
    int m_lignes_visibles = 10;
    int m_extensible = -1;
    std::vector<std::int64_t> m_gardes;  // the selection across a reset
};

}  // namespace ui::toolkit
