/*
 * Runs a top-level window, or a dialog, in a nested event loop that the caller blocks on.
 * FenetreApp keeps a pointer to its loop in m_boucle so that detruire can quit it after closing
 * visible child windows and hiding itself. A close from the window manager is ignored and passed
 * to sur_fermeture. Dialogue sets m_fermee on finished, so attendre returns at once for a dialog
 * that has already closed.
 */
#include "ui/toolkit/fenetres.h"

#include <QCloseEvent>
#include <QEventLoop>

#include "ui/toolkit/actions.h"

namespace ui::toolkit {

FenetreApp::FenetreApp() : QWidget(nullptr) {
    setAttribute(Qt::WA_QuitOnClose, false);
}

void FenetreApp::executer() {
    if (m_detruite)
        return;
    show();
    raise();
    activateWindow();
    QEventLoop boucle;
    m_boucle = &boucle;
    // detruire can run while the window is being shown or activated; the check keeps the code from
    // entering a loop that nothing would quit.
    if (!m_detruite)
        boucle.exec();
    m_boucle = nullptr;
}

void FenetreApp::detruire() {
    if (m_detruite)
        return;
    m_detruite = true;
    for (QWidget* enfant : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (enfant->isWindow() && enfant->isVisible())
            enfant->close();
    }
    hide();
    if (m_boucle)
        m_boucle->quit();
}

void FenetreApp::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (!m_detruite)
        proteger(this, [this] { sur_fermeture(); });
}

Dialogue::Dialogue(QWidget* parent, const QString& titre, int largeur, int hauteur, bool fixe)
    : QDialog(parent) {
    setWindowTitle(titre);
    setWindowModality(Qt::ApplicationModal);
    if (fixe)
        setFixedSize(largeur, hauteur);
    else
        resize(largeur, hauteur);
    connect(this, &QDialog::finished, this, [this] { m_fermee = true; });
}

void Dialogue::attendre() {
    if (m_fermee)
        return;
    if (!isVisible())
        show();
    QEventLoop boucle;
    connect(this, &QDialog::finished, &boucle, &QEventLoop::quit);
    if (!m_fermee)
        boucle.exec();
}

void Dialogue::fermer() {
    done(QDialog::Rejected);
}

}  // namespace ui::toolkit
