#pragma once

#include <memory>
#include <string>
#include <vector>

// What the other tills changed in a shared store. A store on a server announces each
// commit that changed stock, the catalogue or the settings (the announcement leaves with
// the commit, never before and never for a rollback); a SQLite file has one program on
// it, and announces nothing.
namespace db {

enum class Sujet { stock, catalogue, reglages };

// One connection that waits for the announcements. Missed ones are not kept: after a
// reconnection the listener must read everything again.
class Ecoute {
public:
    virtual ~Ecoute() = default;
    // The socket that becomes readable when something arrived; -1 while disconnected.
    virtual int descripteur() const = 0;
    // What arrived since the last call, without waiting (each subject once, in the order
    // of its first announcement). Throws ErreurBase (connexion_perdue) when the link is
    // gone: `reconnecter` then.
    virtual std::vector<Sujet> recevoir() = 0;
    // Connects again and listens again. Throws ErreurBase when the server is still away.
    virtual void reconnecter() = 0;
};

// A listener on the store the program is set to use; none for a SQLite file. Throws
// ErreurBase when the server cannot be reached.
std::unique_ptr<Ecoute> ecouter();

namespace detail {
// The subjects a statement touches when it writes: "UPDATE products SET quantite = …"
// changes stock, "INSERT INTO categories …" the catalogue. Empty for a read.
std::vector<Sujet> sujets_ecriture(std::string_view sql);
// The payload each subject travels under, and back.
const char* nom_sujet(Sujet s);
}  // namespace detail

}  // namespace db
