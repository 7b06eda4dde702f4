#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Everything the user sets off runs here: slots, shortcuts, timers. Qt is not
// exception-safe, so each action runs inside `proteger`, which shows whatever escapes
// it in an error box instead of letting it unwind through Qt's frames.
namespace ui::toolkit {

// Runs `fn`; an exception that leaves it is shown in an error box "Erreur" over
// `parent` with its message. Never throws.
void proteger(QWidget* parent, const std::function<void()>& fn) noexcept;

// `fn` wrapped in `proteger`, ready to be connected to a Qt signal; it does nothing once
// `parent` is gone.
template <class F>
auto protege(QWidget* parent, F fn) {
    return [p = QPointer<QWidget>(parent), fn = std::move(fn)](auto&&...) {
        if (p)
            proteger(p.data(), fn);
    };
}

// Calls `fn` once, `ms` milliseconds from now, unless `contexte` is gone by then. The
// timer is a child of `contexte` until it fires, so tests can find and fire it.
void apres(QObject* contexte, int ms, std::function<void()> fn);

}  // namespace ui::toolkit
