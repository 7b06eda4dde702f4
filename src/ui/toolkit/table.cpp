/*
 * Serves the cell and header roles of table models from column descriptions and fits a tree view
 * to table use: one fixed row height, whole-row selection, and column widths shared out from
 * designed widths. The view reads widths, alignments and examples only through the header roles,
 * so any model that answers them works with it. On a model reset the selected ids are saved before
 * it and reselected after it. A reset or inserted rows schedule one queued width pass, while a
 * resize redistributes the widths at once.
 */
#include "ui/toolkit/table.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace ui::toolkit {

namespace {

// Every row the same height, known before any row exists.
class DelegueLigne : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        s.setHeight(hauteur(o.fontMetrics));
        return s;
    }
    // The height is the font's height plus 10 px of padding; for example a 16 px font gives 26 px
    // rows. VueTable::hauteur_ligne uses the same formula, so heights are known before any row
    // exists.
    static int hauteur(const QFontMetrics& fm) { return fm.height() + 10; }
};

}  // namespace

QVariant ModeleColonnes::data(const QModelIndex& i, int role) const {
    // If the index is invalid or the subclass reports the row as gone, every role returns an empty
    // variant, so that row paints blank instead of reading a missing record.
    if (!i.isValid() || !existe(i.row()))
        return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:  // a cut text shows whole there
            return texte_rang(i.row(), i.column());
        case Qt::TextAlignmentRole:
            // The column's horizontal alignment is combined with vertical centring.
            return QVariant::fromValue(colonne(i.column()).alignement | Qt::AlignVCenter);
        case ROLE_ID:
            return QVariant::fromValue<qlonglong>(id_rang(i.row()));
        case Qt::BackgroundRole: {
            QColor c = fond_rang(i.row());
            return c.isValid() ? QVariant(c) : QVariant();
        }
        // The foreground is only set when the row has a background, and then it is the colour
        // texte_sur picks for that background; otherwise the palette's text colour applies.
        case Qt::ForegroundRole: {
            QColor c = fond_rang(i.row());
            return c.isValid() ? QVariant(couleurs::texte_sur(c)) : QVariant();
        }
        default:
            return {};
    }
}

QVariant ModeleColonnes::headerData(int section, Qt::Orientation o, int role) const {
    // Only horizontal sections in range answer, so the vertical header gets nothing.
    if (o != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return colonne(section).titre;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignCenter);
        case ROLE_LARGEUR:
            return colonne(section).largeur;
        case ROLE_ALIGNEMENT:
            return QVariant::fromValue(colonne(section).alignement);
        case ROLE_EXEMPLE:
            return colonne(section).exemple;
        default:
            return {};
    }
}

