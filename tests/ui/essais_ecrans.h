#pragma once

// Helpers shared by the screen tests (tests/ui and tests/app).

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/auth.h"
#include "database/db.h"
#include "ui/toolkit/toolkit.h"

namespace test {

// An account written straight into the store. Each password is hashed once per run:
// a derivation costs tens of milliseconds.
inline std::int64_t compte(const std::string& nom, const std::string& role,
                           const std::string& mdp = "secret", bool doit_changer = false) {
    static std::map<std::string, std::string> hashes;
    auto h = hashes.find(mdp);
    if (h == hashes.end())
        h = hashes.emplace(mdp, auth::hacher_mdp(mdp)).first;
    std::string cle = nom;  // the login's key: A to Z folded
    for (char& c : cle)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return db::db_cursor([&](db::Curseur& cur) {
        return cur.inserer(
            "INSERT INTO users (nom_utilisateur, mdp_hash, role, doit_changer_mdp, date_creation,"
            " nom_cle) VALUES (?, ?, ?, ?, '2024-01-01T08:00:00', ?) RETURNING id",
            nom, h->second, role, doit_changer ? 1 : 0, cle);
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

// Runs `fn` at the next turn of the event loop, if `contexte` still lives.
inline void ensuite(QObject* contexte, std::function<void()> fn) {
    QTimer::singleShot(0, contexte, std::move(fn));
}

// The widget named `nom` under `racine`; a missing one fails the test (by exception).
template <class T = QWidget>
T* enfant(const QObject* racine, const char* nom) {
    T* w = racine->findChild<T*>(QString::fromUtf8(nom));
    if (!w)
        throw std::runtime_error(std::string("aucun widget nommé ") + nom);
    return w;
}

// A table's headings, its row ids from the top, and a row's texts by record id.
inline QStringList entetes(const QAbstractItemView* t) {
    QStringList r;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        r << t->model()->headerData(c, Qt::Horizontal).toString();
    return r;
}
inline std::vector<std::int64_t> ids(const QAbstractItemView* t) {
    std::vector<std::int64_t> r;
    for (int i = 0; i < t->model()->rowCount(); ++i)
        r.push_back(t->model()->index(i, 0).data(Qt::UserRole).toLongLong());
    return r;
}
inline int rang(const QAbstractItemView* t, std::int64_t id) {
    for (int i = 0; i < t->model()->rowCount(); ++i) {
        if (t->model()->index(i, 0).data(Qt::UserRole).toLongLong() == id)
            return i;
    }
    return -1;
}
inline QStringList rangee(const QAbstractItemView* t, std::int64_t id) {
    QStringList r;
    const int i = rang(t, id);
    for (int c = 0; i >= 0 && c < t->model()->columnCount(); ++c)
        r << t->model()->index(i, c).data().toString();
    return r;
}
inline QStringList rangee_n(const QAbstractItemView* t, int i) {
    QStringList r;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        r << t->model()->index(i, c).data().toString();
    return r;
}
// Selects one row by record id, as a click would.
inline void selectionner(QAbstractItemView* t, std::int64_t id) {
    const int i = rang(t, id);
    if (i < 0)
        throw std::runtime_error("aucune ligne d'id " + std::to_string(id));
    t->setCurrentIndex(t->model()->index(i, 0));
}
// Whether `c` is among the colours `w` paints (a text's colour at the heart of its strokes).
inline bool peint(QWidget* w, const QColor& c) {
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == c.rgb())
                return true;
        }
    }
    return false;
}

// The one-shot timers waiting under `racine`, fired now instead of waited for.
inline std::vector<int> minuteries(const QObject* racine) {
    std::vector<int> r;
    for (QTimer* t : racine->findChildren<QTimer*>()) {
        if (t->isActive() && t->isSingleShot())
            r.push_back(t->interval());
    }
    return r;
}
inline void declencher_minuteries(const QObject* racine) {
    for (QTimer* t : racine->findChildren<QTimer*>()) {
        if (t->isActive() && t->isSingleShot())
            t->start(0);
    }
    QCoreApplication::processEvents();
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
