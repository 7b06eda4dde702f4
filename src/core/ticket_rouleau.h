#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ticket.h"

// The till roll layout the receipts share: a list of elements (logo, QR picture, lines of
// Courier on a grid of whole characters), measured, then drawn on one page as tall as
// they are, or handed as they are to a printer's own command language.
namespace ticket {

class Rouleau {
public:
    // One element of the roll, in the order printed.
    struct Element {
        enum class Sorte { logo, qr, texte } sorte;
        std::string contenu;  // the picture's path, or the line's text
        bool gras = false;
        bool centre = false;
        double hauteur = 0;
        std::string donnee;  // what a QR code holds
    };

    explicit Rouleau(double largeur_mm);
    // A roll counted in characters only, for printers that draw the characters themselves.
    static Rouleau en_caracteres(std::int64_t caracteres);

    const detail::Geometrie& geometrie() const { return m_g; }

    // A text wider than the roll goes on as many lines as it needs, cut at spaces.
    void texte(const std::string& txt = "", bool gras = false, bool centre = false);
    // One line laid out by the caller, already no wider than the roll.
    void ligne(std::string txt, bool gras = false, bool centre = false);
    void separateur();
    // Filled with spaces on the left so that each of its lines ends at the right margin.
    void a_droite(const std::string& txt, bool gras = false);
    void logo(const std::string& chemin);
    // The QR picture already written at `chemin`, holding `donnee`.
    void qr(const std::string& chemin, const std::string& donnee = "");

    // The shop's head: the logo when its file exists, the name in capitals, the address
    // and telephone when set, a mention in bold on its own line when given ("DUPLICATA"),
    // then a separator.
    void entete_boutique(const std::string& mention = "");

    // Draws every element and writes the page; a picture that cannot be drawn leaves
    // its space blank. Returns the path.
    std::string enregistrer(const std::filesystem::path& chemin) const;

    const std::vector<Element>& elements() const { return m_elements; }

private:
    detail::Geometrie m_g;
    std::vector<Element> m_elements;
};

// The documents laid out on a roll, for either output; each throws as the function that
// writes its PDF does (generer_ticket, generer_ticket_retour,
// generer_rapport_cloture_ticket, generer_recu_reglement).
void composer_ticket(Rouleau& r, std::int64_t sale_id, bool duplicata = false);

}  // namespace ticket

namespace retours {
void composer_ticket_retour(ticket::Rouleau& r, std::int64_t return_id);
}

namespace caisse {
void composer_cloture_ticket(ticket::Rouleau& r, std::int64_t session_id);
}

namespace clients {
void composer_recu_reglement(ticket::Rouleau& r, std::int64_t ecriture_id);
}
