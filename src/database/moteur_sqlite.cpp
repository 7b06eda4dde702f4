// The SQLite engine: one file on this PC, through SQLiteCpp. The only place, with the
// file-level tools (backups, start-up checks), that names SQLite's library.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "database/moteur_sqlite.h"

namespace db {

const char* const SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nom TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sku TEXT NOT NULL UNIQUE,
    nom TEXT NOT NULL,
    category_id INTEGER REFERENCES categories(id),
    marque TEXT,
    modele_compatible TEXT,
    prix_achat REAL NOT NULL DEFAULT 0,
    prix_vente REAL NOT NULL DEFAULT 0,
    quantite INTEGER NOT NULL DEFAULT 0,
    seuil_alerte INTEGER NOT NULL DEFAULT 5,
    qr_path TEXT,
    code_barres TEXT,
    date_creation TEXT
);
CREATE TABLE IF NOT EXISTS stock_movements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL REFERENCES products(id),
    type TEXT NOT NULL,
    quantite INTEGER NOT NULL,
    motif TEXT,
    date TEXT
);
CREATE TABLE IF NOT EXISTS sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    date TEXT,
    total REAL NOT NULL,
    mode_paiement TEXT,
    vendeur TEXT
);
CREATE TABLE IF NOT EXISTS sale_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_id INTEGER NOT NULL REFERENCES sales(id),
    product_id INTEGER NOT NULL REFERENCES products(id),
    quantite INTEGER NOT NULL,
    prix_unitaire REAL NOT NULL,
    cout_unitaire REAL NOT NULL DEFAULT 0,
    sous_total REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nom_utilisateur TEXT NOT NULL UNIQUE,
    mdp_hash TEXT NOT NULL,
    role TEXT NOT NULL,
    doit_changer_mdp INTEGER NOT NULL DEFAULT 0,
    date_creation TEXT
);
CREATE TABLE IF NOT EXISTS settings (
    cle TEXT PRIMARY KEY,
    valeur TEXT
);
CREATE TABLE IF NOT EXISTS login_attempts (
    nom_utilisateur TEXT PRIMARY KEY,
    echecs INTEGER NOT NULL DEFAULT 0,
    dernier_echec TEXT,
    verrouille_jusqu_a TEXT
);
)SQL";

namespace {

// Waits for a lock held elsewhere in short tries (see ouvrir_sqlite).
int attendre_verrou(void*, int essais) {
    using horloge_stable = std::chrono::steady_clock;
    thread_local horloge_stable::time_point debut;
    if (essais == 0)
        debut = horloge_stable::now();
    if (horloge_stable::now() - debut >= std::chrono::milliseconds(BUSY_TIMEOUT_MS))
        return 0;
    // 0.2 to 1 ms, varied so that two waiters do not wake together.
    thread_local unsigned graine = static_cast<unsigned>(::getpid()) * 2654435761u;
    graine = graine * 1103515245u + 12345u;
    ::usleep(200 + (graine >> 16) % 800);
    return 1;
}

[[noreturn]] void traduire(const SQLite::Exception& e) {
    throw erreur_sqlite(e.getErrorCode(), e.getExtendedErrorCode(), e.what());
}

// Runs f, turning SQLiteCpp's failures into the store's own.
template <class F>
auto garde(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        traduire(e);
    }
}

// A connection's statements once finished, by their text: a scope running the same
// statement again (a read per line of a sale, the next scan) takes it back instead of
// preparing it anew.
using Reserve = std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>>;

// Beyond this many kept statements (texts built with varying lists), the reserve starts
// again empty: the hot ones come back at their next use.
constexpr std::size_t RESERVE_MAX = 200;

// One open database with its kept statements.
struct Lien {
    explicit Lien(SQLite::Database& externe) : base(externe) {}
    explicit Lien(const std::string& chemin)
        : propre(garde([&] {
              return SQLite::Database(chemin, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                      BUSY_TIMEOUT_MS);
          })),
          base(*propre) {
        // SQLite's own wait sleeps up to 100 ms between tries: a copy of the program that
        // records sale after sale takes the lock back in that gap every time, and the
        // other one waits out its whole timeout. Short tries give it its turn.
        sqlite3_busy_handler(base.getHandle(), attendre_verrou, nullptr);
        // Enforcement is per connection and ignored inside a transaction: first thing.
        garde([&] { base.exec("PRAGMA foreign_keys = ON"); });
    }

    std::optional<SQLite::Database> propre;
    SQLite::Database& base;
    Reserve reserve;  // after the database: its statements are finalised before it closes
    // A failure that may have left the connection unfit (disk, damage): not kept.
    bool abimee = false;

