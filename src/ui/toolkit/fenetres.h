#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QWidget>

// Top-level windows with their own event loop, and modal dialogs a caller can wait for.
namespace ui::toolkit {

// An application window (the login window, the main window). "Destroying" it hides it
// and its dialogs for good and ends its event loop; the object itself stays with its
// owner, who reads what the window yielded.
class FenetreApp : public QWidget {
public:
    FenetreApp();
    // Shows the window and returns once it is destroyed (at once if it already is).
    void executer();
    void detruire();
    bool detruite() const { return m_detruite; }

protected:
    // Closing through the window manager; destroys the window unless overridden.
    virtual void sur_fermeture() { detruire(); }
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_detruite = false;
    QEventLoop* m_boucle = nullptr;
};

// A dialog over a parent that takes all the input of the program while it is open.
class Dialogue : public QDialog {
public:
    Dialogue(QWidget* parent, const QString& titre, int largeur, int hauteur,
             bool taille_fixe = true);
    // Returns once the dialog is closed (at once if it already is).
    void attendre();
    void fermer();
    bool fermee() const { return m_fermee; }

private:
    bool m_fermee = false;
};

}  // namespace ui::toolkit
