/*
 * Shows and edits the till's payment modes. ModeleModes turns each paiements::ModePaiement into
 * three columns. PaymentModesBox puts the model in a table, with buttons and table shortcuts that
 * add, rename, move, activate or deactivate, require a reference for, or make default the selected
 * mode. Each action reads the selection, calls the paiements store at once through tenter, and on
 * success reloads the list. The table therefore shows the store's state rather than local edits.
 * maj_boutons relabels the two switch buttons from the selected mode after each selection change
 * or reload.
 */
#include "ui/modes_paiement_box.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/erreurs.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Runs a change of the list; a refusal is shown in an error box and gives false.
template <class F>
bool tenter(QWidget* parent, F&& operation) {
    try {
        operation();
        return true;
    } catch (const ErreurMetier& e) {
        boites::erreur(parent, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace

ModeleModes::ModeleModes(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Mode de paiement"), 220, Qt::AlignLeft},
                           {QStringLiteral("État"), 100, Qt::AlignHCenter},
                           {QStringLiteral("Référence requise"), 140, Qt::AlignHCenter}}) {}

QString ModeleModes::texte(const paiements::ModePaiement& m, int colonne) const {
    switch (colonne) {
        case Nom:
            return qs(m.nom);
        case Etat:
            if (!m.actif)
                return QStringLiteral("Inactif");
            // The default mode is recognised by name against m_defaut, which charger sets before
            // each reload. An inactive default still reads "Inactif".
            return m.nom == m_defaut ? QStringLiteral("Par défaut") : QStringLiteral("Actif");
        case Reference:
            return m.reference_requise ? QStringLiteral("Oui") : QStringLiteral("Non");
    }
    return {};
}

QVariant ModeleModes::data(const QModelIndex& i, int role) const {
    // A mode the till no longer offers reads greyed.
    if (role == Qt::ForegroundRole) {
        // When ligne gives no row for the index, the base model's colour is kept.
        if (const auto* m = ligne(i.row()); m && !m->actif)
            return couleurs::TEXTE_DISCRET.pour(mode_sombre());
    }
    return ModeleTable::data(i, role);
}

PaymentModesBox::PaymentModesBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Modes de paiement"), parent) {
    setObjectName("groupe_modes_paiement");
    auto* pile = new QVBoxLayout(this);
    pile->setContentsMargins(12, 12, 12, 12);
    pile->setSpacing(8);

    auto* aide = libelle(this,
                         QStringLiteral("Dans l'ordre de la caisse. Chaque changement est "
                                        "enregistré aussitôt."),
                         0, false, "discret");
    aide->setObjectName("aide_modes");
    pile->addWidget(aide);

    m_modele = new ModeleModes(this);
    m_table = new VueTable(this, m_modele);
    m_table->setObjectName("table_modes");
    m_table->lignes_visibles(6, true);
    m_table->colonne_extensible(ModeleModes::Nom);
    pile->addWidget(m_table);

    auto* barre = new QWidget(this);
    auto* ligne = rangee(barre);
    // The lambda captures barre and ligne by reference and is called only inside this constructor,
    // while they exist. It returns the button so callers can add a tooltip or keep the pointer.
    auto action = [&](const char* nom, const QString& texte, auto fn,
                      const char* role = "primaire") {
        auto* b = bouton(barre, texte, role);
        b->setObjectName(nom);
        b->setFixedHeight(32);
        connect(b, &QPushButton::clicked, this, protege(this, fn));
        ligne->addWidget(b);
        ligne->addSpacing(6);
        return b;
    };
    action(
        "ajouter_mode", QStringLiteral("＋ Ajouter"), [this] { ajouter(); }, "succes");
    action("renommer_mode", QStringLiteral("Renommer"), [this] { renommer(); });
    action("monter_mode", QStringLiteral("▲ Monter"), [this] {
        deplacer(-1);
    })->setToolTip(QStringLiteral("Ctrl+Haut"));
    action("descendre_mode", QStringLiteral("▼ Descendre"), [this] {
        deplacer(1);
    })->setToolTip(QStringLiteral("Ctrl+Bas"));
    m_activer = action(
        "activer_mode", QStringLiteral("Désactiver"), [this] { basculer_actif(); }, "neutre");
    m_reference = action(
        "reference_mode", QStringLiteral("Exiger la référence"), [this] { basculer_reference(); },
        "neutre");
    action("defaut_mode", QStringLiteral("Par défaut"), [this] {
        choisir_defaut();
    })->setToolTip(QStringLiteral("Chaque vente commence dans ce mode"));
    ligne->addStretch(1);
    pile->addWidget(barre);
    // The switches keep the width of their longer text: the bar does not shift under the
    // pointer as they change.
    for (auto [b, long_texte] : {std::pair{m_activer, QStringLiteral("Désactiver")},
                                 std::pair{m_reference, QStringLiteral("Référence facultative")}}) {
        const QString texte = b->text();
        // ensurePolished applies the style first, so the size hint measured with the longer text
        // uses the final font and padding.
        b->ensurePolished();
        b->setText(long_texte);
        b->setMinimumWidth(b->sizeHint().width());
        b->setText(texte);
    }

    // From the table itself: Enter renames, Ctrl+arrows move.
    connect(m_table, &QAbstractItemView::activated, this, protege(this, [this] { renommer(); }));
    auto raccourci = [this](QKeySequence touches, int sens) {
        // Qt::WidgetShortcut makes the shortcut fire only while the table itself has focus,
        // leaving Ctrl+arrows free elsewhere.
        auto* r = new QShortcut(touches, m_table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(r, &QShortcut::activated, this, protege(this, [this, sens] { deplacer(sens); }));
    };
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_Up), -1);
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_Down), 1);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { maj_boutons(); });

    charger();
}

