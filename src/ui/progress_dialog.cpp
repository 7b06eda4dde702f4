/*
 * Runs a long task on a worker thread behind a modal dialog that shows the current step and how
 * far it has got. The constructor builds the label, a busy bar and the cancel button, then queues
 * demarrer so the thread starts only once the event loop has drawn the dialog. The worker's
 * progress callback posts each step to avancer on the GUI thread, and it returns false once
 * m_arret has been set by reject or the destructor. When the task returns or throws, a queued call
 * runs finir and then emits reussi, echoue or annule. m_arret is atomic because both threads read
 * it and the GUI thread writes it.
 */
#include "ui/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Groups digits by threes from the right. For 1000000 the digits are "1000000" (size 7), so a
// space goes before the digits at indexes 1 and 4, giving "1 000 000".
std::string groupe(std::int64_t n) {
    std::string chiffres = std::to_string(n < 0 ? -n : n);
    std::string r;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            r += ' ';
        r += chiffres[i];
    }
    return n < 0 ? "-" + r : r;
}

// The bar counts in thousandths: an int holds any total that way.
constexpr int ECHELLE = 1000;

}  // namespace

QString texte_progression(const std::string& etape, std::int64_t fait, std::int64_t total) {
    return qs(etape + " : " + groupe(fait) + " / " + groupe(total));
}

ProgressDialog::ProgressDialog(QWidget* parent, const QString& titre, Travail travail)
    : QDialog(parent), m_travail(std::move(travail)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(titre);
    setModal(true);
    setMinimumWidth(420);
    auto* pile = new QVBoxLayout(this);
    pile->setContentsMargins(20, 18, 20, 18);
    pile->setSpacing(12);
    m_texte = libelle(this, QStringLiteral("Préparation…"));
    m_texte->setObjectName("label_progression");
    pile->addWidget(m_texte);
    m_barre = new QProgressBar(this);
    m_barre->setObjectName("barre_progression");
    m_barre->setRange(0, 0);  // busy until a step tells its size
    m_barre->setTextVisible(false);
    pile->addWidget(m_barre);
    m_annuler = bouton(this, QStringLiteral("Annuler"), "neutre");
    m_annuler->setObjectName("bouton_annuler");
    m_annuler->setDefault(true);
    connect(m_annuler, &QPushButton::clicked, this, &ProgressDialog::reject);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch();
    rangee->addWidget(m_annuler);
    pile->addLayout(rangee);
    // Started from the event loop, once the dialog can be drawn.
    QTimer::singleShot(0, this, &ProgressDialog::demarrer);
}

// Asks a running task to stop at its next progress callback, then waits for the thread, so it
// never outlives the object it calls back into.
ProgressDialog::~ProgressDialog() {
    m_arret = true;
    if (m_fil.joinable())
        m_fil.join();
}

void ProgressDialog::annoncer(const QString& texte) {
    m_texte->setText(texte);
}

void ProgressDialog::sans_annulation() {
    m_annulable = false;
    m_annuler->hide();
}

// Once finir has run, the dialog really closes. Before that, Escape, the title bar and "Annuler"
// only raise m_arret, and the dialog stays up until the task returns.
void ProgressDialog::reject() {
    if (m_fini) {
        QDialog::reject();
        return;
    }
    if (!m_annulable)
        return;
    m_arret = true;
    m_annuler->setEnabled(false);
    m_texte->setText(QStringLiteral("Annulation…"));
}

void ProgressDialog::demarrer() {
    m_fil = std::thread([this] {
        progression::Rappel rappel = [this](const std::string& etape, std::int64_t fait,
                                            std::int64_t total) {
            // A false return tells the task to stop. A task that then throws progression::Annulee
            // is reported as cancelled.
            if (m_arret)
                return false;
            QString texte = texte_progression(etape, fait, total);
            // Queued so that the widgets are touched only on the GUI thread.
            QMetaObject::invokeMethod(
                this, [this, texte, fait, total] { avancer(texte, fait, total); },
                Qt::QueuedConnection);
            return !m_arret;
        };
        enum class Issue { reussi, echoue, annule } issue = Issue::reussi;
        QString message;
        try {
            if (m_arret)
                throw progression::Annulee();
            message = qs(m_travail(rappel));
        } catch (const progression::Annulee&) {
            issue = Issue::annule;
        } catch (const std::exception& e) {
            issue = Issue::echoue;
            message = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, issue, message] {
                finir();
                if (issue == Issue::reussi)
                    emit reussi(message);
                else if (issue == Issue::echoue)
                    emit echoue(message);
                else
                    emit annule();
            },
            Qt::QueuedConnection);
    });
}

void ProgressDialog::avancer(const QString& texte, std::int64_t fait, std::int64_t total) {
    // Once stopping has been asked, late steps are dropped so that "Annulation…" stays shown.
    if (m_arret)
        return;
    m_texte->setText(texte);
    // A total of zero leaves the bar busy. Otherwise the bar shows thousandths: 412 000 of 1 000
    // 000 gives 412 000 × 1000 / 1 000 000 = 412.
    if (total > 0) {
        m_barre->setRange(0, ECHELLE);
        m_barre->setValue(static_cast<int>(fait * ECHELLE / total));
    }
}

// The work has returned: the dialog closes before its outcome is told.
void ProgressDialog::finir() {
    // Reached from the queued outcome call, which the worker posts as its last act, so the join
    // waits only for the thread to end.
    if (m_fil.joinable())
        m_fil.join();
    m_fini = true;
    hide();
    deleteLater();
}

}  // namespace ui
