/*
 * Keeps customers' credit accounts: the customer records, a ledger where charges are positive and
 * settlements, returns and downward adjustments are negative, the ageing of what is owed, and
 * sales put on account. Reads run in db::db_lecture and changes in db::db_cursor, and checks that
 * need no store run before the cursor opens. Each change moves the balance through
 * creances::imputer, whose false return blocks some of them, and then inserts the matching ledger
 * entry. Amounts pass through paiements::arrondi at each step.
 */
#include "core/clients.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "base/bornes.h"
#include "base/config.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "database/caisses.h"
#include "database/creances.h"
#include "database/db.h"

namespace clients {

namespace {

using paiements::arrondi;

// Only the exact role "admin" counts.
bool est_admin(const auth::Utilisateur& u) {
    return u.role == "admin";
}

// The balance is rounded on the way out; the trailing {} leaves the last member empty for callers
// that compute how long the customer has owed.
Client client_depuis(const creances::LigneClient& l) {
    return {l.id, l.nom, l.telephone, l.plafond, l.note, l.actif, arrondi(l.solde), {}};
}

std::vector<Ecriture> ecritures_de(db::Curseur& cur, std::int64_t client_id,
                                   const std::string& debut = "", const std::string& fin = "") {
    return creances::ecritures(cur, client_id, debut, fin);
}

// Today's date, as the first ten characters of the ISO timestamp, which is the part jours_depuis
// reads.
std::string aujourd_hui() {
    return horloge::maintenant_iso().substr(0, 10);
}

// Every change that needs the customer to exist goes through here, so a wrong id always fails with
// the same message.
creances::LigneClient client_exige(db::Curseur& cur, std::int64_t id) {
    auto c = creances::client(cur, id);
    if (!c)
        throw ErreurMetier("Client introuvable.");
    return *c;
}

// The form read and checked; the phone's key beside it.
struct Fiche {
    creances::LigneClient ligne;
    std::optional<std::string> cle;
    std::string recherche;
};

// Checks the form without touching the store. A name is required; a phone, if given, must contain
// at least one digit; the limit must pass bornes::verifier_montant and be finite and not negative
// once rounded; a blank note is stored as none.
Fiche lire_fiche(const SaisieClient& s) {
    Fiche f;
    f.ligne.nom = texte::trim(s.nom);
    if (f.ligne.nom.empty())
        throw ErreurMetier("Le nom du client est obligatoire.");
    const std::string tel = texte::trim(s.telephone);
    if (!tel.empty()) {
        f.cle = detail::cle_telephone(tel);
        // A phone such as "n/a" has no digit, so it is refused rather than stored without a key.
        if (!f.cle)
            throw ErreurMetier("Numéro de téléphone invalide : « " + tel + " ».");
        f.ligne.telephone = tel;
    }
    bornes::verifier_montant(s.plafond, "le plafond de crédit");
    if (!std::isfinite(s.plafond) || arrondi(s.plafond) < 0)
        throw ErreurMetier("Le plafond de crédit ne peut pas être négatif.");
    f.ligne.plafond = arrondi(s.plafond);
    const std::string note = texte::trim(s.note);
    if (!note.empty())
        f.ligne.note = note;
    // Folded like the catalogue; the phone's digits too, so that "0708" finds "07 08".
    f.recherche =
        texte::replier(f.ligne.nom) + "\n" + texte::replier(tel) + "\n" + f.cle.value_or("");
    return f;
}

// Without a phone there is nothing to clash with; sauf stops a customer being edited from clashing
// with its own number.
void telephone_libre(db::Curseur& cur, const Fiche& f, std::int64_t sauf) {
    if (!f.cle)
        return;
    if (auto autre = creances::client_au_telephone(cur, *f.cle, sauf))
        throw ErreurMetier("Le numéro « " + f.ligne.telephone.value_or("") +
                           " » est déjà celui du client « " + autre->nom + " ».");
}

// Days from date to jour, each read from its first ten characters as year, month and day at fixed
// positions. The result is positive when date comes first, so a charge made 45 days before jour
// gives 45.
std::int64_t jours_depuis(const std::string& date, const std::string& jour) {
    auto lire = [](const std::string& d) {
        using namespace std::chrono;
        int a = 0;
        unsigned m = 0, j = 0;
        if (d.size() >= 10) {
            a = std::stoi(d.substr(0, 4));
            m = static_cast<unsigned>(std::stoi(d.substr(5, 2)));
            j = static_cast<unsigned>(std::stoi(d.substr(8, 2)));
        }
        return sys_days(year{a} / month{m} / day{j});
    };
    return (lire(jour) - lire(date)).count();
}

// The credit modes' payments of a list, summed.
double part_credit(const std::vector<paiements::Paiement>& payes,
                   const std::vector<paiements::ModePaiement>& modes) {
    // Each payment's mode is trimmed before matching, and the running sum is rounded at each step.
    double total = 0;
    for (const paiements::Paiement& p : payes)
        if (detail::mode_credit(modes, texte::trim(p.mode)))
            total = arrondi(total + p.montant);
    return total;
}

}  // namespace

namespace detail {

// Keeps the digits and drops everything else, so "+33 6-12" gives "33612"; a number with no digit
// has no key.
std::optional<std::string> cle_telephone(const std::string& telephone) {
    std::string chiffres;
    for (char c : telephone)
        if (c >= '0' && c <= '9')
            chiffres += c;
    if (chiffres.empty())
        return std::nullopt;
    return chiffres;
}

// Ages a customer's open debt first-in, first-out. Positive entries are charges, kept in the order
// given; negative ones are summed into a single credit that pays off the earliest charges first.
// What remains is bucketed by age: up to 30 days, 31 to 60, 61 to 90, over 90. For example,
// charges of 100 (40 days old) then 50 (10 days old) with 120 paid: the first is cleared, 20 goes
// to the second, and 30 lands in the first bucket.
Anciennete vieillir(const std::vector<Ecriture>& ecritures, const std::string& jour) {
    struct Charge {
        std::string date;
        double reste;
    };
    std::deque<Charge> charges;
    double credits = 0;
    for (const Ecriture& e : ecritures) {
        if (e.montant > 0)
            charges.push_back({e.date, e.montant});
        else
            credits += -e.montant;
    }
    // The oldest charges are settled first.
    while (!charges.empty() && credits > 0) {
        // Each step takes the smaller of the credit left and the front charge's remainder.
        const double pris = std::min(credits, charges.front().reste);
        charges.front().reste = arrondi(charges.front().reste - pris);
        credits = arrondi(credits - pris);
        // A credit larger than all the charges empties the queue, and its excess is dropped.
        if (charges.front().reste <= 0)
            charges.pop_front();
    }
    Anciennete a;
    for (const Charge& c : charges) {
        // Remainders that round to zero are skipped, so they neither age nor set doit_depuis.
        if (arrondi(c.reste) <= 0)
            continue;
        // The first charge still open in list order sets the date the customer has owed since, cut
        // to ten characters.
        if (!a.doit_depuis)
            a.doit_depuis = c.date.substr(0, 10);
        const std::int64_t jours = jours_depuis(c.date, jour);
        const std::size_t t = jours <= 30 ? 0 : jours <= 60 ? 1 : jours <= 90 ? 2 : 3;
        a.tranches[t] = arrondi(a.tranches[t] + c.reste);
    }
    return a;
}

// The name must match a credit mode exactly; it is compared as given, without trimming.
bool mode_credit(const std::vector<paiements::ModePaiement>& modes, const std::string& nom) {
    return std::any_of(modes.begin(), modes.end(),
                       [&](const paiements::ModePaiement& m) { return m.credit && m.nom == nom; });
}

// Only settlements made in cash within the range count, and the sum is rounded once at the end.
double especes_reglements(db::Curseur& cur, const std::string& debut, const std::string& fin) {
    double total = 0;
    for (const creances::ParMode& p : creances::reglements_par_mode(cur, debut, fin))
        if (p.mode == paiements::ESPECES)
            total += p.montant;
    return arrondi(total);
}

// The same sum restricted to one session; the bounds "0000" and "9999" are passed along with the
// session id.
double especes_reglements_session(db::Curseur& cur, std::int64_t session_id) {
    double total = 0;
    for (const creances::ParMode& p :
         creances::reglements_par_mode(cur, "0000", "9999", session_id))
        if (p.mode == paiements::ESPECES)
            total += p.montant;
    return arrondi(total);
}

// Credits a return back to the customer's account when it is refunded in a credit mode; for any
// other mode it returns at once and does nothing. The sale must belong to a customer. The balance
// is lowered by the rounded amount, and a RETOUR entry of the same negative amount is written,
// linked to the sale and to the return.
void rembourser_au_compte(db::Curseur& cur, std::int64_t sale_id, std::int64_t return_id,
                          double montant, const std::string& mode,
                          const std::optional<std::string>& vendeur) {
    if (!mode_credit(paiements::lire_modes(cur), mode))
        return;
    const auto client_id = creances::client_de_vente(cur, sale_id);
    if (!client_id)
        throw ErreurMetier(
            "Cette vente n'est au compte d'aucun client : choisissez un autre "
            "mode de remboursement.");
    const double m = arrondi(montant);
    creances::imputer(cur, *client_id, -m, false, false, false);
    creances::LigneEcriture l;
    l.client_id = *client_id;
    l.date = horloge::maintenant_iso();
    l.type = RETOUR;
    l.montant = -m;
    l.sale_id = sale_id;
    l.return_id = return_id;
    l.mode = mode;
    l.auteur = vendeur;
    creances::inserer_ecriture(cur, l);
}

}  // namespace detail

// Offers the first active credit mode, in lire_modes' order, but only for a sale attached to a
// customer; otherwise none.
std::optional<std::string> mode_du_compte(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) -> std::optional<std::string> {
        if (!creances::client_de_vente(cur, sale_id))
            return std::nullopt;
        for (const paiements::ModePaiement& m : paiements::lire_modes(cur))
            if (m.credit && m.actif)
                return m.nom;
        return std::nullopt;
    });
}