VueTable::VueTable(QWidget* parent, QAbstractItemModel* modele) : QTreeView(parent) {
    // The view is the delegate's parent, so the delegate goes with it.
    setItemDelegate(new DelegueLigne(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Every row has the same height, as the delegate guarantees, so the view can skip measuring
    // rows one by one.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignCenter);
    if (modele)
        setModel(modele);
}

void VueTable::setModel(QAbstractItemModel* modele) {
    // modele is dereferenced below, so it must not be null. Each section starts at its designed
    // width, widened to its example.
    QTreeView::setModel(modele);
    for (int i = 0; i < modele->columnCount(); ++i)
        header()->resizeSection(i, largeur_prevue(i));
    // The ids are captured before the reset because row indexes mean nothing afterwards;
    // reselecting by id finds the same records at their new rows.
    connect(modele, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_gardes = ids_selectionnes(); });
    connect(modele, &QAbstractItemModel::modelReset, this, [this] {
        selectionner(m_gardes);
        revoir_largeurs();
    });
    connect(modele, &QAbstractItemModel::rowsInserted, this, [this] { revoir_largeurs(); });
}

namespace {
// A heading's margins beside its text.
constexpr int MARGE_CELLULE = 16;
}  // namespace

// For example, with a 60 px example and a focus frame margin of 1, marge is 3 and the width is 66.
int VueTable::largeur_exemple(int colonne) const {
    const QString exemple = model()->headerData(colonne, Qt::Horizontal, ROLE_EXEMPLE).toString();
    if (exemple.isEmpty())
        return 0;
    // The margins the style leaves on either side of a cell's text, and a pixel to spare.
    const int marge = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 2;
    return fontMetrics().horizontalAdvance(exemple) + 2 * marge;
}

// For example, a designed width of 80 and an example of 96 px give 96.
int VueTable::largeur_prevue(int colonne) const {
    // Never narrower than its example: a price of seven digits is read whole in any font.
    return std::max(model()->headerData(colonne, Qt::Horizontal, ROLE_LARGEUR).toInt(),
                    largeur_exemple(colonne));
}

// With no rows, or with a model read by pages, only the example counts. Otherwise the result is
// the wider of the example and the view's own measure of the column's rows.
int VueTable::largeur_valeurs(int colonne) const {
    const int l = largeur_exemple(colonne);
    const auto* colonnes = dynamic_cast<const ModeleColonnes*>(model());
    if (!model()->rowCount() || (colonnes && colonnes->lu_par_pages()))
        return l;
    return std::max(l, sizeHintForColumn(colonne));
}

std::vector<std::int64_t> VueTable::ids_selectionnes() const {
    std::vector<int> rangs;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rangs.push_back(i.row());
    // Selected rows come in selection order, so sorting them gives the ids from top to bottom.
    // Each id is read from column 0 through ROLE_ID.
    std::sort(rangs.begin(), rangs.end());
    std::vector<std::int64_t> ids;
    for (int r : rangs)
        ids.push_back(model()->index(r, 0).data(ROLE_ID).toLongLong());
    return ids;
}

std::optional<std::int64_t> VueTable::id_selectionne() const {
    auto ids = ids_selectionnes();
    if (ids.empty())
        return std::nullopt;
    // The first id belongs to the top-most selected row.
    return ids.front();
}

// Builds one selection of whole rows, column 0 through the last, for every id that is found; ids
// without a row are skipped. The current index goes to the row of ids.front() if that id is found,
// otherwise to the first row kept.
void VueTable::selectionner(const std::vector<std::int64_t>& ids) {
    QItemSelection s;
    int premier = -1;
    const int colonnes = model()->columnCount();
    auto garder = [&](int r, std::int64_t id) {
        s.select(model()->index(r, 0), model()->index(r, colonnes - 1));
        // The first row found becomes current unless the row of the first requested id turns up
        // later.
        if (premier < 0 || id == ids.front())
            premier = r;
    };
    if (const auto* rangs = dynamic_cast<const RangParId*>(model())) {
        // A model read by pages: ask it, rather than read every row.
        for (std::int64_t id : ids) {
            if (auto r = rangs->rang_de(id))
                garder(*r, id);
        }
    } else {
        for (int r = 0; r < model()->rowCount(); ++r) {
            const std::int64_t id = model()->index(r, 0).data(ROLE_ID).toLongLong();
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                garder(r, id);
        }
    }
    if (premier >= 0)
        selectionModel()->setCurrentIndex(model()->index(premier, 0),
                                          QItemSelectionModel::NoUpdate);
    // ClearAndSelect replaces any earlier selection, so an empty list, or ids that are all gone,
    // leaves nothing selected.
    selectionModel()->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int VueTable::hauteur_ligne() const {
    return DelegueLigne::hauteur(fontMetrics());
}

void VueTable::lignes_visibles(int n, bool fixe) {
    ensurePolished();  // the sheet's frame counts in the height
    m_lignes_visibles = n;
    // For example, a 24 px header, 26 px rows, n = 5 and a 2 px frame give 24 + 130 + 4 = 158.
    int h = header()->sizeHint().height() + n * hauteur_ligne() + 2 * frameWidth();
    if (fixe)
        setFixedHeight(h);
    else
        setMinimumHeight(std::min(h, header()->sizeHint().height() + 3 * hauteur_ligne()));
    updateGeometry();
}

void VueTable::barre_verticale() {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The width is the sum of the designed widths plus the frame, plus the scroll bar when it is
// always shown. The height uses the count from lignes_visibles, which is 10 until it is set.
QSize VueTable::sizeHint() const {
    int l = 2 * frameWidth();
    for (int i = 0; model() && i < model()->columnCount(); ++i)
        l += largeur_prevue(i);
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        l += verticalScrollBar()->sizeHint().width();
    int h = header()->sizeHint().height() + m_lignes_visibles * hauteur_ligne() + 2 * frameWidth();
    return {l, h};
}

void VueTable::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    // The base resize runs first so that the viewport already has its new width when the columns
    // are shared out.
    repartir_largeurs();
}

void VueTable::revoir_largeurs() {
    // After a change of rows, once the event loop is back: a fill of many rows fits once.
    if (m_revision_prevue)
        return;
    m_revision_prevue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the pass runs, so a change of rows during or after it can
            // schedule another one.
            m_revision_prevue = false;
            repartir_largeurs();
        },
        Qt::QueuedConnection);
}

void VueTable::colonne_extensible(int colonne) {
    m_extensible = colonne;
    revoir_largeurs();
}

