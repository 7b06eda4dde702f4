#pragma once

#include <QColor>

// Every colour the screens use, by name: a light and a dark value for each. The palettes
// and the application style sheet (theme.cpp) are made from these alone.
namespace ui::toolkit::couleurs {

struct Paire {
    QColor clair;
    QColor sombre;
    QColor pour(bool mode_sombre) const { return mode_sombre ? sombre : clair; }
};

// The blue theme.
inline const Paire FENETRE{QColor(0xeb, 0xeb, 0xeb), QColor(0x24, 0x24, 0x24)};
inline const Paire CADRE{QColor(0xdb, 0xdb, 0xdb), QColor(0x2b, 0x2b, 0x2b)};
inline const Paire PANNEAU{QColor(0xcf, 0xcf, 0xcf), QColor(0x33, 0x33, 0x33)};
inline const Paire TEXTE{QColor(0x1a, 0x1a, 0x1a), QColor(0xe1, 0xe1, 0xe1)};
inline const Paire TEXTE_BOUTON{QColor(0xff, 0xff, 0xff), QColor(0xf2, 0xf2, 0xf2)};
inline const Paire BOUTON{QColor(0x2f, 0x6d, 0xb5), QColor(0x2a, 0x64, 0xa6)};
inline const Paire BOUTON_SURVOL{QColor(0x24, 0x55, 0x8e), QColor(0x1e, 0x4a, 0x7c)};
inline const Paire CHAMP{QColor(0xf7, 0xf7, 0xf7), QColor(0x34, 0x36, 0x38)};
inline const Paire BORDURE_CHAMP{QColor(0xb5, 0xb5, 0xb5), QColor(0x56, 0x5b, 0x5e)};
inline const Paire SELECTION = BOUTON;
// The keyboard focus ring: it must stand out on the blue buttons as on the frames.
inline const Paire FOCUS{QColor(0xd9, 0x77, 0x06), QColor(0xf5, 0xc5, 0x42)};

// Button roles: background and background under the pointer.
inline const Paire DANGER{QColor(0xb5, 0x43, 0x43), QColor(0xb5, 0x43, 0x43)};
inline const Paire DANGER_SURVOL{QColor(0x93, 0x33, 0x33), QColor(0x93, 0x33, 0x33)};
inline const Paire SUCCES{QColor(0x2e, 0x8b, 0x57), QColor(0x2e, 0x8b, 0x57)};
inline const Paire SUCCES_SURVOL{QColor(0x25, 0x6e, 0x45), QColor(0x25, 0x6e, 0x45)};
inline const Paire NEUTRE{QColor(0x66, 0x66, 0x66), QColor(0x66, 0x66, 0x66)};         // gray40
inline const Paire NEUTRE_SURVOL{QColor(0x4d, 0x4d, 0x4d), QColor(0x4d, 0x4d, 0x4d)};  // gray30
// The section shown, in the sidebar (gray75 / gray25).
inline const Paire SECTION_COURANTE{QColor(0xbf, 0xbf, 0xbf), QColor(0x40, 0x40, 0x40)};

// Text roles.
inline const Paire TEXTE_DISCRET{QColor(0x6b, 0x6b, 0x6b), QColor(0xbe, 0xbe, 0xbe)};
inline const Paire TEXTE_DANGER{QColor(0xe0, 0x64, 0x64), QColor(0xe0, 0x64, 0x64)};
inline const Paire TEXTE_ALERTE{QColor(0xe0, 0xa0, 0x40), QColor(0xe0, 0xa0, 0x40)};
inline const Paire TEXTE_SUCCES{QColor(0x2f, 0xbf, 0x71), QColor(0x2f, 0xbf, 0x71)};
// The values of the figure cards.
inline const Paire CHIFFRE_SUCCES = SUCCES;
inline const Paire CHIFFRE_DANGER = DANGER;

// Table rows of products in stock alert.
inline const Paire FOND_ALERTE{QColor(0x5c, 0x2b, 0x2b), QColor(0x5c, 0x2b, 0x2b)};

// Text readable on a background: near-white on dark, near-black on light.
inline QColor texte_sur(const QColor& fond) {
    return fond.lightnessF() > 0.62 ? QColor(0x1a, 0x1a, 0x1a) : QColor(0xf2, 0xf2, 0xf2);
}

}  // namespace ui::toolkit::couleurs
