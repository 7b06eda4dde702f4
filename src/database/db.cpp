/*
 * Implements the value conversions, the row copying and the reading of inserted ids that db.h
 * declares, and runs the start-up sequence. Conversions between the Valeur alternatives are
 * lenient: only NULL yields nothing. Ligne copies a row out of its statement by column name.
 * init_db checks that the store can be used, refuses a newer schema, runs the schema script,
 * copies a local file when pending migrations meet existing data, applies migrations and seeds
 * categories, then switches SQLite to WAL. Each step is its own db_cursor scope and commits before
 * the next begins.
 */
#include "database/db.h"

#include <algorithm>
#include <stdexcept>

#include "base/config.h"
#include "database/migrations.h"
#include "database/moteur_sqlite.h"

namespace db {

const std::vector<std::string> CATEGORIES_DE_BASE = {
    "Coques",   "Chargeurs",          "Câbles", "Écouteurs", "Protections écran",
    "Supports", "Batteries externes", "Autres"};

// A double is truncated toward zero (2.9 gives 2). stoll reads a leading number ("12abc" gives
// 12), and a text with none gives 0 instead of throwing.
std::optional<std::int64_t> en_entier(const Valeur& v) {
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

std::optional<double> en_reel(const Valeur& v) {
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*p);
    // A text that config::lire_decimal cannot read gives 0.0.
    if (auto p = std::get_if<std::string>(&v))
        return config::lire_decimal(*p).value_or(0.0);
    return std::nullopt;
}

std::optional<std::string> en_texte(const Valeur& v) {
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v))
        return std::to_string(*p);
    // Reals are written by config::fixe with six decimals.
    if (auto p = std::get_if<double>(&v))
        return config::fixe(*p, 6);
    return std::nullopt;
}

// Every column name and value at the statement's current row is copied, so the Ligne outlives
// further steps of the statement.
Ligne::Ligne(const Requete& stmt) {
    const int n = stmt.nb_colonnes();
    m_valeurs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        m_valeurs.emplace_back(stmt.nom_colonne(i), stmt.valeur(i));
}

bool Ligne::contient(std::string_view colonne) const {
    for (const auto& [nom, v] : m_valeurs)
        if (nom == colonne)
            return true;
    return false;
}

// This is a linear search, and the first column of a name wins when two share it. An unknown name
// throws rather than reading as NULL.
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
    return en_entier(valeur(colonne));
}

std::optional<double> Ligne::reel_opt(std::string_view colonne) const {
    return en_reel(valeur(colonne));
}

std::optional<std::string> Ligne::texte_opt(std::string_view colonne) const {
    return en_texte(valeur(colonne));
}

// value_or turns NULL into 0, 0.0 or "". The _opt forms are the ones that tell NULL apart.
std::int64_t Ligne::entier(std::string_view c) const {
    return entier_opt(c).value_or(0);
}
double Ligne::reel(std::string_view c) const {
    return reel_opt(c).value_or(0.0);
}
std::string Ligne::texte(std::string_view c) const {
    return texte_opt(c).value_or("");
}

std::int64_t Requete::entier(int i) const {
    return en_entier(valeur(i)).value_or(0);
}
double Requete::reel(int i) const {
    return en_reel(valeur(i)).value_or(0.0);
}
std::string Requete::texte(int i) const {
    return en_texte(valeur(i)).value_or("");
}

// Dispatches on the alternative the variant holds, with monostate bound as NULL.
void Requete::lier(int i, const Valeur& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                m_inst->lier_null(i);
            else
                lier(i, x);
        },
        v);
}

std::int64_t Curseur::id_insere(Requete& stmt) {
    // No first row means the statement returned no id (no RETURNING id), which is raised as a
    // query error.
    if (!stmt.suivante())
        throw ErreurBase(ErreurBase::Genre::requete,
                         phrase_erreur(ErreurBase::Genre::requete, "", "aucun id rendu"),
                         "INSERT without RETURNING id");
    const std::int64_t id = stmt.entier(0);
    // Steps through any further rows before returning the first row's id.
    while (stmt.suivante()) {
    }
    return id;
}

std::vector<std::string> init_db() {
    // A store that cannot be used is said so now, before any login, and left untouched.
    if (!sur_serveur())
        verifier_avant_ouverture();
    else {
        // The login window never opens on a server that cannot be reached.
        try {
            // An empty read scope is enough: opening a connection and a transaction shows whether
            // the server can be reached. The error then names the address without its secret and
            // says where it was chosen.
            db_lecture([](Curseur&) {});
        } catch (const ErreurBase& e) {
            throw ErreurBase(e.genre(),
                             "La base de données « " + adresse_sans_secret(config::BASE) +
                                 " » ne peut pas être " + "utilisée (choisie par " +
                                 config::BASE_ORIGINE + ") : " + e.what(),
                             e.detail(), e.code());
        }
    }
    // A newer database is refused before anything, the schema script included, so
    // that its file is never changed.
    db_cursor([](Curseur& cur) {
        int version = migrations::version_actuelle(cur);
        if (version > migrations::VERSION_CIBLE)
            throw migrations::BaseTropRecente(version, migrations::VERSION_CIBLE);
    });

    // The script comes from the dialect, so each engine gets its own schema text.
    db_cursor([](Curseur& cur) { cur.script(cur.dialecte().schema()); });

    auto [version, sauvegarde] = db_cursor([](Curseur& cur) {
        int v = migrations::version_actuelle(cur);
        // A copy is needed only when migrations are pending and the store already holds data, so a
        // fresh store is never copied.
        bool besoin = !migrations::migrations_en_attente(cur).empty() &&
                      migrations::base_contient_des_donnees(cur);
        return std::pair{v, besoin};
    });

    // A server keeps its own backups; the copy is the SQLite file's.
    if (sauvegarde && !sur_serveur())
        migrations::sauvegarder_base(version);

    auto faites = db_cursor([](Curseur& cur) {
        auto faites = migrations::appliquer_migrations(cur);
        // Seeding runs only on an empty table, so a table the shop has emptied gets the base
        // categories again.
        if (cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM categories").value_or(0) == 0) {
            // Shown by name at first; the shop reorders them as it likes.
            std::vector<std::string> noms = CATEGORIES_DE_BASE;
            // std::sort compares bytes, so accented names sort after plain ones. Coques gets rank
            // 4 and Câbles rank 5, because the bytes of â sort after o, and Écouteurs comes last
            // at 8.
            std::sort(noms.begin(), noms.end());
            for (const std::string& nom : CATEGORIES_DE_BASE) {
                // ordre is the 1-based alphabetical rank, while the rows are inserted in list
                // order.
                const auto rang = std::find(noms.begin(), noms.end(), nom) - noms.begin() + 1;
                cur.executer("INSERT INTO categories (nom, ordre, base) VALUES (?, ?, 1)", nom,
                             static_cast<std::int64_t>(rang));
            }
        }
        return faites;
    });
    // After the backup above, which a store of an older release still takes byte for byte.
    if (!sur_serveur())
        sqlite_en_wal(config::DB_PATH.string());
    return faites;
}

}  // namespace db
