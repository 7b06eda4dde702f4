#include "database/sauvegarde.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/config.h"
#include "base/fichier.h"
#include "base/horloge.h"
#include "database/conformite.h"
#include "database/connexions.h"
#include "database/db.h"
#include "database/migrations.h"

namespace sauvegarde {

namespace {

// SQLite's own account of the damage is English and technical: the user learns the fact.
constexpr const char* ENDOMMAGE = " est endommagé : la vérification d'intégrité a échoué";

std::string guillemets(const fs::path& p) {
    return "« " + p.string() + " »";
}

// Where a copy failed: reading the source, or writing the copy.
struct Echec {
    bool cote_source;
    std::string raison;
};

// A temporary file of the program's own form, removed with SQLite's companions unless kept.
struct Temporaire {
    fs::path chemin;
    bool garde = false;
    explicit Temporaire(const fs::path& cible) {
        static std::atomic<unsigned> compteur{0};
        chemin = cible.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++compteur);
    }
    ~Temporaire() {
        if (garde)
            return;
        for (const char* suffixe : {"", "-journal", "-wal", "-shm"})
            ::unlink((chemin.string() + suffixe).c_str());
    }
};

struct Connexion {
    sqlite3* db = nullptr;
    ~Connexion() { fermer(); }
    int fermer() {
        int rc = db ? sqlite3_close(db) : SQLITE_OK;
        db = nullptr;
        return rc;
    }
};

// Why a file could not be read, in French: SQLite's own texts are English.
std::string illisible(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return " est occupé par un autre programme";
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return " ne peut pas être ouvert";
        case SQLITE_NOTADB:
            return " n'est pas une base de données";
        case SQLITE_CORRUPT:
            return ENDOMMAGE;
        default:
            return " ne peut pas être lu (erreur " + std::to_string(rc) + ")";
    }
}

// The French reason for a failure of SQLite while it wrote `cible`.
std::string raison_ecriture(sqlite3* db, int rc, const fs::path& cible) {
    int erreur = db ? sqlite3_system_errno(db) : 0;
    if (erreur == 0) {
        switch (rc & 0xff) {
            case SQLITE_FULL:
                erreur = ENOSPC;
                break;
            case SQLITE_READONLY:
            case SQLITE_CANTOPEN:
            case SQLITE_PERM:
                erreur = EACCES;
                break;
            default:
                return "écriture de " + guillemets(cible) + " interrompue (erreur " +
                       std::to_string(rc) + ")";
        }
    }
    return detail::raison_systeme(erreur, cible);
}

// One statement's single value, as text; nothing when it gives no row.
std::optional<std::string> valeur(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return std::nullopt;
    std::optional<std::string> v;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        v = t ? reinterpret_cast<const char*>(t) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return v;
}

std::int64_t entier(sqlite3* db, const char* sql, int& rc) {
    auto v = valeur(db, sql, rc);
    return v ? std::stoll("0" + *v) : 0;
}

// Every line of the check joined; "ok" for a sound file. The whole check reads every
// index against its table (many times the copy's own cost); the quick one reads each page
// and its structure once, which is what a page-by-page copy can get wrong.
std::string integrite(sqlite3* db, int& rc, bool complete = true) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, complete ? "PRAGMA integrity_check(20)" : "PRAGMA quick_check(20)",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return {};
    std::string texte;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!texte.empty())
            texte += "; ";
        const unsigned char* t = sqlite3_column_text(st, 0);
        texte += t ? reinterpret_cast<const char*>(t) : "";
    }
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_finalize(st);
    return texte;
}

