// A login with the right password (two store scopes and one PBKDF2 verification)
// beside one bare PBKDF2-HMAC-SHA256 derivation of the same cost through OpenSSL: the
// store's share of a login should be lost in the derivation's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "core/auth.h"
#include "database/db.h"
#include "support/maison.h"

namespace {

// One home for the whole run, with one account and a few failure rows beside it.
void preparer() {
    static test::MaisonTemp* maison = [] {
        auto* m = new test::MaisonTemp();
        db::init_db();
        auth::creer_utilisateur("caisse", "mot de passe du banc", "vendeur");
        for (const char* autre : {"alice", "bruno", "chantal"})
            auth::authentifier(autre, "x");
        return m;
    }();
    (void)maison;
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

BENCHMARK(BM_authentifier)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_pbkdf2_nu)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the median of each benchmark and prints the two with their ratio at the end.
class RapportMedianes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                m_ms[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                    run.GetAdjustedCPUTime()};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto [login, login_cpu] = m_ms["BM_authentifier"];
        const auto [floor, floor_cpu] = m_ms["BM_pbkdf2_nu"];
        if (login > 0 && floor > 0)
            std::printf(
                "medians: authentifier %.2f ms, bare PBKDF2 %.2f ms, ratio %.3f"
                " (CPU time: %.2f ms, %.2f ms, ratio %.3f)\n",
                login, floor, login / floor, login_cpu, floor_cpu, login_cpu / floor_cpu);
    }

private:
    std::map<std::string, std::pair<double, double>> m_ms;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::MaisonTemp maison;  // removed at the end of the run
    preparer();
    RapportMedianes rapport;
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
}
