/*
 * Handles returns of past sales: what each sale line sold and already took back, the recording of
 * a return, and its ticket. etat_retours, montant_retour and modes_remboursement prepare a return.
 * enregistrer_retour locks the sale and checks every requested line before it writes the return,
 * its lines, the refund to a customer account and the stock entries, all on one cursor.
 * detail_retour reads a recorded return back, composer_ticket_retour lays it out on a roll, and
 * generer_ticket_retour saves the roll as a file. Refund amounts come from the sale line's unit
 * price times the quantity returned.
 */
#include "core/retours.h"

#include <map>
#include <tuple>

#include "base/codes_barres.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/qr_generator.h"
#include "core/ticket.h"
#include "core/ticket_rouleau.h"
#include "database/db.h"
#include "database/retours.h"
#include "database/stock.h"

namespace retours {

namespace {
// One returned line's refund: the sale line's price for each unit.
double montant_ligne(std::int64_t quantite, double prix_unitaire) {
    // 3 units at 4.50 give 13.50.
    return static_cast<double>(quantite) * prix_unitaire;
}
}  // namespace

double montant_retour(const std::vector<LigneRetournable>& lignes,
                      const std::vector<std::int64_t>& quantites) {
    double total = 0.0;
    // Lines and quantities are paired by index up to the shorter list. With 3 lines and 2
    // quantities, the third line adds nothing.
    for (std::size_t i = 0; i < lignes.size() && i < quantites.size(); ++i)
        total += montant_ligne(quantites[i], lignes[i].prix_unitaire);
    return total;
}

namespace {

// Brings an archived product back into the catalogue, unless another product took its
// maker code meanwhile. Nothing for a product still in the catalogue.
void ramener_au_catalogue(db::Curseur& cur, std::int64_t product_id) {
    // produit_archive gives nothing for a product still in the catalogue, which makes this call a
    // no-op.
    auto p = db::retours::produit_archive(cur, product_id);
    if (!p)
        return;
    // Only a non-empty barcode is checked. The first conflicting code held by another product
    // throws before desarchiver, and the message asks for a return without restocking, which never
    // calls this function.
    if (p->code_barres && !p->code_barres->empty()) {
        for (const std::string& c : codes_barres::codes_en_conflit(*p->code_barres)) {
            if (auto autre = db::retours::detenteur_du_code(cur, product_id, c))
                throw ErreurMetier("« " + p->nom +
                                   " » ne peut pas revenir au catalogue : son code-barres est "
                                   "pris par « " +
                                   *autre + " ». Retournez-le sans remise en stock.");
        }
    }
    db::retours::desarchiver(cur, product_id);
}

}  // namespace

bool EtatRetours::entierement_retournee() const {
    // A sale with no lines is never fully returned. Otherwise every line must have a restant of
    // zero or less.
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
    // The account's mode goes before cash when the sale has a customer account.
    if (auto credit = clients::mode_du_compte(sale_id))
        modes.insert(modes.begin(), *credit);
    return modes;
}

EtatRetours etat_retours(std::int64_t sale_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        EtatRetours etat;
        for (const db::retours::LigneVendue& l : db::retours::lignes_vendues(cur, sale_id))
            etat.lignes.push_back({l.sale_item_id, l.product_id, l.sku, l.nom, l.vendu,
                                   l.deja_retourne, l.prix_unitaire, l.archive});
        // Count and refunded total over every return already recorded for the sale.
        std::tie(etat.nb_retours, etat.total_rembourse) = db::retours::totaux(cur, sale_id);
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
        // Negative quantities are rejected and zero ones dropped, all before the database is
        // touched.
        if (l.quantite < 0)
            throw ErreurMetier("La quantité retournée ne peut pas être négative.");
        if (l.quantite > 0)
            a_rendre.push_back(l);
    }
    if (a_rendre.empty())
        throw ErreurMetier("Aucun article à retourner.");
    if (mode_remboursement.empty())
        throw ErreurMetier("Choisissez le mode de remboursement.");
    // An empty reason is stored as none.
    const std::optional<std::string> raison =
        motif && !motif->empty() ? motif : std::optional<std::string>();

