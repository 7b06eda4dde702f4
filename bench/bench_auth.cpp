// A login with the right password (two store scopes and one PBKDF2 verification)
// beside one bare PBKDF2-HMAC-SHA256 derivation of the same cost through OpenSSL: the
// store's share of a login should be lost in the derivation's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <string>

#include "core/auth.h"
#include "database/db.h"
#include "ratio.h"
#include "support/maison.h"

namespace {

// The run's home gets one account and a few failure rows beside it.
void preparer() {
    db::init_db();
    auth::creer_utilisateur("caisse", "mot de passe du banc", "vendeur");
    for (const char* autre : {"alice", "bruno", "chantal"})
        auth::authentifier(autre, "x");
}

void BM_authentifier(benchmark::State& state) {
    for (auto _ : state) {
        auto u = auth::authentifier("caisse", "mot de passe du banc");
        if (!u)
            state.SkipWithError("login refused");
        benchmark::DoNotOptimize(u);
    }
}

void BM_pbkdf2_nu(benchmark::State& state) {
    const std::string mdp = "mot de passe du banc";
    const std::array<unsigned char, 16> sel{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<unsigned char, 32> sortie{};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(mdp.data(), static_cast<int>(mdp.size()), sel.data(),
                          static_cast<int>(sel.size()), 200000, EVP_sha256(),
                          static_cast<int>(sortie.size()), sortie.data());
        benchmark::DoNotOptimize(sortie);
    }
}

BENCHMARK(BM_authentifier)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_pbkdf2_nu)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    test::MaisonTemp maison;  // removed at the end of the run
    preparer();
    return bench::lancer(argc, argv, {{"BM_authentifier", "BM_pbkdf2_nu"}});
}
