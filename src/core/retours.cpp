#include "core/retours.h"

#include <map>

#include "base/codes_barres.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/qr_generator.h"
#include "core/rouleau.h"
#include "core/ticket.h"
#include "database/db.h"

namespace retours {

namespace {

// Brings an archived product back into the catalogue, unless another product took its
// maker code meanwhile. Nothing for a product still in the catalogue.
void ramener_au_catalogue(db::Curseur& cur, std::int64_t product_id) {
    auto p =
        cur.un("SELECT nom, code_barres FROM products WHERE id = ? AND archive = 1", product_id);
    if (!p)
        return;
    if (auto code = p->texte_opt("code_barres"); code && !code->empty()) {
        for (const std::string& c : codes_barres::codes_en_conflit(*code)) {
            auto autre = cur.scalaire<std::string>(
                "SELECT nom FROM products WHERE archive = 0 AND id <> ? AND code_barres = ?",
                product_id, c);
            if (autre)
                throw ErreurMetier("« " + p->texte("nom") +
                                   " » ne peut pas revenir au catalogue : son code-barres est "
                                   "pris par « " +
                                   *autre + " ». Retournez-le sans remise en stock.");
        }
    }
    cur.executer("UPDATE products SET archive = 0 WHERE id = ?", product_id);
}

Retour retour_depuis(const db::Ligne& l) {
    return {l.entier("id"),         l.entier("sale_id"),           l.texte("date"),
            l.texte_opt("vendeur"), l.texte("mode_remboursement"), l.reel("total"),
            l.texte_opt("motif")};
}

// A sale line as a return checks it.
struct LigneVendue {
    std::string nom;
    std::int64_t product_id = 0;
    std::int64_t vendu = 0;
    std::int64_t deja_retourne = 0;
    double prix_unitaire = 0.0;
};

}  // namespace

bool EtatRetours::entierement_retournee() const {
    if (lignes.empty())
        return false;
    for (const LigneRetournable& l : lignes)
        if (l.restant() > 0)
            return false;
    return true;
}

std::vector<std::string> modes_remboursement() {
    // Cash first, whatever its place at the till: most refunds leave the drawer. A refund
    // to an account needs the sale's customer: see the overload by sale.
    std::vector<std::string> modes{paiements::ESPECES};
    for (const paiements::ModePaiement& m : paiements::lister_modes(true))
        if (!m.especes() && !m.credit)
            modes.push_back(m.nom);
    return modes;
}

std::vector<std::string> modes_remboursement(std::int64_t sale_id) {
    std::vector<std::string> modes = modes_remboursement();
    if (auto credit = clients::mode_du_compte(sale_id))
        modes.insert(modes.begin(), *credit);
    return modes;
}

EtatRetours etat_retours(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        EtatRetours etat;
        for (const db::Ligne& l :
             cur.tous("SELECT si.id, si.product_id, p.sku, p.nom, si.quantite, si.prix_unitaire,"
                      " p.archive,"
                      " (SELECT COALESCE(SUM(ri.quantite), 0) FROM return_items ri"
                      "  WHERE ri.sale_item_id = si.id) AS deja"
                      " FROM sale_items si JOIN products p ON p.id = si.product_id"
                      " WHERE si.sale_id = ? ORDER BY si.id",
                      sale_id))
            etat.lignes.push_back({l.entier("id"), l.entier("product_id"), l.texte("sku"),
                                   l.texte("nom"), l.entier("quantite"), l.entier("deja"),
                                   l.reel("prix_unitaire"), l.entier("archive") != 0});
        auto t = cur.un(
            "SELECT COUNT(*) AS nb, COALESCE(SUM(total), 0) AS total FROM sale_returns WHERE "
            "sale_id = ?",
            sale_id);
        etat.nb_retours = t->entier("nb");
        etat.total_rembourse = t->reel("total");
        return etat;
    });
}

