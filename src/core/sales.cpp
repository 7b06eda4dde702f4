#include "core/sales.h"

#include <openssl/rand.h>

#include <array>
#include <map>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "database/comptes.h"
#include "database/db.h"
#include "database/stock.h"
#include "database/ventes.h"

namespace sales {

namespace {

// What the check pass read of a product; its purchase price becomes the line's unit cost.
using Stock = db::ventes::ProduitVendable;

Vente vente_depuis(db::ventes::Vente l) {
    Vente v;
    v.id = l.id;
    v.date = std::move(l.date);
    v.total = l.total;
    v.mode_paiement = l.mode_paiement.value_or("");
    v.vendeur = std::move(l.vendeur);
    v.remise_ticket = l.remise_ticket;
    v.gros = l.gros;
    v.remise_autorisee_par = std::move(l.remise_autorisee_par);
    v.caisse = std::move(l.caisse);
    return v;
}

// The seller's role; a sale without a known seller has the cashier's limit.
std::string role_vendeur(db::Curseur& cur, const std::optional<std::string>& vendeur) {
    if (!vendeur)
        return "vendeur";
    return db::comptes::role(cur, *vendeur).value_or("vendeur");
}

// Whether the till saw enough stock for `voulu` units of the product when it scanned them.
bool vu_suffisant(const std::vector<LignePanier>& panier, std::int64_t product_id,
                  std::int64_t voulu) {
    for (const LignePanier& l : panier)
        if (l.product_id == product_id && l.stock_vu && *l.stock_vu >= voulu)
            return true;
    return false;
}

}  // namespace

std::string nouvelle_cle() {
    std::array<unsigned char, 16> o{};
    if (RAND_bytes(o.data(), static_cast<int>(o.size())) != 1)
        throw std::runtime_error("Le générateur aléatoire du système ne répond pas.");
    o[6] = static_cast<unsigned char>((o[6] & 0x0f) | 0x40);  // version 4
    o[8] = static_cast<unsigned char>((o[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string cle;
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            cle += '-';
        cle += hex[o[i] >> 4];
        cle += hex[o[i] & 0x0f];
    }
    return cle;
}

std::string texte_vendu_ailleurs(const std::string& nom) {
    return "Stock insuffisant pour « " + nom + " » : vendu sur une autre caisse.";
}

std::pair<std::int64_t, double> finaliser_vente(const std::vector<LignePanier>& panier,
                                                const std::string& mode_paiement,
                                                const std::optional<std::string>& vendeur,
                                                const Conditions& conditions) {
    if (panier.empty())
        throw ErreurMetier("Le panier est vide.");
    return db::db_cursor([&](db::Curseur& cur) {
        return detail::ecrire_vente(cur, panier, mode_paiement, vendeur, conditions);
    });
}

namespace detail {

std::optional<std::pair<std::int64_t, double>> vente_par_cle(db::Curseur& cur,
                                                             const std::string& cle) {
    return db::ventes::par_cle(cur, cle);
}

double total_panier(const std::vector<LignePanier>& panier) {
    double total = 0.0;
    for (const LignePanier& ligne : panier)
        total += static_cast<double>(ligne.quantite) * ligne.prix_unitaire;
    return total;
}

remises::Tarif tarif_panier(const std::vector<LignePanier>& panier, double remise_ticket) {
    std::vector<remises::LigneATarifer> lignes;
    for (const LignePanier& ligne : panier)
        lignes.push_back({static_cast<double>(ligne.quantite) * ligne.prix_unitaire, ligne.remise});
    return remises::tarifer(lignes, remise_ticket);
}

std::pair<std::int64_t, double> ecrire_vente(db::Curseur& cur,
                                             const std::vector<LignePanier>& panier,
                                             const std::string& mode_paiement,
                                             const std::optional<std::string>& vendeur,
                                             const Conditions& conditions) {
    if (panier.empty())
        throw ErreurMetier("Le panier est vide.");
    // A retry of a sale whose commit reached the store before the connection went.
    if (conditions.cle)
        if (auto deja = vente_par_cle(cur, *conditions.cle))
            return *deja;

    // Several lines of one product draw on one stock: each is checked against their sum.
    std::map<std::int64_t, std::int64_t> demande;
    for (const LignePanier& ligne : panier) {
        std::int64_t& somme = demande[ligne.product_id];
        if (__builtin_add_overflow(somme, ligne.quantite, &somme))
            throw ErreurMetier("Quantité demandée trop grande dans le panier.");
    }

    // Check pass, in cart order: nothing is written before every line has passed.
    std::map<std::int64_t, Stock> stocks;
    for (const LignePanier& ligne : panier) {
        auto trouve = stocks.find(ligne.product_id);
        if (trouve == stocks.end()) {
            // An archived product has left the catalogue: it is not sold any more.
            auto p = db::ventes::produit_vendable(cur, ligne.product_id);
            if (!p)
                throw ErreurMetier("Produit introuvable dans le panier.");
            trouve = stocks.emplace(ligne.product_id, std::move(*p)).first;
        }
        const Stock& s = trouve->second;
        if (ligne.quantite < 1)
            throw ErreurMetier("Quantité invalide pour « " + s.nom + " ».");
        bornes::verifier_quantite(ligne.quantite, "« " + s.nom + " »");
        bornes::verifier_montant(ligne.prix_unitaire, "le prix de « " + s.nom + " »", true);
        const std::int64_t voulu = demande[ligne.product_id];
        if (s.quantite < voulu && vu_suffisant(panier, ligne.product_id, voulu))
            throw ErreurMetier(texte_vendu_ailleurs(s.nom));
        if (s.quantite < voulu)
            throw ErreurMetier("Stock insuffisant pour « " + s.nom +
                               " » (disponible : " + std::to_string(s.quantite) +
                               ", demandé : " + std::to_string(voulu) + ").");
    }

    bornes::verifier_montant(total_panier(panier), "le total de la vente");
    const remises::Tarif tarif = tarif_panier(panier, conditions.remise_ticket);
    const double total = tarif.net;

    // Beyond the seller's limit, or a reduced line (discounted, or at a wholesale price)
    // below its cost: an administrator's authorisation or nothing is written. A retail
    // price the caller sets itself is the catalogue's business, not a discount.
    std::vector<remises::LigneControlee> controle;
    bool remisee = false;
    for (std::size_t i = 0; i < panier.size(); ++i) {
        const LignePanier& ligne = panier[i];
        const remises::LigneTarifee& t = tarif.lignes[i];
        const Stock& s = stocks[ligne.product_id];
        const double remise = t.remise + t.remise_ticket;
        remisee = remisee || remise > 0;
        controle.push_back({s.nom, t.brut, remise, t.net,
                            static_cast<double>(ligne.quantite) * s.prix_achat,
                            remise > 0 || (conditions.gros && ligne.prix_unitaire < s.prix_vente)});
    }
    // The seller's limit matters only to a discounted line: without one, it is not read.
    const auto motif_autorisation = remises::motif_autorisation(
        controle,
        remisee ? remises::remise_maximale(cur, role_vendeur(cur, vendeur)) : std::nullopt);
    if (motif_autorisation && !conditions.autorisation)
        throw ErreurMetier(*motif_autorisation);
    std::optional<std::string> autorisee_par;
    if (motif_autorisation)
        autorisee_par = conditions.autorisation->par();

    db::ventes::Vente nouvelle;
    nouvelle.date = horloge::maintenant_iso();
    nouvelle.total = total;
    nouvelle.mode_paiement = mode_paiement;
    nouvelle.vendeur = vendeur;
    nouvelle.remise_ticket = tarif.remise_ticket;
    nouvelle.gros = conditions.gros;
    nouvelle.remise_autorisee_par = autorisee_par;
    nouvelle.caisse = config::CAISSE;
    nouvelle.cle = conditions.cle;
    const std::int64_t sale_id = db::ventes::inserer(cur, nouvelle);
    const std::string motif = "Vente #" + std::to_string(sale_id);

    // Stock goes down once per product, in id order so that two tills lock the same rows
    // in the same order, and only while enough remains: another till may have sold the
    // last units since the check.
    if (const auto manque = db::ventes::retirer_stock(cur, demande)) {
        const std::int64_t product_id = *manque;
        const std::int64_t voulu = demande[product_id];
        const std::int64_t reste = db::stock::quantite(cur, product_id).value_or(0);
        // The till saw enough when it scanned: another till sold the units since.
        if (vu_suffisant(panier, product_id, voulu))
            throw ErreurMetier(texte_vendu_ailleurs(stocks[product_id].nom));
        throw ErreurMetier("Stock insuffisant pour « " + stocks[product_id].nom +
                           " » (disponible : " + std::to_string(reste) +
                           ", demandé : " + std::to_string(voulu) + ").");
    }

    std::vector<db::ventes::LigneVente> lignes;
    for (std::size_t i = 0; i < panier.size(); ++i) {
        const LignePanier& ligne = panier[i];
        // The net is what margins and refunds read; the unit price is its share per item.
        const remises::LigneTarifee& t = tarif.lignes[i];
        const bool reduite = t.remise > 0 || t.remise_ticket > 0;
        db::ventes::LigneVente l;
        l.product_id = ligne.product_id;
        l.quantite = ligne.quantite;
        l.prix_unitaire =
            reduite ? t.net / static_cast<double>(ligne.quantite) : ligne.prix_unitaire;
        l.cout_unitaire = stocks[ligne.product_id].prix_achat;
        l.sous_total = t.net;
        l.prix_catalogue = ligne.prix_unitaire;
        l.remise = t.remise;
        l.remise_ticket = t.remise_ticket;
        lignes.push_back(std::move(l));
    }
    db::ventes::inserer_lignes(cur, sale_id, lignes, motif, horloge::maintenant_iso());
    return std::pair{sale_id, total};
}

VentesDuJour ventes_du_jour(db::Curseur& cur) {
    // Today's dates sort from the day key to the key with its last digit raised: a range of
    // the index on sales(date).
    // Today's refunds come off the revenue, whatever the day of the sales they return.
    const std::string jour = horloge::aujourdhui();
    std::string lendemain = jour;
    ++lendemain.back();
    const auto l = db::ventes::periode(cur, jour, lendemain);
    const double somme = l.somme - l.rembourse;
    return {l.nombre, config::lire_decimal(config::fixe(somme, 2)).value_or(0.0)};
}

std::vector<Vente> historique_ventes(db::Curseur& cur, std::int64_t limite) {
    std::vector<Vente> ventes;
    for (db::ventes::Vente& v : db::ventes::dernieres(cur, limite))
        ventes.push_back(vente_depuis(std::move(v)));
    return ventes;
}

}  // namespace detail

VentesDuJour ventes_du_jour() {
    return db::db_lecture([](db::Curseur& cur) { return detail::ventes_du_jour(cur); });
}

DetailVente detail_vente(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        DetailVente detail;
        auto v = db::ventes::vente(cur, sale_id);
        if (!v)
            return detail;
        detail.vente = vente_depuis(std::move(*v));
        for (db::ventes::LigneVente& l : db::ventes::lignes(cur, sale_id)) {
            LigneDetailVente ligne;
            ligne.id = l.id;
            ligne.sale_id = l.sale_id;
            ligne.product_id = l.product_id;
            ligne.quantite = l.quantite;
            ligne.prix_unitaire = l.prix_unitaire;
            ligne.cout_unitaire = l.cout_unitaire;
            ligne.sous_total = l.sous_total;
            ligne.prix_catalogue = l.prix_catalogue.value_or(ligne.prix_unitaire);
            ligne.remise = l.remise;
            ligne.remise_ticket = l.remise_ticket;
            ligne.nom = std::move(l.nom);
            ligne.sku = std::move(l.sku);
            detail.lignes.push_back(std::move(ligne));
        }
        return detail;
    });
}

std::vector<Vente> historique_ventes(std::int64_t limite) {
    return db::db_lecture([&](db::Curseur& cur) { return detail::historique_ventes(cur, limite); });
}

std::optional<std::int64_t> derniere_vente() {
    return db::db_cursor([](db::Curseur& cur) { return db::ventes::derniere_id(cur); });
}

}  // namespace sales
