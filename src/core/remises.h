#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Curseur;
}

// Prices at the counter: discounts on a line or on the whole ticket, each role's limit,
// the administrator who lets a sale go beyond it or below cost, and wholesale prices.
// The catalogue price, the discount and the net are kept apart so that reports can tell
// them apart.
namespace remises {

// A discount as the cashier typed it. A percentage stays one when the quantity changes.
struct Remise {
    enum class Type { montant, pourcentage };
    Type type = Type::montant;
    double valeur = 0.0;
    bool vide() const { return valeur == 0.0; }
    bool operator==(const Remise&) const = default;
};

// "500", "1 500", "10 %", "10%", "7,5 %": an amount in the shop's currency or a
// percentage from 0 to 100. Blank is no discount. Throws ErreurMetier.
Remise lire_remise(std::string_view texte);
// "10 %" or "500 FCFA"; empty for no discount.
std::string ecrire_remise(const Remise& r);

// The discount's amount on `base`, rounded to DECIMALES. Refused (ErreurMetier) when it
// is larger than `base`: a line or a ticket is never priced below nothing.
double montant(const Remise& r, double base);

// One line before pricing: quantity x catalogue price, and the line's own discount.
struct LigneATarifer {
    double brut = 0.0;
    double remise = 0.0;
};

struct LigneTarifee {
    double brut = 0.0;
    double remise = 0.0;         // the line's own discount
    double remise_ticket = 0.0;  // its share of the ticket discount
    double net = 0.0;            // brut - remise - remise_ticket
};

struct Tarif {
    std::vector<LigneTarifee> lignes;
    double brut = 0.0;
    double remise_lignes = 0.0;
    double remise_ticket = 0.0;
    double net = 0.0;
};

// Prices the lines and spreads the ticket discount over them (see repartir). Refused
// (ErreurMetier) for a negative discount, a line discount above its line, or a ticket
// discount above what the lines come to after their own discounts.
Tarif tarifer(const std::vector<LigneATarifer>& lignes, double remise_ticket);

// The ticket discount spread over the lines in proportion to what each comes to after
// its own discount, in steps of the smallest amount the shop writes (1 FCFA with no
// decimals), so that the shares add up exactly to the discount: each line first takes
// its share rounded down; the steps left over go one each to the lines whose share lost
// the most in that rounding (the earlier line on a tie). No line's share exceeds its own
// amount.
std::vector<double> repartir(const std::vector<double>& montants, double remise_ticket);

// The largest discount a role may give, in percent of a line's catalogue amount; none
// for no limit. Stored as the setting "remise_max_{role}"; a cashier gives none and an
// administrator any until the shop says otherwise.
std::optional<double> remise_maximale(const std::string& role);
std::optional<double> remise_maximale(db::Curseur& cur, const std::string& role);
// Percent from 0 to 100, or none for no limit. Throws ErreurMetier for an unknown role.
void fixer_remise_maximale(const std::string& role, std::optional<double> pourcentage);

// An administrator who typed a right name and password at the till for this sale. Only
// autoriser makes one, so a sale that carries one was authorised.
class Autorisation {
public:
    const std::string& par() const { return m_par; }

private:
    explicit Autorisation(std::string par) : m_par(std::move(par)) {}
    std::string m_par;
    friend Autorisation autoriser(const std::optional<std::string>& nom, std::string_view mdp);
    friend Autorisation autorisation_demo(const std::string& nom);
};

// Checks the name and password like a login (failures count towards the lock-out) and
// that the account is an administrator's. Throws ErreurMetier (or auth's lock-out).
Autorisation autoriser(const std::optional<std::string>& nom, std::string_view mdp);
// The demo shop's sales only: recorded as authorised by its administrator.
Autorisation autorisation_demo(const std::string& nom);

// A priced line as the limits look at it.
struct LigneControlee {
    std::string nom;
    double brut = 0.0;
    double remise = 0.0;  // own discount and share of the ticket's
    double net = 0.0;
    double cout = 0.0;         // quantity x frozen unit cost
    bool prix_reduit = false;  // discounted or at the wholesale price
};

// Why an administrator must authorise the sale, none when the seller may do it alone:
// a line discounted beyond `limite` percent of its catalogue amount, or a discounted or
// wholesale line sold below its cost (whatever the role).
std::optional<std::string> motif_autorisation(const std::vector<LigneControlee>& lignes,
                                              std::optional<double> limite);

// Rounds to DECIMALES, ties to even.
double arrondi(double montant);

}  // namespace remises
