#include "core/rafale.h"

namespace rafale {

bool Detecteur::suit(std::int64_t instant) const {
    // A clock that went back (a wrapped display stamp) starts over rather than joins.
    const std::int64_t ecart = instant - m_dernier;
    return !m_touches.empty() && ecart >= 0 && ecart < m_reglage.pause_ms();
}

std::size_t Detecteur::caractere(const std::string& texte, std::int64_t instant) {
    if (!suit(instant))
        m_touches.clear();
    m_touches.push_back({texte, m_touches.empty() ? 0 : instant - m_dernier});
    m_dernier = instant;
    return m_touches.size() - 1;
}

std::optional<Code> Detecteur::entree(std::int64_t instant) {
    std::vector<Touche> touches = std::move(m_touches);
    m_touches.clear();
    if (touches.empty() || instant < m_dernier || instant - m_dernier >= m_reglage.pause_ms())
        return std::nullopt;
    // From Enter back: each gap is a scanner's when it is short, or a hold-up between two
    // short ones; the first other gap is where the person's typing ends.
    const std::int64_t rapide = m_reglage.ecart_max_ms;
    std::int64_t apres = instant - m_dernier;  // the gap after the key looked at
    std::size_t debut = touches.size() - 1;
    std::size_t lents = apres < rapide ? 0 : 1;
    for (; debut > 0; --debut) {
        const std::int64_t ecart = touches[debut].ecart;
        const std::int64_t avant = debut > 1 ? touches[debut - 1].ecart : rapide;
        if (ecart >= rapide && !(apres < rapide && avant < rapide))
            break;
        lents += ecart >= rapide;
        apres = ecart;
    }
    const std::size_t n = touches.size() - debut;
    // Hold-ups are forgiven, not a code made of them.
    if (static_cast<std::int64_t>(n) < m_reglage.touches_min || 3 * lents > n)
        return std::nullopt;
    Code code{{}, debut, {}};
    for (std::size_t i = 0; i < touches.size(); ++i)
        (i < debut ? code.avant.emplace_back() : code.texte) += touches[i].texte;
    return code;
}

}  // namespace rafale
