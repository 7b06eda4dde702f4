#pragma once

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "ui/toolkit/couleurs.h"

// The widgets the screens are made of. Each follows a change of appearance mode at once.
// Sizes are in pixels, font sizes too.
namespace ui::toolkit {

// A frame: transparent, in the theme's frame colour, in the theme's panel colour, or
// in a given colour; rounded corners unless asked square.
class Cadre : public QFrame {
public:
    enum class Fond { transparent, cadre, panneau, fenetre };
    explicit Cadre(QWidget* parent, Fond fond = Fond::transparent);
    Cadre* couleur(Couleur c);
    Cadre* coins_carres();
    Cadre* largeur(int px);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Fond m_fond;
    Couleur m_couleur;
    int m_rayon = 8;
};

// A frame whose content scrolls vertically; lay out into contenu().
class CadreDefilant : public QScrollArea {
public:
    explicit CadreDefilant(QWidget* parent, Cadre::Fond fond = Cadre::Fond::transparent);
    Cadre* contenu() const { return m_contenu; }

private:
    Cadre* m_contenu;
};

class Libelle : public QLabel {
public:
    Libelle(QWidget* parent, const QString& texte = {}, int taille = 0, bool gras = false);
    // Text colour; empty goes back to the theme's.
    Libelle* couleur(Couleur c);
    // Lines wrap at `px` pixels; the label is no wider than its text up to that.
    Libelle* retour_ligne(int px);
    Libelle* alignement(Qt::Alignment a);
    void set_texte(const QString& texte);
    const Couleur& couleur_texte() const { return m_couleur; }

private:
    void styler();
    void ajuster();
    Couleur m_couleur;
    int m_retour = 0;
};

// One-line text entry.
class Entree : public QLineEdit {
public:
    explicit Entree(QWidget* parent, const QString& indication = {});
    Entree* hauteur(int px);
    Entree* taille_police(int px);
    Entree* centree();
    // Every character shown as "•".
    Entree* masquee();
    std::string texte() const { return text().toStdString(); }
    void inserer(int position, const QString& t);
    void effacer() { clear(); }

private:
    void styler();
};

// A button with a background and a pointer-over colour (the theme's by default); the
// action runs inside `proteger`. Never a dialog's default button: Enter in an entry
// does only what that entry is bound to.
class Bouton : public QPushButton {
public:
    Bouton(QWidget* parent, const QString& texte, std::function<void()> action = {});
    Bouton* action(std::function<void()> fn);
    Bouton* couleurs(Couleur fond, Couleur survol);
    Bouton* largeur(int px);
    Bouton* hauteur(int px);
    Bouton* police(int taille, bool gras = false);
    Bouton* texte_a_gauche();
    // The background as given (the theme's when none was given), and a new one.
    Couleur fond() const;
    void set_fond(Couleur c);
    Couleur survol() const;

protected:
    void styler();
    QString feuille_base(const QColor& fond, const QColor& survol) const;

private:
    Couleur m_fond;
    Couleur m_survol;
    bool m_gauche = false;
    std::function<void()> m_action;
};

// An option menu: a button showing the current choice, opening the list of choices.
// It may show a text that is not among its choices.
class MenuOptions : public Bouton {
public:
    MenuOptions(QWidget* parent, const QStringList& valeurs, const QString& courante,
                std::function<void(const QString&)> action = {});
    QString valeur() const { return m_valeur; }
    void set_valeur(const QString& v);  // no action
    // What the user's pick does: shows `v` and runs the action.
    void choisir(const QString& v);
    QStringList valeurs() const { return m_valeurs; }

private:
    QStringList m_valeurs;
    QString m_valeur;
    QMenu* m_menu;
    std::function<void(const QString&)> m_action;
};

// Two segments, one selected.
class BoutonSegmente : public QFrame {
public:
    BoutonSegmente(QWidget* parent, const QString& premier, const QString& second);
    QString valeur() const;
    void set_valeur(const QString& v);
    QPushButton* segment(int i) const { return m_segments[i]; }

private:
    void styler();
    QPushButton* m_segments[2];
    QButtonGroup* m_groupe;
};

// Tabs added by name, each a container to lay out into.
class VueOnglets : public QTabWidget {
public:
    explicit VueOnglets(QWidget* parent);
    QWidget* ajouter(const QString& nom);
    QWidget* onglet(const QString& nom) const;
    void set_onglet(const QString& nom);
};

}  // namespace ui::toolkit
