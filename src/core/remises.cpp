/*
 * Prices counter sales: it reads and writes discounts, turns a discount into an amount, prices
 * lines with a ticket discount spread over them, keeps each role's discount limit as a setting,
 * and builds administrator authorisations. Amounts are compared only after arrondi, so values that
 * differ by less than the shop's smallest written amount count as equal. tarifer checks every
 * discount against its base and then calls repartir to split the ticket discount in whole steps.
 * remise_maximale reads a role's limit, and motif_autorisation checks priced lines against that
 * limit and against their cost.
 */
#include "core/remises.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/auth.h"
#include "database/db.h"
#include "database/reglages.h"

namespace remises {

namespace {

// The smallest amount the shop writes: 1 with no decimals, 0.01 with two.
double pas() {
    // repartir divides the ticket discount by this step so that it can share it out as a whole
    // count.
    return std::pow(10.0, -static_cast<double>(config::DECIMALES));
}

std::string cle_limite(const std::string& role) {
    return "remise_max_" + role;
}

// Amounts compare as the shop writes them.
bool superieur(double a, double b) {
    return arrondi(a) > arrondi(b);
}

// Writes two decimals, then drops trailing zeros and a bare point, but only while a point remains,
// so whole numbers keep their digits: 7.50 gives "7,5 %", 10.00 gives "10 %" and 100.00 gives "100
// %".
std::string pourcent(double p) {
    std::string t = config::fixe(p, 2);
    while (t.find('.') != std::string::npos && (t.back() == '0' || t.back() == '.'))
        t.pop_back();
    std::replace(t.begin(), t.end(), '.', ',');
    return t + " %";
}

}  // namespace

// Formats to the shop's decimals and reads the text back, so the result is the amount exactly as
// written. Infinities and NaN come back unchanged, and text that cannot be read back gives 0.
double arrondi(double montant) {
    if (!std::isfinite(montant))
        return montant;
    auto lu = config::lire_decimal(config::fixe(montant, static_cast<int>(config::DECIMALES)));
    return lu.value_or(0.0) + 0.0;  // never -0
}

// Only a trailing '%' makes a percentage. It is read within ±MONTANT_MAX and then held to 0–100
// here. Any other text is read as an amount by lire_montant.
Remise lire_remise(std::string_view texte) {
    std::string t = texte::trim(std::string(texte));
    if (t.empty())
        return {};
    if (t.back() == '%') {
        t.pop_back();
        const double p =
            config::lire_nombre(t, "Remise", -config::MONTANT_MAX, config::MONTANT_MAX);
        if (p < 0 || p > 100)
            throw ErreurMetier("Remise : un pourcentage va de 0 à 100 %.");
        return {Remise::Type::pourcentage, p};
    }
    return {Remise::Type::montant, config::lire_montant(t, "Remise")};
}

std::string ecrire_remise(const Remise& r) {
    if (r.vide())
        return {};
    if (r.type == Remise::Type::pourcentage)
        return pourcent(r.valeur);
    return config::format_prix(r.valeur);
}

// For example, 10 % of 1 250 with no decimals gives 125, and 1 500 on a base of 1 000 is refused.
// Because the comparison is made on rounded values, an amount that only matches the base once
// rounded passes, and min then caps it at the base.
double montant(const Remise& r, double base) {
    if (r.valeur < 0 || !std::isfinite(r.valeur))
        throw ErreurMetier("Une remise ne peut pas être négative.");
    const double m =
        arrondi(r.type == Remise::Type::pourcentage ? base * r.valeur / 100.0 : r.valeur);
    if (superieur(m, base))
        throw ErreurMetier("La remise (" + config::format_prix(m) + ") dépasse le montant (" +
                           config::format_prix(base) + ").");
    return std::min(m, base);
}

// For example, with a step of 1, lines {600, 300, 100} and a discount of 101 give exact shares of
// 60.6, 30.3 and 10.1. These floor to 60, 30 and 10, which hand out 100 steps. The one step left
// goes to the largest remainder, giving 61, 30 and 10. A discount or a sum of lines at or below 0
// gives all zeros.
std::vector<double> repartir(const std::vector<double>& montants, double remise_ticket) {
    std::vector<double> parts(montants.size(), 0.0);
    const double base = std::accumulate(montants.begin(), montants.end(), 0.0);
    if (remise_ticket <= 0 || base <= 0)
        return parts;
    // Worked in whole steps so that the shares add up exactly.
    const double p = pas();
    const auto pas_total = static_cast<std::int64_t>(std::llround(remise_ticket / p));
    std::vector<std::int64_t> pas_ligne(montants.size(), 0);
    std::vector<double> reste(montants.size(), 0.0);
    std::int64_t donnes = 0;
    for (std::size_t i = 0; i < montants.size(); ++i) {
        const double exact = static_cast<double>(pas_total) * montants[i] / base;
        // The 1e-9 keeps a share computed as 59.9999999 from losing a whole step.
        pas_ligne[i] = static_cast<std::int64_t>(std::floor(exact + 1e-9));
        reste[i] = exact - static_cast<double>(pas_ligne[i]);
        donnes += pas_ligne[i];
    }
    std::vector<std::size_t> ordre(montants.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](std::size_t a, std::size_t b) { return reste[a] > reste[b] + 1e-12; });
    // Each line receives at most one extra step, given in order of remainder.
    for (std::size_t k = 0; donnes < pas_total && k < ordre.size(); ++k, ++donnes)
        ++pas_ligne[ordre[k]];
    for (std::size_t i = 0; i < montants.size(); ++i)
        parts[i] = arrondi(static_cast<double>(pas_ligne[i]) * p);
    return parts;
}

