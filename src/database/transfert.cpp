/*
 * Copies a SQLite store into an empty PostgreSQL schema within one server transaction.
 * transferer_vers reads a temporary copy of the file that mettre_a_jour brings up to date, and
 * builds the server's tables the same way. ordre_des_tables then orders the tables so referenced
 * ones fill first. For each table, copier_table sends the rows in packets, the id sequence is
 * moved, and a count-and-sums fingerprint from empreinte is compared on both sides with egales.
 * Any exception inside the lambda makes dans roll the server back, and the source's read
 * transaction, once begun, is ended with annuler on both paths.
 */
#include "database/transfert.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "database/db.h"
#include "database/migrations.h"
#include "database/moteur_postgresql.h"
#include "database/sauvegarde.h"

namespace transfert {

namespace fs = std::filesystem;

namespace {

// A private folder for the file's working copy, gone with the object.
class DossierTemporaire {
public:
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, which is writable through
    // data() since C++17.
    DossierTemporaire() {
        std::string modele = (fs::temp_directory_path() / "vimarda-transfert-XXXXXX").string();
        if (!::mkdtemp(modele.data()))
            throw TransfertRefuse(
                "Transfert impossible : aucun dossier temporaire ne peut être "
                "créé dans " +
                fs::temp_directory_path().string() + ".");
        // The path takes the name that mkdtemp wrote into the template.
        m_chemin = modele;
    }
    ~DossierTemporaire() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is simply left behind.
        std::error_code ec;
        fs::remove_all(m_chemin, ec);
    }
    const fs::path& chemin() const { return m_chemin; }

private:
    fs::path m_chemin;
};

// Runs fn in one transaction of `c`: committed when it returns, rolled back when it throws.
template <class F>
void dans(db::Connexion& c, F&& fn) {
    c.commencer(true);
    try {
        db::Curseur cur(c);
        fn(cur);
        // Reached only when fn returned, so a partial run is never committed.
        c.valider();
    } catch (...) {
        // The rollback comes before the rethrow, so the caller sees the original exception with
        // the connection already back out of the transaction.
        c.annuler();
        throw;
    }
}

// Brings a store to the program's version, as init_db does at start-up.
void mettre_a_jour(db::Curseur& cur) {
    // The version is checked before any script runs, so a store newer than VERSION_CIBLE is
    // refused untouched.
    const int version = migrations::version_actuelle(cur);
    if (version > migrations::VERSION_CIBLE)
        throw migrations::BaseTropRecente(version, migrations::VERSION_CIBLE);
    // The dialect's schema script runs first, then the migrations are applied on top of it.
    cur.script(cur.dialecte().schema());
    migrations::appliquer_migrations(cur);
}

// Collects the first column of every row as text; with valeur, it is bound as the query's only
// parameter.
std::vector<std::string> textes(db::Curseur& cur, const std::string& sql,
                                const std::optional<std::string>& valeur = std::nullopt) {
    std::vector<std::string> sortie;
    auto q = valeur ? cur.requete(sql, *valeur) : cur.requete(sql);
    while (q.suivante())
        sortie.push_back(q.texte(0));
    return sortie;
}

// The tables in an order where every table comes after those it refers to.
std::vector<std::string> ordre_des_tables(db::Curseur& pg) {
    std::vector<std::string> tables = textes(pg, pg.dialecte().tables());
    std::map<std::string, std::set<std::string>> refere;
    // Foreign-key pairs (referring table, referred table) in the current schema.
    auto q = pg.requete(
        "SELECT c.conrelid::regclass::text, c.confrelid::regclass::text FROM pg_constraint c "
        "WHERE c.contype = 'f' AND c.connamespace = current_schema()::regnamespace");
    // Self-references are dropped, since a table cannot wait for itself.
    while (q.suivante())
        if (q.texte(0) != q.texte(1))
            refere[q.texte(0)].insert(q.texte(1));
    // Sorting fixes the order among tables that are ready in the same pass.
    std::sort(tables.begin(), tables.end());
    std::vector<std::string> ordre;
    std::set<std::string> places;
    // Each pass places every table whose referred tables are already placed or are not in the
    // list. Example: a refers to b, and b refers to nothing; in pass 1, a is skipped and b is
    // placed; pass 2 places a, giving b, a.
    while (ordre.size() < tables.size()) {
        bool avance = false;
        for (const std::string& t : tables) {
            if (places.count(t))
                continue;
            const auto& r = refere[t];
            if (std::all_of(r.begin(), r.end(), [&](const std::string& x) {
                    return places.count(x) ||
                           std::find(tables.begin(), tables.end(), x) == tables.end();
                })) {
                ordre.push_back(t);
                places.insert(t);
                avance = true;
            }
        }
        // A pass that places nothing means the remaining tables refer to one another in a cycle.
        if (!avance)
            throw TransfertRefuse(
                "Transfert impossible : les tables du serveur se réfèrent les "
                "unes aux autres en cercle.");
    }
    return ordre;
}

// nombre selects SUM over the value rather than SUM over its LENGTH in empreinte.
struct Colonne {
    std::string nom;
    bool nombre = false;
};

// Quoted, comma-separated names, each wrapped in the given prefix and suffix; e.g. {id, nom} gives
// "id", "nom".
std::string liste(const std::vector<Colonne>& colonnes, const std::string& prefixe = "",
                  const std::string& suffixe = "") {
    std::string t;
    for (const Colonne& c : colonnes)
        t += (t.empty() ? "" : ", ") + prefixe + "\"" + c.nom + "\"" + suffixe;
    return t;
}

// One row: the count, then per column the sum of a number or of a text's lengths.
std::string empreinte(const std::string& table, const std::vector<Colonne>& colonnes) {
    // The same SQL runs on both sides: column 0 is the count, and column i+1 matches colonnes[i].
    // COALESCE turns an empty table's NULL sums into 0.
    std::string sql = "SELECT COUNT(*)";
    for (const Colonne& c : colonnes)
        sql += c.nombre ? ", COALESCE(SUM(\"" + c.nom + "\"), 0)"
                        : ", COALESCE(SUM(LENGTH(\"" + c.nom + "\")), 0)";
    return sql + " FROM \"" + table + "\"";
}

// Exact equality first; otherwise both values must be numeric (int64 or double) and within a
// relative 1e-9 of max(1, |x|, |y|). For example, 1000000.0 and 1000000.0000001 differ by 1e-7
// against a bound of 1e-3, so they count as equal. Integer 3 and real 3.0 also match.
bool egales(const db::Valeur& a, const db::Valeur& b) {
    auto reel = [](const db::Valeur& v) -> std::optional<double> {
        if (auto p = std::get_if<std::int64_t>(&v))
            return static_cast<double>(*p);
        if (auto p = std::get_if<double>(&v))
            return *p;
        return std::nullopt;
    };
    if (a == b)
        return true;
    auto x = reel(a), y = reel(b);
    // Sums of reals taken in another order differ in their last bits.
    return x && y && std::abs(*x - *y) <= 1e-9 * std::max({1.0, std::abs(*x), std::abs(*y)});
}

std::int64_t copier_table(db::Curseur& source, db::Curseur& pg, const std::string& table,
                          const std::vector<Colonne>& colonnes) {
    const std::size_t n = colonnes.size();
    // Many rows per statement: one round trip to the server for each packet.
    const std::size_t par_paquet = std::max<std::size_t>(1, std::min<std::size_t>(200, 20000 / n));
    // Builds "INSERT ... VALUES (?, ?), (?, ?)" with one group of n marks per row.
    auto insertion = [&](std::size_t lignes) {
        std::string sql = "INSERT INTO \"" + table + "\" (" + liste(colonnes) + ") VALUES ";
        std::string marques = "(";
        for (std::size_t i = 0; i < n; ++i)
            marques += i ? ", ?" : "?";
        marques += ")";
        for (std::size_t l = 0; l < lignes; ++l)
            sql += (l ? ", " : "") + marques;
        return sql;
    };
    std::vector<db::Valeur> paquet;
    std::int64_t copiees = 0;
    // Values are bound in row-major order from position 1, then the packet is emptied; only the
    // last call can see a partial packet.
    auto ecrire = [&]() {
        const std::size_t lignes = paquet.size() / n;
        if (lignes == 0)
            return;
        auto q = pg.requete(insertion(lignes));
        for (std::size_t i = 0; i < paquet.size(); ++i)
            q.lier(static_cast<int>(i + 1), paquet[i]);
        q.executer();
        copiees += static_cast<std::int64_t>(lignes);
        paquet.clear();
    };
    // When the table has an id, rows are read and written in id order.
    const bool avec_id = std::any_of(colonnes.begin(), colonnes.end(),
                                     [](const Colonne& c) { return c.nom == "id"; });
    auto lecture = source.requete("SELECT " + liste(colonnes) + " FROM \"" + table + "\"" +
                                  (avec_id ? " ORDER BY id" : ""));
    while (lecture.suivante()) {
        for (std::size_t i = 0; i < n; ++i)
            paquet.push_back(lecture.valeur(static_cast<int>(i)));
        // Flushes each time the packet holds exactly par_paquet full rows.
        if (paquet.size() == par_paquet * n)
            ecrire();
    }
    // Writes the leftover rows, if any.
    ecrire();
    return copiees;
}

}  // namespace

