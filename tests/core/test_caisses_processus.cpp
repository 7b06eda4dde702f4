// Tills as separate programs on one store (one forked process each, the core through the
// library): the last units go to one till only, a till killed mid-sale leaves its sale
// whole or absent, and a server stopped mid-sale makes the till refuse, then record the
// same sale once when it is back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/liaison.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "database/moteur_postgresql.h"
#include "database/pg_connexion.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using test::compter;
namespace fs = std::filesystem;

namespace {

// What every recorded sale must be: its two lines, their two stock movements and payments
// that add up to its total. Returns the sales that are not.
std::int64_t ventes_incompletes() {
    return compter(
        "SELECT COUNT(*) FROM sales s WHERE"
        " (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id) = 0"
        " OR (SELECT COUNT(*) FROM stock_movements m WHERE m.motif = 'Vente #' || CAST(s.id AS"
        " TEXT)) <> (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id)"
        " OR ABS((SELECT COALESCE(SUM(p.montant), 0) FROM sale_payments p WHERE p.sale_id ="
        " s.id) - s.total) > 0.001");
}

// Units that left the shelves by the sales equal those written in the lines.
void stock_coherent(std::int64_t produit, std::int64_t initial) {
    EXPECT_GE(compter("SELECT quantite FROM products WHERE id = ?", produit), 0);
    EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = ?", produit) +
                  compter("SELECT COALESCE(SUM(quantite), 0) FROM sale_items WHERE product_id = ?",
                          produit),
              initial);
}

pid_t lancer(const std::function<int()>& caisse) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = caisse();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "caisse : %s\n", e.what());
        }
        ::_exit(code);
    }
    return pid;
}

int attendre(pid_t pid) {
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

class CaissesProcessus : public test::AvecBase {};

TEST_F(CaissesProcessus, TroisCaissesSeDisputentUnPetitStock) {
    constexpr int STOCK = 5, VENTES = 4, CAISSES = 3;
    const std::int64_t rare =
        models::creer_produit("Dernier chargeur", std::nullopt, "", "", 100, 500, STOCK).first;
    const std::int64_t courant =
        models::creer_produit("Câble", std::nullopt, "", "", 50, 250, 1000).first;
    const fs::path dossier = maison.chemin();

    std::vector<pid_t> caisses;
    for (int c = 0; c < CAISSES; ++c)
        caisses.push_back(lancer([&, c] {
            config::CAISSE = "Caisse " + std::to_string(c + 1);
            std::ofstream rapport(dossier / ("caisse" + std::to_string(c)));
            int refusees = 0;
            for (int v = 0; v < VENTES; ++v) {
                // Each till read the stock when it scanned: enough for one.
                sales::LignePanier ligne{rare, 1, 500.0};
                ligne.stock_vu = STOCK;
                std::vector<sales::LignePanier> panier = {ligne, {courant, 1, 250.0}};
                sales::Conditions cond;
                cond.cle = sales::nouvelle_cle();
                try {
                    paiements::finaliser_vente_payee(panier, {{"Espèces", 750.0}}, "caissier", {},
                                                     cond);
                    rapport << "vendue\n";
                } catch (const ErreurMetier& e) {
                    ++refusees;
                    rapport << "refusée " << e.what() << "\n";
                    // The cart is still whole: without the line sold elsewhere it goes
                    // through, under the same key.
                    panier.erase(panier.begin());
                    paiements::finaliser_vente_payee(panier, {{"Espèces", 250.0}}, "caissier", {},
                                                     cond);
                    rapport << "reprise\n";
                }
            }
            return refusees;
        }));
    int refusees = 0;
    for (pid_t pid : caisses) {
        const int code = attendre(pid);
        ASSERT_GE(code, 0);
        ASSERT_LT(code, 99);
        refusees += code;
    }

    EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = ?", rare), 0);
    EXPECT_EQ(refusees, CAISSES * VENTES - STOCK);
    // One sale per cart, the refused ones recorded once changed.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), CAISSES * VENTES);
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT cle_vente) FROM sales"), CAISSES * VENTES);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE product_id = ?", rare), STOCK);
    EXPECT_EQ(ventes_incompletes(), 0);
    stock_coherent(rare, STOCK);
    stock_coherent(courant, 1000);
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT caisse) FROM sales"), CAISSES);
    for (int c = 0; c < CAISSES; ++c) {
        std::ifstream in(dossier / ("caisse" + std::to_string(c)));
        for (std::string ligne; std::getline(in, ligne);) {
            if (ligne.starts_with("refusée ")) {
                EXPECT_EQ(ligne,
                          "refusée Stock insuffisant pour « Dernier chargeur » : vendu sur une "
                          "autre caisse.");
            }
        }
    }
}

TEST_F(CaissesProcessus, UneCaisseTueeEnPleineVenteLaisseSaVenteEntiereOuAbsente) {
    const std::int64_t a =
        models::creer_produit("Coque", std::nullopt, "", "", 100, 500, 100000).first;
    const std::int64_t b =
        models::creer_produit("Film", std::nullopt, "", "", 50, 250, 100000).first;
    for (int tour = 0; tour < 3; ++tour) {
        const std::int64_t avant = compter("SELECT COUNT(*) FROM sales");
        const pid_t pid = lancer([&] {
            for (;;) {
                sales::Conditions cond;
                cond.cle = sales::nouvelle_cle();
                paiements::finaliser_vente_payee({{a, 1, 500.0}, {b, 2, 250.0}},
                                                 {{"Espèces", 1000.0}}, "caissier", {}, cond);
            }
            return 0;
        });
        // Killed once it is selling, a few sales in: wherever it is in the next one.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (compter("SELECT COUNT(*) FROM sales") < avant + 3 + tour &&
               std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        ::kill(pid, SIGKILL);
        EXPECT_EQ(attendre(pid), -1);
        db::fermer_connexions_postgresql();
    }
    EXPECT_GE(compter("SELECT COUNT(*) FROM sales"), 3);
    EXPECT_EQ(ventes_incompletes(), 0);
    stock_coherent(a, 100000);
    stock_coherent(b, 100000);
}

