#include "ui/toolkit/couleurs.h"

#include <stdexcept>

#include "ui/toolkit/theme.h"

namespace ui::toolkit {

namespace {

// X11's values differ from the SVG names QColor knows ("gray" is #bebebe there, not
// #808080), so these are looked up first.
struct NomX11 {
    const char* nom;
    QRgb valeur;
};
constexpr NomX11 NOMS_X11[] = {
    {"gray", 0xbebebe},   {"grey", 0xbebebe},   {"gray25", 0x404040}, {"grey25", 0x404040},
    {"gray30", 0x4d4d4d}, {"grey30", 0x4d4d4d}, {"gray40", 0x666666}, {"grey40", 0x666666},
    {"gray50", 0x7f7f7f}, {"grey50", 0x7f7f7f}, {"gray75", 0xbfbfbf}, {"grey75", 0xbfbfbf},
    {"white", 0xffffff},  {"black", 0x000000},
};

}  // namespace

QColor couleur_nommee(const QString& nom) {
    if (nom == QLatin1String("transparent"))
        return QColor(Qt::transparent);
    for (const NomX11& n : NOMS_X11) {
        if (nom.compare(QLatin1String(n.nom), Qt::CaseInsensitive) == 0)
            return QColor(n.valeur);
    }
    bool hexa = nom.startsWith('#') && (nom.size() == 4 || nom.size() == 7);
    for (qsizetype i = 1; hexa && i < nom.size(); ++i) {
        hexa = nom[i].isDigit() || QStringLiteral("abcdefABCDEF").contains(nom[i]);
    }
    if (!hexa)
        throw std::invalid_argument("Couleur inconnue : " + nom.toStdString());
    return QColor::fromString(nom);
}

Couleur::Couleur(const QString& clair, const QString& sombre) : m_clair(clair), m_sombre(sombre) {
    // Checked now so that a wrong name fails where it is written, not at the first paint.
    couleur_nommee(m_clair);
    couleur_nommee(m_sombre);
}

QColor Couleur::pour(bool sombre) const {
    if (vide())
        return QColor();
    return couleur_nommee(sombre ? m_sombre : m_clair);
}

QColor Couleur::actuelle() const {
    return pour(mode_sombre());
}

QString hex(const QColor& c) {
    if (c.alpha() == 0)
        return QStringLiteral("transparent");
    return c.name(QColor::HexRgb);
}

QColor texte_sur(const QColor& fond) {
    return fond.lightnessF() > 0.62 ? QColor(0x1a, 0x1a, 0x1a) : QColor(0xf2, 0xf2, 0xf2);
}

}  // namespace ui::toolkit
