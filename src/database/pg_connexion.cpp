/*
 * Wraps libpq for the store. numeroter rewrites `?` placeholders as `$1`, `$2`…, using the
 * scanners below to step over quoted text, dollar-quoted bodies and comments. Lien opens the
 * connection and passes each libpq result through verifier, which either hands back an owning
 * Resultat or throws an Echec carrying a SQLSTATE. preparer keeps prepared statements per
 * connection, keyed by their `?` text. Resultat reads the server's text values and turns them into
 * Champ according to each column's type. The password typed at start-up is shared by all threads
 * under a mutex and read each time a Lien is built.
 */
#include "database/pg_connexion.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace db::pg {

namespace {

// Type identifiers of the server's built-in types (pg_type.oid, fixed across releases).
constexpr Oid BOOL = 16, INT8 = 20, INT2 = 21, INT4 = 23, OID = 26, FLOAT4 = 700, FLOAT8 = 701,
              NUMERIC = 1700;

// Letters, underscore, or any byte from 0x80 up, so every byte of a multibyte UTF-8 character
// counts: these are the characters that can start an unquoted name or a dollar tag.
bool debut_identifiant(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The end of a dollar-quoted body opening at `i` ("$tag$...$tag$"), or npos when `i` does
// not open one.
std::size_t fin_dollar(std::string_view sql, std::size_t i) {
    // Starts just past the opening '$'. A tag may not begin with a digit, so "$1" gives npos; "$$"
    // (an empty tag) goes straight to the closing '$'.
    std::size_t j = i + 1;
    if (j < sql.size() && sql[j] != '$' && !debut_identifiant(sql[j]))
        return std::string_view::npos;  // $1: a numbered parameter
    // The rest of the tag may use letters, digits and underscore; anything else before the closing
    // '$' means no dollar quote, as in "$a b$".
    while (j < sql.size() && sql[j] != '$') {
        if (!debut_identifiant(sql[j]) && !(sql[j] >= '0' && sql[j] <= '9'))
            return std::string_view::npos;
        ++j;
    }
    // A '$' that is never closed opens nothing.
    if (j >= sql.size())
        return std::string_view::npos;
    // The tag keeps both dollars: for "$f$ x $f$" at i = 0, j = 2 and the tag is "$f$"; the search
    // from 3 finds it at 6, so the result is 9.
    const std::string_view balise = sql.substr(i, j - i + 1);
    const std::size_t fin = sql.find(balise, j + 1);
    // A body that is never closed runs to the end of the text, so no `?` after it is numbered.
    return fin == std::string_view::npos ? sql.size() : fin + balise.size();
}

// The end of a quoted text or name opening at `i` with `guillemet`; a doubled quote stays
// inside, and so does a backslash-escaped one in an E'' string.
std::size_t fin_citation(std::string_view sql, std::size_t i, char guillemet, bool echappe) {
    for (std::size_t j = i + 1; j < sql.size(); ++j) {
        // In an E'' string a backslash skips the next character, so "\'" does not close the
        // string.
        if (echappe && sql[j] == '\\') {
            ++j;
        } else if (sql[j] == guillemet) {
            // In 'it''s' the doubled quote is stepped over as one character of the text.
            if (j + 1 < sql.size() && sql[j + 1] == guillemet)
                ++j;
            else
                return j + 1;
        }
    }
    // A quote that is never closed takes the rest of the text.
    return sql.size();
}

// The end of a block comment opening at `i`; they nest on the server.
std::size_t fin_commentaire(std::string_view sql, std::size_t i) {
    int profondeur = 0;
    // Stops one short of the last character so that sql[j + 1] exists; a comment that is never
    // closed runs to the end.
    for (std::size_t j = i; j + 1 < sql.size(); ++j) {
        if (sql[j] == '/' && sql[j + 1] == '*') {
            ++profondeur;
            ++j;
        } else if (sql[j] == '*' && sql[j + 1] == '/') {
            ++j;
            if (--profondeur == 0)
                return j + 1;
        }
    }
    return sql.size();
}

// libpq messages end with a newline; trailing newlines and spaces are trimmed, and a null message
// gives "".
std::string texte_erreur(const char* message) {
    std::string t = message ? message : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == ' '))
        t.pop_back();
    return t;
}

// Accepts only text that is a whole int64 from end to end: "12.5", "" or a value past int64's
// range gives nullopt.
std::optional<std::int64_t> entier(std::string_view t) {
    std::int64_t v = 0;
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fin != t.data() + t.size())
        return std::nullopt;
    return v;
}