    // Runs f, turning SQLiteCpp's failures into the store's own.
    template <class F>
    auto garder(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const SQLite::Exception& e) {
            switch (e.getErrorCode() & 0xFF) {
                case SQLITE_BUSY:
                case SQLITE_LOCKED:
                case SQLITE_CONSTRAINT:
                case SQLITE_ERROR:
                case SQLITE_MISMATCH:
                case SQLITE_RANGE:
                    break;
                default:
                    abimee = true;
            }
            traduire(e);
        }
    }
};

class InstructionSqlite final : public Instruction {
public:
    InstructionSqlite(Lien& lien, std::string_view sql)
        : m_lien(lien), m_sql(sql), m_propre(prendre(lien, m_sql)), m_stmt(*m_propre) {}
    // Back to the reserve, reset with no value bound, as a newly prepared one.
    // One whose last run failed is finalised instead.
    ~InstructionSqlite() override {
        try {
            if (m_propre->tryReset() != SQLITE_OK)
                return;
            m_propre->clearBindings();
            if (m_lien.reserve.size() >= RESERVE_MAX)
                m_lien.reserve.clear();
            m_lien.reserve.try_emplace(std::move(m_sql), std::move(m_propre));
        } catch (...) {
            // Not kept: finalised with the instruction.
        }
    }

    void lier_null(int i) override {
        m_lien.garder([&] { m_stmt.bind(i); });
    }
    void lier_entier(int i, std::int64_t v) override {
        m_lien.garder([&] { m_stmt.bind(i, static_cast<int64_t>(v)); });
    }
    void lier_reel(int i, double v) override {
        m_lien.garder([&] { m_stmt.bind(i, v); });
    }
    void lier_texte(int i, std::string_view v) override {
        m_lien.garder([&] { m_stmt.bind(i, std::string(v)); });
    }

    bool avancer() override {
        return m_lien.garder([&] { return m_stmt.executeStep(); });
    }
    int executer() override {
        return m_lien.garder([&] { return m_stmt.exec(); });
    }
    void reinitialiser() override {
        m_lien.garder([&] { m_stmt.reset(); });
    }

    int nb_colonnes() const override { return m_stmt.getColumnCount(); }
    std::string nom_colonne(int i) const override {
        return m_lien.garder([&] { return std::string(m_stmt.getColumnName(i)); });
    }
    Valeur colonne(int i) const override {
        return m_lien.garder([&]() -> Valeur {
            const SQLite::Column c = m_stmt.getColumn(i);
            switch (c.getType()) {
                case SQLITE_INTEGER:
                    return static_cast<std::int64_t>(c.getInt64());
                case SQLITE_FLOAT:
                    return c.getDouble();
                case SQLITE_TEXT:
                case SQLITE_BLOB:
                    return c.getString();
                default:
                    return std::monostate{};
            }
        });
    }

private:
    static std::unique_ptr<SQLite::Statement> prendre(Lien& lien, const std::string& sql) {
        auto gardee = lien.reserve.find(sql);
        if (gardee == lien.reserve.end())
            return lien.garder([&] { return std::make_unique<SQLite::Statement>(lien.base, sql); });
        auto stmt = std::move(gardee->second);
        lien.reserve.erase(gardee);
        return stmt;
    }

    Lien& m_lien;
    std::string m_sql;
    std::unique_ptr<SQLite::Statement> m_propre;
    SQLite::Statement& m_stmt = *m_propre;
};

class DialecteSqlite final : public Dialecte {
public:
    std::string nom() const override { return "SQLite"; }
    std::string schema() const override { return SCHEMA; }
    std::string lire_version() const override { return "PRAGMA user_version"; }
    std::string ecrire_version(int numero) const override {
        // PRAGMA takes no bound parameter; the value is a whole number we format ourselves.
        return "PRAGMA user_version = " + std::to_string(numero);
    }
    std::string colonnes_de_table() const override {
        return "SELECT name FROM pragma_table_info(?)";
    }
    std::string tables() const override {
        return "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
               "ORDER BY name";
    }
    // AUTOINCREMENT keeps the highest id it gave in sqlite_sequence.
    std::string dernier_id_donne() const override {
        return "SELECT seq FROM sqlite_sequence WHERE name = ?";
    }
    // BEGIN IMMEDIATE has taken the whole store's write lock already.
    std::string pour_modifier() const override { return ""; }
    std::string cle_auto() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }

    // SQLite adds no check to a table; rebuilding one under foreign keys cannot be done
    // inside the migrations' transaction (the switch is ignored there, and dropping the
    // old table orphans its references). The rows are known to satisfy the check: its
    // text is added to the stored definition, and the schema's version raised so that
    // every connection reads it again.
    void ajouter_controle(Connexion& c, const std::string& table,
                          const std::string& condition) const override {
        auto version = c.preparer("PRAGMA schema_version");
        version->avancer();
        const std::int64_t numero = std::get<std::int64_t>(version->colonne(0));
        version.reset();
        c.script("PRAGMA writable_schema = ON");
        auto maj = c.preparer(
            "UPDATE sqlite_master SET sql = substr(rtrim(sql), 1, length(rtrim(sql)) - 1) ||"
            " ', CHECK (' || ? || '))' WHERE type = 'table' AND name = ?"
            " AND instr(sql, ?) = 0");
        maj->lier_texte(1, condition);
        maj->lier_texte(2, table);
        maj->lier_texte(3, "CHECK (" + condition + ")");
        maj->executer();
        c.script("PRAGMA schema_version = " + std::to_string(numero + 1));
        c.script("PRAGMA writable_schema = OFF");
    }
};

