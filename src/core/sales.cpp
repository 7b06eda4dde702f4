#include "core/sales.h"

#include <openssl/rand.h>

#include <array>
#include <map>

#include "base/bornes.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "database/db.h"

namespace sales {

namespace {

struct Stock {
    std::string nom;
    std::int64_t quantite = 0;
    double prix_achat = 0.0;  // frozen as the line's unit cost (NULL reads as 0)
    double prix_vente = 0.0;
};

Vente vente_depuis(const db::Ligne& l) {
    Vente v;
    v.id = l.entier("id");
    v.date = l.texte("date");
    v.total = l.reel("total");
    v.mode_paiement = l.texte("mode_paiement");
    v.vendeur = l.texte_opt("vendeur");
    v.remise_ticket = l.reel("remise_ticket");
    v.gros = l.entier("gros") != 0;
    v.remise_autorisee_par = l.texte_opt("remise_autorisee_par");
    v.caisse = l.texte("caisse");
    return v;
}

// The seller's role; a sale without a known seller has the cashier's limit.
std::string role_vendeur(db::Curseur& cur, const std::optional<std::string>& vendeur) {
    if (!vendeur)
        return "vendeur";
    return cur.scalaire<std::string>("SELECT role FROM users WHERE nom_utilisateur = ?", *vendeur)
        .value_or("vendeur");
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
    auto l = cur.un("SELECT id, total FROM sales WHERE cle_vente = ?", cle);
    if (!l)
        return std::nullopt;
    return std::pair{l->entier("id"), l->reel("total")};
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
            auto p = cur.un(
                "SELECT nom, quantite, prix_achat, prix_vente FROM products WHERE id = ?"
                " AND archive = 0",
                ligne.product_id);
            if (!p)
                throw ErreurMetier("Produit introuvable dans le panier.");
            trouve =
                stocks
                    .emplace(ligne.product_id, Stock{p->texte("nom"), p->entier("quantite"),
                                                     p->reel("prix_achat"), p->reel("prix_vente")})
                    .first;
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
    for (std::size_t i = 0; i < panier.size(); ++i) {
        const LignePanier& ligne = panier[i];
        const remises::LigneTarifee& t = tarif.lignes[i];
        const Stock& s = stocks[ligne.product_id];
        const double remise = t.remise + t.remise_ticket;
        controle.push_back({s.nom, t.brut, remise, t.net,
                            static_cast<double>(ligne.quantite) * s.prix_achat,
                            remise > 0 || (conditions.gros && ligne.prix_unitaire < s.prix_vente)});
    }
    const auto motif_autorisation = remises::motif_autorisation(
        controle, remises::remise_maximale(cur, role_vendeur(cur, vendeur)));
    if (motif_autorisation && !conditions.autorisation)
        throw ErreurMetier(*motif_autorisation);
    std::optional<std::string> autorisee_par;
    if (motif_autorisation)
        autorisee_par = conditions.autorisation->par();

    const std::int64_t sale_id = cur.inserer(
        "INSERT INTO sales (date, total, mode_paiement, vendeur, remise_ticket, gros,"
        " remise_autorisee_par, caisse, cle_vente) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " RETURNING id",
        horloge::maintenant_iso(), total, mode_paiement, vendeur, tarif.remise_ticket,
        conditions.gros, autorisee_par, config::CAISSE, conditions.cle);
    const std::string motif = "Vente #" + std::to_string(sale_id);

    // Stock goes down once per product, in id order so that two tills lock the same rows
    // in the same order, and only while enough remains: another till may have sold the
    // last units since the check.
    auto baisse =
        cur.requete("UPDATE products SET quantite = quantite - ? WHERE id = ? AND quantite >= ?");
    for (const auto& [product_id, voulu] : demande) {
        if (db::Curseur::relancer(baisse, voulu, product_id, voulu) != 1) {
            const std::int64_t reste =
                cur.scalaire<std::int64_t>("SELECT quantite FROM products WHERE id = ?", product_id)
                    .value_or(0);
            // The till saw enough when it scanned: another till sold the units since.
            if (vu_suffisant(panier, product_id, voulu))
                throw ErreurMetier(texte_vendu_ailleurs(stocks[product_id].nom));
            throw ErreurMetier("Stock insuffisant pour « " + stocks[product_id].nom +
                               " » (disponible : " + std::to_string(reste) +
                               ", demandé : " + std::to_string(voulu) + ").");
        }
    }

    auto article = cur.requete(
        "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, cout_unitaire,"
        " sous_total, prix_catalogue, remise, remise_ticket) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto mouvement = cur.requete(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
        " VALUES (?, 'sortie', ?, ?, ?)");
    for (std::size_t i = 0; i < panier.size(); ++i) {
        const LignePanier& ligne = panier[i];
        // The net is what margins and refunds read; the unit price is its share per item.
        const remises::LigneTarifee& t = tarif.lignes[i];
        const bool reduite = t.remise > 0 || t.remise_ticket > 0;
        const double unitaire =
            reduite ? t.net / static_cast<double>(ligne.quantite) : ligne.prix_unitaire;
        db::Curseur::relancer(article, sale_id, ligne.product_id, ligne.quantite, unitaire,
                              stocks[ligne.product_id].prix_achat, t.net, ligne.prix_unitaire,
                              t.remise, t.remise_ticket);
        db::Curseur::relancer(mouvement, ligne.product_id, ligne.quantite, motif,
                              horloge::maintenant_iso());
    }
    return std::pair{sale_id, total};
}

}  // namespace detail

VentesDuJour ventes_du_jour() {
    auto l = db::db_lecture([](db::Curseur& cur) {
        // Today's dates sort from the day key to the key with its last digit raised: a
        // range of the index on sales(date).
        // Today's refunds come off the revenue, whatever the day of the sales they return.
        const std::string jour = horloge::aujourdhui();
        std::string lendemain = jour;
        ++lendemain.back();
        return cur.un(
            "SELECT COUNT(*) AS nombre, COALESCE(SUM(total), 0) AS somme,"
            " (SELECT COALESCE(SUM(total), 0) FROM sale_returns WHERE date >= ? AND date < ?)"
            " AS rembourse FROM sales WHERE date >= ? AND date < ?",
            jour, lendemain, jour, lendemain);
    });
    const double somme = l->reel("somme") - l->reel("rembourse");
    return {l->entier("nombre"),
            config::detail::lire_nombre(config::detail::fixe(somme, 2)).value_or(0.0)};
}

DetailVente detail_vente(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        DetailVente detail;
        auto v = cur.un("SELECT * FROM sales WHERE id = ?", sale_id);
        if (!v)
            return detail;
        detail.vente = vente_depuis(*v);
        for (const db::Ligne& l : cur.tous("SELECT si.*, p.nom AS nom, p.sku AS sku "
                                           "FROM sale_items si "
                                           "JOIN products p ON p.id = si.product_id "
                                           "WHERE si.sale_id = ? ORDER BY si.id",
                                           sale_id)) {
            LigneDetailVente ligne;
            ligne.id = l.entier("id");
            ligne.sale_id = l.entier("sale_id");
            ligne.product_id = l.entier("product_id");
            ligne.quantite = l.entier("quantite");
            ligne.prix_unitaire = l.reel("prix_unitaire");
            ligne.cout_unitaire = l.reel("cout_unitaire");
            ligne.sous_total = l.reel("sous_total");
            ligne.prix_catalogue = l.reel_opt("prix_catalogue").value_or(ligne.prix_unitaire);
            ligne.remise = l.reel("remise");
            ligne.remise_ticket = l.reel("remise_ticket");
            ligne.nom = l.texte("nom");
            ligne.sku = l.texte("sku");
            detail.lignes.push_back(std::move(ligne));
        }
        return detail;
    });
}

std::vector<Vente> historique_ventes(std::int64_t limite) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<Vente> ventes;
        for (const db::Ligne& l :
             cur.tous("SELECT * FROM sales ORDER BY date DESC, id DESC LIMIT ?", limite))
            ventes.push_back(vente_depuis(l));
        return ventes;
    });
}

std::optional<std::int64_t> derniere_vente() {
    return db::db_cursor(
        [](db::Curseur& cur) { return cur.scalaire<std::int64_t>("SELECT MAX(id) FROM sales"); });
}

}  // namespace sales