void synchroniser(const fs::path& chemin, bool dossier, const fs::path& cible) {
    int fd = ::open(chemin.c_str(), (dossier ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Echec{false, detail::raison_systeme(errno, cible)};
    int rc = ::fsync(fd);
    int erreur = errno;
    ::close(fd);
    if (rc != 0)
        throw Echec{false, detail::raison_systeme(erreur, cible)};
}

bool entete_sqlite(const fs::path& fichier) {
    std::array<char, 16> entete{};
    std::ifstream in(fichier, std::ios::binary);
    in.read(entete.data(), entete.size());
    return in.gcount() == 16 &&
           std::string(entete.data(), 16) == std::string("SQLite format 3\0", 16);
}

// Waits for a lock held elsewhere by short tries up to the busy timeout: SQLite's own wait
// sleeps up to 100 ms between tries, and a till recording sale after sale takes the lock
// back in every such gap.
int attendre(void*, int essais) {
    using horloge_stable = std::chrono::steady_clock;
    thread_local horloge_stable::time_point debut;
    if (essais == 0)
        debut = horloge_stable::now();
    if (horloge_stable::now() - debut >= std::chrono::milliseconds(db::BUSY_TIMEOUT_MS))
        return 0;
    ::usleep(300 + static_cast<unsigned>(essais % 7) * 100);
    return 1;
}

// Copies `source` into the new file `tmp` with the online backup API, inside one read
// transaction of the source, converts a WAL copy to a rollback journal, and checks the
// copy (`complete`: the whole integrity check, else the quick one). `cible` names the
// final file in messages. Returns the schema version copied.
int ecrire_copie(const fs::path& source, const fs::path& tmp, const fs::path& cible,
                 bool lecture_seule, const Progression& progres = {}, bool complete = false) {
    Connexion src;
    int rc = sqlite3_open_v2(source.c_str(), &src.db,
                             lecture_seule ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    auto echec_source = [&](int code) { return Echec{true, guillemets(source) + illisible(code)}; };
    if (rc != SQLITE_OK)
        throw echec_source(rc);
    sqlite3_busy_handler(src.db, attendre, nullptr);
    // One read transaction for the version and the pages: they belong to the same state.
    if ((rc = sqlite3_exec(src.db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK)
        throw echec_source(rc);
    const int version = static_cast<int>(entier(src.db, "PRAGMA user_version", rc));
    if (rc != SQLITE_OK)
        throw echec_source(rc);

    // Created here, exclusively, so that nothing of the same name is ever overwritten.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Echec{false, detail::raison_systeme(errno, cible)};
    ::close(fd);

    Connexion dst;
    if ((rc = sqlite3_open_v2(tmp.c_str(), &dst.db, SQLITE_OPEN_READWRITE, nullptr)) != SQLITE_OK)
        throw Echec{false, raison_ecriture(dst.db, rc, cible)};
    // The file is new and removed on failure: no journal; it is synced once, at the end.
    sqlite3_exec(dst.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup* copie = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!copie)
        throw Echec{false, raison_ecriture(dst.db, sqlite3_errcode(dst.db), cible)};
    // By slices, for the progress; the read transaction opened above spans them all, so
    // the copy is of one state.
    bool annulee = false;
    const auto limite =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(db::BUSY_TIMEOUT_MS);
    do {
        rc = sqlite3_backup_step(copie, progres ? 1024 : -1);
        // A lock taken elsewhere between two slices: wait a little and go on.
        if (((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < limite) {
            ::usleep(500);
            rc = SQLITE_OK;
            continue;
        }
        if (progres && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(copie);
            annulee = !progres(total - sqlite3_backup_remaining(copie), total);
        }
    } while (rc == SQLITE_OK && !annulee);
    const int pages = sqlite3_backup_pagecount(copie);
    sqlite3_backup_finish(copie);
    if (annulee)
        throw Echec{false, "copie annulée"};
    if (rc != SQLITE_DONE) {
        switch (rc & 0xff) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                throw echec_source(rc);
            default:
                throw Echec{false, raison_ecriture(dst.db, rc, cible)};
        }
    }
    sqlite3_exec(src.db, "COMMIT", nullptr, nullptr, nullptr);
    src.fermer();

    // A WAL source gives a copy marked WAL; a backup file stands alone.
    auto mode = valeur(dst.db, "PRAGMA journal_mode", rc);
    if (rc == SQLITE_OK && mode == "wal")
        rc = sqlite3_exec(dst.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    // Damaged pages were copied as they were: the source is at fault, not the writing.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        throw Echec{true, guillemets(source) + ENDOMMAGE};
    if (rc != SQLITE_OK)
        throw Echec{false, raison_ecriture(dst.db, rc, cible)};
    const std::string etat = integrite(dst.db, rc, complete);
    if (rc != SQLITE_OK || etat != "ok")
        throw Echec{true, guillemets(source) + ENDOMMAGE};
    const int version_copie = static_cast<int>(entier(dst.db, "PRAGMA user_version", rc));
    const std::int64_t pages_copie = entier(dst.db, "PRAGMA page_count", rc);
    if (rc != SQLITE_OK || version_copie != version || pages_copie != pages)
        throw Echec{false, "la copie " + guillemets(cible) + " est incomplète"};
    if ((rc = dst.fermer()) != SQLITE_OK)
        throw Echec{false, raison_ecriture(nullptr, rc, cible)};
    synchroniser(tmp, false, cible);
    return version;
}

// Renames the synced temporary file over `cible`, then syncs the folder.
void mettre_en_place(Temporaire& tmp, const fs::path& cible) {
    if (std::rename(tmp.chemin.c_str(), cible.c_str()) != 0)
        throw Echec{false, detail::raison_systeme(errno, cible)};
    tmp.garde = true;
    fs::path dossier = cible.parent_path().empty() ? fs::path(".") : cible.parent_path();
    synchroniser(dossier, true, cible);
}

// What a killed copy to the same target left: "{cible}.tmp-{pid}-{n}" files of processes
// that no longer run (a copy under way in another process keeps its own).
void retirer_restes(const fs::path& cible) {
    const std::string prefixe = cible.filename().string() + ".tmp-";
    const fs::path dossier = cible.parent_path().empty() ? fs::path(".") : cible.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (!nom.starts_with(prefixe) || !fichier::est_provisoire(nom))
            continue;
        const std::string reste = nom.substr(prefixe.size());
        const long pid = std::strtol(reste.c_str(), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code e;
            for (const char* suffixe : {"", "-journal", "-wal", "-shm"})
                fs::remove(it->path().string() + suffixe, e);
        }
    }
}

void copier_droits(const fs::path& de, const fs::path& vers) {
    struct stat st {};
    if (::stat(de.c_str(), &st) == 0)
        ::chmod(vers.c_str(), st.st_mode & 07777);
}

// Writes what the write-ahead journal of `base` holds into the file itself, and empties
// it. Nothing to do for a store in the rollback journal's mode.
void reporter_journal(const fs::path& base) {
    Connexion c;
    int rc = sqlite3_open_v2(base.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_handler(c.db, attendre, nullptr);
        rc = sqlite3_wal_checkpoint_v2(c.db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        throw Echec{true, guillemets(base) + illisible(rc)};
}

bool table_presente(sqlite3* db, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                           &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    bool present = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return present;
}

int copier(const fs::path& source, const fs::path& cible, const Progression& progres = {},
           bool complete = false) {
    Temporaire tmp(cible);
    int version = ecrire_copie(source, tmp.chemin, cible, false, progres, complete);
    copier_droits(source, tmp.chemin);
    mettre_en_place(tmp, cible);
    return version;
}

// The bytes of a file that SQLite cannot copy (a damaged store), kept as they are.
void copier_octets(const fs::path& source, const fs::path& cible) {
    Temporaire tmp(cible);
    std::error_code ec;
    fs::copy_file(source, tmp.chemin, ec);
    if (ec)
        throw Echec{false, detail::raison_systeme(ec.value(), cible)};
    copier_droits(source, tmp.chemin);
    synchroniser(tmp.chemin, false, cible);
    mettre_en_place(tmp, cible);
}

const char* const TABLES[] = {"categories", "products", "stock_movements", "sales",
                              "sale_items", "users",    "settings"};

// The checks of a copy to restore, on an open connection; fills the counts. The quick
// integrity check when `integrite_rapide`; none when the caller ran the whole one.
Resume verifier(sqlite3* db, const fs::path& fichier, bool integrite_rapide) {
    const std::string nom = guillemets(fichier);
    int rc = SQLITE_OK;
    if (integrite_rapide) {
        const std::string etat = integrite(db, rc, false);
        if (rc != SQLITE_OK)
            throw CopieRefusee(nom + illisible(rc));
        if (etat != "ok")
            throw CopieRefusee(nom + ENDOMMAGE);
    }
    Resume r;
    r.version = static_cast<int>(entier(db, "PRAGMA user_version", rc));
    if (r.version > migrations::VERSION_CIBLE)
        throw CopieRefusee(nom +
                           " vient d'une version plus récente du programme (base en version " +
                           std::to_string(r.version) + ", programme en version " +
                           std::to_string(migrations::VERSION_CIBLE) + ")");
    std::vector<std::string> attendues(std::begin(TABLES), std::end(TABLES));
    // The accounts' lock-out table came with version 6; older copies gain it on migrating.
    if (r.version >= 6)
        attendues.push_back("login_attempts");
    for (const std::string& table : attendues) {
        if (!table_presente(db, table))
            throw CopieRefusee(nom + " n'est pas une base de ce programme (table « " + table +
                               " » absente)");
    }
    r.produits = entier(db, "SELECT COUNT(*) FROM products", rc);
    r.ventes = entier(db, "SELECT COUNT(*) FROM sales", rc);
    r.derniere_vente = valeur(db, "SELECT MAX(date) FROM sales WHERE date IS NOT NULL", rc);
    if (r.derniere_vente && r.derniere_vente->empty())
        r.derniere_vente.reset();
    if (rc != SQLITE_OK)
        throw CopieRefusee(nom + illisible(rc));
    return r;
}

std::string date_de(const fs::path& fichier) {
    if (auto d = detail::horodatage_du_nom(fichier.filename().string()))
        return *d;
    struct stat st {};
    if (::stat(fichier.c_str(), &st) != 0)
        return {};
    return horloge::iso(horloge::Clock::from_time_t(st.st_mtim.tv_sec));
}

void exiger_base(const fs::path& fichier) {
    std::error_code ec;
    if (!fs::is_regular_file(fichier, ec))
        throw CopieRefusee("le fichier " + guillemets(fichier) + " est introuvable");
    if (!entete_sqlite(fichier))
        throw CopieRefusee(guillemets(fichier) + " n'est pas une base de données");
}

}  // namespace

ErreurSauvegarde::ErreurSauvegarde(const std::string& raison)
    : ErreurMetier("Sauvegarde impossible : " + raison), m_raison(raison) {}

ErreurRestauration::ErreurRestauration(const std::string& raison)
    : ErreurMetier("Restauration impossible : " + raison), m_raison(raison) {}

CopieRefusee::CopieRefusee(const std::string& raison)
    : ErreurMetier("Restauration refusée : " + raison), m_raison(raison) {}

fs::path dossier_sauvegardes() {
    return config::DATA_DIR / "sauvegardes";
}

std::string nom_horodate(const std::string& suffixe) {
    return "stock-" + horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S") + suffixe + ".db";
}

int copier_base(const fs::path& source, const fs::path& cible, const Progression& progres,
                bool complete) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw ErreurSauvegarde("la base " + guillemets(source) + " est introuvable");
    try {
        retirer_restes(cible);
        return copier(source, cible, progres, complete);
    } catch (const Echec& e) {
        throw ErreurSauvegarde(e.raison);
    }
}

Resume examiner_copie(const fs::path& fichier) {
    exiger_base(fichier);
    Connexion c;
    int rc = sqlite3_open_v2(fichier.c_str(), &c.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw CopieRefusee(guillemets(fichier) + illisible(rc));
    sqlite3_busy_handler(c.db, attendre, nullptr);
    Resume r = verifier(c.db, fichier, true);
    r.date = date_de(fichier);
    return r;
}

std::optional<fs::path> restaurer_base(const fs::path& fichier) {
    exiger_base(fichier);
    const fs::path store = config::DB_PATH;
    Temporaire tmp(store);
    try {
        ecrire_copie(fichier, tmp.chemin, store, true, {}, true);
    } catch (const Echec& e) {
        if (e.cote_source)
            throw CopieRefusee(e.raison);
        throw ErreurRestauration(e.raison);
    }
    {
        Connexion c;
        if (sqlite3_open_v2(tmp.chemin.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw CopieRefusee(guillemets(fichier) + " ne peut pas être lu");
        verifier(c.db, fichier, false);  // the whole check ran on writing it
    }
    // The copy as the program would take it, before anything of the store is touched.
    std::vector<std::string> raisons;
    try {
        raisons = conformite::preparer_et_verifier(tmp.chemin);
    } catch (const std::exception&) {
        // SQLite's account is English and technical: the user learns the fact.
        raisons = {"ce programme ne peut pas la mettre à jour"};
    }
    if (!raisons.empty()) {
        std::string liste;
        for (const std::string& r : raisons)
            liste += (liste.empty() ? "" : ", ") + r;
        throw CopieRefusee(guillemets(fichier) +
                           " n'est pas une base que ce programme accepte : " + liste);
    }

    std::optional<fs::path> avant;
    std::error_code ec;
    if (fs::exists(store, ec)) {
        fichier::creer_dossier_prive(dossier_sauvegardes());
        // Two restores within one second must not share a name: each former store is kept.
        avant = dossier_sauvegardes() / nom_horodate("-avant-restauration");
        for (int n = 2; fs::exists(*avant, ec); ++n)
            avant =
                dossier_sauvegardes() / nom_horodate("-avant-restauration-" + std::to_string(n));
        try {
            try {
                copier(store, *avant);
            } catch (const Echec& e) {
                // A damaged store is the very reason to restore: its bytes are kept as
                // they are. A copy that cannot be written stops the restore.
                if (!e.cote_source)
                    throw;
                copier_octets(store, *avant);
            }
        } catch (const Echec& e) {
            throw ErreurRestauration(e.raison);
        }
        copier_droits(store, tmp.chemin);
    }
    // Every connection kept to the store closes now, and what its write-ahead journal holds
    // goes into the file: the journal goes with the file it belongs to, and the former
    // file alone must be whole to be put back.
    db::fermer_connexions();
    try {
        reporter_journal(store);
    } catch (const Echec& e) {
        throw ErreurRestauration(e.raison);
    }
    // The former file itself stays reachable under a second name until the program has
    // opened the new one: a failed opening puts it back whole.
    Temporaire ancien(store);
    const bool garde = avant && ::link(store.c_str(), ancien.chemin.c_str()) == 0;
    // Copying the store opened it, which rolls back a journal left by a crash; whatever
    // companion file remains belongs to the old store and must not meet the new one.
    auto sans_compagnons = [&] {
        for (const char* suffixe : {"-journal", "-wal", "-shm"})
            fs::remove(store.string() + suffixe, ec);
    };
    sans_compagnons();
    try {
        mettre_en_place(tmp, store);
    } catch (const Echec& e) {
        throw ErreurRestauration(e.raison);
    }
    try {
        detail::ouverture();
    } catch (const std::exception& e) {
        db::fermer_connexions();
        sans_compagnons();
        if (garde && std::rename(ancien.chemin.c_str(), store.c_str()) == 0) {
            ancien.garde = true;
        } else if (avant) {
            try {
                copier_octets(*avant, store);
            } catch (const Echec&) {
                // The former store stays among the copies all the same.
            }
        }
        throw CopieRefusee(guillemets(fichier) +
                           " n'a pas pu être ouverte après la restauration (" + e.what() +
                           ") : l'ancienne base est remise en place");
    }
    return avant;
}

namespace detail {

std::function<void()> ouverture = [] { db::init_db(); };

std::string raison_systeme(int erreur, const fs::path& cible) {
    const fs::path dossier = cible.parent_path().empty() ? fs::path(".") : cible.parent_path();
    switch (erreur) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "plus de place sur le disque pour " + guillemets(cible);
        case EACCES:
        case EPERM:
        case EROFS:
            return "le dossier " + guillemets(dossier) + " n'accepte pas l'écriture";
        case ENOENT:
        case ENOTDIR:
            return "le dossier " + guillemets(dossier) + " est introuvable";
        case EISDIR:
            return "un dossier porte le nom " + guillemets(cible);
        case EIO:
            return "erreur d'entrée-sortie en écrivant " + guillemets(cible);
        default:
            return fichier::raison_systeme(erreur) + " en écrivant " + guillemets(cible);
    }
}

std::optional<std::string> horodatage_du_nom(const std::string& nom) {
    // stock-AAAAMMJJ-HHMMSS
    if (nom.size() < 21 || nom.compare(0, 6, "stock-") != 0 || nom[14] != '-')
        return std::nullopt;
    for (std::size_t i : {6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20})
        if (nom[i] < '0' || nom[i] > '9')
            return std::nullopt;
    std::string iso = nom.substr(6, 4) + "-" + nom.substr(10, 2) + "-" + nom.substr(12, 2) + "T" +
                      nom.substr(15, 2) + ":" + nom.substr(17, 2) + ":" + nom.substr(19, 2);
    if (!horloge::lire_iso(iso))
        return std::nullopt;
    return iso;
}

}  // namespace detail

}  // namespace sauvegarde
