// The till's ear for the scanner. A control that takes no text (a button, the mode menu,
// the cart) hands every character to the scan entry, which takes the keyboard back: a code
// scanned there reaches the cart however the machine spaces its keys. A code typed into a
// field that takes text (the amount, a reference) is taken back from that field and goes
// to the cart, and the keyboard returns to the scan entry. Keys come through to a field as
// they are typed, so that a person typing an amount sees it at once; only the Enter that
// ends a scanner's burst is kept from it.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <chrono>

#include "base/config.h"
#include "core/catalogue.h"
#include "core/panier.h"
#include "ui/pos_view.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

std::function<std::int64_t()>& horloge_touches() {
    static std::function<std::int64_t()> horloge = [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    };
    return horloge;
}

namespace {

// What a control holds now, as a way to give it back.
std::function<void()> etat_de(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return [e = QPointer<QLineEdit>(e), texte = e->text(), curseur = e->cursorPosition()] {
            if (e) {
                e->setText(texte);
                e->setCursorPosition(curseur);
            }
        };
    if (auto* m = qobject_cast<QComboBox*>(w))
        return [m = QPointer<QComboBox>(m), i = m->currentIndex()] {
            if (m)
                m->setCurrentIndex(i);
        };
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return [v = QPointer<QAbstractItemView>(v), i = QPersistentModelIndex(v->currentIndex())] {
            if (v && v->selectionModel())
                v->selectionModel()->setCurrentIndex(
                    i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
    return [] {};
}

// The window a control belongs to, a menu's open list seen through to its menu's window.
QWidget* fenetre_de(QWidget* w) {
    QWidget* f = w->window();
    while (f->windowType() == Qt::Popup && f->parentWidget())
        f = f->parentWidget()->window();
    return f;
}

// Shift and the like, pressed on their own before the key they change (a scanner presses
// Shift for each capital letter): they neither write nor end a run.
bool modificateur(const QKeyEvent& k) {
    switch (k.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

bool entree(const QKeyEvent& k) {
    return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter;
}

// A key that writes a character, with nothing held but Shift (or AltGr, for some codes).
bool ecrit(const QKeyEvent& k) {
    const Qt::KeyboardModifiers tenus =
        k.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return tenus == Qt::NoModifier && !k.text().isEmpty() && k.text().front().isPrint();
}

// A control where typed characters are its content.
bool prend_du_texte(QWidget* w) {
    if (auto* m = qobject_cast<QComboBox*>(w))
        return m->isEditable();
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// A code the till knows what to do with: a product's (n*CODE included) or a sale's.
bool code_connu(const std::string& code) {
    const ::panier::Scan::Sens sens = ::panier::lire_scan(code).sens;
    return sens != ::panier::Scan::Sens::vide && sens != ::panier::Scan::Sens::introuvable;
}

}  // namespace

bool POSView::eventFilter(QObject* objet, QEvent* evenement) {
    if (evenement->type() != QEvent::KeyPress || !objet->isWidgetType())
        return false;
    auto* cible = static_cast<QWidget*>(objet);
    // Once per key: at its first receiver (a key a control ignores goes on to its parents).
    // That is its window's focus widget, active or not: with no window manager to activate
    // it, the till's window may not be the application's active one, and still gets the keys.
    QWidget* premier = cible->window()->focusWidget();
    if (cible != (premier ? premier : cible->window()) || cible == m_scan || !isVisible() ||
        fenetre_de(cible) != window())
        return false;
    bool pris = false;
    proteger(this, [&] { pris = touche_ailleurs(cible, *static_cast<QKeyEvent*>(evenement)); });
    return pris;
}

bool POSView::touche_ailleurs(QWidget* cible, const QKeyEvent& touche) {
    // The display stamps each key when it is pressed, however late the window reads it.
    const std::int64_t instant = touche.timestamp() != 0
                                     ? static_cast<std::int64_t>(touche.timestamp())
                                     : horloge_touches()();
    m_rafale.regler({config::SCAN_ECART_MS, config::SCAN_TOUCHES_MIN});
    // Space still presses a focused button; any other character is the start of a code
    // (or of a search typed by hand), which belongs to the scan entry.
    if (ecrit(touche) && !prend_du_texte(cible) && touche.text() != QStringLiteral(" ")) {
        m_rafale.interrompre();
        m_rendre.clear();
        m_scan->setFocus();
        QKeyEvent copie(touche.type(), touche.key(), touche.modifiers(), touche.text(),
                        touche.isAutoRepeat(), static_cast<quint16>(touche.count()));
        copie.setTimestamp(touche.timestamp());
        QApplication::sendEvent(m_scan, &copie);
        return true;
    }
    if (entree(touche) && (touche.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        std::optional<rafale::Code> code = m_rafale.entree(instant);
        std::vector<std::function<void()>> rendre = std::move(m_rendre);
        m_rendre.clear();
        if (!code)
            return false;
        // The code's first keys held up on a busy machine look typed: while the code as
        // read names nothing, the keys just before it are tried, as the catalogue decides.
        std::size_t debut = code->debut;
        std::string texte = code->texte;
        if (!code_connu(texte)) {
            std::string essai = texte;
            for (std::size_t i = code->debut; i > 0 && code->debut - i < 4; --i) {
                essai = code->avant[i - 1] + essai;
                if (code_connu(essai)) {
                    texte = essai;
                    debut = i - 1;
                    break;
                }
            }
        }
        // The control gets back what it held before the code's first key; what a person
        // typed before stays.
        if (debut < rendre.size())
            rendre[debut]();
        sans_serveur_perdu([&] { traiter_code(std::move(texte)); });
        m_scan->setFocus();
        return true;
    }
    if (ecrit(touche) && !touche.isAutoRepeat()) {
        if (m_rafale.caractere(ss(touche.text()), instant) == 0)
            m_rendre.clear();
        m_rendre.push_back(etat_de(cible));
        return false;
    }
    if (!modificateur(touche))
        m_rafale.interrompre();
    return false;
}

}  // namespace ui