// The search text is folded, then trimmed. For each customer with a positive balance, the ledger
// is read and aged to find doit_depuis, which costs one read per debtor.
std::vector<Client> lister_clients(const std::string& recherche, bool debiteurs, bool actifs) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<Client> r;
        const std::string jour = aujourd_hui();
        for (const creances::LigneClient& l :
             creances::clients(cur, texte::trim(texte::replier(recherche)), debiteurs, actifs)) {
            Client c = client_depuis(l);
            if (c.solde > 0)
                c.doit_depuis = detail::vieillir(ecritures_de(cur, c.id), jour).doit_depuis;
            r.push_back(std::move(c));
        }
        return r;
    });
}

// Returns none when the id matches no customer; doit_depuis is filled in only for a positive
// balance.
std::optional<Client> client_par_id(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) -> std::optional<Client> {
        auto l = creances::client(cur, id);
        if (!l)
            return std::nullopt;
        Client c = client_depuis(*l);
        if (c.solde > 0)
            c.doit_depuis = detail::vieillir(ecritures_de(cur, id), aujourd_hui()).doit_depuis;
        return c;
    });
}

// A non-zero limit on a new customer needs an administrator. The form is checked and the creation
// time stamped before the cursor opens, and the phone's uniqueness is checked inside it.
std::int64_t creer_client(const SaisieClient& s, const auth::Utilisateur& par) {
    Fiche f = lire_fiche(s);
    if (f.ligne.plafond != 0 && !est_admin(par))
        throw ErreurMetier("Seul un administrateur peut fixer le plafond de crédit.");
    f.ligne.cree_le = horloge::maintenant_iso();
    return db::db_cursor([&](db::Curseur& cur) {
        telephone_libre(cur, f, 0);
        return creances::inserer_client(cur, f.ligne, f.cle, f.recherche);
    });
}