Bilan transferer_vers(const fs::path& fichier, const std::string& adresse) {
    const std::string lieu = "« " + db::pg::decrire_adresse(adresse) + " »";
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path answer false instead of throwing.
    if (!fs::is_regular_file(fichier, ec))
        throw TransfertRefuse("Transfert impossible : le magasin « " + fichier.string() +
                              " » n'existe pas.");

    // The file is only read, through a checked copy that the migrations bring up to date.
    DossierTemporaire dossier;
    // The migrations run on this copy in their own committed transaction, so the user's file is
    // never opened for writing.
    const fs::path copie = dossier.chemin() / "magasin.db";
    sauvegarde::copier_base(fichier, copie);
    auto source = db::ouvrir_sqlite(copie.string());
    dans(*source, mettre_a_jour);

    auto serveur = db::ouvrir_postgresql(adresse);
    Bilan bilan;
    // One transaction on the copy spans every read of the transfer. It is rolled back on both
    // paths, since nothing is written to it.
    source->commencer(false);
    try {
        dans(*serveur, [&](db::Curseur& pg) {
            const auto presentes = pg.scalaire<std::int64_t>(
                "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                "current_schema()");
            // value_or(0) treats an empty count result as no tables.
            if (presentes.value_or(0) > 0)
                throw TransfertRefuse(
                    "Transfert refusé : la base " + lieu + " contient déjà " +
                    std::to_string(*presentes) +
                    " table(s). Le magasin ne se transfère que vers une base vide, créée pour "
                    "lui. Rien n'a été écrit.");
            // The server's tables are created inside the same transaction, so a refusal further on
            // removes them as well.
            mettre_a_jour(pg);

            db::Curseur lecture(*source);
            // The order comes from the server's tables; every table of the file must be one of
            // them.
            const std::vector<std::string> ordre = ordre_des_tables(pg);
            const std::vector<std::string> du_fichier =
                textes(lecture, lecture.dialecte().tables());
            for (const std::string& t : du_fichier)
                if (std::find(ordre.begin(), ordre.end(), t) == ordre.end())
                    throw TransfertRefuse("Transfert refusé : la table « " + t +
                                          " » du magasin n'existe pas dans ce programme. Rien "
                                          "n'a été écrit.");
            // What the new tables hold already (the default payment modes) gives way to the
            // file's rows.
            for (auto it = ordre.rbegin(); it != ordre.rend(); ++it)
                pg.executer("DELETE FROM \"" + *it + "\"");

            for (const std::string& table : ordre) {
                std::vector<Colonne> colonnes;
                // The server's columns drive the copy: their numeric flag comes from data_type,
                // and file columns absent on the server are not copied.
                auto q = pg.requete(
                    "SELECT column_name::text, data_type::text FROM information_schema.columns "
                    "WHERE table_schema = current_schema() AND table_name = ? "
                    "ORDER BY ordinal_position",
                    table);
                while (q.suivante()) {
                    const std::string type = q.texte(1);
                    colonnes.push_back({q.texte(0), type == "bigint" || type == "integer" ||
                                                        type == "double precision" ||
                                                        type == "numeric"});
                }
                const std::vector<std::string> cote_fichier =
                    textes(lecture, lecture.dialecte().colonnes_de_table(), table);
                for (const Colonne& c : colonnes)
                    if (std::find(cote_fichier.begin(), cote_fichier.end(), c.nom) ==
                        cote_fichier.end())
                        throw TransfertRefuse("Transfert refusé : la table « " + table +
                                              " » du magasin n'a pas la colonne « " + c.nom +
                                              " ». Rien n'a été écrit.");
                std::int64_t copiees = 0;
                // A store error during the copy becomes a TransfertRefuse; escaping the lambda, it
                // makes dans roll the server back.
                try {
                    copiees = copier_table(lecture, pg, table, colonnes);
                } catch (const db::ErreurBase& e) {
                    throw TransfertRefuse("Transfert refusé : une ligne de la table « " + table +
                                          " » est refusée par le serveur (" + e.detail() +
                                          "). Rien n'a été écrit.");
                }

                // Ids continue after the highest the file ever gave, deleted rows included.
                if (std::any_of(colonnes.begin(), colonnes.end(),
                                [](const Colonne& c) { return c.nom == "id"; })) {
                    // Takes the larger of the highest id present and the dialect's last id given.
                    // For example, rows up to 40 with 45 handed out, 41 to 45 deleted, give 45.
                    std::int64_t plus_haut = std::max(
                        lecture.scalaire<std::int64_t>("SELECT MAX(id) FROM \"" + table + "\"")
                            .value_or(0),
                        lecture.scalaire<std::int64_t>(lecture.dialecte().dernier_id_donne(), table)
                            .value_or(0));
                    // With is_called true, the next id is plus_haut + 1; an empty history gives
                    // setval(seq, 1, false), so the next id is 1.
                    pg.un("SELECT setval(pg_get_serial_sequence(?, 'id'), ?, ?)", table,
                          std::max<std::int64_t>(plus_haut, 1), plus_haut > 0);
                }

                const std::string sql = empreinte(table, colonnes);
                auto ra = lecture.requete(sql);
                auto rb = pg.requete(sql);
                ra.suivante();
                rb.suivante();
                // The loop runs up to and including colonnes.size(), because index 0 is the row
                // count.
                for (int i = 0; i <= static_cast<int>(colonnes.size()); ++i)
                    if (!egales(ra.valeur(i), rb.valeur(i)))
                        throw TransfertRefuse(
                            "Transfert refusé : la table « " + table +
                            " » ne se relit pas à l'identique sur le serveur (" +
                            (i == 0 ? std::string("nombre de lignes")
                                    : "colonne « " + colonnes[static_cast<std::size_t>(i - 1)].nom +
                                          " »") +
                            "). Rien n'a été écrit.");
                // Entries follow the write order, referenced tables first.
                bilan.emplace_back(table, copiees);
            }
        });
    } catch (...) {
        // Ends the read transaction before rethrowing, whatever was thrown.
        source->annuler();
        throw;
    }
    source->annuler();
    return bilan;
}

}  // namespace transfert