// A server of its own for this test, to stop and start without disturbing the other
// tests' server: a throwaway cluster reachable through a socket in its folder.
class ServeurJetable {
public:
    ServeurJetable() {
        char modele[] = "/tmp/vimarda-pg-caisses.XXXXXX";
        if (!::mkdtemp(modele))
            return;
        m_dossier = modele;
        const std::string bin = binaires();
        if (bin.empty())
            return;
        m_pg_ctl = bin + "/pg_ctl";
        if (::geteuid() == 0)
            m_comme = "runuser -u postgres -- ";
        std::system(("chown postgres " + m_dossier + " 2>/dev/null").c_str());
        if (commande(bin + "/initdb -D " + m_dossier + "/data -U vimarda --auth=trust -E UTF8" +
                     " --locale=C.UTF-8 --no-sync") != 0)
            return;
        std::ofstream(m_dossier + "/data/postgresql.conf", std::ios::app)
            << "listen_addresses = ''\nunix_socket_directories = '" << m_dossier
            << "'\nfsync = off\nmax_connections = 20\n";
        m_pret = demarrer();
        if (m_pret) {
            db::pg::Lien admin("postgresql:///postgres?host=" + m_dossier + "&user=vimarda");
            admin.executer("CREATE DATABASE caisses");
        }
    }
    ~ServeurJetable() {
        if (!m_dossier.empty()) {
            arreter();
            std::error_code ec;
            fs::remove_all(m_dossier, ec);
        }
    }
    bool pret() const { return m_pret; }
    std::string adresse() const {
        return "postgresql:///caisses?host=" + m_dossier + "&user=vimarda";
    }
    bool demarrer() {
        return commande(m_pg_ctl + " -D " + m_dossier + "/data -l " + m_dossier +
                        "/journal -w -t 60 start") == 0;
    }
    // Immediate: whatever runs is cut off, as when the server's PC goes down.
    bool arreter() {
        return commande(m_pg_ctl + " -D " + m_dossier + "/data -m immediate -w -t 60 stop") == 0;
    }

private:
    static std::string binaires() {
        std::string trouve;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql"))
            if (fs::exists(e.path() / "bin" / "pg_ctl") && e.path().string() > trouve)
                trouve = e.path().string();
        return trouve.empty() ? trouve : trouve + "/bin";
    }
    int commande(const std::string& c) const {
        return std::system((m_comme + c + " >/dev/null 2>&1").c_str());
    }
    std::string m_dossier, m_pg_ctl, m_comme;
    bool m_pret = false;
};

TEST(ServeurPerdu, LaCaisseRefusePuisEnregistreLaMemeVenteUneFois) {
    if (!test::sur_serveur())
        GTEST_SKIP() << "propre au serveur";
    test::MaisonTemp maison;
    ServeurJetable serveur;
    if (!serveur.pret())
        GTEST_SKIP() << "sans PostgreSQL pour un serveur jetable";
    config::BASE = serveur.adresse();
    db::fermer_connexions_postgresql();
    db::init_db();
    const std::int64_t p =
        models::creer_produit("Coque", std::nullopt, "", "", 100, 500, 100000).first;
    const fs::path refus = maison.chemin() / "refus";
    const fs::path fin = maison.chemin() / "fin";
    const fs::path vendues = maison.chemin() / "vendues";

    // The till sells cart after cart until told to stop; a cart whose sale fails for the
    // lost server is kept with its key and tried again until it goes through.
    const pid_t caisse = lancer([&] {
        int refusees = 0, n = 0;
        while (!fs::exists(fin)) {
            sales::Conditions cond;
            cond.cle = sales::nouvelle_cle();
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            for (;;) {
                try {
                    paiements::finaliser_vente_payee({{p, 1, 500.0}, {p, 1, 500.0}},
                                                     {{"Espèces", 1000.0}}, "caissier", {}, cond);
                    break;
                } catch (const std::exception& e) {
                    if (!liaison::serveur_perdu(e) || std::chrono::steady_clock::now() > limite)
                        throw;
                    if (refusees++ == 0)
                        std::ofstream(refus) << e.what();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            ++n;
        }
        std::ofstream(vendues) << n;
        return 0;
    });

    auto attendre_ventes = [&](std::int64_t n) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (compter("SELECT COUNT(*) FROM sales") < n &&
               std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
    };
    attendre_ventes(5);
    db::fermer_connexions_postgresql();
    ASSERT_TRUE(serveur.arreter());
    // Back once the till has met the stopped server.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(refus) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool refusee = fs::exists(refus);
    ASSERT_TRUE(serveur.demarrer());
    attendre_ventes(compter("SELECT COUNT(*) FROM sales") + 5);
    std::ofstream(fin) << "fin";
    EXPECT_EQ(attendre(caisse), 0);
    ASSERT_TRUE(refusee);

    std::int64_t n = 0;
    std::ifstream(vendues) >> n;
    EXPECT_GE(n, 10);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), n);
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT cle_vente) FROM sales"), n);
    EXPECT_EQ(ventes_incompletes(), 0);
    stock_coherent(p, 100000);
    db::fermer_connexions_postgresql();
    config::BASE.clear();
}

}  // namespace