// Each line discount is checked against its own line. The ticket discount is checked against the
// subtotal left after the line discounts. The totals add up the unrounded inputs and the shares.
Tarif tarifer(const std::vector<LigneATarifer>& lignes, double remise_ticket) {
    Tarif t;
    std::vector<double> apres;
    for (const LigneATarifer& l : lignes) {
        if (l.remise < 0 || remise_ticket < 0)
            throw ErreurMetier("Une remise ne peut pas être négative.");
        if (l.remise > 0 && superieur(l.remise, l.brut))
            throw ErreurMetier("La remise (" + config::format_prix(l.remise) +
                               ") dépasse le montant de la ligne (" + config::format_prix(l.brut) +
                               ").");
        apres.push_back(l.brut - l.remise);
        t.brut += l.brut;
        t.remise_lignes += l.remise;
    }
    const double sous_total = t.brut - t.remise_lignes;
    if (remise_ticket > 0 && superieur(remise_ticket, sous_total))
        throw ErreurMetier("La remise sur le ticket (" + config::format_prix(remise_ticket) +
                           ") dépasse son total (" + config::format_prix(sous_total) + ").");
    const std::vector<double> parts = repartir(apres, remise_ticket);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // The line net is floored at 0, so a share can never leave a line below nothing.
        const double net = std::max(0.0, apres[i] - parts[i]);
        t.lignes.push_back({lignes[i].brut, lignes[i].remise, parts[i], net});
        t.remise_ticket += parts[i];
        t.net += net;
    }
    return t;
}

// With no setting stored, "admin" has no limit and every other role gets 0. A blank setting means
// no limit. An unreadable or negative value gives 0, and anything above 100 is capped at 100.
std::optional<double> remise_maximale(db::Curseur& cur, const std::string& role) {
    auto v = db::reglages::lire(cur, cle_limite(role));
    if (!v)
        return role == "admin" ? std::nullopt : std::optional<double>(0.0);
    if (texte::est_blanc(*v))
        return std::nullopt;
    auto lu = config::lire_decimal(texte::trim(*v));
    if (!lu || *lu < 0)
        return 0.0;  // an unreadable limit allows nothing without an administrator
    return std::min(*lu, 100.0);
}

std::optional<double> remise_maximale(const std::string& role) {
    return db::db_lecture([&](db::Curseur& cur) { return remise_maximale(cur, role); });
}

// The role must appear in auth::ROLES. A limit is stored with two decimals. No limit is stored as
// an empty string, which remise_maximale reads back as no limit.
void fixer_remise_maximale(const std::string& role, std::optional<double> pourcentage) {
    if (std::find(auth::ROLES.begin(), auth::ROLES.end(), role) == auth::ROLES.end())
        throw ErreurMetier("Rôle inconnu : " + role + ".");
    if (pourcentage && (*pourcentage < 0 || *pourcentage > 100 || !std::isfinite(*pourcentage)))
        throw ErreurMetier("Remise maximale : valeur hors limites (0 à 100).");
    const std::string valeur = pourcentage ? config::fixe(*pourcentage, 2) : "";
    db::db_cursor([&](db::Curseur& cur) { db::reglages::ecrire(cur, cle_limite(role), valeur); });
}

// A blank name or an empty password is refused before authentication is tried. The authorisation
// carries the account's user name rather than the name as typed.
Autorisation autoriser(const std::optional<std::string>& nom, std::string_view mdp) {
    if (!nom || texte::est_blanc(*nom) || mdp.empty())
        throw ErreurMetier("Saisissez le nom et le mot de passe d'un administrateur.");
    std::optional<auth::Utilisateur> u = auth::authentifier(nom, mdp);
    if (!u)
        throw ErreurMetier("Nom d'utilisateur ou mot de passe incorrect.");
    if (u->role != "admin")
        throw ErreurMetier("Seul un administrateur peut autoriser cette vente.");
    return Autorisation(u->nom_utilisateur);
}

// Builds an authorisation without checking any name or password.
Autorisation autorisation_demo(const std::string& nom) {
    return Autorisation(nom);
}

// The cost check runs first and applies whatever the limit, but only to reduced-price lines. The
// limit check compares a line's discount with limite percent of its catalogue amount: a limit of
// 10 on 2 000 allows 200, so a discount of 250 needs an administrator.
std::optional<std::string> motif_autorisation(const std::vector<LigneControlee>& lignes,
                                              std::optional<double> limite) {
    for (const LigneControlee& l : lignes) {
        if (l.prix_reduit && superieur(l.cout, l.net))
            return "« " + l.nom + " » serait vendu sous son coût d'achat (" +
                   config::format_prix(l.cout) + ") : un administrateur doit l'autoriser.";
    }
    if (!limite)
        return std::nullopt;
    for (const LigneControlee& l : lignes) {
        if (l.remise > 0 && superieur(l.remise, l.brut * *limite / 100.0))
            return "La remise sur « " + l.nom + " » (" + pourcent(l.remise * 100.0 / l.brut) +
                   ") dépasse la remise maximale de votre rôle (" + pourcent(*limite) +
                   ") : un administrateur doit l'autoriser.";
    }
    return std::nullopt;
}

}  // namespace remises