std::pair<std::int64_t, double> enregistrer_retour(std::int64_t sale_id,
                                                   const std::vector<LigneARetourner>& lignes,
                                                   const std::string& mode_remboursement,
                                                   const std::optional<std::string>& vendeur,
                                                   const std::optional<std::string>& motif) {
    std::vector<LigneARetourner> a_rendre;
    for (const LigneARetourner& l : lignes) {
        if (l.quantite < 0)
            throw ErreurMetier("La quantité retournée ne peut pas être négative.");
        if (l.quantite > 0)
            a_rendre.push_back(l);
    }
    if (a_rendre.empty())
        throw ErreurMetier("Aucun article à retourner.");
    if (mode_remboursement.empty())
        throw ErreurMetier("Choisissez le mode de remboursement.");
    const std::optional<std::string> raison =
        motif && !motif->empty() ? motif : std::optional<std::string>();

    return db::db_cursor([&](db::Curseur& cur) {
        // The sale's row stays locked to the end: two returns of one sale are counted one
        // after the other against what it sold.
        if (!cur.un("SELECT 1 FROM sales WHERE id = ?" + cur.dialecte().pour_modifier(), sale_id))
            throw ErreurMetier("Vente introuvable.");

        // Check pass: each sale line against what it sold minus all its returns, the
        // requests for one line added up. Nothing is written before every line passes.
        std::map<std::int64_t, LigneVendue> vendues;
        std::map<std::int64_t, std::int64_t> demande;
        for (const LigneARetourner& l : a_rendre)
            demande[l.sale_item_id] += l.quantite;
        for (const LigneARetourner& l : a_rendre) {
            if (vendues.count(l.sale_item_id))
                continue;
            auto v = cur.un(
                "SELECT p.nom, si.product_id, si.quantite, si.prix_unitaire,"
                " (SELECT COALESCE(SUM(ri.quantite), 0) FROM return_items ri"
                "  WHERE ri.sale_item_id = si.id) AS deja"
                " FROM sale_items si JOIN products p ON p.id = si.product_id"
                " WHERE si.id = ? AND si.sale_id = ?",
                l.sale_item_id, sale_id);
            if (!v)
                throw ErreurMetier("Ligne introuvable dans la vente #" + std::to_string(sale_id) +
                                   ".");
            LigneVendue lv{v->texte("nom"), v->entier("product_id"), v->entier("quantite"),
                           v->entier("deja"), v->reel("prix_unitaire")};
            if (lv.deja_retourne + demande[l.sale_item_id] > lv.vendu)
                throw ErreurMetier("Quantité retournée supérieure à la quantité vendue pour « " +
                                   lv.nom + " » (vendu : " + std::to_string(lv.vendu) +
                                   ", déjà retourné : " + std::to_string(lv.deja_retourne) + ").");
            vendues.emplace(l.sale_item_id, std::move(lv));
        }

        double total = 0.0;
        for (const LigneARetourner& l : a_rendre)
            total += static_cast<double>(l.quantite) * vendues[l.sale_item_id].prix_unitaire;

        const std::int64_t return_id = cur.inserer(
            "INSERT INTO sale_returns (sale_id, date, vendeur, mode_remboursement, total, motif,"
            " caisse) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
            sale_id, horloge::maintenant_iso(), vendeur, mode_remboursement, total, raison,
            config::CAISSE);
        clients::detail::rembourser_au_compte(cur, sale_id, return_id, total, mode_remboursement,
                                              vendeur);
        const std::string suffixe = "vente #" + std::to_string(sale_id);
        const std::string motif_stock = "Retour " + suffixe;
        const std::string motif_defectueux = "Retour défectueux " + suffixe;

        auto article = cur.requete(
            "INSERT INTO return_items (return_id, sale_item_id, quantite,"
            " prix_unitaire, remis_en_stock, motif) VALUES (?, ?, ?, ?, ?, ?)");
        auto hausse = cur.requete("UPDATE products SET quantite = quantite + ? WHERE id = ?");
        auto mouvement = cur.requete(
            "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
            " VALUES (?, 'entree', ?, ?, ?)");
        for (const LigneARetourner& l : a_rendre) {
            const LigneVendue& v = vendues[l.sale_item_id];
            db::Curseur::relancer(
                article, return_id, l.sale_item_id, l.quantite, v.prix_unitaire, l.remis_en_stock,
                l.remis_en_stock ? std::nullopt : std::optional<std::string>(motif_defectueux));
            if (!l.remis_en_stock)
                continue;  // a faulty item leaves the stock as it is
            ramener_au_catalogue(cur, v.product_id);
            db::Curseur::relancer(hausse, l.quantite, v.product_id);
            db::Curseur::relancer(mouvement, v.product_id, l.quantite, motif_stock,
                                  horloge::maintenant_iso());
        }
        return std::pair{return_id, total};
    });
}

