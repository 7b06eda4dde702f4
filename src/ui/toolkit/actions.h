#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

// Everything the user sets off runs here: slots, key bindings, timers. Qt is not
// exception-safe, so each action runs inside `proteger`, which shows whatever escapes
// it in an error box instead of letting it unwind through Qt's frames.
namespace ui::toolkit {

// Runs `fn`; an exception that leaves it is shown in an error box "Erreur" over
// `parent` with its message. Never throws.
void proteger(QWidget* parent, const std::function<void()>& fn) noexcept;

// `fn` wrapped in `proteger`, ready to be connected to a Qt signal.
template <class F>
auto protege(QWidget* parent, F fn) {
    return
        [p = QPointer<QWidget>(parent), fn = std::move(fn)](auto&&...) { proteger(p.data(), fn); };
}

// Key and mouse bindings on a widget; they live as long as the widget.
// Return or Enter pressed in `w` (the key goes no further).
void lier_entree(QWidget* w, std::function<void()> fn);
// Any key released in `w`.
void lier_relachement(QWidget* w, std::function<void()> fn);
// Double click of the first button in `w` (in its viewport for a list or a table).
void lier_double_clic(QWidget* w, std::function<void()> fn);
// `touche` pressed anywhere in the top-level window `fenetre`, unless its own dialogs
// have the input. Replaces an earlier binding of the same key on that window.
void lier_touche(QWidget* fenetre, int touche, std::function<void()> fn);

// Calls `fn` once, `ms` milliseconds from now, unless `contexte` is gone by then.
void apres(QObject* contexte, int ms, std::function<void()> fn);

namespace essais {
// Test hooks. The one-shot timers still waiting, by delay; tests fire them instead of
// sleeping.
std::vector<int> minuteries_en_attente();
void declencher_minuteries();
}  // namespace essais

}  // namespace ui::toolkit
