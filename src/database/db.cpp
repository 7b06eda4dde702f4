#include "database/db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "base/config.h"
#include "database/migrations.h"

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

const std::vector<std::string> CATEGORIES_DE_BASE = {
    "Coques",   "Chargeurs",          "Câbles", "Écouteurs", "Protections écran",
    "Supports", "Batteries externes", "Autres"};

namespace {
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
}  // namespace

SQLite::Database get_connection() {
    // A new store holds password hashes: created private to its owner (SQLite would use
    // 0644). An empty file is a valid empty database. Anything in the way is left for
    // SQLite to report.
    const int fd = ::open(config::DB_PATH.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    SQLite::Database connexion(config::DB_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                               BUSY_TIMEOUT_MS);
    // SQLite's own wait sleeps up to 100 ms between tries: a copy of the program that
    // records sale after sale takes the lock back in that gap every time, and the other
    // one waits out its whole timeout. Short tries give it its turn.
    sqlite3_busy_handler(connexion.getHandle(), attendre_verrou, nullptr);
    // Enforcement is per connection and ignored inside a transaction: first thing.
    connexion.exec("PRAGMA foreign_keys = ON");
    return connexion;
}

Ligne::Ligne(SQLite::Statement& stmt) {
    const int n = stmt.getColumnCount();
    m_valeurs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        SQLite::Column col = stmt.getColumn(i);
        Valeur v;
        switch (col.getType()) {
            case SQLITE_INTEGER:
                v = static_cast<std::int64_t>(col.getInt64());
                break;
            case SQLITE_FLOAT:
                v = col.getDouble();
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                v = col.getString();
                break;
            default:
                break;
        }
        m_valeurs.emplace_back(stmt.getColumnName(i), std::move(v));
    }
}

bool Ligne::contient(std::string_view colonne) const {
    for (const auto& [nom, v] : m_valeurs)
        if (nom == colonne)
            return true;
    return false;
}

const Valeur& Ligne::valeur(std::string_view colonne) const {
    for (const auto& [nom, v] : m_valeurs)
        if (nom == colonne)
            return v;
    throw std::out_of_range("colonne inconnue : " + std::string(colonne));
}

bool Ligne::est_null(std::string_view colonne) const {
    return std::holds_alternative<std::monostate>(valeur(colonne));
}

std::optional<std::int64_t> Ligne::entier_opt(std::string_view colonne) const {
    const Valeur& v = valeur(colonne);
    if (auto p = std::get_if<std::int64_t>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*p);
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*p);
        } catch (...) {
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<double> Ligne::reel_opt(std::string_view colonne) const {
    const Valeur& v = valeur(colonne);
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*p);
    if (auto p = std::get_if<std::string>(&v)) {
        auto n = config::detail::lire_nombre(*p);
        return n.value_or(0.0);
    }
    return std::nullopt;
}

std::optional<std::string> Ligne::texte_opt(std::string_view colonne) const {
    const Valeur& v = valeur(colonne);
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return std::to_string(*p);
    if (auto p = std::get_if<double>(&v))
        return config::detail::fixe(*p, 6);
    return std::nullopt;
}

std::int64_t Ligne::entier(std::string_view c) const {
    return entier_opt(c).value_or(0);
}
double Ligne::reel(std::string_view c) const {
    return reel_opt(c).value_or(0.0);
}
std::string Ligne::texte(std::string_view c) const {
    return texte_opt(c).value_or("");
}

void Curseur::lier(SQLite::Statement& s, int i, const Valeur& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                s.bind(i);
            else
                s.bind(i, x);
        },
        v);
}

std::vector<std::string> init_db() {
    // A store that cannot be used is said so now, before any login, and left untouched.
    verifier_avant_ouverture();
    // A newer database is refused before anything, the schema script included, so
    // that its file is never changed.
    db_cursor([](Curseur& cur) {
        int version = migrations::version_actuelle(cur);
        if (version > migrations::VERSION_CIBLE)
            throw migrations::BaseTropRecente(version, migrations::VERSION_CIBLE);
    });

    db_cursor([](Curseur& cur) { cur.script(SCHEMA); });

    auto [version, sauvegarde] = db_cursor([](Curseur& cur) {
        int v = migrations::version_actuelle(cur);
        bool besoin = !migrations::migrations_en_attente(cur).empty() &&
                      migrations::base_contient_des_donnees(cur);
        return std::pair{v, besoin};
    });

    if (sauvegarde)
        migrations::sauvegarder_base(version);

    return db_cursor([](Curseur& cur) {
        auto faites = migrations::appliquer_migrations(cur);
        if (cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM categories").value_or(0) == 0) {
            for (const std::string& nom : CATEGORIES_DE_BASE)
                cur.executer("INSERT INTO categories (nom) VALUES (?)", nom);
        }
        return faites;
    });
}

}  // namespace db
