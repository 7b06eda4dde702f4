#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLineEdit;

namespace ui {

namespace toolkit {
class ChoixSegmente;
}

// Asks which label sheet to print, QR code or 1-D barcode, and optionally how many
// copies. Its widgets are named "segment_format", "entree_copies" (only when copies are
// asked), "bouton_imprimer" and "bouton_annuler". It deletes itself when closed.
class LabelFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit LabelFormatDialog(QWidget* parent, bool avec_copies = true);

    // "Imprimer" (or Enter): emits the choice and closes.
    void imprimer();

signals:
    // "qr" or "barcode", and copies of at least 1.
    void choisi(const std::string& format, std::int64_t copies);

private:
    toolkit::ChoixSegmente* m_format;
    QLineEdit* m_copies = nullptr;
};

namespace detail {
// The copies field read: empty or unreadable gives 1, anything below 1 is raised to 1.
std::int64_t lire_copies(const std::string& texte);
}  // namespace detail

}  // namespace ui
