#pragma once

#include <QColor>
#include <QString>

// Colours as the screens give them: "#rrggbb" (or "#rgb"), one of the X11 grey names the
// screens use, or a pair whose first member serves in light mode and second in dark mode.
namespace ui::toolkit {

// A named colour resolved to its value; throws std::invalid_argument for an unknown name.
QColor couleur_nommee(const QString& nom);

class Couleur {
public:
    Couleur() = default;  // no colour: the widget keeps its theme's colour
    Couleur(const char* nom) : Couleur(QString::fromUtf8(nom)) {}
    Couleur(const QString& nom) : Couleur(nom, nom) {}
    Couleur(const QString& clair, const QString& sombre);
    Couleur(const char* clair, const char* sombre)
        : Couleur(QString::fromUtf8(clair), QString::fromUtf8(sombre)) {}

    bool vide() const { return m_clair.isEmpty(); }
    // The value for a mode, or for the mode now in force.
    QColor pour(bool sombre) const;
    QColor actuelle() const;
    const QString& clair() const { return m_clair; }
    const QString& sombre() const { return m_sombre; }

    friend bool operator==(const Couleur&, const Couleur&) = default;

private:
    QString m_clair;
    QString m_sombre;
};

// Grey text: the X11 "gray" the screens name, which is too pale to read on the light
// palette, where a darker grey stands in.
inline const Couleur GRIS_TEXTE{"#6b6b6b", "gray"};

// "#rrggbb" of a colour, for style sheets.
QString hex(const QColor& c);

// Text colour readable on a background: near-white on dark, near-black on light.
QColor texte_sur(const QColor& fond);

}  // namespace ui::toolkit
