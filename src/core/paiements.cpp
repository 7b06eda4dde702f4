/*
 * Keeps the shop's list of payment modes and settles a sale's payments against it. Each single
 * edit reloads the whole list, changes one entry and hands the list back to enregistrer_modes,
 * which checks everything and then rewrites it inside one db_cursor scope. detail::regler trims
 * and rounds each payment, applies the mode rules and takes the change out of the cash payments.
 * ecrire_vente_payee runs regler inside the store scope before writing the sale and its payments.
 * paiements_vente reads the payments back, and lignes_ticket lays them out as receipt lines
 * through ligne_montant and ligne_texte.
 */
#include "core/paiements.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/texte.h"
#include "database/caisses.h"
#include "database/db.h"
#include "database/reglages.h"
#include "database/ventes.h"

namespace paiements {

namespace {

// Finds the mode by id, or throws ErreurMetier. The iterator stays valid only while the vector
// keeps its size.
std::vector<ModePaiement>::iterator chercher(std::vector<ModePaiement>& modes, std::int64_t id) {
    auto it =
        std::find_if(modes.begin(), modes.end(), [&](const ModePaiement& m) { return m.id == id; });
    if (it == modes.end())
        throw ErreurMetier("Mode de paiement introuvable.");
    return it;
}

// Edits one mode of the stored list and stores the list again, under the same rules.
template <class F>
void modifier(std::int64_t id, F&& changement) {
    // lister_modes here and enregistrer_modes below each open their own db_cursor scope.
    std::vector<ModePaiement> modes = lister_modes();
    changement(modes, chercher(modes, id));
    enregistrer_modes(modes);
}

// Compares names exactly, with no trimming or folding, and returns the first match. The pointer
// points into `modes` and lives only as long as that vector.
const ModePaiement* mode_nomme(const std::vector<ModePaiement>& modes, const std::string& nom) {
    for (const ModePaiement& m : modes)
        if (m.nom == nom)
            return &m;
    return nullptr;
}

}  // namespace

namespace detail {

// Copies each stored mode in store order, moving its name out of the store's record.
std::vector<ModePaiement> lire_modes(db::Curseur& cur) {
    std::vector<ModePaiement> modes;
    for (db::ventes::Mode& m : db::ventes::modes(cur))
        modes.push_back({m.id, std::move(m.nom), m.actif, m.reference_requise, m.credit});
    return modes;
}

// NaN and infinities come back unchanged, so the callers' isfinite checks still catch them. Any
// other value is formatted with DECIMALES decimals and read back; a failed read gives 0. Adding
// 0.0 turns a -0.0 result into +0.0.
double arrondi(double montant) {
    if (!std::isfinite(montant))
        return montant;
    auto lu = config::lire_decimal(config::fixe(montant, static_cast<int>(config::DECIMALES)));
    return lu.value_or(0.0) + 0.0;  // never -0
}

std::string ligne_montant(const std::string& libelle, double montant, std::int64_t largeur_car) {
    return ligne_texte(libelle, config::format_nombre(montant), largeur_car);
}

std::string ligne_texte(const std::string& libelle, const std::string& droite,
                        std::int64_t largeur_car) {
    // One character is kept for the space between the two parts. With a width of 32 and a right
    // part of "1 500" (5 characters), the label gets n = 26: a longer label becomes its first 25
    // characters plus "…", and a shorter one is padded with spaces. If the right part alone fills
    // the width, n is 0 and the label is dropped.
    auto place = largeur_car - static_cast<std::int64_t>(texte::longueur(droite)) - 1;
    auto n = static_cast<std::size_t>(std::max<std::int64_t>(place, 0));
    std::string gauche = libelle;
    if (texte::longueur(gauche) > n)
        gauche = n == 0 ? "" : texte::tronquer(libelle, n - 1) + "…";
    gauche.append(n - texte::longueur(gauche), ' ');
    return gauche + " " + droite;
}

}  // namespace detail

// The inactive modes are removed after the read, and the order of the others is kept.
std::vector<ModePaiement> lister_modes(bool actifs_seulement) {
    auto modes = db::db_cursor([](db::Curseur& cur) { return detail::lire_modes(cur); });
    if (actifs_seulement)
        std::erase_if(modes, [](const ModePaiement& m) { return !m.actif; });
    return modes;
}

// Works in two phases. The checks that need only the given list run before the store is opened.
// The checks against the stored modes then run inside the same scope as the write, so any refusal
// comes before db::ventes::enregistrer_modes.
void enregistrer_modes(const std::vector<ModePaiement>& saisis) {
    std::vector<ModePaiement> modes = saisis;
    std::set<std::string> vus;
    bool un_actif = false;
    // Works on a copy, so the trimmed names are the ones that get stored.
    for (ModePaiement& m : modes) {
        m.nom = texte::trim(m.nom);
        if (m.nom.empty())
            throw ErreurMetier("Le nom d'un mode de paiement ne peut pas être vide.");
        // "Especes" beside "Espèces" would be two modes a reader takes for one.
        if (texte::replier(m.nom) == texte::replier(MIXTE))
            throw ErreurMetier("« " + MIXTE +
                               " » est réservé aux ventes payées par plusieurs modes.");
        // Duplicates are found on the names folded by texte::replier.
        if (!vus.insert(texte::replier(m.nom)).second)
            throw ErreurMetier("Le mode de paiement « " + m.nom + " » existe déjà.");
        un_actif = un_actif || m.actif;
    }
    if (!un_actif)
        throw ErreurMetier("Au moins un mode de paiement doit rester actif.");

    db::db_cursor([&](db::Curseur& cur) {
        const std::vector<ModePaiement> stockes = detail::lire_modes(cur);
        // Every stored id must still be in the list, since a mode can be switched off but never
        // deleted. The stored cash mode must still be named ESPECES.
        for (const ModePaiement& s : stockes) {
            auto it = std::find_if(modes.begin(), modes.end(),
                                   [&](const ModePaiement& m) { return m.id == s.id; });
            if (it == modes.end())
                throw ErreurMetier("Le mode de paiement « " + s.nom +
                                   " » ne peut pas être supprimé : désactivez-le.");
            if (s.especes() && !it->especes())
                throw ErreurMetier("Le mode « " + ESPECES + " » ne peut pas être renommé.");
        }
        // Matches the trimmed name exactly, so "Espèces" has to be spelled as ESPECES.
        if (!mode_nomme(modes, ESPECES))
            throw ErreurMetier("Le mode « " + ESPECES + " » doit exister.");
        // Only id 0 stands for a new mode. Any other id must already be stored.
        for (const ModePaiement& m : modes)
            if (m.id != 0 && std::none_of(stockes.begin(), stockes.end(),
                                          [&](const ModePaiement& s) { return s.id == m.id; }))
                throw ErreurMetier("Mode de paiement introuvable.");

        // Written in the order of the list, which is also the till's order.
        std::vector<db::ventes::Mode> a_ecrire;
        for (const ModePaiement& m : modes)
            a_ecrire.push_back({m.id, m.nom, m.actif, m.reference_requise, m.credit});
        db::ventes::enregistrer_modes(cur, a_ecrire);
    });
}

// The new mode starts active and without credit. Its id is found again by its trimmed name, which
// the duplicate check makes unique. The function returns 0 only if no stored name matches.
std::int64_t ajouter_mode(const std::string& nom, bool reference_requise) {
    std::vector<ModePaiement> modes = lister_modes();
    modes.push_back({0, nom, true, reference_requise});
    enregistrer_modes(modes);
    const std::string cherche = texte::trim(nom);
    for (const ModePaiement& m : lister_modes())
        if (m.nom == cherche)
            return m.id;
    return 0;
}

// Goes through every rule of enregistrer_modes, so renaming "Espèces" or using a name that is
// already taken is refused.
void renommer_mode(std::int64_t id, const std::string& nom) {
    modifier(id, [&](auto&, auto it) { it->nom = nom; });
}

void activer_mode(std::int64_t id, bool actif) {
    modifier(id, [&](auto&, auto it) { it->actif = actif; });
}

void exiger_reference(std::int64_t id, bool requise) {
    modifier(id, [&](auto&, auto it) { it->reference_requise = requise; });
}

// Swaps with the neighbour. At either end, or with sens 0, nothing moves, but the unchanged list
// is still stored again.
void deplacer_mode(std::int64_t id, int sens) {
    modifier(id, [&](std::vector<ModePaiement>& modes, auto it) {
        if (sens < 0 && it != modes.begin())
            std::iter_swap(it, it - 1);
        else if (sens > 0 && it + 1 != modes.end())
            std::iter_swap(it, it + 1);
    });
}

// Stored by id among the shop's settings, so that a rename keeps it.
const char* const CLE_MODE_DEFAUT = "mode_paiement_defaut";

// The setting holds the id as text, so it is compared with to_string(m.id). The default falls back
// to ESPECES when the setting is missing, names no stored mode, or names an inactive one.
std::string mode_par_defaut() {
    return db::db_cursor([](db::Curseur& cur) {
        const auto id = db::reglages::lire(cur, CLE_MODE_DEFAUT);
        if (id)
            for (const ModePaiement& m : detail::lire_modes(cur))
                if (m.actif && std::to_string(m.id) == *id)
                    return m.nom;
        return ESPECES;
    });
}

// Checks and writes in one scope; the setting is written only after both checks pass.
void definir_mode_par_defaut(std::int64_t id) {
    db::db_cursor([&](db::Curseur& cur) {
        const std::vector<ModePaiement> modes = detail::lire_modes(cur);
        auto m = std::find_if(modes.begin(), modes.end(),
                              [&](const ModePaiement& x) { return x.id == id; });
        if (m == modes.end())
            throw ErreurMetier("Mode de paiement introuvable.");
        if (!m->actif)
            throw ErreurMetier("Un mode inactif ne peut pas être le mode par défaut.");
        db::reglages::ecrire(cur, CLE_MODE_DEFAUT, std::to_string(id));
    });
}

Encaissement repartir(double total, const std::vector<Paiement>& saisis,
                      const std::vector<ModePaiement>& modes) {
    return detail::regler(total, saisis, modes, true);
}

namespace detail {

// Traced example: a total of 1000 paid as cash 500, card 300, cash 400. After the first cash
// payment, 500 is left. The card payment of 300 fits, leaving 200. The last cash payment brings
// the amount paid to 1200 and what is left to 0. The change is 200, the cash received is 900, and
// the stored payments become cash 500, card 300 and cash 200, under MIXTE.
Encaissement regler(double total, const std::vector<Paiement>& saisis,
                    const std::vector<ModePaiement>& modes, bool complet) {
    if (saisis.empty())
        throw ErreurMetier("Ajoutez au moins un paiement.");
    const double du = detail::arrondi(total);
    Encaissement e;
    double reste = du, paye = 0, especes = 0;
    bool avec_especes = false;
    for (const Paiement& s : saisis) {
        bornes::verifier_montant(s.montant, "le montant d'un paiement");
        // The mode is trimmed and the amount rounded before any check. Totals and comparisons
        // below all use the rounded amounts.
        Paiement p{texte::trim(s.mode), detail::arrondi(s.montant), std::nullopt};
        const ModePaiement* mode = mode_nomme(modes, p.mode);
        if (!mode)
            throw ErreurMetier("Mode de paiement inconnu : « " + p.mode + " ».");
        if (!mode->actif)
            throw ErreurMetier("Le mode de paiement « " + p.mode + " » n'est plus actif.");
        // A sale of nothing is settled by one payment of nothing.
        const bool rien_a_payer = du == 0 && saisis.size() == 1 && p.montant == 0;
        if (!std::isfinite(p.montant) || p.montant < 0 || (p.montant == 0 && !rien_a_payer))
            throw ErreurMetier("Le montant d'un paiement doit être positif.");
        // A blank reference counts as no reference; any other reference is stored trimmed.
        if (s.reference && !texte::est_blanc(*s.reference))
            p.reference = texte::trim(*s.reference);
        if (mode->reference_requise && !p.reference)
            throw ErreurMetier("La référence de transaction est obligatoire pour « " + p.mode +
                               " ».");
        // Only cash may go past what is still due. A card payment of 600 when 500 is left is
        // refused.
        if (!mode->especes() && p.montant > reste)
            throw ErreurMetier("Le paiement « " + p.mode + " » de " +
                               config::format_prix(p.montant) + " dépasse le reste à payer (" +
                               config::format_prix(reste) +
                               ") : seules les espèces peuvent le dépasser.");
        if (mode->especes()) {
            avec_especes = true;
            especes = detail::arrondi(especes + p.montant);
        }
        // Rounding the running totals at each step keeps them equal to the sum of the rounded
        // amounts. What is left to pay is floored at 0 once cash goes past it.
        paye = detail::arrondi(paye + p.montant);
        reste = std::max(0.0, detail::arrondi(reste - p.montant));
        e.paiements.push_back(std::move(p));
    }
    // Without `complet`, a partial settlement passes, and its change is 0.
    if (complet && paye < du)
        throw ErreurMetier("Les paiements ne couvrent pas le total : il reste " +
                           config::format_prix(reste) + " à payer.");

    // The change comes out of the cash, from the last cash payment back.
    double monnaie = std::max(0.0, detail::arrondi(paye - du));
    // montant_recu and monnaie_rendue stay empty when no cash was given, even if change is due.
    if (avec_especes) {
        e.montant_recu = especes;
        e.monnaie_rendue = monnaie;
    }
    // Compares mode names exactly, the same way especes() does.
    for (auto it = e.paiements.rbegin(); it != e.paiements.rend() && monnaie > 0; ++it) {
        if (it->mode != ESPECES)
            continue;
        const double pris = std::min(it->montant, monnaie);
        it->montant = detail::arrondi(it->montant - pris);
        monnaie = detail::arrondi(monnaie - pris);
    }
    // Payments the change used up go, but a sale keeps at least one (a sale of nothing
    // paid in cash keeps its first).
    if (std::any_of(e.paiements.begin(), e.paiements.end(),
                    [](const Paiement& p) { return p.montant != 0; }))
        std::erase_if(e.paiements, [](const Paiement& p) { return p.montant == 0; });
    else
        e.paiements.resize(1);

    // Keeps the distinct mode names, in their order of first appearance.
    std::vector<std::string> distincts;
    for (const Paiement& p : e.paiements)
        if (std::find(distincts.begin(), distincts.end(), p.mode) == distincts.end())
            distincts.push_back(p.mode);
    e.mode_paiement = distincts.size() == 1 ? distincts[0] : MIXTE;
    return e;
}

}  // namespace detail

VentePayee finaliser_vente_payee(const std::vector<sales::LignePanier>& panier,
                                 const std::vector<Paiement>& paiements,
                                 const std::optional<std::string>& vendeur,
                                 const std::optional<std::int64_t>& session_id,
                                 const sales::Conditions& conditions) {
    // The credit check reads the stored modes in the same scope as the write that follows.
    return db::db_cursor([&](db::Curseur& cur) {
        for (const ModePaiement& m : detail::lire_modes(cur))
            for (const Paiement& p : paiements)
                if (m.credit && texte::trim(p.mode) == m.nom)
                    throw ErreurMetier("Choisissez le client de cette vente à crédit (F7).");
        // What the rules make of the payments is not needed here, so this local is thrown away.
        Encaissement e;
        return detail::ecrire_vente_payee(cur, panier, paiements, vendeur, session_id, e,
                                          conditions);
    });
}

namespace detail {

VentePayee ecrire_vente_payee(db::Curseur& cur, const std::vector<sales::LignePanier>& panier,
                              const std::vector<Paiement>& paiements,
                              const std::optional<std::string>& vendeur,
                              const std::optional<std::int64_t>& session_id, Encaissement& e,
                              const sales::Conditions& conditions) {
    // The empty-cart check comes before the key lookup, so even a retry needs a non-empty cart.
    if (panier.empty())
        throw ErreurMetier("Le panier est vide.");
    // The same sale tried again after a lost connection: what the store holds is the sale.
    if (conditions.cle)
        if (auto deja = sales::vente_par_cle(cur, *conditions.cle)) {
            // On a retry, the payments given are not checked again. The sale's id and stored total
            // come back, with its stored change, or 0 if it has none.
            const auto vente = db::ventes::vente(cur, deja->first);
            const double monnaie = vente ? vente->monnaie_rendue.value_or(0.0) : 0.0;
            return VentePayee{deja->first, deja->second, monnaie, true};
        }
    // The customer pays the net: every discount off.
    const double total = sales::tarif_panier(panier, conditions.remise_ticket).net;
    // The payments are settled before the session check and before any write, so a refused payment
    // leaves the store untouched.
    e = repartir(total, paiements, detail::lire_modes(cur));
    if (session_id) {
        auto s = db::caisses::session(cur, *session_id);
        if (!s)
            throw ErreurMetier("Session de caisse introuvable.");
        if (s->cloture)
            throw ErreurMetier("Cette caisse est clôturée : ouvrez-en une nouvelle.");
    }
    // The stock checks run here, still before the first write.
    auto [id, stocke] = sales::ecrire_vente(cur, panier, e.mode_paiement, vendeur, conditions);
    // The payments are written in the order the rules left them, with the change already taken off
    // the cash.
    std::vector<db::ventes::Paiement> payes;
    for (const Paiement& p : e.paiements)
        payes.push_back({p.mode, p.montant, p.reference});
    db::ventes::encaisser(cur, id, e.montant_recu, e.monnaie_rendue, session_id, payes,
                          config::CAISSE);
    // A sale paid without cash returns a change of 0.
    return VentePayee{id, stocke, e.monnaie_rendue.value_or(0.0)};
}

}  // namespace detail

// An unknown id gives an empty PaiementsVente. A sale with no payment rows reads as one payment of
// its stored mode (or "?") for its total, with no reference.
PaiementsVente paiements_vente(std::int64_t sale_id) {
    return db::db_cursor([&](db::Curseur& cur) {
        PaiementsVente r;
        auto vente = db::ventes::vente(cur, sale_id);
        if (!vente)
            return r;
        for (db::ventes::Paiement& p : db::ventes::paiements(cur, sale_id))
            r.paiements.push_back({std::move(p.mode), p.montant, std::move(p.reference)});
        if (r.paiements.empty())
            r.paiements.push_back({vente->mode_paiement.value_or("?"), vente->total, {}});
        r.montant_recu = vente->montant_recu;
        r.monnaie_rendue = vente->monnaie_rendue;
        return r;
    });
}

std::vector<std::string> lignes_ticket(const PaiementsVente& p, std::int64_t largeur_car) {
    std::vector<std::string> lignes;
    for (const Paiement& paiement : p.paiements) {
        std::string libelle = paiement.mode;
        if (paiement.reference) {
            // A long reference is cut inside its brackets: "Mobile Money (réf. 7F3K…)".
            const std::string debut = paiement.mode + " (réf. ";
            // The two 1s are the space before the amount and the closing bracket. With a width of
            // 32, an amount of "5 000" and the mode "Mobile Money", the prefix is 19 characters
            // long, so 6 are left. The reference "7F3KQ9ZX" then becomes "7F3KQ…", and the line is
            // exactly 32 characters.
            const auto place = largeur_car -
                               static_cast<std::int64_t>(
                                   texte::longueur(config::format_nombre(paiement.montant))) -
                               1 - static_cast<std::int64_t>(texte::longueur(debut)) - 1;
            const std::string& ref = *paiement.reference;
            // When fewer than 2 characters are left, the whole reference is kept, and
            // ligne_montant cuts the label with its own "…".
            if (static_cast<std::int64_t>(texte::longueur(ref)) <= place || place < 2)
                libelle = debut + ref + ")";
            else
                libelle = debut + texte::tronquer(ref, static_cast<std::size_t>(place - 1)) + "…)";
        }
        lignes.push_back(detail::ligne_montant(libelle, paiement.montant, largeur_car));
    }
    // The "Reçu" and "Monnaie" lines appear only for a sale that took cash. A missing change
    // prints as 0.
    if (p.montant_recu) {
        lignes.push_back(detail::ligne_montant("Reçu", *p.montant_recu, largeur_car));
        lignes.push_back(
            detail::ligne_montant("Monnaie", p.monnaie_rendue.value_or(0.0), largeur_car));
    }
    return lignes;
}

}  // namespace paiements
