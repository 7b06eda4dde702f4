/*
 * Turns a database file into comparable text. It opens the file read-only and writes
 * `user_version` first. Then it writes each schema object ordered by type and name, and each
 * table's rows ordered by rowid, with NULL columns spelled out. Because only sorted metadata and
 * row values are emitted, the page layout of the file has no effect on the result.
 */
#include "support/contenu_base.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

namespace test {

std::string contenu_base(const std::filesystem::path& chemin) {
    SQLite::Database base(chemin.string(), SQLite::OPEN_READONLY);
    std::string texte =
        "version " + std::to_string(base.execAndGet("PRAGMA user_version").getInt()) + "\n";
    std::vector<std::string> tables;
    SQLite::Statement schema(base, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    while (schema.executeStep()) {
        texte += schema.getColumn(0).getString() + " " + schema.getColumn(1).getString() + ": " +
                 schema.getColumn(2).getString() + "\n";
        // Only tables are collected for dumping; indexes, views and triggers appear only through
        // their SQL line above.
        if (schema.getColumn(0).getString() == "table")
            tables.push_back(schema.getColumn(1).getString());
    }
    for (const std::string& table : tables) {
        // Names read from the file's own schema, quoted.
        SQLite::Statement lignes(base, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        while (lignes.executeStep()) {
            texte += table + ":";
            for (int i = 0; i < lignes.getColumnCount(); ++i)
                texte += " " + (lignes.getColumn(i).isNull() ? std::string("NULL")
                                                             : lignes.getColumn(i).getString());
            texte += "\n";
        }
    }
    return texte;
}

}  // namespace test
