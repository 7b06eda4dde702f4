#include "core/rafale.h"

namespace rafale {

bool Detecteur::suit(std::int64_t instant) const {
    // A clock that went back (a wrapped display stamp) starts over rather than joins.
    const std::int64_t ecart = instant - m_dernier;
    return m_en_cours && ecart >= 0 && ecart < m_reglage.ecart_max_ms;
}

bool Detecteur::caractere(const std::string& texte, std::int64_t instant) {
    const bool debut = !suit(instant);
    if (debut) {
        m_texte.clear();
        m_touches = 0;
        m_en_cours = true;
    }
    m_texte += texte;
    ++m_touches;
    m_dernier = instant;
    return debut;
}

std::optional<std::string> Detecteur::entree(std::int64_t instant) {
    const bool scan = suit(instant) && m_touches >= m_reglage.touches_min;
    m_en_cours = false;
    if (!scan)
        return std::nullopt;
    return std::move(m_texte);
}

}  // namespace rafale
