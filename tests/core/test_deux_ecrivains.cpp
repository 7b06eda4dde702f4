// Two copies of the program recording sales on one store at the same time: every sale
// goes through, none is refused for a lock held by the other.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/sales.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"

using test::compter;

namespace {

constexpr int VENTES_PAR_PROCESSUS = 200;

// Exit status: 0 when every sale went through, 1 at the first failure.
[[noreturn]] void vendre(int depart) {
    int code = 0;
    try {
        for (int i = 0; i < VENTES_PAR_PROCESSUS; ++i) {
            // A read-then-write cart of two products, so each sale also reads stock first.
            const std::int64_t a = 1 + (depart + i) % 3;
            sales::finaliser_vente({{a, 1, 500.0}, {4, 1, 250.0}}, "Espèces", "caisse");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vente refusée : %s\n", e.what());
        code = 1;
    }
    ::_exit(code);
}

class DeuxEcrivains : public test::AvecBase {};

TEST_F(DeuxEcrivains, DeuxProgrammesVendentEnMemeTempsSansEchec) {
    for (int i = 1; i <= 4; ++i)
        models::creer_produit("Article " + std::to_string(i), std::nullopt, "", "", 100, 500, 1000);

    std::vector<pid_t> enfants;
    for (int depart : {0, 1}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            vendre(depart);
        enfants.push_back(pid);
    }
    for (pid_t pid : enfants) {
        int statut = 0;
        ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "statut " << statut;
    }

    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 2 * VENTES_PAR_PROCESSUS);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items"), 4 * VENTES_PAR_PROCESSUS);
    EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = 4"),
              1000 - 2 * VENTES_PAR_PROCESSUS);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM products p WHERE p.quantite <> "
                      "(SELECT SUM(CASE m.type WHEN 'sortie' THEN -m.quantite ELSE m.quantite "
                      "END) FROM stock_movements m WHERE m.product_id = p.id)"),
              0);
}

}  // namespace
