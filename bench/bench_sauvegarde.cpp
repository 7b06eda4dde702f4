// An automatic copy of the store of a year of trade (1 000 000 sale lines): online backup
// into a temporary file, quick check of the copy, sync, rename, rotation; the copy asked
// for by hand, which goes by slices of pages to tell the progress window; and the copy a
// restore or a migration makes, checked whole. Beside them, the floor: the sqlite3
// shell's ".backup" of the same file, alone and followed by the shell's quick or whole
// check of the copy. Each runs in a fresh process of its own (this
// program started again with --copie-seule, and the sqlite3 shell), so that wall-clock
// times compare and each peak resident memory, read with wait4, is its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/sauvegardes_auto.h"
#include "database/sauvegarde.h"
#include "magasin_million.h"
#include "ratio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path destination_brute() {
    return config::DATA_DIR / "bench-sqlite3-backup.db";
}

fs::path destination_maintenant() {
    return config::DATA_DIR / "bench-maintenant.db";
}

void vider_copies() {
    std::error_code ec;
    fs::remove_all(sauvegarde::dossier_sauvegardes(), ec);
    fs::remove(destination_brute(), ec);
    fs::remove(destination_maintenant(), ec);
}

struct Processus {
    int statut = 0;
    long pic_ko = 0;
};

Processus executer(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Processus p;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        p.statut = -1;
        return p;
    }
    rusage ru{};
    wait4(pid, &p.statut, 0, &ru);
    p.pic_ko = ru.ru_maxrss;
    return p;
}

std::vector<std::string> commande_sqlite3() {
    return {"sqlite3", config::DB_PATH.string(), ".backup '" + destination_brute().string() + "'"};
}

using Commandes = std::vector<std::vector<std::string>>;

// Runs the commands one after the other per iteration, from no copy, and reports the
// largest peak memory any of them reached. They are named once the store is ready, as
// they name its paths.
void mesurer(benchmark::State& state, Commandes (*nommer)(), const char* echec) {
    bench::million::preparer();
    const Commandes commandes = nommer();
    long pic_ko = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vider_copies();
        state.ResumeTiming();
        for (const auto& c : commandes) {
            Processus p = executer(c);
            if (p.statut != 0)
                state.SkipWithError(echec);
            pic_ko = std::max(pic_ko, p.pic_ko);
        }
    }
    state.counters["store_MB"] = static_cast<double>(fs::file_size(config::DB_PATH)) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(pic_ko) / 1024.0;
    vider_copies();
}

std::string programme() {
    return fs::read_symlink("/proc/self/exe").string();
}

void BM_copie_automatique(benchmark::State& state) {
    mesurer(
        state,
        [] {
            return Commandes{{programme(), "--copie-seule", config::APP_HOME.string()}};
        },
        "copie automatique ratée");
}

// "Sauvegarder maintenant": the same copy by slices, each told to a progress callback.
void BM_sauvegarder_maintenant(benchmark::State& state) {
    mesurer(
        state,
        [] {
            return Commandes{{programme(), "--maintenant", config::APP_HOME.string()}};
        },
        "copie à la main ratée");
}

// The copy a restore or a migration takes: the whole integrity check of the copy.
void BM_copie_verifiee_entiere(benchmark::State& state) {
    mesurer(
        state,
        [] {
            return Commandes{{programme(), "--copie-entiere", config::APP_HOME.string()}};
        },
        "copie vérifiée entière ratée");
}

void BM_sqlite3_backup(benchmark::State& state) {
    mesurer(
        state, [] { return Commandes{commande_sqlite3()}; }, "sqlite3 .backup a échoué");
}

// The routine copy's work through the shell: its backup, then the quick check.
void BM_sqlite3_backup_rapide(benchmark::State& state) {
    mesurer(
        state,
        [] {
            return Commandes{commande_sqlite3(),
                             {"sqlite3", destination_brute().string(), "PRAGMA quick_check"}};
        },
        "sqlite3 a échoué");
}

// The same work through the shell: its backup, then the integrity check of the copy.
void BM_sqlite3_backup_verifie(benchmark::State& state) {
    mesurer(
        state,
        [] {
            return Commandes{commande_sqlite3(),
                             {"sqlite3", destination_brute().string(), "PRAGMA integrity_check"}};
        },
        "sqlite3 a échoué");
}

// Times in the default unit (ns), as the shared ratio report expects. Both run in a child
// process: compare wall clock; the parent's CPU time says nothing here.
BENCHMARK(BM_copie_automatique)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_sauvegarder_maintenant)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_copie_verifiee_entiere)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_sqlite3_backup_rapide)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_sqlite3_backup)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_sqlite3_backup_verifie)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The copy alone, in a process of its own, for its peak memory.
    if (argc == 3 && std::strcmp(argv[1], "--copie-seule") == 0) {
        config::charger(fs::path(argv[2]));
        return sauvegardes_auto::copie_automatique().locale ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--copie-entiere") == 0) {
        config::charger(fs::path(argv[2]));
        sauvegarde::copier_base(config::DB_PATH, destination_maintenant(), {}, true);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--maintenant") == 0) {
        config::charger(fs::path(argv[2]));
        std::int64_t appels = 0;
        sauvegardes_auto::sauvegarder_vers(destination_maintenant(),
                                           [&](const std::string&, std::int64_t, std::int64_t) {
                                               ++appels;
                                               return true;
                                           });
        return appels > 1 ? 0 : 1;
    }
    // Beside the bare backup, beside the backup and the same check through the shell, and
    // the whole check's cost over the routine copy's.
    return bench::lancer(argc, argv,
                         {{"BM_copie_automatique", "BM_sqlite3_backup"},
                          {"BM_copie_automatique", "BM_sqlite3_backup_rapide"},
                          {"BM_sauvegarder_maintenant", "BM_sqlite3_backup_rapide"},
                          {"BM_copie_verifiee_entiere", "BM_sqlite3_backup_verifie"},
                          {"BM_copie_verifiee_entiere", "BM_copie_automatique"}});
}