void modifier_client(std::int64_t id, const SaisieClient& s, const auth::Utilisateur& par) {
    Fiche f = lire_fiche(s);
    db::db_cursor([&](db::Curseur& cur) {
        const creances::LigneClient avant = client_exige(cur, id);
        // The stored limit is rounded before the comparison, so saving the same limit again needs
        // no administrator.
        if (arrondi(avant.plafond) != f.ligne.plafond && !est_admin(par))
            throw ErreurMetier("Seul un administrateur peut changer le plafond de crédit.");
        telephone_libre(cur, f, id);
        f.ligne.id = id;
        // The form carries no active flag, so the stored one is kept.
        f.ligne.actif = avant.actif;
        creances::modifier_client(cur, f.ligne, f.cle, f.recherche);
    });
}

// Only an administrator may do this, and the customer must exist.
void activer_client(std::int64_t id, bool actif, const auth::Utilisateur& par) {
    if (!est_admin(par))
        throw ErreurMetier("Seul un administrateur peut désactiver ou réactiver un client.");
    db::db_cursor([&](db::Curseur& cur) {
        client_exige(cur, id);
        creances::activer(cur, id, actif);
    });
}

// A statement between two days. With a start date, the opening balance is the sum of everything
// before it; without one, it is 0. The closing balance adds each entry in turn, rounding at each
// step, so an opening of 50 with +30 then -20 closes at 60.
Releve releve(std::int64_t client_id, const std::optional<std::string>& debut,
              const std::optional<std::string>& fin) {
    // Named, not bound: a lambda may not capture a structured binding everywhere.
    const auto bornes = caisse::bornes_jours(debut, fin);
    const std::string& de = bornes.first;
    const std::string& a = bornes.second;
    return db::db_lecture([&](db::Curseur& cur) {
        Releve r;
        r.client = client_depuis(client_exige(cur, client_id));
        r.debut = debut.value_or("");
        r.fin = fin.value_or("");
        r.solde_ouverture =
            r.debut.empty() ? 0.0 : arrondi(creances::somme_avant(cur, client_id, de));
        r.ecritures = ecritures_de(cur, client_id, de, a);
        double solde = r.solde_ouverture;
        for (const Ecriture& e : r.ecritures)
            solde = arrondi(solde + e.montant);
        r.solde_cloture = solde;
        return r;
    });
}

