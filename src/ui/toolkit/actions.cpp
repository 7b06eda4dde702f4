#include "ui/toolkit/actions.h"

#include <QTimer>
#include <exception>

#include "ui/toolkit/boites.h"

namespace ui::toolkit {

void proteger(QWidget* parent, const std::function<void()>& fn) noexcept {
    QString message;
    try {
        fn();
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Erreur inattendue.");
    }
    try {
        boites::erreur(parent, QStringLiteral("Erreur"), message);
    } catch (...) {
        // Nothing more can be done for the user; Qt must not see it.
    }
}

void apres(QObject* contexte, int ms, std::function<void()> fn) {
    auto* t = new QTimer(contexte);
    t->setSingleShot(true);
    QWidget* parent = qobject_cast<QWidget*>(contexte);
    QObject::connect(t, &QTimer::timeout, t, [t, parent, fn = std::move(fn)] {
        t->deleteLater();
        t->setParent(nullptr);  // no longer pending for whoever looks
        proteger(parent, fn);
    });
    t->start(ms);
}

}  // namespace ui::toolkit
