#include "ui/toolkit/activation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace ui::toolkit {

namespace {

class ActivationALAffichage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* e) override {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || !objet->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(objet);
        // Popups, menus and tooltips keep the focus where it is.
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || (type != Qt::Window && type != Qt::Dialog) ||
            w->testAttribute(Qt::WA_ShowWithoutActivating))
            return false;
        if (e->type() == QEvent::Show) {
            w->activateWindow();
        } else if (QWidget* parent = w->parentWidget()) {
            // A closed dialog hands the keys back to the window it was opened from.
            QWidget* fenetre = parent->window();
            if (fenetre->isVisible())
                fenetre->activateWindow();
        }
        return false;
    }
};

}  // namespace

void activer_les_fenetres_montrees() {
    static ActivationALAffichage* filtre = nullptr;
    if (filtre || !qApp)
        return;
    filtre = new ActivationALAffichage(qApp);
    qApp->installEventFilter(filtre);
}

}  // namespace ui::toolkit