void PaymentModesBox::charger() {
    m_modele->definir_defaut(paiements::mode_par_defaut());
    m_modele->recharger(paiements::lister_modes());
    // When nothing is selected after the reload and the list is not empty, the first row is made
    // current, so the buttons have a target.
    if (!m_table->id_selectionne() && !m_modele->lignes().empty())
        m_table->setCurrentIndex(m_modele->index(0, 0));
    maj_boutons();
}

const paiements::ModePaiement* PaymentModesBox::selection() {
    auto id = m_table->id_selectionne();
    // A selected id no longer found in the model gives null, and it is reported the same way as no
    // selection.
    const paiements::ModePaiement* m = id ? m_modele->par_id(*id) : nullptr;
    if (!m) {
        boites::information(this, QStringLiteral("Sélection"),
                            QStringLiteral("Sélectionnez un mode de paiement."));
    }
    return m;
}

// The two switches say what they will do to the selected mode.
void PaymentModesBox::maj_boutons() {
    auto id = m_table->id_selectionne();
    const paiements::ModePaiement* m = id ? m_modele->par_id(*id) : nullptr;
    // With no selection, both buttons fall back to "Désactiver" and "Exiger la référence".
    m_activer->setText(m && !m->actif ? QStringLiteral("Activer") : QStringLiteral("Désactiver"));
    m_reference->setText(m && m->reference_requise ? QStringLiteral("Référence facultative")
                                                   : QStringLiteral("Exiger la référence"));
}

void PaymentModesBox::ajouter() {
    std::optional<QString> nom = boites::saisie(this, QStringLiteral("Nouveau mode"),
                                                QStringLiteral("Nom du mode de paiement :"));
    if (!nom)
        return;
    // id is filled by the lambda only when ajouter_mode returns, and it is read only after tenter
    // reports success.
    std::int64_t id = 0;
    if (tenter(this, [&] { id = paiements::ajouter_mode(ss(*nom)); })) {
        m_modele->recharger(paiements::lister_modes());
        m_table->selectionner({id});
        maj_boutons();
    }
}

void PaymentModesBox::renommer() {
    const paiements::ModePaiement* m = selection();
    if (!m)
        return;
    // The id is copied out before the input box because the reload in charger can replace the row
    // m points to.
    const std::int64_t id = m->id;
    std::optional<QString> nom =
        boites::saisie(this, QStringLiteral("Renommer"),
                       QStringLiteral("Nouveau nom pour « %1 » :").arg(qs(m->nom)));
    if (!nom)
        return;
    if (tenter(this, [&] { paiements::renommer_mode(id, ss(*nom)); }))
        charger();
}

void PaymentModesBox::deplacer(int sens) {
    const paiements::ModePaiement* m = selection();
    if (!m)
        return;
    const std::int64_t id = m->id;
    if (tenter(this, [&] { paiements::deplacer_mode(id, sens); }))
        charger();  // the moved mode stays selected
}

void PaymentModesBox::basculer_actif() {
    const paiements::ModePaiement* m = selection();
    if (!m)
        return;
    const std::int64_t id = m->id;
    // The value sent is the opposite of the shown state; for example, an inactive mode is sent
    // true.
    const bool actif = !m->actif;
    if (tenter(this, [&] { paiements::activer_mode(id, actif); }))
        charger();
}

void PaymentModesBox::basculer_reference() {
    const paiements::ModePaiement* m = selection();
    if (!m)
        return;
    const std::int64_t id = m->id;
    // As with the active switch, the stored flag is inverted: a mode that requires a reference is
    // sent false.
    const bool requise = !m->reference_requise;
    if (tenter(this, [&] { paiements::exiger_reference(id, requise); }))
        charger();
}

void PaymentModesBox::choisir_defaut() {
    const paiements::ModePaiement* m = selection();
    if (!m)
        return;
    // Copied before the store call for the same reason as in the other actions: charger rebuilds
    // the rows afterwards.
    const std::int64_t id = m->id;
    if (tenter(this, [&] { paiements::definir_mode_par_defaut(id); }))
        charger();
}

}  // namespace ui