// The server spells the special reals as these words; each is matched exactly before parsing.
double reel(std::string_view t) {
    if (t == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (t == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (t == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    double v = 0;
    // from_chars leaves v untouched when it fails, so unreadable text reads as 0.
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

}  // namespace

// One pass copies the text while counting placeholders: "SELECT '?', ? WHERE a = ?" becomes
// "SELECT '?', $1 WHERE a = $2" with *nombre = 2.
std::string numeroter(std::string_view sql, int* nombre) {
    std::string sortie;
    sortie.reserve(sql.size() + 16);
    int n = 0;
    std::size_t i = 0;
    // Each skipped span is copied whole and i moves to its end, so every branch moves forward.
    auto copier_jusqua = [&](std::size_t fin) {
        sortie.append(sql.substr(i, fin - i));
        i = fin;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        const char suivant = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (c == '\'') {
            // E'…' strings take backslash escapes; the E was copied as a plain letter.
            const bool echappe = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                                 (i < 2 || !debut_identifiant(sql[i - 2]));
            // The E counts only when nothing that could start a name comes just before it, so the
            // quote in "nomE'…'" is an ordinary one.
            copier_jusqua(fin_citation(sql, i, '\'', echappe));
        } else if (c == '"') {
            copier_jusqua(fin_citation(sql, i, '"', false));
        } else if (c == '-' && suivant == '-') {
            const std::size_t fin = sql.find('\n', i);
            // The newline itself is copied on the next turn, as a plain character.
            copier_jusqua(fin == std::string_view::npos ? sql.size() : fin);
        } else if (c == '/' && suivant == '*') {
            copier_jusqua(fin_commentaire(sql, i));
        } else if (c == '$' && (i == 0 || !debut_identifiant(sql[i - 1])) &&
                   fin_dollar(sql, i) != std::string_view::npos) {
            // A '$' just after a name character belongs to that name. A hand-written "$1" makes
            // fin_dollar return npos, so it is copied as it stands and not counted.
            copier_jusqua(fin_dollar(sql, i));
        } else if (c == '?') {
            // Placeholders are numbered in the order they appear.
            sortie += '$';
            sortie += std::to_string(++n);
            ++i;
        } else {
            sortie += c;
            ++i;
        }
    }
    if (nombre)
        *nombre = n;
    return sortie;
}

// ---------------------------------------------------------------------------------------

Resultat::Resultat(pg_result* r) : m_res(r) {}

// The source is left null, so only one of the two objects frees the result.
Resultat::Resultat(Resultat&& autre) noexcept : m_res(autre.m_res) {
    autre.m_res = nullptr;
}

Resultat& Resultat::operator=(Resultat&& autre) noexcept {
    if (this != &autre) {
        // The result held until now is freed before the other one is taken over.
        PQclear(m_res);
        m_res = autre.m_res;
        autre.m_res = nullptr;
    }
    return *this;
}

Resultat::~Resultat() {
    PQclear(m_res);
}

// An empty or moved-from Resultat reads as 0 rows and 0 columns.
int Resultat::lignes() const {
    return m_res ? PQntuples(m_res) : 0;
}

int Resultat::colonnes() const {
    return m_res ? PQnfields(m_res) : 0;
}

std::string Resultat::nom_colonne(int colonne) const {
    const char* nom = m_res ? PQfname(m_res, colonne) : nullptr;
    return nom ? nom : "";
}

// Values come back as text, because executer asks for the text format. Examples: a boolean "t"
// gives 1; a numeric "42" gives the integer 42 and "42.50" gives 42.5; an integer column holding
// text that cannot be read gives 0; a date falls to the default case and stays text.
Champ Resultat::champ(int ligne, int colonne) const {
    if (!m_res || PQgetisnull(m_res, ligne, colonne))
        return std::monostate{};
    const std::string_view t(PQgetvalue(m_res, ligne, colonne),
                             static_cast<std::size_t>(PQgetlength(m_res, ligne, colonne)));
    switch (PQftype(m_res, colonne)) {
        case BOOL:
            return std::int64_t{t == "t" ? 1 : 0};
        case INT2:
        case INT4:
        case INT8:
        case OID:
            return entier(t).value_or(0);
        case NUMERIC:
            // A sum of integers comes back as numeric: whole, it stays an integer.
            if (auto v = entier(t))
                return *v;
            return reel(t);
        case FLOAT4:
        case FLOAT8:
            return reel(t);
        default:
            return std::string(t);
    }
}

std::int64_t Resultat::lignes_changees() const {
    const char* n = m_res ? PQcmdTuples(m_res) : nullptr;
    // PQcmdTuples gives "" for commands that carry no count; for "INSERT 0 3" it gives "3".
    return n && *n ? entier(n).value_or(0) : 0;
}

std::string Resultat::commande() const {
    const char* c = m_res ? PQcmdStatus(m_res) : nullptr;
    return c ? c : "";
}

// ---------------------------------------------------------------------------------------

namespace {
// One password for the whole process. The mutex guards both the copy in and the copy out.
std::mutex g_mot_de_passe_verrou;
std::string g_mot_de_passe;
}  // namespace

void retenir_mot_de_passe(const std::string& mot_de_passe) {
    const std::lock_guard<std::mutex> garde(g_mot_de_passe_verrou);
    g_mot_de_passe = mot_de_passe;
}

std::string mot_de_passe_retenu() {
    const std::lock_guard<std::mutex> garde(g_mot_de_passe_verrou);
    return g_mot_de_passe;
}

Lien::Lien(const std::string& adresse) {
    // Defaults first: the address's own settings override them. The text is exchanged in
    // UTF-8 whatever the server's or the PC's locale. A password typed at start-up comes
    // last, so it stands over the address's and ~/.pgpass's.
    const std::string mot_de_passe = mot_de_passe_retenu();
    // Keys and values are parallel arrays ending at nullptr. Without a password, the null key at
    // that slot ends the list early, so no password entry is sent.
    const char* cles[] = {"connect_timeout",
                          "application_name",
                          "dbname",
                          "client_encoding",
                          mot_de_passe.empty() ? nullptr : "password",
                          nullptr};
    const char* valeurs[] = {"10",   "vimarda", adresse.c_str(), "UTF8", mot_de_passe.c_str(),
                             nullptr};
    // The final 1 makes libpq read the dbname value as a whole URI or keyword string; the settings
    // it holds take the place of that entry.
    m_conn = PQconnectdbParams(cles, valeurs, 1);
    // libpq returns null only when it could not allocate the connection.
    if (!m_conn)
        throw Echec("08001", "mémoire insuffisante pour la connexion");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = texte_erreur(PQerrorMessage(m_conn));
        // A refused password is the server's answer, not a missing link.
        const bool mot_de_passe = PQconnectionNeedsPassword(m_conn) ||
                                  message.find("password authentication") != std::string::npos;
        // A constructor that throws runs no destructor, so the failed connection is finished here
        // before throwing.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Echec(mot_de_passe ? "28P01" : "08001", message);
    }
    // The server's notices ("there is no transaction in progress"...) are no failure, and
    // the store never writes to the terminal.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

Lien::~Lien() {
    PQfinish(m_conn);
}

bool Lien::actif() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

// The old session's statement names vanish with it, so the map is emptied. m_numero keeps
// counting, and PQreset reuses the same settings.
void Lien::reconnecter() {
    m_preparees.clear();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Echec("08001", texte_erreur(PQerrorMessage(m_conn)));
}

std::string Lien::description() const {
    const char* base = PQdb(m_conn);
    const char* hote = PQhost(m_conn);
    std::string d = base ? base : "";
    // A socket folder is no host a user would recognise.
    if (hote && *hote && *hote != '/')
        d += std::string(" sur ") + hote;
    return d;
}

Resultat Lien::verifier(pg_result* r) {
    // Ownership is taken first, so the result is freed even when this throws. An empty query
    // counts as success.
    Resultat resultat(r);
    const ExecStatusType etat = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK || etat == PGRES_EMPTY_QUERY)
        return resultat;
    const char* code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string message =
        texte_erreur(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (message.empty())
        message = texte_erreur(PQerrorMessage(m_conn));
    std::string sqlstate = code ? code : "";
    // libpq's own failures carry no code: a link it lost is class 08.
    if (PQstatus(m_conn) != CONNECTION_OK && (sqlstate.empty() || sqlstate == "57P01"))
        sqlstate = "08006";
    if (sqlstate.empty())
        sqlstate = "XX000";
    throw Echec(sqlstate, message);
}

int Lien::socket() const {
    return m_conn ? PQsocket(m_conn) : -1;
}

std::vector<std::string> Lien::notifications() {
    // PQconsumeInput returns 0 when reading fails.
    if (!m_conn || PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) != CONNECTION_OK)
        throw Echec("08006", m_conn ? texte_erreur(PQerrorMessage(m_conn)) : "pas de connexion");
    std::vector<std::string> recues;
    // Each notification's payload is copied out, then the notification is freed with PQfreemem.
    while (PGnotify* n = PQnotifies(m_conn)) {
        recues.emplace_back(n->extra ? n->extra : "");
        PQfreemem(n);
    }
    return recues;
}

Resultat Lien::executer(const std::string& sql) {
    return verifier(PQexec(m_conn, sql.c_str()));
}

const Preparee& Lien::preparer(std::string_view sql) {
    // Looked up by the `?` text as the caller wrote it, not the numbered one.
    auto trouvee = m_preparees.find(std::string(sql));
    if (trouvee != m_preparees.end())
        return trouvee->second;
    Preparee p;
    const std::string texte = numeroter(sql, &p.nombre);
    // Names run "v1", "v2"… on each Lien and are never reused, even after a clear.
    p.nom = "v" + std::to_string(++m_numero);
    // If preparing fails, verifier throws before the emplace, so nothing is kept. The returned
    // reference stays valid until oublier_preparees or reconnecter empties the map.
    verifier(PQprepare(m_conn, p.nom.c_str(), texte.c_str(), 0, nullptr));
    return m_preparees.emplace(std::string(sql), std::move(p)).first->second;
}

Resultat Lien::executer(const Preparee& p, const std::vector<Parametre>& valeurs) {
    // A count that does not match is refused with 07001 before anything is sent.
    if (static_cast<std::size_t>(p.nombre) != valeurs.size())
        throw Echec("07001", std::to_string(valeurs.size()) + " valeurs pour " +
                                 std::to_string(p.nombre) + " paramètres");
    // A null pointer is how libpq receives SQL NULL. The other pointers point into valeurs'
    // strings, which outlive the call.
    std::vector<const char*> textes(valeurs.size(), nullptr);
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        if (!valeurs[i])
            continue;
        // The server's text never holds a NUL byte: refused rather than cut short.
        if (valeurs[i]->find('\0') != std::string::npos)
            throw Echec("22021", "un texte contient un caractère nul");
        textes[i] = valeurs[i]->c_str();
    }
    return verifier(
        PQexecPrepared(m_conn, p.nom.c_str(), p.nombre, textes.data(), nullptr, nullptr, 0));
}

Resultat Lien::decrire(const Preparee& p) {
    return verifier(PQdescribePrepared(m_conn, p.nom.c_str()));
}

void Lien::oublier_preparees() {
    // Nothing prepared means no round trip to the server.
    if (m_preparees.empty())
        return;
    m_preparees.clear();
    executer("DEALLOCATE ALL");
}

std::string decrire_adresse(const std::string& adresse) {
    char* erreur = nullptr;
    PQconninfoOption* options = PQconninfoParse(adresse.c_str(), &erreur);
    PQfreemem(erreur);
    if (!options)
        return adresse;
    std::string base, hote;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (std::string_view(o->keyword) == "dbname")
            base = o->val;
        else if (std::string_view(o->keyword) == "host")
            hote = o->val;
    }
    PQconninfoFree(options);
    std::string d = base.empty() ? std::string("par défaut") : base;
    if (!hote.empty() && hote.front() != '/')
        d += " sur " + hote;
    return d;
}

