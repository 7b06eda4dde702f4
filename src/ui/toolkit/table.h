#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/couleurs.h"

// Tables: a typed model per table, holding its records and formatting them in data(), and
// one view that fits the columns to the width there is and keeps the selection across a
// reload by record id.
namespace ui::toolkit {

// Qt::UserRole of any cell gives its row's record id.
inline constexpr int ROLE_ID = Qt::UserRole;
// The header's: a column's width as designed, its alignment, and its widest value.
inline constexpr int ROLE_LARGEUR = Qt::UserRole + 1;
inline constexpr int ROLE_ALIGNEMENT = Qt::UserRole + 2;
inline constexpr int ROLE_EXEMPLE = Qt::UserRole + 3;

struct Colonne {
    QString titre;
    int largeur = 100;
    Qt::Alignment alignement = Qt::AlignHCenter;
    // A value as wide as the column's widest, for the room it keeps when the table is short
    // of width (a price of 7 digits, a SKU); empty: its heading is its least width.
    QString exemple = {};
};

// A table model by columns: the headings, alignments and designed widths, and each cell
// formatted in data() only when it is painted. A subclass says how many rows there are
// and, for a row, its cell texts, record id and optional background.
class ModeleColonnes : public QAbstractTableModel {
public:
    ModeleColonnes(QObject* parent, std::vector<Colonne> colonnes)
        : QAbstractTableModel(parent), m_colonnes(std::move(colonnes)) {}

    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(m_colonnes.size());
    }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // True for a model whose rows come from the store as they are shown: a view never
    // measures its rows, which would read them.
    virtual bool lu_par_pages() const { return false; }

protected:
    // False for a row without a record (out of range, or gone since the count).
    virtual bool existe(int rang) const = 0;
    virtual QString texte_rang(int rang, int colonne) const = 0;
    virtual std::int64_t id_rang(int rang) const = 0;
    virtual QColor fond_rang(int) const { return {}; }

private:
    const Colonne& colonne(int i) const { return m_colonnes[static_cast<std::size_t>(i)]; }
    std::vector<Colonne> m_colonnes;
};

// A model that finds the row of a record without reading the rows before it (one that
// reads a large table by pages): the view keeps its selection across a reload through it.
class RangParId {
public:
    virtual ~RangParId() = default;
    virtual std::optional<int> rang_de(std::int64_t id) const = 0;
};

// A table model over a store's rows read by pages (a `Fenetre` with recharger(filtre,
// ...), lire(premiere, derniere), nombre() and lu(rang), null for a row not read). A reload
// counts the filter's rows in one reset; the rows about to be painted are read first. A
// failed read is kept for the screen to say, never thrown: Qt asks for rows while it lays
// out and paints, where nothing can catch.
template <class Fenetre, class Filtre>
class ModelePagine : public ModeleColonnes {
public:
    using ModeleColonnes::ModeleColonnes;

    // `attendu`: what the window may read in the same go (the rows about to be shown).
    template <class... Attendu>
    void recharger(const Filtre& filtre, const Attendu&... attendu) {
        beginResetModel();
        m_erreur.reset();
        try {
            m_fenetre.recharger(filtre, attendu...);
        } catch (const std::exception& e) {
            m_erreur = e.what();
        }
        endResetModel();
    }
    // Called as the view scrolls or is reloaded, before it paints: the rows need no
    // signal of their own. Nothing is read once a read failed since the last reload.
    void preparer(int premiere, int derniere) {
        if (m_erreur)
            return;
        try {
            m_fenetre.lire(premiere, derniere);
        } catch (const std::exception& e) {
            m_erreur = e.what();
        }
    }
    // The message of the read that failed since the last reload.
    const std::optional<std::string>& erreur() const { return m_erreur; }
    bool lu_par_pages() const override { return true; }
    int rowCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0
                           : static_cast<int>(std::min<std::int64_t>(m_fenetre.nombre(), INT_MAX));
    }

protected:
    bool existe(int rang) const override { return m_fenetre.lu(rang) != nullptr; }
    std::int64_t id_rang(int rang) const override { return m_fenetre.lu(rang)->id; }

    Fenetre m_fenetre;

private:
    std::optional<std::string> m_erreur;
};

// A table model over records of type T, all held. A subclass gives its columns, the text
// of a cell, the record id, and optionally a row's background.
template <class T>
class ModeleTable : public ModeleColonnes {
public:
    using ModeleColonnes::ModeleColonnes;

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

protected:
    virtual QString texte(const T& ligne, int colonne) const = 0;
    virtual std::int64_t id_de(const T& ligne) const = 0;
    virtual QColor fond(const T&) const { return {}; }

    bool existe(int rang) const override { return ligne(rang) != nullptr; }
    QString texte_rang(int rang, int colonne) const override {
        return texte(*ligne(rang), colonne);
    }
    std::int64_t id_rang(int rang) const override { return id_de(*ligne(rang)); }
    QColor fond_rang(int rang) const override { return fond(*ligne(rang)); }

private:
    std::vector<T> m_lignes;
};

// The view of a table: headings only, whole rows selected, no editing; the columns share
// the width in proportion to their designed widths, and when there is too little of it
// the text columns give way before any value is cut. The values' width is the column's
// example, and, for rows held in memory, the rows on screen; a model read by pages is
// never measured row by row.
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
    // The designed width, widened to the column's example.
    int largeur_prevue(int colonne) const;
    // The example's width with the cell's margins (0 without one).
    int largeur_exemple(int colonne) const;
    // What the column's values need, heading left out (0: nothing known).
    int largeur_valeurs(int colonne) const;
    bool m_revision_prevue = false;
    int m_lignes_visibles = 10;
    int m_extensible = -1;
    std::vector<std::int64_t> m_gardes;  // the selection across a reset
};

}  // namespace ui::toolkit