const Dialecte& dialecte_sqlite() {
    static const DialecteSqlite d;
    return d;
}

// A new store holds password hashes: created private to its owner (SQLite would use
// 0644). An empty file is a valid empty database. Anything in the way is left for SQLite
// to report.
void creer_prive(const std::string& chemin) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Where a kept connection goes back when its scope ends (see connexion_gardee).
struct Gardee;
void rendre(Gardee& g, std::unique_ptr<Lien> lien);

class ConnexionSqlite final : public Connexion {
public:
    // Owns a connection of its own, or one lent by its thread's keeper (`retour`).
    ConnexionSqlite(std::unique_ptr<Lien> lien, std::shared_ptr<Gardee> retour = {})
        : m_lien(std::move(lien)), m_retour(std::move(retour)) {}
    ~ConnexionSqlite() override {
        if (m_retour)
            rendre(*m_retour, std::move(m_lien));
    }

    std::unique_ptr<Instruction> preparer(std::string_view sql) override {
        return std::make_unique<InstructionSqlite>(*m_lien, sql);
    }
    void script(const std::string& sql) override {
        m_lien->garder([&] { m_lien->base.exec(sql); });
    }
    // Kept prepared like any statement: every scope runs them.
    void commencer(bool ecriture) override {
        InstructionSqlite(*m_lien, ecriture ? "BEGIN IMMEDIATE" : "BEGIN").executer();
    }
    void valider() override { InstructionSqlite(*m_lien, "COMMIT").executer(); }
    void annuler() noexcept override {
        // Fails only when no transaction is open (SQLite ended it itself): nothing to undo.
        sqlite3_exec(m_lien->base.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const Dialecte& dialecte() const override { return dialecte_sqlite(); }

private:
    std::unique_ptr<Lien> m_lien;
    std::shared_ptr<Gardee> m_retour;
};

// The connection a thread keeps to the store file between its scopes, with its
// statements: opening one costs ten times the scan it serves. The store's closing
// (fermer_connexions_sqlite) reaches every thread's through the register below.
struct Gardee {
    std::mutex verrou;
    std::unique_ptr<Lien> lien;
    std::string chemin;
    dev_t peripherique = 0;
    ino_t inode = 0;
    pid_t processus = 0;
    bool pretee = false;    // a scope of its thread uses it
    bool a_fermer = false;  // closed when that scope gives it back
};

struct Registre {
    std::mutex verrou;
    std::set<Gardee*> gardees;
};

Registre& registre() {
    static Registre* r = new Registre;  // outlives every thread's keeper
    return *r;
}

// Whether the file at `chemin` is still the one the connection opened.
bool meme_fichier(const std::string& chemin, dev_t peripherique, ino_t inode) {
    struct stat st {};
    return ::stat(chemin.c_str(), &st) == 0 && st.st_dev == peripherique && st.st_ino == inode;
}

// Closes a kept connection. When its file was replaced or removed meanwhile, SQLite must
// not delete the journal files now found under the names of its own: they belong to the
// new store.
void fermer(Gardee& g) {
    if (!g.lien)
        return;
    if (g.processus != ::getpid()) {
        // Inherited through fork: the parent's; closing it here would act on its files.
        // Kept within reach, never closed.
        static std::vector<std::unique_ptr<Lien>>* heritees =
            new std::vector<std::unique_ptr<Lien>>;
        heritees->push_back(std::move(g.lien));
        return;
    }
    if (!meme_fichier(g.chemin, g.peripherique, g.inode)) {
        int garder = 1;
        sqlite3_file_control(g.lien->base.getHandle(), "main", SQLITE_FCNTL_PERSIST_WAL, &garder);
    }
    g.lien.reset();
}

struct Porteur {
    std::shared_ptr<Gardee> gardee;
    ~Porteur() {
        if (!gardee)
            return;
        {
            Registre& r = registre();
            std::lock_guard<std::mutex> garde_r(r.verrou);
            r.gardees.erase(gardee.get());
        }
        std::lock_guard<std::mutex> garde_g(gardee->verrou);
        if (!gardee->pretee)
            fermer(*gardee);
    }
};
thread_local Porteur t_porteur;

void rendre(Gardee& g, std::unique_ptr<Lien> lien) {
    std::lock_guard<std::mutex> garde_g(g.verrou);
    g.pretee = false;
    const bool saine = lien && !lien->abimee && sqlite3_get_autocommit(lien->base.getHandle());
    g.lien = std::move(lien);
    if (!saine || g.a_fermer)
        fermer(g);
    g.a_fermer = false;
}

std::unique_ptr<Connexion> connexion_gardee(const std::string& chemin) {
    if (!t_porteur.gardee) {
        t_porteur.gardee = std::make_shared<Gardee>();
        Registre& r = registre();
        std::lock_guard<std::mutex> garde_r(r.verrou);
        r.gardees.insert(t_porteur.gardee.get());
    }
    Gardee& g = *t_porteur.gardee;
    std::unique_lock<std::mutex> garde_g(g.verrou);
    if (g.lien && (g.processus != ::getpid() || g.chemin != chemin ||
                   !meme_fichier(chemin, g.peripherique, g.inode)))
        fermer(g);
    g.pretee = true;
    std::unique_ptr<Lien> lien = std::move(g.lien);
    garde_g.unlock();
    if (!lien) {
        try {
            creer_prive(chemin);
            lien = std::make_unique<Lien>(chemin);
        } catch (...) {
            rendre(g, nullptr);
            throw;
        }
        struct stat st {};
        ::stat(chemin.c_str(), &st);
        std::lock_guard<std::mutex> encore(g.verrou);
        g.chemin = chemin;
        g.peripherique = st.st_dev;
        g.inode = st.st_ino;
        g.processus = ::getpid();
    }
    return std::make_unique<ConnexionSqlite>(std::move(lien), t_porteur.gardee);
}

}  // namespace

ErreurBase erreur_sqlite(int code, int code_etendu, const std::string& texte) {
    using G = ErreurBase::Genre;
    G genre = G::requete;
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            genre = G::occupee;
            break;
        case SQLITE_CONSTRAINT:
            genre = G::contrainte;
            break;
        case SQLITE_CANTOPEN:
            genre = G::introuvable;
            break;
        case SQLITE_FULL:
            genre = G::disque_plein;
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            genre = G::endommagee;
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            genre = G::lecture_seule;
            break;
        case SQLITE_IOERR:
            genre = G::entree_sortie;
            break;
        default:
            break;
    }
    const int precis = code_etendu > 0 ? code_etendu : code;
    std::string message =
        message_probleme(precis > 0 ? precis : 0)
            .value_or(phrase_erreur(genre, "« " + config::DB_PATH.string() + " »", texte));
    return ErreurBase(genre, message, texte, precis);
}

