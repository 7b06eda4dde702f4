// A writer killed at random moments (SIGKILL: no clean-up of any kind) must leave a
// consistent store behind: whole sales and returns or none, never more returned than
// sold, and every stock equal to its movements.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/inventory.h"
#include "core/paiements.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using test::compter;

namespace {

constexpr int NB_PRODUITS = 4;

// The child's work: sales of 1 to 4 lines (half of them paid by two payments), returns of a
// recent sale, receipts, exits and stocktakes, forever.
// One byte goes to `progres` after each operation. Never returns.
[[noreturn]] void boucle_enfant(int progres, unsigned graine) {
    std::mt19937 hasard(graine);
    auto tirage = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(hasard); };
    try {
        for (;;) {
            const std::int64_t produit = tirage(1, NB_PRODUITS);
            try {
                switch (tirage(0, 7)) {
                    case 0:
                        inventory::entree_stock(produit, tirage(1, 20));
                        break;
                    case 1:
                        inventory::ajuster_stock(produit, tirage(0, 60));
                        break;
                    case 2:
                        inventory::sortie_stock(produit, tirage(1, 3));
                        break;
                    case 3: {
                        // One or two lines of one of the latest sales, some faulty.
                        auto recentes = sales::historique_ventes(5);
                        if (recentes.empty())
                            break;
                        const auto vente = recentes[static_cast<std::size_t>(
                            tirage(0, static_cast<int>(recentes.size()) - 1))];
                        std::vector<retours::LigneARetourner> lignes;
                        for (const auto& l : sales::detail_vente(vente.id).lignes)
                            if (tirage(0, 1) == 0)
                                lignes.push_back({l.id, tirage(1, 2), tirage(0, 3) != 0});
                        if (!lignes.empty())
                            retours::enregistrer_retour(vente.id, lignes, "Espèces", "crash");
                        break;
                    }
                    default: {
                        std::vector<sales::LignePanier> panier;
                        for (int i = tirage(1, 4); i > 0; --i)
                            panier.push_back({tirage(1, NB_PRODUITS), tirage(1, 3), 1250.5});
                        if (tirage(0, 1) == 0) {
                            sales::finaliser_vente(panier, "Espèces", "crash");
                        } else {
                            // Part by phone, the rest in cash with change.
                            const double total = sales::detail::total_panier(panier);
                            paiements::finaliser_vente_payee(
                                panier, {{"Mobile Money", 1000, "OM-1"}, {"Espèces", total, {}}},
                                "crash-paye");
                        }
                    }
                }
            } catch (const ErreurMetier&) {
                // Stock too low: a refusal is an operation like any other.
            }
            const char octet = 1;
            if (::write(progres, &octet, 1) != 1)
                ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);  // any store error: the parent sees an exit instead of its kill
    }
}

struct Bilan {
    std::string integrite;
    std::int64_t cles_cassees, ventes_incompletes, mouvements_orphelins, stocks_faux,
        paiements_faux;
    std::int64_t retours_incomplets, trop_retournes;
};

Bilan bilan() {
    Bilan b;
    b.integrite = db::db_cursor([](db::Curseur& cur) {
        std::string texte;
        for (const db::Ligne& l : cur.tous("PRAGMA integrity_check"))
            texte += l.texte("integrity_check");
        return texte;
    });
    b.cles_cassees = db::db_cursor([](db::Curseur& cur) {
        return static_cast<std::int64_t>(cur.tous("PRAGMA foreign_key_check").size());
    });
    // A sale without lines, or whose lines and "Vente #id" movements differ in number,
    // units or total.
    b.ventes_incompletes = compter(
        "SELECT COUNT(*) FROM sales s WHERE "
        "(SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id) = 0 "
        "OR (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id) <> "
        "   (SELECT COUNT(*) FROM stock_movements m WHERE m.type = 'sortie' "
        "    AND m.motif = 'Vente #' || s.id) "
        "OR (SELECT SUM(quantite) FROM sale_items i WHERE i.sale_id = s.id) <> "
        "   (SELECT SUM(quantite) FROM stock_movements m WHERE m.motif = 'Vente #' || s.id) "
        "OR abs(s.total - (SELECT SUM(sous_total) FROM sale_items i WHERE i.sale_id = s.id)) "
        "   > 1e-6");
    b.mouvements_orphelins = compter(
        "SELECT COUNT(*) FROM stock_movements m WHERE (m.motif LIKE 'Vente #%' AND NOT EXISTS "
        "(SELECT 1 FROM sales s WHERE m.motif = 'Vente #' || s.id)) OR (m.motif LIKE "
        "'Retour vente #%' AND NOT EXISTS (SELECT 1 FROM sale_returns r "
        "WHERE m.motif = 'Retour vente #' || r.sale_id))");
    // A return without lines or whose total is not its lines'; a sale whose restocked
    // units differ from its "Retour vente #id" movements.
    b.retours_incomplets = compter(
        "SELECT (SELECT COUNT(*) FROM sale_returns r WHERE "
        " NOT EXISTS (SELECT 1 FROM return_items i WHERE i.return_id = r.id) "
        " OR abs(r.total - (SELECT SUM(i.quantite * i.prix_unitaire) FROM return_items i "
        "                   WHERE i.return_id = r.id)) > 1e-6) + "
        "(SELECT COUNT(*) FROM sales s WHERE "
        " (SELECT COALESCE(SUM(i.quantite), 0) FROM sale_returns r "
        "  JOIN return_items i ON i.return_id = r.id WHERE r.sale_id = s.id AND i.remis_en_stock) "
        " <> (SELECT COALESCE(SUM(m.quantite), 0) FROM stock_movements m "
        "     WHERE m.type = 'entree' AND m.motif = 'Retour vente #' || s.id))");
    b.trop_retournes = compter(
        "SELECT COUNT(*) FROM sale_items si WHERE si.quantite < "
        "(SELECT COALESCE(SUM(i.quantite), 0) FROM return_items i WHERE i.sale_item_id = si.id)");
    b.stocks_faux = compter(
        "SELECT COUNT(*) FROM products p WHERE p.quantite < 0 OR p.quantite <> "
        "(SELECT COALESCE(SUM(CASE m.type WHEN 'sortie' THEN -m.quantite ELSE m.quantite END), 0) "
        " FROM stock_movements m WHERE m.product_id = p.id)");
    // A sale recorded with its payments whose payments are missing or do not add up to its
    // total (rounded to whole francs).
    b.paiements_faux = compter(
        "SELECT COUNT(*) FROM sales s WHERE s.vendeur = 'crash-paye' AND ("
        " (SELECT COUNT(*) FROM sale_payments p WHERE p.sale_id = s.id) <> 2"
        " OR abs(s.total - (SELECT SUM(montant) FROM sale_payments p WHERE p.sale_id = s.id))"
        "  > 0.5 OR s.montant_recu IS NULL)");
    return b;
}

