#include "ui/label_format_dialog.h"

#include <algorithm>

#include "ui/nombres.h"

namespace ui {

using namespace toolkit;

namespace detail {
std::int64_t lire_copies(const std::string& texte) {
    auto lu = nombres::lire_entier(texte);
    return lu.valeur ? std::max<std::int64_t>(*lu.valeur, 1) : 1;
}
}  // namespace detail

LabelFormatDialog::LabelFormatDialog(QWidget* parent, bool avec_copies)
    : Dialogue(parent, QStringLiteral("Format d'étiquette"), 320, 240) {
    setObjectName("dialogue_format_etiquette");
    auto* pile = pile_verticale(this);

    empiler(pile, new Libelle(this, QStringLiteral("Type d'étiquette"), 14, true), vertical(18, 6),
            Placement::centre);
    segment_format =
        new BoutonSegmente(this, QStringLiteral("QR code"), QStringLiteral("Code-barres"));
    segment_format->setObjectName("segment_format");
    empiler(pile, segment_format, cotes(20, 20), Placement::remplir);

    if (avec_copies) {
        empiler(pile, new Libelle(this, QStringLiteral("Nombre d'exemplaires")), vertical(14, 2),
                Placement::centre);
        entree_copies = (new Entree(this))->centree();
        entree_copies->setObjectName("entree_copies");
        entree_copies->setText(QStringLiteral("1"));
        empiler(pile, entree_copies, cotes(20, 20), Placement::remplir);
    }

    auto* rang = new Cadre(this);
    auto* boutons = rangee(rang);
    boutons->addStretch(1);
    bouton_imprimer = new Bouton(rang, QStringLiteral("Imprimer"), [this] { imprimer(); });
    bouton_imprimer->setObjectName("bouton_imprimer");
    bouton_annuler = (new Bouton(rang, QStringLiteral("Annuler"), [this] {
                         fermer();
                     }))->couleurs("gray40", "gray30");
    bouton_annuler->setObjectName("bouton_annuler");
    boutons->addWidget(bouton_imprimer);
    boutons->addSpacing(8);
    boutons->addWidget(bouton_annuler);
    empiler(pile, rang, cotes(20, 20, 18, 18), Placement::remplir);
    pile->addStretch(1);

    show();
    attendre();
}

void LabelFormatDialog::imprimer() {
    std::string format =
        segment_format->valeur() == QStringLiteral("Code-barres") ? "barcode" : "qr";
    std::int64_t copies = entree_copies ? ui::detail::lire_copies(entree_copies->texte()) : 1;
    resultat = std::make_pair(format, copies);
    fermer();
}

}  // namespace ui
