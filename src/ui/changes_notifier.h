#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/changements.h"

class QSocketNotifier;
class QTimer;
class QWidget;

namespace ui {

// What the other tills changed, as signals: one object for the whole program, listening
// on the store it uses (nothing ever comes from a SQLite file). Announcements that
// arrive together are gathered for DELAI_MS, so a burst of sales reloads a screen once.
// When the listening link breaks it tries again every RELANCE_MS; once back, every
// signal is emitted, since what was announced meanwhile is lost.
class ChangesNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int DELAI_MS = 250;
    static constexpr int RELANCE_MS = 2000;

    static ChangesNotifier* instance();

    // Listens on the store the program is set to use now (again when it changed, as
    // after a restore that switched stores). Never throws: a server away is retried.
    void suivre();
    bool a_l_ecoute() const { return m_notifier != nullptr; }

signals:
    void stockChange();
    void catalogueChange();
    void reglagesChange();

private:
    explicit ChangesNotifier(QObject* parent);
    void lire();
    void relancer();
    void veiller();
    void emettre();
    void perdu();

    std::unique_ptr<changements::Abonnement> m_abonnement;
    std::string m_adresse;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_regroupement;
    QTimer* m_relance;
    std::set<changements::Sujet> m_attente;
};

// Runs `fn` inside the action wrapper whenever another till changed stock or the
// catalogue; only while `vue` is visible unless `meme_cachee` (a hidden screen reads
// everything again when it is shown).
void sur_stock_ou_catalogue(QWidget* vue, const std::function<void()>& fn,
                            bool meme_cachee = false);

}  // namespace ui
