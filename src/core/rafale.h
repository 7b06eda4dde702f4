#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Tells a scanner from a person at the keyboard. A keyboard-wedge scanner types a whole
// code and Enter a few milliseconds apart; nobody types four keys that fast. A busy
// machine may hold one of the scanner's keys back now and then: a gap between two fast
// ones is forgiven. The caller gives each key with the instant it was pressed, so any
// clock (the display's own stamps, a test's) will do.
namespace rafale {

struct Reglage {
    std::int64_t ecart_max_ms = 30;  // a scanner's keys come closer than this
    std::int64_t touches_min = 4;    // and a code has at least this many
    // Keys further apart than this belong to different runs, and no hold-up lasts longer.
    std::int64_t pause_ms() const { return 10 * ecart_max_ms; }
};

// A scanned code, and where in its run of keys it began (what came before was typed).
// A hold-up on a code's very first keys makes them look typed; `avant` keeps the run's
// earlier keys, in order, for a caller that can tell a known code from an unknown one.
struct Code {
    std::string texte;
    std::size_t debut = 0;
    std::vector<std::string> avant;
};

class Detecteur {
public:
    explicit Detecteur(Reglage r = {}) : m_reglage(r) {}
    void regler(Reglage r) { m_reglage = r; }

    // A key that writes `texte`, pressed at `instant` (ms): its place in the current run
    // of keys, 0 when it begins one. The caller notes, at each place, what it may have to
    // give back should a code begin there.
    std::size_t caractere(const std::string& texte, std::int64_t instant);
    // Enter at `instant`: the code when the run ends as a scanner sends one. The run ends
    // either way.
    std::optional<Code> entree(std::int64_t instant);
    // Any other key: what came before it was typed by someone.
    void interrompre() { m_touches.clear(); }

private:
    struct Touche {
        std::string texte;
        std::int64_t ecart = 0;  // since the key before; 0 for the first
    };
    bool suit(std::int64_t instant) const;

    Reglage m_reglage;
    std::vector<Touche> m_touches;
    std::int64_t m_dernier = 0;
};

}  // namespace rafale