std::unique_ptr<Connexion> ouvrir_sqlite(const std::string& chemin) {
    creer_prive(chemin);
    return std::make_unique<ConnexionSqlite>(std::make_unique<Lien>(chemin));
}

std::unique_ptr<Connexion> sqlite_gardee(const std::string& chemin) {
    return connexion_gardee(chemin);
}

void sqlite_en_wal(const std::string& chemin) {
    try {
        // The read after it opens the journal now, so that the last connection to close
        // removes it whoever else opened the file meanwhile.
        sqlite_gardee(chemin)->script("PRAGMA journal_mode = WAL; PRAGMA user_version");
    } catch (const ErreurBase& e) {
        if (e.genre() != ErreurBase::Genre::occupee)
            throw;
    }
}

void fermer_connexions_sqlite() {
    Registre& r = registre();
    std::lock_guard<std::mutex> garde_r(r.verrou);
    for (Gardee* g : r.gardees) {
        std::lock_guard<std::mutex> garde_g(g->verrou);
        if (g->pretee)
            g->a_fermer = true;
        else
            fermer(*g);
    }
}

std::unique_ptr<Connexion> sur_sqlite(SQLite::Database& base) {
    return std::make_unique<ConnexionSqlite>(std::make_unique<Lien>(base));
}

}  // namespace db