// Every customer's entries between the two days, as caisse::bornes_jours resolves them.
std::vector<Ecriture> ecritures_periode(const std::optional<std::string>& debut,
                                        const std::optional<std::string>& fin) {
    const auto bornes = caisse::bornes_jours(debut, fin);
    return db::db_lecture([&](db::Curseur& cur) {
        return creances::ecritures_entre(cur, bornes.first, bornes.second);
    });
}

// Ages the debt at the given day, or at today when none is given.
Anciennete anciennete(std::int64_t client_id, const std::optional<std::string>& jour) {
    return db::db_lecture([&](db::Curseur& cur) {
        return detail::vieillir(ecritures_de(cur, client_id), jour.value_or(aujourd_hui()));
    });
}

// Customers come from creances::clients with debiteurs set and actifs unset, and each is aged at
// the chosen day. They are sorted from largest balance down; the stable sort keeps the store's
// order for equal balances.
std::vector<Creance> creances(const std::optional<std::string>& jour) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<Creance> r;
        for (const creances::LigneClient& l : creances::clients(cur, "", true, false)) {
            Creance c{client_depuis(l),
                      detail::vieillir(ecritures_de(cur, l.id), jour.value_or(aujourd_hui()))};
            c.client.doit_depuis = c.anciennete.doit_depuis;
            r.push_back(std::move(c));
        }
        std::stable_sort(r.begin(), r.end(), [](const Creance& a, const Creance& b) {
            return a.client.solde > b.client.solde;
        });
        return r;
    });
}

// Checks an over-limit authorisation before the sale's transaction starts: wrong credentials and
// non-admin users are refused, and the authoriser's username is passed on. Without an
// authorisation none is passed, and a sale over the limit then throws PlafondDepasse.
VenteACredit finaliser_vente_a_credit(const std::vector<sales::LignePanier>& panier,
                                      const std::vector<paiements::Paiement>& payes,
                                      std::int64_t client_id,
                                      const std::optional<std::string>& vendeur,
                                      const std::optional<std::int64_t>& session_id,
                                      const std::optional<Autorisation>& autorisation,
                                      const sales::Conditions& conditions) {
    // The administrator's password is checked, with its lock-out, before the sale's scope.
    std::optional<std::string> autorise_par;
    if (autorisation) {
        auto admin = auth::authentifier(autorisation->nom_utilisateur, autorisation->mdp);
        if (!admin)
            throw ErreurMetier("Nom ou mot de passe de l'administrateur incorrect.");
        if (!est_admin(*admin))
            throw ErreurMetier("Seul un administrateur peut autoriser un dépassement du plafond.");
        autorise_par = admin->nom_utilisateur;
    }
    return detail::vendre_a_credit(panier, payes, client_id, vendeur, session_id, autorise_par,
                                   conditions);
}

