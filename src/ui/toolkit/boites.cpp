/*
 * Each box function first looks for an active Automate in g_automate. If there is one, it records
 * a Boite, runs the test's pendant hook and returns the next queued answer without opening a
 * window. Otherwise it builds and runs a modal QMessageBox, a QInputDialog or the platform's file
 * dialog. Automates stack: each constructor makes itself the active one and its destructor
 * restores the one it replaced, so they are meant to end in reverse order of creation, as scoped
 * locals do. Acces is the friend that reaches the private queues of the Automate.
 */
#include "ui/toolkit/boites.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui::toolkit::boites {

namespace {
// The innermost live Automate; null when boxes are really shown.
Automate* g_automate = nullptr;
}  // namespace

struct Acces {
    static Automate* actif() { return g_automate; }
    // The box is recorded before the hook runs, so pendant already finds it in affichees().
    static void noter(Automate& a, const Boite& b) {
        a.m_affichees.push_back(b);
        if (a.pendant)
            a.pendant(b);
    }
    // An empty queue answers false ("Non") and counts the question as unanswered.
    static bool oui_non(Automate& a) {
        if (a.m_oui_non.empty()) {
            ++a.m_sans_reponse;
            return false;
        }
        bool r = a.m_oui_non.front();
        a.m_oui_non.pop_front();
        return r;
    }
    static std::optional<QString> saisie(Automate& a) { return prendre(a, a.m_saisies); }
    static std::optional<QString> fichier(Automate& a) { return prendre(a, a.m_fichiers); }
    // swap moves the queued answer out before pop_front discards the slot. An empty queue gives
    // nullopt (a cancel) and is counted; a queued nullopt is a cancel too, but not counted.
    static std::optional<QString> prendre(Automate& a, std::deque<std::optional<QString>>& file) {
        if (file.empty()) {
            ++a.m_sans_reponse;
            return std::nullopt;
        }
        std::optional<QString> r;
        r.swap(file.front());
        file.pop_front();
        return r;
    }
};

Automate::Automate() : m_precedent(g_automate) {
    g_automate = this;
}

Automate::~Automate() {
    g_automate = m_precedent;
}

// The swap leaves the record empty; the queues and the unanswered count stay as they were.
std::vector<Boite> Automate::relever() {
    std::vector<Boite> b;
    b.swap(m_affichees);
    return b;
}

namespace {

// One "OK" button; exec() blocks until the box is closed.
void message(QWidget* parent, Genre genre, QMessageBox::Icon icone, const QString& titre,
             const QString& texte) {
    if (Automate* a = Acces::actif()) {
        Acces::noter(*a, {genre, titre, texte});
        return;
    }
    QMessageBox boite(icone, titre, texte, QMessageBox::NoButton, parent);
    boite.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    boite.exec();
}

}  // namespace

void information(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, Genre::information, QMessageBox::Information, titre, texte);
}

void avertissement(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, Genre::avertissement, QMessageBox::Warning, titre, texte);
}

void erreur(QWidget* parent, const QString& titre, const QString& texte) {
    message(parent, Genre::erreur, QMessageBox::Critical, titre, texte);
}

bool oui_non(QWidget* parent, const QString& titre, const QString& texte, bool non_par_defaut) {
    if (Automate* a = Acces::actif()) {
        Acces::noter(*a, {Genre::oui_non, titre, texte, false, non_par_defaut});
        return Acces::oui_non(*a);
    }
    // "Non" is also the escape button, so Escape or closing the box returns false; only a click on
    // "Oui" returns true.
    QMessageBox boite(QMessageBox::Question, titre, texte, QMessageBox::NoButton, parent);
    QPushButton* oui = boite.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton* non = boite.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    boite.setDefaultButton(non_par_defaut ? non : oui);
    boite.setEscapeButton(non);
    boite.exec();
    return boite.clickedButton() == oui;
}

std::optional<QString> saisie(QWidget* parent, const QString& titre, const QString& invite,
                              bool masque) {
    if (Automate* a = Acces::actif()) {
        Acces::noter(*a, {Genre::saisie, titre, invite, masque});
        return Acces::saisie(*a);
    }
    QInputDialog dialogue(parent);
    dialogue.setWindowTitle(titre);
    dialogue.setLabelText(invite);
    dialogue.setInputMode(QInputDialog::TextInput);
    dialogue.setOkButtonText(QStringLiteral("OK"));
    dialogue.setCancelButtonText(QStringLiteral("Annuler"));
    if (masque)
        dialogue.setTextEchoMode(QLineEdit::Password);  // "•" from the application sheet
    // Cancel or close gives nullopt; OK on an empty field returns an empty string, not nullopt.
    if (dialogue.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogue.textValue();
}

namespace {

// A file or folder chosen in the platform's dialog (`dialogue`), or the tests' answer;
// `montre` is what the dialog starts from, noted for the tests. Empty: cancelled.
template <class F>
std::optional<QString> choisir(const QString& titre, const QString& montre, F dialogue) {
    // Under an Automate, the start path is recorded as the box's text. The platform dialogs return
    // an empty string when cancelled, so an empty result becomes nullopt.
    if (Automate* a = Acces::actif()) {
        Acces::noter(*a, {Genre::fichier, titre, montre});
        return Acces::fichier(*a);
    }
    QString choisi = dialogue();
    if (choisi.isEmpty())
        return std::nullopt;
    return choisi;
}

}  // namespace

// The folder dialog has no start path, so an empty text is recorded.
std::optional<QString> choisir_dossier(QWidget* parent, const QString& titre) {
    return choisir(titre, {}, [&] { return QFileDialog::getExistingDirectory(parent, titre); });
}

std::optional<QString> choisir_fichier_a_ecrire(QWidget* parent, const QString& titre,
                                                const QString& propose, const QString& filtre) {
    return choisir(titre, propose,
                   [&] { return QFileDialog::getSaveFileName(parent, titre, propose, filtre); });
}

std::optional<QString> choisir_fichier_a_lire(QWidget* parent, const QString& titre,
                                              const QString& dossier, const QString& filtre) {
    return choisir(titre, dossier,
                   [&] { return QFileDialog::getOpenFileName(parent, titre, dossier, filtre); });
}

}  // namespace ui::toolkit::boites
