#pragma once

#include "ui/toolkit/toolkit.h"

// The figure cards of the reports screen and of the daily report window: a grey title over
// a large bold value.
namespace ui {

// Grey that stays readable on the light panels as on the dark ones.
inline const toolkit::Couleur GRIS_TITRE{"gray40", "gray"};

// A label at its font size, smaller only when it is given less room than that needs (a
// large amount on a narrow window), so that its text is never cut.
class LibelleAjuste : public toolkit::Libelle {
public:
    LibelleAjuste(QWidget* parent, const QString& texte, int taille, bool gras = true);
    void set_texte(const QString& texte);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ajuster();
    int m_taille;
};

struct FormeCarte {
    toolkit::Cadre::Fond fond;
    int taille_valeur;
    int marge_interne;  // above and below the content
    int espace_titre;   // above the title
    int espace_valeur;  // below the value
};

class CarteChiffre : public toolkit::Cadre {
public:
    CarteChiffre(QWidget* parent, const FormeCarte& forme, const QString& titre,
                 const QString& valeur, const toolkit::Couleur& couleur = {});
    toolkit::Libelle* titre;
    LibelleAjuste* valeur;
};

}  // namespace ui