namespace detail {

// Records a sale partly or wholly on a customer's account in one transaction. The modes are read
// once, and the payments given must include some credit part. The customer must be active, and the
// paid sale is written first. Only then is the credit part, taken from the payments as recorded,
// charged to the account and logged.
VenteACredit vendre_a_credit(const std::vector<sales::LignePanier>& panier,
                             const std::vector<paiements::Paiement>& payes, std::int64_t client_id,
                             const std::optional<std::string>& vendeur,
                             const std::optional<std::int64_t>& session_id,
                             const std::optional<std::string>& autorise_par,
                             const sales::Conditions& conditions) {
    return db::db_cursor([&](db::Curseur& cur) {
        const std::vector<paiements::ModePaiement> modes = paiements::lire_modes(cur);
        if (part_credit(payes, modes) <= 0)
            throw ErreurMetier("Aucun paiement à crédit dans cette vente.");
        const creances::LigneClient c = client_exige(cur, client_id);
        if (!c.actif)
            throw ErreurMetier("Le client « " + c.nom + " » est désactivé.");

        paiements::Encaissement e;
        VenteACredit r;
        r.vente =
            paiements::ecrire_vente_payee(cur, panier, payes, vendeur, session_id, e, conditions);
        // A sale already recorded returns here, before the account is touched, leaving a_credit
        // and nouveau_solde unset in this call.
        if (r.vente.deja_enregistree)
            return r;  // its charge went in with it
        // Taken from e.paiements, the payments as written with the sale, rather than from the
        // payments asked for.
        r.a_credit = part_credit(e.paiements, modes);
        creances::rattacher_vente(cur, r.vente.id, client_id);

        // The limit is the statement's own condition: two tills charging one customer are
        // each checked against the other's charge.
        bool autorise = false;
        if (!creances::imputer(cur, client_id, r.a_credit, true, true, false)) {
            if (!autorise_par) {
                // The message quotes the balance as re-read inside the transaction, which may
                // include another till's charge.
                const creances::LigneClient maintenant = client_exige(cur, client_id);
                throw PlafondDepasse(
                    "Plafond de crédit dépassé pour « " + c.nom + " » : il doit " +
                    config::format_prix(arrondi(maintenant.solde)) + " pour un plafond de " +
                    config::format_prix(maintenant.plafond) + ", cette vente ajoute " +
                    config::format_prix(r.a_credit) + ". Un administrateur peut l'autoriser.");
            }
            // The retry differs only in its second flag, and its failure is reported as a
            // deactivated customer.
            if (!creances::imputer(cur, client_id, r.a_credit, true, false, false))
                throw ErreurMetier("Le client « " + c.nom + " » est désactivé.");
            autorise = true;
        }
        std::string mode;
        // When several payments are in credit modes, the last one's mode is recorded.
        for (const paiements::Paiement& p : e.paiements)
            if (detail::mode_credit(modes, p.mode))
                mode = p.mode;
        creances::LigneEcriture l;
        l.client_id = client_id;
        l.date = horloge::maintenant_iso();
        l.type = VENTE_A_CREDIT;
        l.montant = r.a_credit;
        l.sale_id = r.vente.id;
        l.mode = mode;
        l.session_id = session_id;
        l.auteur = vendeur;
        if (autorise)
            l.autorise_par = autorise_par;
        const std::int64_t id = creances::inserer_ecriture(cur, l);
        // The new balance is the sum up to this entry, so entries made later by other tills are
        // not counted.
        r.nouveau_solde = arrondi(creances::somme_jusqua(cur, client_id, id));
        return r;
    });
}

}  // namespace detail

