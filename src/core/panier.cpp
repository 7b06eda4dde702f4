/*
 * Holds the checkout cart as entries in order of first addition, plus a ticket discount and a
 * wholesale flag. Every change of quantity or price mode ends in revoir_remises, which removes any
 * discount that no longer fits. The discount setters instead test the cart with tarif() and roll
 * back on refusal. tarif() is the single pricing path: lignes_vente, conditions,
 * motif_autorisation and total all read its lines by the same index as m_entrees. The free
 * functions read scanned text as a sale reference, a stored code, or "n*code".
 */
#include "core/panier.h"

#include <algorithm>
#include <charconv>

#include "base/erreurs.h"
#include "base/texte.h"
#include "database/models.h"

namespace panier {

// A linear search. The pointer stays valid only until m_entrees changes size.
EntreePanier* Panier::trouver(std::int64_t product_id) {
    for (EntreePanier& e : m_entrees) {
        if (e.produit.id == product_id)
            return &e;
    }
    return nullptr;
}

// Reuses trouver, which changes nothing, through const_cast.
const EntreePanier* Panier::entree(std::int64_t product_id) const {
    return const_cast<Panier*>(this)->trouver(product_id);
}

// Only the cached stock is refreshed; the name and prices keep their scanned values. The ids come
// back in cart order.
std::vector<std::int64_t> Panier::relire_stocks() {
    std::vector<std::int64_t> au_dela;
    for (EntreePanier& e : m_entrees) {
        // A product deleted meanwhile keeps its line: the sale will say what is wrong.
        if (auto p = models::produit_par_id(e.produit.id))
            e.produit.quantite = p->quantite;
        if (e.quantite > e.produit.quantite)
            au_dela.push_back(e.produit.id);
    }
    return au_dela;
}

Panier::Ajout Panier::ajouter(const models::Produit& p, std::int64_t n) {
    EntreePanier* e = trouver(p.id);
    const std::int64_t deja = e ? e->quantite : 0;
    // The cap uses the stock of the record just given, while an existing entry keeps its older
    // record. With a stock of 5, 3 already in the cart and n = 4, 2 are added, and stock_max is
    // returned.
    const std::int64_t possible = std::clamp<std::int64_t>(p.quantite - deja, 0, n);
    if (possible > 0) {
        if (e)
            e->quantite += possible;
        else
            m_entrees.push_back({p, possible, {}});
    }
    // Runs even when nothing was added.
    revoir_remises();
    return possible < n ? Ajout::stock_max : Ajout::ajoute;
}

// Checked in this order: the entry exists, the quantity is at least 1, and the quantity is within
// the entry's own stock.
Panier::Saisie Panier::fixer(std::int64_t product_id, std::int64_t quantite) {
    EntreePanier* e = trouver(product_id);
    if (!e)
        return Saisie::absent;
    if (quantite < 1)
        return Saisie::trop_petite;
    if (quantite > e->produit.quantite)
        return Saisie::au_dela_du_stock;
    e->quantite = quantite;
    revoir_remises();
    return Saisie::faite;
}

Panier::Changement Panier::modifier(std::int64_t product_id, std::int64_t delta) {
    EntreePanier* e = trouver(product_id);
    if (!e)
        return Changement::absent;
    std::int64_t nouvelle = e->quantite + delta;
    // A removal goes through retirer, which reviews the discounts itself.
    if (nouvelle <= 0) {
        retirer(product_id);
        return Changement::retire;
    }
    // The quantity is left unchanged when the new value is refused.
    if (nouvelle > e->produit.quantite)
        return Changement::au_dela_du_stock;
    e->quantite = nouvelle;
    revoir_remises();
    return Changement::fait;
}

bool Panier::retirer(std::int64_t product_id) {
    const bool fait = std::erase_if(m_entrees, [&](const EntreePanier& e) {
                          return e.produit.id == product_id;
                      }) > 0;
    revoir_remises();
    return fait;
}

// With no lines left, no discount can overflow, so revoir_remises is not needed.
void Panier::vider() {
    m_entrees.clear();
    m_remise_ticket = {};
    m_gros = false;
}

double Panier::prix(const EntreePanier& e) const {
    // A line takes the wholesale price only when its product has one.
    return m_gros && e.produit.prix_gros ? *e.produit.prix_gros : e.produit.prix_vente;
}

double Panier::brut(const EntreePanier& e) const {
    return static_cast<double>(e.quantite) * prix(e);
}

void Panier::fixer_remise(std::int64_t product_id, const remises::Remise& r) {
    EntreePanier* e = trouver(product_id);
    if (!e)
        throw ErreurMetier("Choisissez d'abord une ligne du panier.");
    remises::montant(r, brut(*e));  // refuses a discount larger than the line
    const remises::Remise avant = e->remise;
    e->remise = r;
    // On refusal, the previous discount is restored before the error is rethrown.
    try {
        tarif();  // the ticket discount must still fit
    } catch (const ErreurMetier&) {
        e->remise = avant;
        throw;
    }
}

void Panier::fixer_remise_ticket(const remises::Remise& r) {
    const remises::Remise avant = m_remise_ticket;
    m_remise_ticket = r;
    try {
        tarif();
    } catch (const ErreurMetier&) {
        m_remise_ticket = avant;
        throw;
    }
}

// Switching prices changes every line's gross, so amount discounts may no longer fit.
void Panier::passer_en_gros(bool gros) {
    m_gros = gros;
    revoir_remises();
}

// The line discounts are cleared first, so that the tarif() call below can fail only on the ticket
// discount. A discount that no longer fits falls back to a default Remise.
void Panier::revoir_remises() {
    for (EntreePanier& e : m_entrees) {
        try {
            remises::montant(e.remise, brut(e));
        } catch (const ErreurMetier&) {
            e.remise = {};
        }
    }
    if (m_entrees.empty())
        m_remise_ticket = {};
    try {
        tarif();
    } catch (const ErreurMetier&) {
        m_remise_ticket = {};
    }
}

remises::Tarif Panier::tarif() const {
    std::vector<remises::LigneATarifer> lignes;
    for (const EntreePanier& e : m_entrees) {
        const double b = brut(e);
        lignes.push_back({b, remises::montant(e.remise, b)});
    }
    // The ticket discount is measured against the sum of the lines net of their own discounts.
    double sous_total = 0.0;
    for (const remises::LigneATarifer& l : lignes)
        sous_total += l.brut - l.remise;
    return remises::tarifer(lignes, remises::montant(m_remise_ticket, sous_total));
}

std::vector<sales::LignePanier> Panier::lignes_vente() const {
    const remises::Tarif t = tarif();
    std::vector<sales::LignePanier> lignes;
    for (std::size_t i = 0; i < m_entrees.size(); ++i) {
        const EntreePanier& e = m_entrees[i];
        // The line discount is the one tarif() computed, and the stock is the cached one.
        lignes.push_back(
            {e.produit.id, e.quantite, prix(e), t.lignes[i].remise, e.produit.quantite});
    }
    return lignes;
}

sales::Conditions Panier::conditions() const {
    sales::Conditions c;
    c.remise_ticket = tarif().remise_ticket;
    c.gros = m_gros;
    return c;
}

std::optional<std::string> Panier::motif_autorisation(std::optional<double> limite) const {
    const remises::Tarif t = tarif();
    std::vector<remises::LigneControlee> lignes;
    for (std::size_t i = 0; i < m_entrees.size(); ++i) {
        const EntreePanier& e = m_entrees[i];
        const remises::LigneTarifee& l = t.lignes[i];
        // The discount counts both the line's own part and its share of the ticket. The cost uses
        // the purchase price read at the scan. A line is flagged when it is discounted or priced
        // below retail, as wholesale is.
        const double remise = l.remise + l.remise_ticket;
        lignes.push_back({e.produit.nom, l.brut, remise, l.net,
                          static_cast<double>(e.quantite) * e.produit.prix_achat,
                          remise > 0 || prix(e) < e.produit.prix_vente});
    }
    return remises::motif_autorisation(lignes, limite);
}

double Panier::total() const {
    return tarif().net;
}

std::int64_t Panier::articles() const {
    std::int64_t n = 0;
    for (const EntreePanier& e : m_entrees)
        n += e.quantite;
    return n;
}

std::optional<Multiple> lire_multiple(const std::string& texte) {
    const std::size_t etoile = texte.find('*');
    // A star in position 1 to 4 allows at most four digits, so n stays at or below 9999 with no
    // overflow. "12*ABC" gives 12 of "ABC". "*ABC", "12345*X", "3*" and "0*X" are refused.
    if (etoile == std::string::npos || etoile == 0 || etoile > 4 || etoile + 1 >= texte.size())
        return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < etoile; ++i) {
        if (texte[i] < '0' || texte[i] > '9')
            return std::nullopt;
        n = n * 10 + (texte[i] - '0');
    }
    if (n < 1)
        return std::nullopt;
    std::string code = texte::trim(texte.substr(etoile + 1));
    // "3*  " passes the size check but leaves an empty code after trimming.
    if (code.empty())
        return std::nullopt;
    return Multiple{n, code};
}

