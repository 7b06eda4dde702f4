#pragma once

#include <memory>
#include <vector>

// What the other tills of a shop changed in the store they share, for the screens to
// show it. A store on a server announces each commit that changed stock, the catalogue
// or the settings; a SQLite file has one program on it and announces nothing.
namespace changements {

enum class Sujet { stock, catalogue, reglages };

class Abonnement {
public:
    // Listening on the store the program is set to use; none for a SQLite file. Throws
    // the store's error when the server cannot be reached.
    static std::unique_ptr<Abonnement> ouvrir();
    virtual ~Abonnement() = default;

    // The socket to watch (readable: call `recevoir`); -1 while disconnected.
    virtual int descripteur() const = 0;
    // What arrived, without waiting, each subject once. Throws when the link broke:
    // `reconnecter`, then read everything again (what was announced meanwhile is lost).
    virtual std::vector<Sujet> recevoir() = 0;
    // Throws while the server is still away.
    virtual void reconnecter() = 0;
};

}  // namespace changements