// Whether the store's write-ahead journal ends with a transaction cut short: frames of
// the journal's current round (its salts) after the last one that commits. Such frames are
// what a kill inside a commit leaves; the next reader must ignore them.
bool transaction_coupee_dans_le_journal(const std::string& journal) {
    std::ifstream in(journal, std::ios::binary);
    std::vector<unsigned char> o((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    auto mot = [&](std::size_t i) {
        return std::uint32_t{o[i]} << 24 | std::uint32_t{o[i + 1]} << 16 |
               std::uint32_t{o[i + 2]} << 8 | std::uint32_t{o[i + 3]};
    };
    if (o.size() < 32)
        return false;
    const std::size_t page = mot(8), sel1 = mot(16), sel2 = mot(20);
    bool coupee = false;
    for (std::size_t i = 32; i + 24 <= o.size(); i += 24 + page) {
        if (mot(i + 8) != sel1 || mot(i + 12) != sel2)
            break;  // an earlier round's frame
        // A frame written in part, or one that does not end its transaction.
        coupee = i + 24 + page > o.size() || mot(i + 4) == 0;
    }
    return coupee;
}

class ArretBrutal : public test::AvecBase {};

TEST_F(ArretBrutal, UnArretBrutalNeLaisseJamaisDeVenteAMoitieEcrite) {
    SEULEMENT_SUR_FICHIER("le journal du fichier après un arrêt brutal");
    for (int i = 1; i <= NB_PRODUITS; ++i)
        models::creer_produit("Produit " + std::to_string(i), std::nullopt, "", "", 800, 1250.5,
                              30);

    std::mt19937 hasard(20260601);
    int interrompues = 0;  // kills that cut a transaction short in the journal
    // Fifty rounds, and more on a loaded machine until one kill has landed inside a transaction.
    for (int tour = 0; tour < 50 || (interrompues == 0 && tour < 400); ++tour) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            boucle_enfant(tube[1], static_cast<unsigned>(tour));
        }
        ::close(tube[1]);

        // Let it finish a few operations, then strike somewhere inside the next one.
        const int operations = std::uniform_int_distribution<int>(1, 6)(hasard);
        bool vivant = true;
        for (int i = 0; i < operations && vivant; ++i) {
            char octet;
            vivant = ::read(tube[0], &octet, 1) == 1;
        }
        // A sleep, not a spin: the child must get the processor while the parent waits.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(hasard)));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        ::close(tube[0]);
        ASSERT_TRUE(vivant && WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL)
            << "tour " << tour << " : l'enfant s'est arrêté seul, statut " << statut;

        if (transaction_coupee_dans_le_journal(config::DB_PATH.string() + "-wal"))
            ++interrompues;

        const Bilan b = bilan();
        ASSERT_EQ(b.integrite, "ok") << "tour " << tour;
        ASSERT_EQ(b.cles_cassees, 0) << "tour " << tour;
        ASSERT_EQ(b.ventes_incompletes, 0) << "tour " << tour;
        ASSERT_EQ(b.mouvements_orphelins, 0) << "tour " << tour;
        ASSERT_EQ(b.stocks_faux, 0) << "tour " << tour;
        ASSERT_EQ(b.paiements_faux, 0) << "tour " << tour;
        ASSERT_EQ(b.retours_incomplets, 0) << "tour " << tour;
        ASSERT_EQ(b.trop_retournes, 0) << "tour " << tour;
    }
    // Some kills did land inside a transaction, and the loop did real work.
    EXPECT_GT(interrompues, 0);
    RecordProperty("interrompues", interrompues);
    EXPECT_GT(compter("SELECT COUNT(*) FROM sales"), 20);
    EXPECT_GT(compter("SELECT COUNT(*) FROM sale_payments"), 10);
    EXPECT_GT(compter("SELECT COUNT(*) FROM stock_movements WHERE type = 'ajustement'"), 5);
    EXPECT_GT(compter("SELECT COUNT(*) FROM stock_movements WHERE motif = 'Sortie manuelle'"), 5);
    EXPECT_GT(compter("SELECT COUNT(*) FROM sale_returns"), 5);
    EXPECT_GT(compter("SELECT COUNT(*) FROM return_items WHERE remis_en_stock = 0"), 0);
}

}  // namespace