    return db::db_cursor([&](db::Curseur& cur) {
        // The sale's row stays locked to the end: two returns of one sale are counted one
        // after the other against what it sold.
        if (!db::retours::verrouiller_vente(cur, sale_id))
            throw ErreurMetier("Vente introuvable.");

        // Check pass: each sale line against what it sold minus all its returns, the
        // requests for one line added up. Nothing is written before every line passes.
        std::map<std::int64_t, db::retours::LigneVendue> vendues;
        // Requests for one sale line are summed. Requests of 2 and 1 on a line that sold 5 with 3
        // already returned give 3 + 3 > 5, so the whole return is refused.
        std::map<std::int64_t, std::int64_t> demande;
        for (const LigneARetourner& l : a_rendre)
            demande[l.sale_item_id] += l.quantite;
        for (const LigneARetourner& l : a_rendre) {
            // Each sale line is read and checked once, against the summed demand.
            if (vendues.count(l.sale_item_id))
                continue;
            auto v = db::retours::ligne_vendue(cur, sale_id, l.sale_item_id);
            if (!v)
                throw ErreurMetier("Ligne introuvable dans la vente #" + std::to_string(sale_id) +
                                   ".");
            if (v->deja_retourne + demande[l.sale_item_id] > v->vendu)
                throw ErreurMetier("Quantité retournée supérieure à la quantité vendue pour « " +
                                   v->nom + " » (vendu : " + std::to_string(v->vendu) +
                                   ", déjà retourné : " + std::to_string(v->deja_retourne) + ").");
            vendues.emplace(l.sale_item_id, std::move(*v));
        }

        // The total uses the unit price stored on the sale line, not anything the caller sends.
        double total = 0.0;
        for (const LigneARetourner& l : a_rendre)
            total += montant_ligne(l.quantite, vendues[l.sale_item_id].prix_unitaire);

        db::retours::Retour r;
        r.sale_id = sale_id;
        r.date = horloge::maintenant_iso();
        r.vendeur = vendeur;
        r.mode_remboursement = mode_remboursement;
        r.total = total;
        r.motif = raison;
        // The return row is recorded against the configured till CAISSE, and its id ties the lines
        // and the refund to it.
        const std::int64_t return_id = db::retours::inserer(cur, r, config::CAISSE);
        clients::rembourser_au_compte(cur, sale_id, return_id, total, mode_remboursement, vendeur);
        const std::string suffixe = "vente #" + std::to_string(sale_id);
        const std::string motif_stock = "Retour " + suffixe;
        const std::string motif_defectueux = "Retour défectueux " + suffixe;

        std::vector<db::retours::LigneRetour> articles;
        for (const LigneARetourner& l : a_rendre) {
            db::retours::LigneRetour a;
            a.return_id = return_id;
            a.sale_item_id = l.sale_item_id;
            a.quantite = l.quantite;
            a.prix_unitaire = vendues[l.sale_item_id].prix_unitaire;
            a.remis_en_stock = l.remis_en_stock;
            // Lines not put back in stock carry the faulty-return reason naming the sale.
            if (!l.remis_en_stock)
                a.motif = motif_defectueux;
            articles.push_back(std::move(a));
        }
        db::retours::inserer_lignes(cur, articles);
        for (const LigneARetourner& l : a_rendre) {
            if (!l.remis_en_stock)
                continue;  // a faulty item leaves the stock as it is
            const std::int64_t product_id = vendues[l.sale_item_id].product_id;
            // Unarchiving comes before adding stock, so restocked units land on a product back in
            // the catalogue. A barcode conflict throws here.
            ramener_au_catalogue(cur, product_id);
            db::stock::ajouter(cur, product_id, l.quantite);
            // Each restocked line writes an "entree" movement of its quantity.
            db::stock::ecrire_mouvement(cur, product_id, "entree", l.quantite, motif_stock,
                                        horloge::maintenant_iso());
        }
        return std::pair{return_id, total};
    });
}

DetailRetour detail_retour(std::int64_t return_id) {
    return db::db_lecture([&](db::Curseur& cur) {
        DetailRetour detail;
        auto r = db::retours::retour(cur, return_id);
        // An unknown id gives an empty detail with retour unset. composer_ticket_retour turns that
        // into an error.
        if (!r)
            return detail;
        detail.retour = Retour{r->id,    r->sale_id, r->date, r->vendeur, r->mode_remboursement,
                               r->total, r->motif};
        for (db::retours::LigneRetour& l : db::retours::lignes(cur, return_id))
            detail.lignes.push_back({l.id, l.return_id, l.sale_item_id, l.product_id, l.quantite,
                                     l.prix_unitaire, l.remis_en_stock, std::move(l.motif),
                                     std::move(l.nom), std::move(l.sku)});
        return detail;
    });
}

void composer_ticket_retour(ticket::Rouleau& r, std::int64_t return_id) {
    const DetailRetour detail = detail_retour(return_id);
    if (!detail.retour)
        throw ErreurMetier("Retour introuvable.");
    const Retour& retour = *detail.retour;
    const std::string reference = "VENTE-" + std::to_string(retour.sale_id);
    // Character width of the roll, passed to ligne_article so item lines wrap to the paper.
    const std::int64_t largeur = r.geometrie().caracteres;

    r.entete_boutique();
    // Numbered as a return, never to be read as a sale's number.
    r.texte("RETOUR R-" + std::to_string(retour.id) + " — vente #" + std::to_string(retour.sale_id),
            true);
    r.texte(ticket::date_fr(retour.date));
    if (retour.vendeur && !retour.vendeur->empty())
        r.texte("Vendeur: " + *retour.vendeur);
    r.texte("Vente d'origine : " + reference);
    r.separateur();
    for (const LigneRetour& l : detail.lignes) {
        for (const std::string& ligne :
             ticket::ligne_article(l.nom, l.quantite, -l.montant(), largeur))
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
            // The code encodes the original sale, not the return.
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
    // The roll width comes from the configured millimetres. The file goes to the tickets folder as
    // retour_<id>.pdf, and enregistrer's result is returned.
    ticket::Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    composer_ticket_retour(r, return_id);
    return r.enregistrer(config::TICKETS_DIR / ("retour_" + std::to_string(return_id) + ".pdf"));
}

}  // namespace retours