Reference lire_reference(const std::string& code) {
    Reference r;
    // The prefix is compared in ASCII lowercase. Once it matches, the text counts as a reference
    // even if no number follows.
    if (code.size() < 6 || texte::minuscules_ascii(code.substr(0, 6)) != "vente-")
        return r;
    r.est_reference = true;
    // find('-') finds the prefix's own dash, at index 5.
    std::string nombre = texte::trim(code.substr(code.find('-') + 1));
    std::string_view v = nombre;
    bool negatif = false;
    // The sign is handled here, because from_chars rejects a leading '+'.
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negatif = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() < '0' || v.front() > '9')
        return r;
    std::int64_t id = 0;
    auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), id);
    // The whole rest must be digits. Trailing text or an out-of-range value leaves sale_id empty,
    // so "VENTE-12a" gives no id.
    if (ec == std::errc() && fin == v.data() + v.size())
        r.sale_id = negatif ? -id : id;
    return r;
}

Scan lire_scan(const std::string& texte) {
    Scan s;
    s.code = texte::trim(texte);
    if (s.code.empty())
        return s;
    // A sale reference is checked before any product lookup, so text that starts with "vente-" is
    // never looked up as a product code.
    if (const Reference ref = lire_reference(s.code); ref.est_reference) {
        s.sale_id = ref.sale_id;
        s.sens = ref.sale_id ? Scan::Sens::vente : Scan::Sens::reference_illisible;
        return s;
    }
    s.trouve = models::chercher_code(s.code);
    if (!s.trouve) {
        // "n*CODE" is tried only after the whole text failed as a code, so a stored code
        // containing a star still matches as itself. If the code after the star is also unknown,
        // the quantity and trimmed code are kept and the scan reads introuvable.
        if (auto multiple = lire_multiple(s.code)) {
            s.quantite = multiple->quantite;
            s.code = multiple->code;
            s.trouve = models::chercher_code(s.code);
        }
    }
    if (!s.trouve)
        s.sens = Scan::Sens::introuvable;
    else
        s.sens = s.trouve->produit.quantite <= 0 ? Scan::Sens::rupture : Scan::Sens::produit;
    return s;
}

}  // namespace panier
