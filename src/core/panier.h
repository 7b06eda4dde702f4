#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/remises.h"
#include "core/sales.h"
#include "database/models.h"

// The checkout's cart, without widgets: products in the order they were first added,
// each with the record read by its first scan and a quantity of at least 1.
namespace panier {

struct EntreePanier {
    models::Produit produit;  // as read by the scan that created the entry
    std::int64_t quantite = 1;
    remises::Remise remise;  // on the whole line, as typed
};

class Panier {
public:
    enum class Ajout { ajoute, stock_max };
    // `n` more of the product (a new entry, or a higher quantity), never beyond the stock
    // of the record just read: stock_max when fewer than `n` could be added (maybe none).
    Ajout ajouter(const models::Produit& p, std::int64_t n = 1);
    // The quantity typed for a line, from 1 to the stock of the entry's own record.
    enum class Saisie { faite, au_dela_du_stock, trop_petite, absent };
    Saisie fixer(std::int64_t product_id, std::int64_t quantite);

    enum class Changement { fait, retire, au_dela_du_stock, absent };
    // Quantity + delta: 0 or less removes the entry; above the stock of the entry's own
    // record is refused.
    Changement modifier(std::int64_t product_id, std::int64_t delta);
    bool retirer(std::int64_t product_id);
    // Reads again the stock of each line's product, which another till may have sold
    // (or received) meanwhile: the caps follow it; quantities and prices stay as they
    // are. Returns the lines whose quantity is now above their product's stock.
    std::vector<std::int64_t> relire_stocks();
    // The next customer: no line, no ticket discount, retail prices.
    void vider();

    // Discounts. Refused (ErreurMetier) with nothing changed when larger than the line or
    // the ticket. An amount that no longer fits once the cart shrinks is taken off (the
    // cart shows it); a percentage follows the quantities.
    void fixer_remise(std::int64_t product_id, const remises::Remise& r);
    void fixer_remise_ticket(const remises::Remise& r);
    const remises::Remise& remise_ticket() const { return m_remise_ticket; }
    // Wholesale: lines at their product's wholesale price, where it has one.
    void passer_en_gros(bool gros);
    bool gros() const { return m_gros; }
    // The unit price before discount: wholesale or retail.
    double prix(const EntreePanier& e) const;

    // The cart priced, its lines in the order of entrees().
    remises::Tarif tarif() const;
    // What finaliser_vente records, and the sale's own terms.
    std::vector<sales::LignePanier> lignes_vente() const;
    sales::Conditions conditions() const;
    // Why an administrator must authorise this cart for a seller whose limit is `limite`
    // (remises::motif_autorisation), with the costs read by the scans.
    std::optional<std::string> motif_autorisation(std::optional<double> limite) const;

    const std::vector<EntreePanier>& entrees() const { return m_entrees; }
    const EntreePanier* entree(std::int64_t product_id) const;
    bool vide() const { return m_entrees.empty(); }
    double total() const;  // net of every discount
    std::int64_t articles() const;

private:
    EntreePanier* trouver(std::int64_t product_id);
    double brut(const EntreePanier& e) const;
    void revoir_remises();
    std::vector<EntreePanier> m_entrees;
    remises::Remise m_remise_ticket;
    bool m_gros = false;
};

// "{n}*{code}" with n from 1 to 9999 and a code after the star: n units of that code.
struct Multiple {
    std::int64_t quantite = 1;
    std::string code;
};
std::optional<Multiple> lire_multiple(const std::string& texte);

// A scanned text read as a sale reference: "VENTE-" in any case, then a whole number in
// decimal (blanks around it and a sign allowed).
struct Reference {
    bool est_reference = false;
    std::optional<std::int64_t> sale_id;  // none: unreadable number
};
Reference lire_reference(const std::string& code);

// What a text scanned at the till means. A stored code is read as itself first; otherwise
// "3*CODE" is three of CODE; "VENTE-{id}" opens that sale.
struct Scan {
    enum class Sens {
        vide,                 // nothing but blanks
        vente,                // a readable sale reference: sale_id
        reference_illisible,  // "VENTE-" and no whole number after it
        produit,              // a product in stock: trouve, quantite
        rupture,              // a known product with no unit left: trouve
        introuvable,          // no product carries the code
    };
    Sens sens = Sens::vide;
    std::string code;  // trimmed; the code after the star for "n*CODE"
    std::int64_t quantite = 1;
    std::optional<std::int64_t> sale_id;
    std::optional<models::CodeTrouve> trouve;
};
Scan lire_scan(const std::string& texte);

}  // namespace panier
