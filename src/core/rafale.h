#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Tells a scanner from a person at the keyboard. A keyboard-wedge scanner types a whole
// code and Enter a few milliseconds apart; nobody types four keys that fast. The caller
// gives each key with the instant it was pressed, so any clock (the display's own stamps,
// a test's fixed one) will do.
namespace rafale {

struct Reglage {
    std::int64_t ecart_max_ms = 30;  // a scanner's keys come closer than this
    std::int64_t touches_min = 4;    // and a code has at least this many
};

class Detecteur {
public:
    explicit Detecteur(Reglage r = {}) : m_reglage(r) {}
    void regler(Reglage r) { m_reglage = r; }

    // A key that writes `texte`, pressed at `instant` (ms). True when it begins a new run
    // of keys: the caller notes what it may have to give back if the run was a scan.
    bool caractere(const std::string& texte, std::int64_t instant);
    // Enter at `instant`: the code when the run came as a scanner sends one. The run ends
    // either way.
    std::optional<std::string> entree(std::int64_t instant);
    // Any other key: what came before it was typed by someone.
    void interrompre() { m_en_cours = false; }
    bool en_cours() const { return m_en_cours; }

private:
    bool suit(std::int64_t instant) const;

    Reglage m_reglage;
    bool m_en_cours = false;
    std::string m_texte;
    std::int64_t m_touches = 0;
    std::int64_t m_dernier = 0;
};

}  // namespace rafale