DetailRetour detail_retour(std::int64_t return_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        DetailRetour detail;
        auto r = cur.un("SELECT * FROM sale_returns WHERE id = ?", return_id);
        if (!r)
            return detail;
        detail.retour = retour_depuis(*r);
        for (const db::Ligne& l :
             cur.tous("SELECT ri.*, si.product_id AS product_id, p.nom AS nom, p.sku AS sku"
                      " FROM return_items ri JOIN sale_items si ON si.id = ri.sale_item_id"
                      " JOIN products p ON p.id = si.product_id"
                      " WHERE ri.return_id = ? ORDER BY ri.id",
                      return_id)) {
            LigneRetour ligne;
            ligne.id = l.entier("id");
            ligne.return_id = l.entier("return_id");
            ligne.sale_item_id = l.entier("sale_item_id");
            ligne.product_id = l.entier("product_id");
            ligne.quantite = l.entier("quantite");
            ligne.prix_unitaire = l.reel("prix_unitaire");
            ligne.remis_en_stock = l.entier("remis_en_stock") != 0;
            ligne.motif = l.texte_opt("motif");
            ligne.nom = l.texte("nom");
            ligne.sku = l.texte("sku");
            detail.lignes.push_back(std::move(ligne));
        }
        return detail;
    });
}

void composer_ticket_retour(ticket::Rouleau& r, std::int64_t return_id) {
    const DetailRetour detail = detail_retour(return_id);
    if (!detail.retour)
        throw ErreurMetier("Retour introuvable.");
    const Retour& retour = *detail.retour;
    const std::string reference = "VENTE-" + std::to_string(retour.sale_id);
    const std::int64_t largeur = r.geometrie().caracteres;

    r.entete_boutique();
    // Numbered as a return, never to be read as a sale's number.
    r.texte("RETOUR R-" + std::to_string(retour.id) + " — vente #" + std::to_string(retour.sale_id),
            true);
    r.texte(ticket::detail::date_fr(retour.date));
    if (retour.vendeur && !retour.vendeur->empty())
        r.texte("Vendeur: " + *retour.vendeur);
    r.texte("Vente d'origine : " + reference);
    r.separateur();
    for (const LigneRetour& l : detail.lignes) {
        for (const std::string& ligne :
             ticket::detail::ligne_article(l.nom, l.quantite, -l.montant(), largeur))
            r.ligne(ligne);
        if (!l.remis_en_stock)
            r.texte("  (défectueux)");
    }
    r.separateur();
    r.a_droite("TOTAL REMBOURSÉ: " + config::format_prix(-retour.total), true);
    r.texte("Remboursement: " + retour.mode_remboursement);
    if (retour.motif && !retour.motif->empty())
        r.texte("Motif: " + *retour.motif);
    r.separateur();
    if (config::QR_VENTE_SUR_TICKET) {
        try {
            r.qr(qr_generator::generer_qr_vente(retour.sale_id), reference);
            r.texte("Réf. ticket : " + reference, false, true);
            r.separateur();
        } catch (...) {
            // the reference stays in the lines above
        }
    }
    if (!config::PIED_TICKET.empty())
        r.texte(config::PIED_TICKET, false, true);
    r.texte();
}

std::string generer_ticket_retour(std::int64_t return_id) {
    ticket::Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    composer_ticket_retour(r, return_id);
    return r.enregistrer(config::TICKETS_DIR / ("retour_" + std::to_string(return_id) + ".pdf"));
}

std::string generer_et_imprimer_retour(std::int64_t return_id, bool imprimer) {
    std::string chemin = generer_ticket_retour(return_id);
    if (imprimer && !ticket::imprimer_fichier(chemin))
        ticket::ouvrir_fichier(chemin);
    return chemin;
}

}  // namespace retours
