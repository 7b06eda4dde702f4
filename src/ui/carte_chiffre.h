#pragma once

#include <QFrame>
#include <QLabel>

// The figure cards of the reports screen and of the daily report window: a grey title over
// a large bold value.
namespace ui {

// A label at its font size, smaller only when it is given less room than that needs (a
// large amount on a narrow window), so that its text is never cut.
class LibelleAjuste : public QLabel {
public:
    LibelleAjuste(QWidget* parent, const QString& texte, int taille);
    void setText(const QString& texte);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Polishing by a new appearance gives the label the inherited font back: fit it again.
    void changeEvent(QEvent* e) override;

private:
    void ajuster();
    int m_taille;
};

struct FormeCarte {
    const char* fond;  // the frame's role
    int taille_valeur;
    int marge_interne;  // above and below the content
    int espace_titre;   // above the title
    int espace_valeur;  // below the value
};

// The value is named "valeur"; `role` colours it ("chiffre_succes", "chiffre_danger").
class CarteChiffre : public QFrame {
public:
    CarteChiffre(QWidget* parent, const FormeCarte& forme, const QString& titre,
                 const QString& valeur, const char* role = nullptr);
    LibelleAjuste* valeur() const { return m_valeur; }

private:
    LibelleAjuste* m_valeur;
};

}  // namespace ui
