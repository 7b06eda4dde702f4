#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "core/ticket.h"

// Work that waits (a printer, a viewer, a copy of the store) done off the window's thread:
// the window keeps answering, and the result comes back to it as a queued call.
namespace ui::toolkit {

// Runs `travail` on a thread of its own, then `fin` on the window's thread with its result,
// unless `contexte` is gone by then. `travail` must not throw (it catches what it raises
// and says so in its result); `fin` runs like any slot, wrapped by the caller.
void lancer_travail(QObject* contexte, std::function<std::function<void()>()> travail);

template <class R>
void en_arriere_plan(QObject* contexte, std::function<R()> travail, std::function<void(R)> fin) {
    lancer_travail(contexte, [travail = std::move(travail), fin = std::move(fin)] {
        auto resultat = std::make_shared<R>(travail());
        return std::function<void()>([fin, resultat] { fin(std::move(*resultat)); });
    });
}

// Opens a document in its viewer off the window's thread; `fin`, when given, hears how it
// went (its reason in French, naming the document by `quoi`).
void ouvrir_en_arriere_plan(QObject* contexte, const std::string& chemin,
                            std::function<void(ticket::Lancement)> fin = {},
                            const std::string& quoi = "le document");

// Waits until every piece of work started has ended (at the program's end, so that none is
// cut off, and in tests). Results not delivered by then are dropped.
void attendre_travaux();

// Whether some work is still running.
bool travaux_en_cours();

// Tests that do not look at the waiting itself set this: the work then runs at once, on
// the caller's thread, and its result is delivered before lancer_travail returns.
inline bool TRAVAUX_SYNCHRONES = false;

}  // namespace ui::toolkit
