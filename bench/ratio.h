#pragma once

// A console report that ends with, for each measured function, its median beside the
// median of its raw floor and their ratio (wall clock, then CPU time, steadier when the
// machine is busy). Times are in the default unit, nanoseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Paire {
    std::string mesure;    // benchmark of the program's function ("name/arg:value" with arguments)
    std::string plancher;  // the same work through the raw SQLite C API
};

class RapportRatio : public benchmark::ConsoleReporter {
public:
    explicit RapportRatio(std::vector<Paire> paires) : m_paires(std::move(paires)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median") {
                // "function/arg:value..." for a benchmark run over several arguments.
                std::string nom = r.run_name.function_name;
                if (!r.run_name.args.empty())
                    nom += "/" + r.run_name.args;
                m_medianes[nom] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Paire& p : m_paires) {
            const auto [a, a_cpu] = m_medianes[p.mesure];
            const auto [b, b_cpu] = m_medianes[p.plancher];
            if (a > 0 && b > 0 && a_cpu > 0 && b_cpu > 0)
                std::printf(
                    "%s: median %.1f us, raw floor %.1f us, ratio %.2f (CPU time: %.1f us, "
                    "%.1f us, ratio %.2f)\n",
                    p.mesure.c_str(), a / 1000, b / 1000, a / b, a_cpu / 1000, b_cpu / 1000,
                    a_cpu / b_cpu);
        }
    }

private:
    std::vector<Paire> m_paires;
    std::map<std::string, std::pair<double, double>> m_medianes;  // real, CPU (ns)
};

// Runs the registered benchmarks with that report. Repetitions of a function and of its
// floor are interleaved at random, so that a busy moment of the machine weighs on both.
inline int lancer(int argc, char** argv, std::vector<Paire> paires) {
    std::vector<char*> args(argv, argv + argc);
    char entrelacer[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, entrelacer);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RapportRatio rapport(std::move(paires));
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
