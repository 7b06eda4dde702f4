#pragma once

#include <exception>
#include <string>
#include <string_view>

// The till's link to a store on a server: whether a failure means the server cannot be
// reached, which host it is, and whether it answers again.
namespace liaison {

// True when `e` is the store's "connection lost" (the server is gone or unreachable).
bool serveur_perdu(const std::exception& e);

// The server's host as the store's address names it ("192.168.1.10", "caisse-pc", a socket
// folder), "localhost" when it names none; never its user nor its password. Empty for the
// SQLite file.
std::string hote();

// One round trip to the store: false only when the server cannot be reached.
bool repond();

namespace detail {
// hote() of any address.
std::string hote_de(std::string_view adresse);
}  // namespace detail

}  // namespace liaison
