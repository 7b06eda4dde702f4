#include "ui/toolkit/table.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "ui/toolkit/theme.h"

namespace ui::toolkit {

struct Ligne {
    std::string id;
    QStringList valeurs;
    std::vector<std::string> tags;
};

class ModeleTable : public QAbstractTableModel {
public:
    ModeleTable(QObject* parent, const std::vector<Colonne>& colonnes)
        : QAbstractTableModel(parent), m_colonnes(colonnes) {}

    int rowCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(m_lignes.size());
    }
    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(m_colonnes.size());
    }

    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid())
            return {};
        const Ligne& l = m_lignes[static_cast<std::size_t>(i.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                return i.column() < l.valeurs.size() ? l.valeurs[i.column()] : QString();
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(
                    m_colonnes[static_cast<std::size_t>(i.column())].alignement | Qt::AlignVCenter);
            case Qt::BackgroundRole: {
                QColor c = fond(l);
                return c.isValid() ? QVariant(c) : QVariant();
            }
            case Qt::ForegroundRole: {
                QColor c = fond(l);
                return c.isValid() ? QVariant(texte_sur(c)) : QVariant();
            }
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_colonnes.size())) {
            return {};
        }
        if (role == Qt::DisplayRole)
            return m_colonnes[static_cast<std::size_t>(section)].titre;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }

    QColor fond(const Ligne& l) const {
        for (const std::string& t : l.tags) {
            auto f = m_tags.find(t);
            if (f != m_tags.end())
                return f->second.actuelle();
        }
        return {};
    }

    void inserer(Ligne l) {
        if (m_index.count(l.id)) {
            throw std::invalid_argument("Ligne déjà présente : " + l.id);
        }
        int n = rowCount();
        beginInsertRows({}, n, n);
        m_index.emplace(l.id, static_cast<std::size_t>(n));
        m_lignes.push_back(std::move(l));
        endInsertRows();
    }

    void vider() {
        beginResetModel();
        m_lignes.clear();
        m_index.clear();
        endResetModel();
    }

    const Ligne* ligne(const std::string& id) const {
        auto f = m_index.find(id);
        return f == m_index.end() ? nullptr : &m_lignes[f->second];
    }
    int rang(const std::string& id) const {
        auto f = m_index.find(id);
        return f == m_index.end() ? -1 : static_cast<int>(f->second);
    }

    std::vector<Colonne> m_colonnes;
    std::vector<Ligne> m_lignes;
    std::unordered_map<std::string, std::size_t> m_index;
    std::map<std::string, Couleur> m_tags;
};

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
    static int hauteur(const QFontMetrics& fm) { return fm.height() + 10; }
};

}  // namespace

