#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;

// What the screens build over and over, made once: sizes are in pixels, font sizes too.
// Colours come from roles (theme.h), never from a widget's own style sheet.
namespace ui::toolkit {

// Font size (0: the application's) and weight.
void police(QWidget* w, int taille, bool gras = false);

// A label, with a font size, a weight and a text role ("discret", "danger"...).
QLabel* libelle(QWidget* parent, const QString& texte = {}, int taille = 0, bool gras = false,
                const char* role = nullptr);

// A label whose lines wrap at a width, and only when the text is longer than that: a
// short text keeps its natural width.
class LibelleRetour : public QLabel {
public:
    LibelleRetour(QWidget* parent, int largeur, const QString& texte = {});
    void setText(const QString& texte);

private:
    void ajuster();
    int m_largeur;
};

// A one-line entry of the given height.
QLineEdit* entree(QWidget* parent, const QString& indication = {}, int hauteur = 32);

// A button of a role ("primaire" by default, "danger", "succes", "neutre", "section").
// Never a dialog's default button unless made so: Enter in an entry does only what that
// dialog or entry says.
QPushButton* bouton(QWidget* parent, const QString& texte, const char* role = "primaire");

// A frame: transparent without a role; "cadre", "panneau", "fenetre" or "barre".
QFrame* cadre(QWidget* parent, const char* role = nullptr);

// A frame whose content scrolls vertically; lay out into `*contenu`.
QScrollArea* zone_defilante(QWidget* parent, QFrame** contenu, const char* role = nullptr);

// An option menu showing `courante`, added to the choices when it is not one of them.
QComboBox* menu_options(QWidget* parent, const QStringList& valeurs, const QString& courante);

// A label above its input, the label naming the input (its buddy), appended to `pile`
// with `avant` pixels above the label and `apres` below the input.
void champ(QBoxLayout* pile, QWidget* parent, const QString& texte, QWidget* saisie, int avant,
           int apres, int marge_cotes = 0);

// Two segments, one checked.
class ChoixSegmente : public QFrame {
public:
    ChoixSegmente(QWidget* parent, const QString& premier, const QString& second);
    QString currentText() const;
    void setCurrentText(const QString& texte);
    QPushButton* segment(int i) const { return m_segments[i]; }

private:
    QPushButton* m_segments[2];
    QButtonGroup* m_groupe;
};

}  // namespace ui::toolkit
