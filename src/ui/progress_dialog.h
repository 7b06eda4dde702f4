#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "base/progression.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Long work (a workbook, a document, a sheet of labels) run on a thread of its own while
// the window stays responsive, with what is done shown and a way to stop it.
namespace ui {

// The text shown for a step: "Feuille Lignes : 412 000 / 1 000 000".
QString texte_progression(const std::string& etape, std::int64_t fait, std::int64_t total);

// Its widgets are named "label_progression", "barre_progression" and "bouton_annuler".
// The work starts once the event loop runs after open(); it opens its own store
// connection (each store scope does). Closing the dialog (Escape, the title bar) asks the
// work to stop as "Annuler" does; the dialog goes away, and destroys itself, only when the
// work has returned.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    // Returns what was made (a file's path); throws to fail.
    using Travail = std::function<std::string(const progression::Rappel&)>;

    ProgressDialog(QWidget* parent, const QString& titre, Travail travail);
    ~ProgressDialog() override;

    // The text shown until the work tells its first step ("Préparation…" otherwise).
    void annoncer(const QString& texte);
    // For work that must not stop halfway (a store being replaced): no "Annuler", and
    // Escape or the title bar do nothing until it has returned.
    void sans_annulation();

    void reject() override;

signals:
    void reussi(const QString& resultat);
    void echoue(const QString& message);
    void annule();

private:
    void demarrer();
    void avancer(const QString& texte, std::int64_t fait, std::int64_t total);
    void finir();

    Travail m_travail;
    QLabel* m_texte;
    QProgressBar* m_barre;
    QPushButton* m_annuler;
    std::thread m_fil;
    std::atomic<bool> m_arret{false};
    bool m_fini = false;
    bool m_annulable = true;
};

}  // namespace ui
