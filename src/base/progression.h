#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// How long work (workbooks, label sheets, documents, copies) tells how far it is and
// learns that it must stop. The work runs on a thread of its own; the callback is called
// from that thread.
namespace progression {

// What is being done ("Feuille Ventes"), how many items are done out of how many. Returns
// false to stop the work.
using Rappel = std::function<bool(const std::string& etape, std::int64_t fait, std::int64_t total)>;

// The work stopped because its callback asked it to; it left no file behind.
class Annulee : public std::runtime_error {
public:
    Annulee() : std::runtime_error("Opération annulée.") {}
};

// Calls the callback for the first item, then every `pas` items and for the last one,
// so that a fast loop pays almost nothing for it. Throws Annulee when told to stop.
class Suivi {
public:
    Suivi(const Rappel& rappel, std::string etape, std::int64_t total, std::int64_t pas = 2000)
        : m_rappel(rappel), m_etape(std::move(etape)), m_total(total), m_pas(pas) {
        signaler();
    }

    void avancer(std::int64_t n = 1) {
        m_fait += n;
        if (m_rappel && (m_fait - m_signale >= m_pas || m_fait == m_total))
            signaler();
    }

    void signaler() {
        if (!m_rappel)
            return;
        m_signale = m_fait;
        if (!m_rappel(m_etape, m_fait, m_total))
            throw Annulee();
    }

private:
    const Rappel& m_rappel;
    std::string m_etape;
    std::int64_t m_total;
    std::int64_t m_pas;
    std::int64_t m_fait = 0;
    std::int64_t m_signale = 0;
};

}  // namespace progression