TableColonnes::TableColonnes(QWidget* parent, std::vector<Colonne> colonnes)
    : QTreeView(parent), m_colonnes(std::move(colonnes)) {
    m_modele = new ModeleTable(this, m_colonnes);
    setModel(m_modele);
    setItemDelegate(new DelegueLigne(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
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
    for (std::size_t i = 0; i < m_colonnes.size(); ++i) {
        header()->resizeSection(static_cast<int>(i), m_colonnes[i].largeur);
    }
    suivre_theme(this, [this] { viewport()->update(); });
}

void TableColonnes::definir_tag(const std::string& tag, Couleur fond) {
    m_modele->m_tags[tag] = std::move(fond);
    viewport()->update();
}

void TableColonnes::inserer(const std::string& id, const QStringList& valeurs,
                            const std::vector<std::string>& tags) {
    m_modele->inserer({id, valeurs, tags});
    revoir_largeurs();
}

void TableColonnes::vider() {
    m_modele->vider();
    revoir_largeurs();
}

int TableColonnes::nb_lignes() const {
    return m_modele->rowCount();
}

std::vector<std::string> TableColonnes::ids() const {
    std::vector<std::string> r;
    r.reserve(m_modele->m_lignes.size());
    for (const Ligne& l : m_modele->m_lignes)
        r.push_back(l.id);
    return r;
}

QStringList TableColonnes::valeurs(const std::string& id) const {
    const Ligne* l = m_modele->ligne(id);
    return l ? l->valeurs : QStringList();
}

std::vector<std::string> TableColonnes::tags(const std::string& id) const {
    const Ligne* l = m_modele->ligne(id);
    return l ? l->tags : std::vector<std::string>();
}

QColor TableColonnes::fond(const std::string& id) const {
    const Ligne* l = m_modele->ligne(id);
    return l ? m_modele->fond(*l) : QColor();
}

std::vector<std::string> TableColonnes::selection() const {
    std::vector<int> rangs;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rangs.push_back(i.row());
    std::sort(rangs.begin(), rangs.end());
    std::vector<std::string> r;
    for (int k : rangs)
        r.push_back(m_modele->m_lignes[static_cast<std::size_t>(k)].id);
    return r;
}

void TableColonnes::selectionner(const std::vector<std::string>& ids) {
    QItemSelection s;
    for (const std::string& id : ids) {
        int k = m_modele->rang(id);
        if (k >= 0)
            s.select(m_modele->index(k, 0), m_modele->index(k, m_modele->columnCount() - 1));
    }
    if (!ids.empty() && m_modele->rang(ids.front()) >= 0) {
        selectionModel()->setCurrentIndex(m_modele->index(m_modele->rang(ids.front()), 0),
                                          QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TableColonnes::hauteur_ligne() const {
    return DelegueLigne::hauteur(fontMetrics());
}

void TableColonnes::lignes_visibles(int n, bool fixe) {
    m_lignes_visibles = n;
    int h = header()->sizeHint().height() + n * hauteur_ligne() + 2 * frameWidth();
    if (fixe)
        setFixedHeight(h);
    else
        setMinimumHeight(std::min(h, header()->sizeHint().height() + 3 * hauteur_ligne()));
    updateGeometry();
}

void TableColonnes::barre_verticale() {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QSize TableColonnes::sizeHint() const {
    int l = 2 * frameWidth();
    for (const Colonne& c : m_colonnes)
        l += c.largeur;
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        l += verticalScrollBar()->sizeHint().width();
    int h = header()->sizeHint().height() + m_lignes_visibles * hauteur_ligne() + 2 * frameWidth();
    return {l, h};
}

void TableColonnes::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    repartir_largeurs();
}

void TableColonnes::revoir_largeurs() {
    if (m_revision_prevue)
        return;
    m_revision_prevue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_revision_prevue = false;
            repartir_largeurs();
        },
        Qt::QueuedConnection);
}

void TableColonnes::repartir_largeurs() {
    const int dispo = viewport()->width();
    const std::size_t n = m_colonnes.size();
    int total = 0;
    for (const Colonne& c : m_colonnes)
        total += c.largeur;
    if (total <= 0 || dispo <= 0)
        return;

    std::vector<int> largeurs(n);
    if (dispo >= total) {
        // Room to spare: shared in proportion to the widths.
        int reste = dispo;
        for (std::size_t i = 0; i < n; ++i) {
            largeurs[i] = i + 1 == n
                              ? reste
                              : static_cast<int>(static_cast<long long>(m_colonnes[i].largeur) *
                                                 dispo / total);
            reste -= largeurs[i];
        }
    } else {
        // Short of room: each column gives up what its heading and its visible values
        // do not need, in proportion to that slack; then the left-aligned (text)
        // columns shrink further and elide; below their headings the table scrolls.
        QFontMetrics fm(header()->font());
        std::vector<int> titre(n), contenu(n);
        int mou = 0;
        for (std::size_t i = 0; i < n; ++i) {
            titre[i] =
                std::min(m_colonnes[i].largeur, fm.horizontalAdvance(m_colonnes[i].titre) + 16);
            int valeurs = m_modele->rowCount() ? sizeHintForColumn(static_cast<int>(i)) : 0;
            contenu[i] = std::clamp(valeurs, titre[i], m_colonnes[i].largeur);
            mou += m_colonnes[i].largeur - contenu[i];
        }
        int manque = total - dispo;
        int pris = 0;
        for (std::size_t i = 0; i < n; ++i) {
            int part =
                mou > 0
                    ? static_cast<int>(static_cast<long long>(m_colonnes[i].largeur - contenu[i]) *
                                       std::min(manque, mou) / mou)
                    : 0;
            largeurs[i] = m_colonnes[i].largeur - part;
            pris += part;
        }
        manque -= pris;
        int texte = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (m_colonnes[i].alignement & Qt::AlignLeft)
                texte += largeurs[i] - titre[i];
        }
        for (std::size_t i = 0; i < n && manque > 0 && texte > 0; ++i) {
            if (!(m_colonnes[i].alignement & Qt::AlignLeft))
                continue;
            int part = static_cast<int>(static_cast<long long>(largeurs[i] - titre[i]) *
                                        std::min(manque, texte) / texte);
            largeurs[i] -= part;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        header()->resizeSection(static_cast<int>(i), largeurs[i]);
}

}  // namespace ui::toolkit
