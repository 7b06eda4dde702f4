#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui/toolkit/toolkit.h"

namespace ui {

// Asks which label sheet to print, QR code or 1-D barcode, and optionally how many
// copies. Building it shows it and returns only once it is closed; `resultat` then
// holds the choice, or nothing when the user cancelled.
class LabelFormatDialog : public toolkit::Dialogue {
public:
    explicit LabelFormatDialog(QWidget* parent, bool avec_copies = true);

    // ("qr" or "barcode", copies of at least 1).
    std::optional<std::pair<std::string, std::int64_t>> resultat;

    // "Imprimer": records the choice and closes.
    void imprimer();

    toolkit::BoutonSegmente* segment_format;
    toolkit::Entree* entree_copies = nullptr;  // only when copies are asked
    toolkit::Bouton* bouton_imprimer;
    toolkit::Bouton* bouton_annuler;
};

namespace detail {
// The copies field read: empty or unreadable gives 1, anything below 1 is raised to 1.
std::int64_t lire_copies(const std::string& texte);
}  // namespace detail

}  // namespace ui
