#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The store's own failure, whatever the engine: a kind the program can act on and the
// French sentence for the user. Each engine maps its own codes to these kinds.
namespace db {

class ErreurBase : public std::runtime_error {
public:
    enum class Genre {
        occupee,           // held by another writer (SQLite busy/locked, a server lock timeout)
        serialisation,     // the server gave up one of two crossing transactions
        contrainte,        // a unique, check, not-null or reference rule refused the change
        introuvable,       // no store there (file or database missing)
        disque_plein,      // no room left to write
        endommagee,        // content unreadable or not a store
        connexion_perdue,  // the server is gone or cannot be reached
        lecture_seule,     // the store may not be written
        entree_sortie,     // the disk failed under a read or write
        requete,           // a statement the store refuses (unknown table or column...)
    };

    // `message` is the sentence for the user; `detail` the engine's own text, for logs
    // and tests; `code` the engine's code (SQLite result code), 0 when none.
    ErreurBase(Genre genre, const std::string& message, std::string detail = {}, int code = 0)
        : std::runtime_error(message), m_genre(genre), m_detail(std::move(detail)), m_code(code) {}

    Genre genre() const { return m_genre; }
    const std::string& detail() const { return m_detail; }
    int code() const { return m_code; }

    // A failure that running the whole transaction again may clear.
    bool passagere() const { return m_genre == Genre::occupee || m_genre == Genre::serialisation; }

private:
    Genre m_genre;
    std::string m_detail;
    int m_code;
};

// The sentence for a kind when the engine has nothing more precise to say. `lieu` names
// the store as its user set it ("« /home/…/stock.db »", "le serveur « boutique »").
std::string phrase_erreur(ErreurBase::Genre genre, std::string_view lieu,
                          std::string_view detail = {});

}  // namespace db
