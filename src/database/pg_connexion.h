#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// A thin layer of our own over libpq: a connection, its results and prepared statements,
// each owning what libpq hands out. libpq's header stays in pg_connexion.cpp.
struct pg_conn;
struct pg_result;

namespace db::pg {

// A failure of the server or of the link to it. `sqlstate` is the server's five-character
// code ("23505"); a link that broke or could not be made carries class 08.
class Echec : public std::runtime_error {
public:
    Echec(std::string sqlstate, const std::string& message)
        : std::runtime_error(message), m_sqlstate(std::move(sqlstate)) {}
    const std::string& sqlstate() const { return m_sqlstate; }
    bool lien_rompu() const { return m_sqlstate.starts_with("08"); }

private:
    std::string m_sqlstate;
};

// SQL written with `?` placeholders, numbered `$1`, `$2`... as the server wants them. A `?`
// inside a string, a quoted name, a dollar-quoted body or a comment is left alone.
// `nombre` receives how many placeholders were numbered.
std::string numeroter(std::string_view sql, int* nombre = nullptr);

// A value as read from a row: NULL, integer, real or text.
using Champ = std::variant<std::monostate, std::int64_t, double, std::string>;

// One result of the server, freed with it.
class Resultat {
public:
    Resultat() = default;
    explicit Resultat(pg_result* r);
    Resultat(Resultat&& autre) noexcept;
    Resultat& operator=(Resultat&& autre) noexcept;
    Resultat(const Resultat&) = delete;
    Resultat& operator=(const Resultat&) = delete;
    ~Resultat();

    int lignes() const;
    int colonnes() const;
    std::string nom_colonne(int colonne) const;
    // The value as its column's type says: integer types, reals and numerics whole or not,
    // booleans as 0/1, anything else as text.
    Champ champ(int ligne, int colonne) const;
    // Rows changed by an INSERT, UPDATE or DELETE (0 for anything else).
    std::int64_t lignes_changees() const;
    // The server's tag of the command that ran ("COMMIT", "ROLLBACK", "INSERT 0 1"...).
    std::string commande() const;

private:
    pg_result* m_res = nullptr;
};

// A value bound to a placeholder, sent as text; no value is NULL.
using Parametre = std::optional<std::string>;

// A statement prepared on one connection: its name there and how many values it takes.
struct Preparee {
    std::string nom;
    int nombre = 0;
};

// True when the address reaches a server on this PC: through a Unix socket (no host, or a
// folder) or the loopback ("localhost", 127.0.0.1, ::1).
bool hote_local(const std::string& adresse);

// "boutique sur 192.168.1.10" for a connection URI or keyword string: its database and
// host, never its password. The text itself when libpq cannot read it.
std::string decrire_adresse(const std::string& adresse);

// The password a user typed for the server, kept in this process's memory only (never
// written anywhere) and given to every later connection; an empty one forgets it.
void retenir_mot_de_passe(const std::string& mot_de_passe);
std::string mot_de_passe_retenu();

// One connection to the server, closed with it.
class Lien {
public:
    // `adresse` is a libpq connection URI or keyword string. Fails with class 08 (the
    // server's own sentence in what()) when the server cannot be reached, 28P01 when it
    // wants a password that was not given or refuses it.
    explicit Lien(const std::string& adresse);
    Lien(const Lien&) = delete;
    Lien& operator=(const Lien&) = delete;
    ~Lien();

    // True while the link stands (as far as libpq last saw).
    bool actif() const;
    // Connects again with the same settings; prepared statements are forgotten.
    void reconnecter();
    // The database's name and host, for messages.
    std::string description() const;

    // Runs one or several statements without parameters.
    Resultat executer(const std::string& sql);
    // Prepares a statement written with `?` placeholders, once per connection: the same
    // text is looked up afterwards.
    const Preparee& preparer(std::string_view sql);
    // Runs a prepared statement with one value per placeholder.
    Resultat executer(const Preparee& p, const std::vector<Parametre>& valeurs);
    Resultat executer(std::string_view sql, const std::vector<Parametre>& valeurs) {
        return executer(preparer(sql), valeurs);
    }
    // The columns a prepared statement will return, without running it.
    Resultat decrire(const Preparee& p);
    // Forgets every prepared statement (after a schema change their plans may be stale).
    void oublier_preparees();

    pg_conn* poignee() { return m_conn; }

    // The connection's socket, for a watcher that waits for it to become readable; -1
    // when there is no link.
    int socket() const;
    // Reads what the server sent meanwhile without waiting, and hands over the payloads
    // of the notifications it held, in order. Fails with class 08 when the link is gone.
    std::vector<std::string> notifications();

private:
    Resultat verifier(pg_result* r);

    pg_conn* m_conn = nullptr;
    std::unordered_map<std::string, Preparee> m_preparees;
    int m_numero = 0;
};

}  // namespace db::pg
