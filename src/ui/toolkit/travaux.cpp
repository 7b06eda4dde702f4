/*
 * Runs work on one new QThread per call and hands its result back as a callable, queued to the
 * context object's thread once the thread finishes. Each thread is recorded in a locked list of
 * guarded pointers, which attendre_travaux copies and waits on and travaux_en_cours scans. A
 * finished thread deletes itself, so its entry turns null and is pruned at a later launch. When
 * TRAVAUX_SYNCHRONES is set, no thread or entry is made.
 */
#include "ui/toolkit/travaux.h"

#include <QPointer>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <vector>

namespace ui::toolkit {

namespace {

// Guards the thread list, shared by the launch, the wait and the running check.
std::mutex verrou;

// The threads started and not yet seen to end.
std::vector<QPointer<QThread>>& fils() {
    static std::vector<QPointer<QThread>> liste;
    return liste;
}

}  // namespace

void lancer_travail(QObject* contexte, std::function<std::function<void()>()> travail) {
    // This path creates no thread and no list entry, so attendre_travaux has nothing to wait on.
    if (TRAVAUX_SYNCHRONES) {
        if (auto fin = travail())
            fin();
        return;
    }
    // Shared by the worker lambda, which writes the result, and the finished slot, which reads it,
    // so it lives until both are gone.
    auto livraison = std::make_shared<std::function<void()>>();
    QThread* fil = QThread::create([travail = std::move(travail), livraison] {
        try {
            *livraison = travail();
        } catch (...) {
            // nothing to deliver: the work says its own failures
        }
    });
    // Emitted on the worker, run on the window's thread through the context's queue; gone
    // with the context.
    QObject::connect(fil, &QThread::finished, contexte, [livraison] {
        if (*livraison)
            (*livraison)();
    });
    // Once deleted, the thread's QPointer turns null, which the pruning below and the checks rely
    // on.
    QObject::connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    {
        std::lock_guard garde(verrou);
        auto& liste = fils();
        // Drops threads already deleted, so the list does not grow with every launch.
        liste.erase(std::remove_if(liste.begin(), liste.end(),
                                   [](const QPointer<QThread>& t) { return t.isNull(); }),
                    liste.end());
        liste.emplace_back(fil);
    }
    // Started only after it is listed, so a wait or check made now sees it.
    fil->start();
}

void ouvrir_en_arriere_plan(QObject* contexte, const std::string& chemin,
                            std::function<void(ticket::Lancement)> fin, const std::string& quoi) {
    en_arriere_plan<ticket::Lancement>(
        contexte, [chemin, quoi] { return ticket::ouvrir_avec_raison(chemin, quoi); },
        [fin = std::move(fin)](ticket::Lancement l) {
            if (fin)
                fin(std::move(l));
        });
}

void attendre_travaux() {
    std::vector<QPointer<QThread>> liste;
    {
        std::lock_guard garde(verrou);
        liste = fils();
    }
    for (const QPointer<QThread>& t : liste)
        if (t)
            t->wait();
}

bool travaux_en_cours() {
    std::lock_guard garde(verrou);
    return std::any_of(fils().begin(), fils().end(),
                       [](const QPointer<QThread>& t) { return t && t->isRunning(); });
}

}  // namespace ui::toolkit