// Takes a payment toward a customer's debt. The amount must pass the bounds check and be positive
// once rounded, and with no session given, the cashier's open session is used. Inside the
// transaction, the mode must exist, be active and not be a credit mode; a reference is required
// where the mode asks for one; and the session must exist and still be open.
std::int64_t encaisser_reglement(std::int64_t client_id, double montant, const std::string& mode,
                                 const std::optional<std::string>& reference,
                                 const auth::Utilisateur& par,
                                 const std::optional<std::int64_t>& session_id) {
    bornes::verifier_montant(montant, "le montant du règlement");
    const double du = arrondi(montant);
    if (!std::isfinite(montant) || du <= 0)
        throw ErreurMetier("Le montant du règlement doit être positif.");
    const std::string nom_mode = texte::trim(mode);
    std::optional<std::int64_t> session = session_id;
    // Taken at the cashier's open drawer, and counted with it; cash needs one.
    if (!session && !par.nom_utilisateur.empty()) {
        if (auto s = caisse::session_ouverte(par.nom_utilisateur))
            session = s->id;
    }
    // A cash payment with no open drawer is refused before any store access, while other modes may
    // go through without a session.
    if (nom_mode == paiements::ESPECES && !session)
        throw ErreurMetier(
            "Ouvrez d'abord la caisse : un règlement en espèces entre dans le tiroir.");
    return db::db_cursor([&](db::Curseur& cur) {
        const auto modes = paiements::lire_modes(cur);
        auto m = std::find_if(modes.begin(), modes.end(),
                              [&](const paiements::ModePaiement& x) { return x.nom == nom_mode; });
        if (m == modes.end() || !m->actif)
            throw ErreurMetier("Mode de paiement inconnu : « " + nom_mode + " ».");
        if (m->credit)
            throw ErreurMetier("Un règlement ne peut pas être payé à crédit.");
        std::optional<std::string> ref;
        // A blank reference is treated as none.
        if (reference && !texte::est_blanc(*reference))
            ref = texte::trim(*reference);
        if (m->reference_requise && !ref)
            throw ErreurMetier("La référence de transaction est obligatoire pour « " + m->nom +
                               " ».");
        if (session) {
            auto s = db::caisses::session(cur, *session);
            if (!s)
                throw ErreurMetier("Session de caisse introuvable.");
            if (s->cloture)
                throw ErreurMetier("Cette caisse est clôturée : ouvrez-en une nouvelle.");
        }
        const creances::LigneClient c = client_exige(cur, client_id);
        // A false return is read as the payment exceeding what is owed, and the message quotes the
        // balance, shown as 0 when it is negative.
        if (!creances::imputer(cur, client_id, -du, false, false, true)) {
            const creances::LigneClient maintenant = client_exige(cur, client_id);
            throw ErreurMetier(
                "Le règlement de " + config::format_prix(du) + " dépasse ce que « " + c.nom +
                " » doit (" + config::format_prix(std::max(0.0, arrondi(maintenant.solde))) + ").");
        }
        creances::LigneEcriture l;
        l.client_id = client_id;
        l.date = horloge::maintenant_iso();
        l.type = REMBOURSEMENT;
        // Stored as a negative amount, because it lowers the debt.
        l.montant = -du;
        l.mode = nom_mode;
        l.reference = ref;
        l.session_id = session;
        l.auteur = par.auteur();
        return creances::inserer_ecriture(cur, l);
    });
}

// Lets an administrator move a balance either way, with a reason: a positive amount raises the
// debt and a negative one lowers it. An amount that rounds to zero or a blank reason is refused,
// and the reason is stored trimmed.
std::int64_t ajuster(std::int64_t client_id, double montant, const std::string& motif,
                     const auth::Utilisateur& par) {
    if (!est_admin(par))
        throw ErreurMetier("Seul un administrateur peut ajuster le compte d'un client.");
    bornes::verifier_montant(montant, "le montant de l'ajustement");
    const double m = arrondi(montant);
    if (!std::isfinite(montant) || m == 0)
        throw ErreurMetier("Le montant de l'ajustement ne peut pas être nul.");
    if (texte::est_blanc(motif))
        throw ErreurMetier("Le motif de l'ajustement est obligatoire.");
    return db::db_cursor([&](db::Curseur& cur) {
        client_exige(cur, client_id);
        creances::imputer(cur, client_id, m, false, false, false);
        creances::LigneEcriture l;
        l.client_id = client_id;
        l.date = horloge::maintenant_iso();
        l.type = AJUSTEMENT;
        l.montant = m;
        l.auteur = par.auteur();
        l.motif = texte::trim(motif);
        return creances::inserer_ecriture(cur, l);
    });
}

std::optional<Ecriture> ecriture_par_id(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) { return creances::ecriture(cur, id); });
}

// Returns none when the sale has no charge or its customer is gone. The balance returned is the
// one right after that charge, not the current one.
std::optional<CreditVente> credit_de_vente(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) -> std::optional<CreditVente> {
        auto e = creances::charge_de_vente(cur, sale_id);
        if (!e)
            return std::nullopt;
        auto c = creances::client(cur, e->client_id);
        if (!c)
            return std::nullopt;
        return CreditVente{client_depuis(*c), arrondi(e->montant),
                           arrondi(creances::somme_jusqua(cur, e->client_id, e->id))};
    });
}

// Three or four receipt lines, each fitted to largeur_car characters; the phone line appears only
// when the customer has one.
std::vector<std::string> lignes_ticket(const CreditVente& c, std::int64_t largeur_car) {
    std::vector<std::string> l;
    l.push_back(paiements::ligne_texte("Client", c.client.nom, largeur_car));
    if (c.client.telephone)
        l.push_back(paiements::ligne_texte("Tél.", *c.client.telephone, largeur_car));
    l.push_back(paiements::ligne_montant("Mis sur le compte", c.a_credit, largeur_car));
    l.push_back(paiements::ligne_montant("Nouveau solde dû", c.solde_apres, largeur_car));
    return l;
}

}  // namespace clients
