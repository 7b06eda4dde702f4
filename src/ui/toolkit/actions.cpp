#include "ui/toolkit/actions.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <exception>
#include <map>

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

namespace {

enum class Sorte { entree, relachement, double_clic };

// One binding on one widget, owned by it.
class Liaison : public QObject {
public:
    Liaison(QWidget* w, Sorte sorte, std::function<void()> fn)
        : QObject(w), m_widget(w), m_sorte(sorte), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        switch (m_sorte) {
            case Sorte::entree:
                if (ev->type() == QEvent::KeyPress) {
                    int k = static_cast<QKeyEvent*>(ev)->key();
                    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                        proteger(m_widget, m_fn);
                        return true;
                    }
                }
                break;
            case Sorte::relachement:
                if (ev->type() == QEvent::KeyRelease)
                    proteger(m_widget, m_fn);
                break;
            case Sorte::double_clic:
                if (ev->type() == QEvent::MouseButtonDblClick &&
                    static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton) {
                    proteger(m_widget, m_fn);
                }
                break;
        }
        return false;
    }

private:
    QWidget* m_widget;
    Sorte m_sorte;
    std::function<void()> m_fn;
};

void lier(QWidget* w, Sorte sorte, std::function<void()> fn) {
    QWidget* cible = w;
    if (sorte == Sorte::double_clic) {
        if (auto* zone = qobject_cast<QAbstractScrollArea*>(w))
            cible = zone->viewport();
    }
    cible->installEventFilter(new Liaison(w, sorte, std::move(fn)));
}

// Window keys: one filter on the application sees a key before any widget of the
// window can take it, whichever widget has the focus.
class TouchesFenetres : public QObject {
public:
    static TouchesFenetres& instance() {
        static TouchesFenetres* t = [] {
            auto* f = new TouchesFenetres(qApp);
            qApp->installEventFilter(f);
            return f;
        }();
        return *t;
    }

    void lier(QWidget* fenetre, int touche, std::function<void()> fn) {
        if (!m_liaisons.count(fenetre)) {
            connect(fenetre, &QObject::destroyed, this,
                    [this, fenetre] { m_liaisons.erase(fenetre); });
        }
        m_liaisons[fenetre][touche] = std::move(fn);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        QWidget* fenetre = static_cast<QWidget*>(obj)->window();
        auto f = m_liaisons.find(fenetre);
        if (f == m_liaisons.end())
            return false;
        auto t = f->second.find(static_cast<QKeyEvent*>(ev)->key());
        if (t == f->second.end())
            return false;
        auto fn = t->second;  // the action may rebind the key
        proteger(fenetre, fn);
        return true;
    }

private:
    using QObject::QObject;
    std::map<QWidget*, std::map<int, std::function<void()>>> m_liaisons;
};

struct Minuterie {
    QPointer<QTimer> timer;
    int ms;
    std::function<void()> fn;
};

std::vector<Minuterie>& minuteries() {
    static std::vector<Minuterie> m;
    return m;
}

void retirer(QTimer* t) {
    std::erase_if(minuteries(),
                  [t](const Minuterie& m) { return m.timer.isNull() || m.timer == t; });
}

}  // namespace

void lier_entree(QWidget* w, std::function<void()> fn) {
    lier(w, Sorte::entree, std::move(fn));
}

void lier_relachement(QWidget* w, std::function<void()> fn) {
    lier(w, Sorte::relachement, std::move(fn));
}

void lier_double_clic(QWidget* w, std::function<void()> fn) {
    lier(w, Sorte::double_clic, std::move(fn));
}

void lier_touche(QWidget* fenetre, int touche, std::function<void()> fn) {
    TouchesFenetres::instance().lier(fenetre->window(), touche, std::move(fn));
}

void apres(QObject* contexte, int ms, std::function<void()> fn) {
    auto* t = new QTimer(contexte);
    t->setSingleShot(true);
    QWidget* parent = qobject_cast<QWidget*>(contexte);
    minuteries().push_back({t, ms, fn});
    QObject::connect(t, &QTimer::timeout, t, [t, parent, fn] {
        retirer(t);
        t->deleteLater();
        proteger(parent, fn);
    });
    t->start(ms);
}

namespace essais {

std::vector<int> minuteries_en_attente() {
    retirer(nullptr);
    std::vector<int> delais;
    for (const Minuterie& m : minuteries())
        delais.push_back(m.ms);
    return delais;
}

void declencher_minuteries() {
    retirer(nullptr);
    auto a_faire = minuteries();
    minuteries().clear();
    for (Minuterie& m : a_faire) {
        if (!m.timer)
            continue;
        m.timer->stop();
        m.timer->deleteLater();
        proteger(qobject_cast<QWidget*>(m.timer->parent()), m.fn);
    }
}

}  // namespace essais

}  // namespace ui::toolkit
