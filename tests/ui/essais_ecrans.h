#pragma once

// Helpers shared by the screen tests (tests/ui and tests/app).

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "core/auth.h"
#include "database/db.h"

namespace test {

// An account written straight into the store. Each password is hashed once per run:
// a derivation costs tens of milliseconds.
inline std::int64_t compte(const std::string& nom, const std::string& role,
                           const std::string& mdp = "secret", bool doit_changer = false) {
    static std::map<std::string, std::string> hashes;
    auto h = hashes.find(mdp);
    if (h == hashes.end())
        h = hashes.emplace(mdp, auth::hacher_mdp(mdp)).first;
    return db::db_cursor([&](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO users (nom_utilisateur, mdp_hash, role, doit_changer_mdp, date_creation)"
            " VALUES (?, ?, ?, ?, '2024-01-01T08:00:00')",
            nom, h->second, role, doit_changer ? 1 : 0);
        return cur.dernier_id();
    });
}

// Types text key by key into the focused widget of a window, or into `w`, as a keyboard
// or a scanner does. Characters QTest::keyClicks cannot send go as bare text events.
inline void taper(QWidget* w, const QString& texte) {
    for (QChar c : texte) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Runs `fn` at the next turn of the event loop, if `contexte` still lives: for code that
// waits in a nested loop (a modal dialog, a window's own loop).
inline void ensuite(QObject* contexte, std::function<void()> fn) {
    QTimer::singleShot(0, contexte, std::move(fn));
}

// The visible top-level window of type T, if any.
template <class T>
T* fenetre_visible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

}  // namespace test
