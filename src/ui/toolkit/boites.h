#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Message boxes, yes/no questions and the one-line input dialog: the only way screens
// talk to the user in a box. Tests put an Automate in place: no box opens, each one is
// recorded and answered from a queue.
namespace ui::toolkit::boites {

enum class Genre { information, avertissement, erreur, oui_non, saisie, fichier };

struct Boite {
    Genre genre;
    QString titre;
    QString texte;
    bool masque = false;          // input dialog: every character shown as "•"
    bool non_par_defaut = false;  // question: Enter answers "Non"
};

void information(QWidget* parent, const QString& titre, const QString& texte);
void avertissement(QWidget* parent, const QString& titre, const QString& texte);
void erreur(QWidget* parent, const QString& titre, const QString& texte);
// True for "Oui". With `non_par_defaut`, Enter answers "Non".
bool oui_non(QWidget* parent, const QString& titre, const QString& texte,
             bool non_par_defaut = false);
// The text confirmed, or nothing when the dialog was cancelled or closed.
std::optional<QString> saisie(QWidget* parent, const QString& titre, const QString& invite,
                              bool masque = false);

// A folder chosen in the system's file dialog, or nothing when it was cancelled.
std::optional<QString> choisir_dossier(QWidget* parent, const QString& titre);

// While one lives (the last one made wins), boxes are recorded, not shown. A question
// with no queued answer gets "Non" or a cancel, and is counted as unanswered.
class Automate {
public:
    Automate();
    ~Automate();
    Automate(const Automate&) = delete;
    Automate& operator=(const Automate&) = delete;

    void repondre_oui_non(bool reponse) { m_oui_non.push_back(reponse); }
    void repondre_saisie(std::optional<QString> reponse) {
        m_saisies.push_back(std::move(reponse));
    }
    // The path a file dialog returns (nothing: cancelled).
    void repondre_fichier(std::optional<QString> reponse) {
        m_fichiers.push_back(std::move(reponse));
    }
    // Runs inside every box as it is shown (a test can look at the screen at that moment).
    std::function<void(const Boite&)> pendant;

    const std::vector<Boite>& affichees() const { return m_affichees; }
    // The boxes shown so far, forgotten afterwards.
    std::vector<Boite> relever();
    int sans_reponse() const { return m_sans_reponse; }
    std::size_t reponses_restantes() const {
        return m_oui_non.size() + m_saisies.size() + m_fichiers.size();
    }

private:
    friend struct Acces;
    std::vector<Boite> m_affichees;
    std::deque<bool> m_oui_non;
    std::deque<std::optional<QString>> m_saisies;
    std::deque<std::optional<QString>> m_fichiers;
    int m_sans_reponse = 0;
    Automate* m_precedent = nullptr;
};

}  // namespace ui::toolkit::boites
