/*
 * Builds a small dialog that asks for a label format and, when the constructor is told to, a
 * number of copies, then hands the choice out through the choisi signal. The format comes from a
 * two-segment choice whose visible text is mapped to "qr" or "barcode". The copies field, when
 * present, is read by detail::lire_copies, so the signal never carries fewer than 1 copy. imprimer
 * accepts the dialog before emitting, and the dialog deletes itself when closed.
 */
#include "ui/label_format_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/nombres.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace detail {
std::int64_t lire_copies(const std::string& texte) {
    auto lu = nombres::lire_entier(texte);
    // Example: "3" gives 3, while "0" or "-2" gives 1. Text that lire_entier cannot read leaves
    // valeur empty and also gives 1.
    return lu.valeur ? std::max<std::int64_t>(*lu.valeur, 1) : 1;
}
}  // namespace detail

LabelFormatDialog::LabelFormatDialog(QWidget* parent, bool avec_copies) : QDialog(parent) {
    setObjectName("dialogue_format_etiquette");
    setWindowTitle(QStringLiteral("Format d'étiquette"));
    setFixedSize(320, 240);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* pile = pile_verticale(this);

    empiler(pile, libelle(this, QStringLiteral("Type d'étiquette"), 14, true), vertical(18, 6),
            Placement::centre);
    m_format = new ChoixSegmente(this, QStringLiteral("QR code"), QStringLiteral("Code-barres"));
    m_format->setObjectName("segment_format");
    empiler(pile, m_format, cotes(20, 20), Placement::remplir);

    // Without copies, m_copies stays null. imprimer then falls back to 1 copy, and the focus step
    // at the end of the constructor focuses the first format segment instead.
    if (avec_copies) {
        auto* titre = libelle(this, QStringLiteral("Nombre d'exemplaires"));
        empiler(pile, titre, vertical(14, 2), Placement::centre);
        m_copies = entree(this);
        m_copies->setObjectName("entree_copies");
        m_copies->setAlignment(Qt::AlignCenter);
        m_copies->setText(QStringLiteral("1"));
        titre->setBuddy(m_copies);
        empiler(pile, m_copies, cotes(20, 20), Placement::remplir);
    }

    auto* rang = cadre(this);
    auto* boutons = rangee(rang);
    boutons->addStretch(1);
    auto* imprimer = bouton(rang, QStringLiteral("Imprimer"));
    imprimer->setObjectName("bouton_imprimer");
    imprimer->setDefault(true);
    auto* annuler = bouton(rang, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    boutons->addWidget(imprimer);
    boutons->addSpacing(8);
    boutons->addWidget(annuler);
    empiler(pile, rang, cotes(20, 20, 18, 18), Placement::remplir);
    pile->addStretch(1);

    connect(imprimer, &QPushButton::clicked, this, protege(this, [this] { this->imprimer(); }));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    (m_copies ? static_cast<QWidget*>(m_copies) : m_format->segment(0))->setFocus();
}

void LabelFormatDialog::imprimer() {
    // Any text other than "Code-barres" maps to "qr", so the first segment is also the fallback.
    std::string format =
        m_format->currentText() == QStringLiteral("Code-barres") ? "barcode" : "qr";
    std::int64_t copies = m_copies ? ui::detail::lire_copies(ss(m_copies->text())) : 1;
    // The dialog is accepted before choisi is emitted, so receivers run once it has already
    // closed.
    accept();
    emit choisi(format, copies);
}

}  // namespace ui