bool hote_local(const std::string& adresse) {
    char* erreur = nullptr;
    PQconninfoOption* options = PQconninfoParse(adresse.c_str(), &erreur);
    PQfreemem(erreur);
    if (!options)
        return false;
    std::string hotes;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const std::string_view cle(o->keyword);
        // host takes precedence over hostaddr whichever comes first: hostaddr is kept only while
        // no host has been seen.
        if (o->val && *o->val && (cle == "host" || (cle == "hostaddr" && hotes.empty())))
            hotes = o->val;
    }
    PQconninfoFree(options);
    // Without a host in the address, libpq takes the environment's, else its socket.
    if (hotes.empty())
        if (const char* env = std::getenv("PGHOST"))
            hotes = env;
    if (hotes.empty())
        return true;
    // Several hosts to try: local only when every one is.
    std::size_t debut = 0;
    while (debut <= hotes.size()) {
        const std::size_t fin = std::min(hotes.find(',', debut), hotes.size());
        const std::string h = hotes.substr(debut, fin - debut);
        if (!(h.empty() || h.front() == '/' || h.front() == '@' || h == "localhost" ||
              h.starts_with("127.") || h == "::1"))
            return false;
        // After the last piece fin equals the size, so debut goes past it and the loop ends.
        debut = fin + 1;
    }
    return true;
}

}  // namespace db::pg
