/*
 * Turns what the store's change subscription announces into three Qt signals. suivre() opens the
 * subscription and veiller() watches its descriptor with a QSocketNotifier. lire() gathers the
 * announced subjects into m_attente and starts the grouping timer, and emettre() turns the
 * gathered set into signals. When the link fails, perdu() stops the watch and the retry timer
 * calls relancer() until the link is back.
 */
#include "ui/changes_notifier.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "base/config.h"
#include "ui/toolkit/actions.h"

namespace ui {

using changements::Sujet;

ChangesNotifier* ChangesNotifier::instance() {
    // Created on the first call and parented to the application object, which owns it from then
    // on.
    static ChangesNotifier* seul = new ChangesNotifier(QCoreApplication::instance());
    return seul;
}

ChangesNotifier::ChangesNotifier(QObject* parent)
    : QObject(parent), m_regroupement(new QTimer(this)), m_relance(new QTimer(this)) {
    m_regroupement->setSingleShot(true);
    m_regroupement->setInterval(DELAI_MS);
    connect(m_regroupement, &QTimer::timeout, this, [this] { emettre(); });
    m_relance->setInterval(RELANCE_MS);
    connect(m_relance, &QTimer::timeout, this, [this] { relancer(); });
}

void ChangesNotifier::suivre() {
    const std::string adresse = config::BASE;
    // Nothing is done when the store is unchanged and the notifier is either subscribed or
    // retrying. A changed address tears everything down and starts over.
    if (m_adresse == adresse && (m_abonnement || m_relance->isActive()))
        return;
    delete m_notifier;
    m_notifier = nullptr;
    m_relance->stop();
    m_abonnement.reset();
    m_adresse = adresse;
    try {
        m_abonnement = changements::Abonnement::ouvrir();
        if (m_abonnement)
            veiller();
    } catch (const std::exception&) {
        // The server is away now: tried again until it answers.
        m_relance->start();
    }
}

void ChangesNotifier::veiller() {
    const int fd = m_abonnement->descripteur();
    // A negative descriptor is handled like a lost link.
    if (fd < 0) {
        perdu();
        return;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { lire(); });
}

void ChangesNotifier::lire() {
    try {
        for (Sujet s : m_abonnement->recevoir())
            m_attente.insert(s);
    } catch (const std::exception&) {
        perdu();
        return;
    }
    // The timer starts on the first announcement of a burst and is not restarted, so sales at 0,
    // 100 and 200 ms give one round of signals at 250 ms.
    if (!m_attente.empty() && !m_regroupement->isActive())
        m_regroupement->start();
}

void ChangesNotifier::perdu() {
    // Deleted later: this may run inside the notifier's own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (!m_relance->isActive())
        m_relance->start();
}

void ChangesNotifier::relancer() {
    try {
        if (m_abonnement)
            m_abonnement->reconnecter();
        else
            m_abonnement = changements::Abonnement::ouvrir();
    } catch (const std::exception&) {
        return;  // still away: the timer tries again
    }
    m_relance->stop();
    if (!m_abonnement)
        return;
    veiller();
    // Every subject is announced, since what changed while the link was down is unknown.
    m_attente = {Sujet::stock, Sujet::catalogue, Sujet::reglages};
    emettre();
}

void ChangesNotifier::emettre() {
    // Exchanging empties the pending set before any signal goes out, so each subject is sent once
    // per round.
    const std::set<Sujet> sujets = std::exchange(m_attente, {});
    if (sujets.count(Sujet::stock))
        emit stockChange();
    if (sujets.count(Sujet::catalogue))
        emit catalogueChange();
    if (sujets.count(Sujet::reglages))
        emit reglagesChange();
}

void sur_stock_ou_catalogue(QWidget* vue, const std::function<void()>& fn, bool meme_cachee) {
    // The connections use `vue` as their context, so they end when `vue` is destroyed.
    auto action = [vue, fn, meme_cachee] {
        if (meme_cachee || vue->isVisible())
            toolkit::proteger(vue, fn);
    };
    ChangesNotifier* n = ChangesNotifier::instance();
    QObject::connect(n, &ChangesNotifier::stockChange, vue, action);
    QObject::connect(n, &ChangesNotifier::catalogueChange, vue, action);
}

}  // namespace ui
