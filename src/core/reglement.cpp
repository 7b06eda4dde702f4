/*
 * Reglement holds the payments of one sale: its total, the modes offered, the default and current
 * mode, the amount and reference fields being typed, and the payments accepted so far. Every
 * payment is added through ajouter, which runs detail::regler on a trial copy of the list, so a
 * refused payment leaves the state as it was. Changing the total or the modes replays the accepted
 * payments in order through revoir and returns those now refused, each with its reason. encaisser
 * works on a copy of the whole object: it adds the amount still being typed and requires the total
 * to be covered. The announcement methods only read this state, for display.
 */
#include "core/reglement.h"

#include <algorithm>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"

namespace paiements {

namespace {

using detail::arrondi;

// Returns a pointer into the vector, or nullptr when no mode has that name. The pointer is valid
// only as long as the vector is not changed.
const ModePaiement* mode_nomme(const std::vector<ModePaiement>& modes, const std::string& nom) {
    auto it = std::find_if(modes.begin(), modes.end(),
                           [&](const ModePaiement& m) { return m.nom == nom; });
    return it == modes.end() ? nullptr : &*it;
}

// The default when the till offers it, else cash, else the first mode offered.
std::string mode_de_depart(const std::vector<ModePaiement>& modes, const std::string& defaut) {
    // With no modes offered, the given default is kept as it is, since there is no first mode to
    // fall back on.
    if (mode_nomme(modes, defaut) || modes.empty())
        return defaut;
    return mode_nomme(modes, ESPECES) ? ESPECES : modes.front().nom;
}

std::string prix(double montant) {
    return config::format_prix(montant);
}

}  // namespace

// mode_de_depart reads m_modes after it has been moved in, and m_mode copies m_mode_defaut. This
// works only if m_modes is declared before m_mode_defaut, and m_mode_defaut before m_mode.
Reglement::Reglement(double total, std::vector<ModePaiement> modes, const std::string& mode_defaut)
    : m_total(total),
      m_modes(std::move(modes)),
      m_mode_defaut(mode_de_depart(m_modes, mode_defaut)),
      m_mode(m_mode_defaut) {}

// Keeps the modes but resets everything else, including m_mode_choisi, so the next sale's mode
// follows the default again.
void Reglement::nouvelle_vente(double total) {
    m_total = total;
    m_paiements.clear();
    m_montant.clear();
    m_reference.clear();
    m_mode = m_mode_defaut;
    m_mode_perdu.reset();
    m_mode_choisi = false;
}

// The payments are moved out and added back one by one in their first order, each accepted one
// counting toward the next. A payment that ajouter refuses is dropped and returned with its
// message.
std::vector<Retrait> Reglement::revoir() {
    std::vector<Paiement> entres = std::move(m_paiements);
    m_paiements.clear();
    std::vector<Retrait> retires;
    for (const Paiement& p : entres) {
        try {
            ajouter(p.mode, p.montant, p.reference);
        } catch (const ErreurMetier& e) {
            retires.push_back({p, e.what()});
        }
    }
    return retires;
}

std::vector<Retrait> Reglement::changer_total(double total) {
    m_total = total;
    return revoir();
}

// If the current mode is no longer offered, it is kept in m_mode_perdu so that encaisser refuses
// until the cashier picks a mode. If it is still offered but was never picked by hand, it follows
// the new default.
std::vector<Retrait> Reglement::changer_modes(std::vector<ModePaiement> modes,
                                              const std::string& mode_defaut) {
    m_modes = std::move(modes);
    m_mode_defaut = mode_de_depart(m_modes, mode_defaut);
    if (!mode_nomme(m_modes, m_mode)) {
        // Never sell in another mode behind the cashier's back.
        m_mode_perdu = m_mode;
        m_mode = m_mode_defaut;
    } else if (!m_mode_choisi) {
        m_mode = m_mode_defaut;
    }
    return revoir();
}

// Takes the name as given, clears any lost mode, and marks the choice so that changer_modes keeps
// it.
void Reglement::choisir_mode(const std::string& mode) {
    m_mode = mode;
    m_mode_perdu.reset();
    m_mode_choisi = true;
}

bool Reglement::reference_requise(const std::string& mode) const {
    const ModePaiement* m = mode_nomme(m_modes, mode);
    return m && m->reference_requise;
}

// A blank field means "the rest" (nullopt). Other text goes to config::lire_montant, whose
// ErreurMetier annonce_monnaie catches.
std::optional<double> Reglement::montant_lu() const {
    if (texte::est_blanc(m_montant))
        return std::nullopt;
    return config::lire_montant(m_montant, "Montant");
}

std::optional<std::string> Reglement::reference_lue(const std::string& mode) const {
    // A reference typed for a mode that asks for none is not this payment's.
    if (!reference_requise(mode) || texte::est_blanc(m_reference))
        return std::nullopt;
    return texte::trim(m_reference);
}

// A missing amount means the current rest: with a total of 50 and 20 paid, it is 30. regler checks
// the trial list as given; the mode is then trimmed, the amount rounded, and a blank reference
// dropped before the list is kept.
void Reglement::ajouter(const std::string& mode, std::optional<double> montant,
                        const std::optional<std::string>& reference) {
    std::vector<Paiement> essai = m_paiements;
    essai.push_back({mode, montant.value_or(reste()), reference});
    detail::regler(m_total, essai, m_modes, false);  // throws before any change
    Paiement& p = essai.back();
    p.mode = texte::trim(p.mode);
    p.montant = arrondi(p.montant);
    p.reference = reference && !texte::est_blanc(*reference)
                      ? std::optional<std::string>(texte::trim(*reference))
                      : std::nullopt;
    m_paiements = std::move(essai);
}

// The fields are cleared only after ajouter succeeds, so a refused payment leaves the typed text
// in place for correction.
void Reglement::entrer() {
    ajouter(m_mode, montant_lu(), reference_lue(m_mode));
    m_montant.clear();
    m_reference.clear();
}

// An index out of range does nothing.
void Reglement::retirer(std::size_t indice) {
    if (indice < m_paiements.size())
        m_paiements.erase(m_paiements.begin() + static_cast<std::ptrdiff_t>(indice));
}

// This object is left unchanged. The typed amount is added when present; when nothing was entered
// at all, the whole rest is added in the current mode, so a sale of 12.50 with empty fields
// becomes one payment of 12.50.
std::vector<Paiement> Reglement::encaisser() const {
    if (m_mode_perdu)
        throw ErreurMetier("Le mode « " + *m_mode_perdu +
                           " » n'est plus proposé : choisissez-en un autre.");
    Reglement essai = *this;
    const std::optional<double> montant = montant_lu();
    if (montant || m_paiements.empty())
        essai.ajouter(m_mode, montant, reference_lue(m_mode));
    // Once anything was entered, what was not received is never taken as paid.
    if (!essai.couvert())
        throw ErreurMetier("Montant reçu insuffisant : il manque " + prix(essai.reste()) + ".");
    return essai.m_paiements;
}

// The running sum and the total are each rounded at every step, and the result never goes below
// zero: a total of 10.00 with 4.00 and 7.00 paid leaves 0.
double Reglement::reste() const {
    double paye = 0;
    for (const Paiement& p : m_paiements)
        paye = arrondi(paye + p.montant);
    return std::max(0.0, arrondi(arrondi(m_total) - paye));
}

// The change comes from regler's monnaie_rendue, and is 0 when there are no payments or no change.
double Reglement::monnaie() const {
    if (m_paiements.empty())
        return 0;
    return detail::regler(m_total, m_paiements, m_modes, false).monnaie_rendue.value_or(0.0);
}

// Nothing entered shows the rest quietly, a covered total shows success, and a partly paid total
// shows an alert.
Annonce Reglement::annonce_reste() const {
    if (m_paiements.empty())
        return {"Reste à payer : " + prix(reste()), Annonce::Ton::discret};
    if (couvert())
        return {"Total couvert", Annonce::Ton::succes};
    return {"Reste à payer : " + prix(reste()), Annonce::Ton::alerte};
}

Annonce Reglement::annonce_monnaie() const {
    std::optional<double> montant;
    try {
        montant = montant_lu();
    } catch (const ErreurMetier&) {
        return {"Montant invalide", Annonce::Ton::alerte};
    }
    if (!montant) {
        if (monnaie() > 0)
            return {"Monnaie : " + prix(monnaie()), Annonce::Ton::succes};
        return {"Monnaie : —", Annonce::Ton::discret};
    }
    const double ecart = arrondi(arrondi(*montant) - reste());
    if (ecart < 0)
        return {"Manque " + prix(-ecart), Annonce::Ton::danger};
    if (m_mode == ESPECES || ecart == 0)
        return {"Monnaie : " + prix(arrondi(ecart + monnaie())), Annonce::Ton::succes};
    return {"Dépasse le reste à payer", Annonce::Ton::alerte};
}

// Fills the amount field with the rest, using config::DECIMALES decimal places.
std::string Reglement::montant_propose() const {
    return config::format_saisie(reste(), config::DECIMALES);
}

}  // namespace paiements