void VueTable::repartir_largeurs() {
    if (!model())
        return;
    // In the extensible mode, each other column gets the wider of its heading plus 16 and its
    // values, and the extensible column gets what remains, but never less than its heading. For
    // example, a 500 px viewport with other columns of 120 and 90 leaves 290. When the others
    // already overflow the viewport, the total exceeds it and the view scrolls.
    if (m_extensible >= 0 && m_extensible < model()->columnCount()) {
        QFontMetrics fm(header()->font());
        int reste = viewport()->width();
        for (int i = 0; i < model()->columnCount(); ++i) {
            if (i == m_extensible)
                continue;
            const QString t = model()->headerData(i, Qt::Horizontal).toString();
            const int l = std::max(fm.horizontalAdvance(t) + MARGE_CELLULE, largeur_valeurs(i));
            header()->resizeSection(i, l);
            reste -= l;
        }
        const QString t = model()->headerData(m_extensible, Qt::Horizontal).toString();
        header()->resizeSection(m_extensible,
                                std::max(reste, fm.horizontalAdvance(t) + MARGE_CELLULE));
        return;
    }
    const int dispo = viewport()->width();
    const std::size_t n = static_cast<std::size_t>(model()->columnCount());
    std::vector<int> prevue(n);
    std::vector<bool> texte(n);
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        prevue[i] = largeur_prevue(static_cast<int>(i));
        total += prevue[i];
        const auto a = model()
                           ->headerData(static_cast<int>(i), Qt::Horizontal, ROLE_ALIGNEMENT)
                           .value<Qt::Alignment>();
        // Only left-aligned columns count as text that may be shrunk and elided.
        texte[i] = (a & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
    }
    // With no designed width or no viewport width yet, as before the view is shown, the sections
    // keep their current widths.
    if (total <= 0 || dispo <= 0)
        return;

    std::vector<int> largeurs(n);
    if (dispo >= total) {
        // Room to spare: shared in proportion to the widths.
        int reste = dispo;
        for (std::size_t i = 0; i < n; ++i) {
            // For example, designed widths of 100 and 300 in 600 px give 100 × 600 / 400 = 150,
            // and the last column takes the remaining 450, so rounding losses always land on the
            // last column.
            largeurs[i] = i + 1 == n
                              ? reste
                              : static_cast<int>(static_cast<long long>(prevue[i]) * dispo / total);
            reste -= largeurs[i];
        }
    } else {
        // Short of room: each column gives up what its heading and its visible values
        // do not need, in proportion to that slack; then the text columns shrink further
        // and elide; below their headings the table scrolls.
        QFontMetrics fm(header()->font());
        // titre is the heading width capped at the designed width. contenu is the values' need,
        // clamped between the heading and the designed width, so titre ≤ contenu ≤ prevue holds
        // for std::clamp. mou is the total that the columns can give up before cutting values.
        std::vector<int> titre(n), contenu(n);
        int mou = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const QString t = model()->headerData(static_cast<int>(i), Qt::Horizontal).toString();
            titre[i] = std::min(prevue[i], fm.horizontalAdvance(t) + MARGE_CELLULE);
            contenu[i] = std::clamp(largeur_valeurs(static_cast<int>(i)), titre[i], prevue[i]);
            mou += prevue[i] - contenu[i];
        }
        int manque = total - dispo;
        int pris = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Each part is proportional to the column's slack and all parts add up to at most the
            // shortage. For example, a total of 500 in 400 px gives manque = 100; slacks of 60 and
            // 140 (mou = 200) give parts of 30 and 70. With mou = 80 each column gives up its
            // whole slack and 20 px are still missing.
            int part = mou > 0 ? static_cast<int>(static_cast<long long>(prevue[i] - contenu[i]) *
                                                  std::min(manque, mou) / mou)
                               : 0;
            largeurs[i] = prevue[i] - part;
            pris += part;
        }
        // What is still missing is taken only from text columns, in proportion to their room above
        // the heading width, and their values elide. If that is not enough, columns stay at their
        // heading widths and the view scrolls sideways.
        manque -= pris;
        int place_texte = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (texte[i])
                place_texte += largeurs[i] - titre[i];
        }
        for (std::size_t i = 0; i < n && manque > 0 && place_texte > 0; ++i) {
            if (!texte[i])
                continue;
            largeurs[i] -= static_cast<int>(static_cast<long long>(largeurs[i] - titre[i]) *
                                            std::min(manque, place_texte) / place_texte);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        header()->resizeSection(static_cast<int>(i), largeurs[i]);
}

}  // namespace ui::toolkit
