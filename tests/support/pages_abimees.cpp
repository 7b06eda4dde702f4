/*
 * Damages one table of a SQLite file on disk: it reads the whole raw file, finds the pages holding
 * that table's rows from its root page in sqlite_master, fills each with a fixed byte pattern and
 * writes the file back.
 */
#include "support/pages_abimees.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "database/connexions.h"

namespace test {

int abimer_lignes(const std::filesystem::path& base, const std::string& table) {
    // The rows written into the file itself (the connections kept to it close and the
    // write-ahead journal goes into it), where the bad sector strikes.
    db::fermer_connexions();
    std::int64_t racine = 0, taille = 0;
    {
        SQLite::Database d(base, SQLite::OPEN_READONLY);
        SQLite::Statement q(d,
                            "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
        q.bind(1, table);
        if (!q.executeStep())
            throw std::runtime_error("table absente : " + table);
        racine = q.getColumn(0).getInt64();
        taille = d.execAndGet("PRAGMA page_size").getInt64();
    }
    std::vector<unsigned char> octets;
    {
        std::ifstream in(base, std::ios::binary);
        octets.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Page numbers count from 1, so page n starts at (n − 1) × page size; page 1 also opens with
    // the 100-byte file header, hence the offset in entete.
    auto page = [&](std::int64_t n) { return static_cast<std::size_t>((n - 1) * taille); };
    // Reads n bytes big-endian, as SQLite stores its integers.
    auto be = [&](std::size_t o, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | octets.at(o + static_cast<std::size_t>(i));
        return v;
    };
    const std::size_t entete = page(racine) + (racine == 1 ? 100 : 0);
    std::vector<std::int64_t> feuilles;
    if (octets.at(entete) == 0x05) {  // interior page of a table: its children hold the rows
        // Interior table page header: cell count at offset 3, rightmost child at 8, cell pointers
        // from 12; each cell starts with its left child's 4-byte page number.
        const std::uint32_t cellules = be(entete + 3, 2);
        for (std::uint32_t i = 0; i < cellules; ++i)
            feuilles.push_back(be(page(racine) + be(entete + 12 + 2 * i, 2), 4));
        feuilles.push_back(be(entete + 8, 4));
    } else {
        feuilles.push_back(racine);
    }
    for (std::int64_t f : feuilles)
        for (std::size_t i = 0; i < static_cast<std::size_t>(taille); ++i)
            octets.at(page(f) + i) = static_cast<unsigned char>(0xA5 ^ (i * 7));
    std::ofstream(base, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(octets.data()),
               static_cast<std::streamsize>(octets.size()));
    return static_cast<int>(feuilles.size());
}

}  // namespace test
