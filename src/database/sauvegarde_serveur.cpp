/*
 * Writes and restores a copy of a PostgreSQL store by running pg_dump and pg_restore as child
 * processes. decouper splits the address into quoted keyword settings and a separate password,
 * outil finds each tool, and lancer spawns it with the password in its environment only,
 * collecting its merged output and exit status. copier_serveur dumps into a Provisoire temporary
 * path, has pg_restore list it, checks that the listing covers the tables the server reports, then
 * syncs the file, renames it and syncs the directory. restaurer_serveur lists the file, requires
 * four store tables and a database with no tables, closes the program's PostgreSQL connections,
 * then restores in one transaction.
 */
#include "database/sauvegarde_serveur.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "database/moteur_postgresql.h"
#include "database/sauvegarde.h"

// The process environment, which lancer copies as the base of each tool's environment.
extern char** environ;

namespace sauvegarde {

namespace fs = std::filesystem;

namespace {

// The address split for the tools: its settings without the password as a keyword
// string (shown in a process list, so nothing secret), and the password apart.
struct Adresse {
    // Keywords joined by single spaces, each value quoted, e.g. host='db' port='5432'.
    std::string reglages;
    // Empty when the address has none; the callers then fall back to db::pg::mot_de_passe_retenu.
    std::string mot_de_passe;
};

// Wraps the value in single quotes and puts a backslash before each quote and backslash, so a
// value with spaces stays one setting: it's becomes 'it\'s'.
std::string entre_apostrophes(const std::string& v) {
    std::string r = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "'";
}

Adresse decouper(const std::string& adresse) {
    char* erreur = nullptr;
    PQconninfoOption* options = PQconninfoParse(adresse.c_str(), &erreur);
    // The parser's message is freed unread; a null option array is what reports an unreadable
    // address.
    PQfreemem(erreur);
    if (!options)
        throw ErreurSauvegarde("l'adresse du serveur de la base est illisible.");
    Adresse a;
    // The option array ends at a null keyword; options with no value or an empty one are left out
    // of the settings.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        if (std::string_view(o->keyword) == "password")
            a.mot_de_passe = o->val;
        else
            a.reglages += (a.reglages.empty() ? "" : " ") + std::string(o->keyword) + "=" +
                          entre_apostrophes(o->val);
    }
    // The values were copied into strings above, so the array can be freed here.
    PQconninfoFree(options);
    return a;
}

// The tool on the PATH, else the newest one the server's packages installed.
std::string outil(const std::string& nom) {
    // Tries each PATH directory in order and returns the first executable match; empty entries are
    // skipped.
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dossiers(path);
        for (std::string d; std::getline(dossiers, d, ':');)
            if (!d.empty() && ::access((fs::path(d) / nom).c_str(), X_OK) == 0)
                return (fs::path(d) / nom).string();
    }
    std::vector<std::pair<int, fs::path>> installes;
    std::error_code ec;
    // Directory errors just end the scan; atoi turns "16" into 16 and "main" into 0, so only
    // directories named by a positive number count.
    for (fs::directory_iterator it("/usr/lib/postgresql", ec), fin; !ec && it != fin;
         it.increment(ec)) {
        const fs::path p = it->path() / "bin" / nom;
        const int version = std::atoi(it->path().filename().c_str());
        if (version > 0 && ::access(p.c_str(), X_OK) == 0)
            installes.emplace_back(version, p);
    }
    if (installes.empty())
        throw ErreurSauvegarde("l'outil « " + nom +
                               " » de PostgreSQL est introuvable sur ce poste (paquet "
                               "postgresql-client).");
    // The pairs compare by version first, so with 14 and 16 installed, 16's bin wins.
    return std::max_element(installes.begin(), installes.end())->second.string();
}

struct Sortie {
    // Stays -1 when the tool ended without a normal exit, e.g. killed by a signal.
    int statut = -1;
    std::string texte;  // what the tool wrote, on either of its outputs
};

// Runs the tool with `arguments`; the password, if any, reaches it in its environment only.
Sortie lancer(const std::vector<std::string>& arguments, const std::string& mot_de_passe) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view v(*e);
        // An inherited PGPASSWORD is dropped only when a password is to be passed; otherwise the
        // tool keeps it.
        if (!(v.starts_with("PGPASSWORD=") && !mot_de_passe.empty()))
            env.emplace_back(v);
    }
    if (!mot_de_passe.empty())
        env.push_back("PGPASSWORD=" + mot_de_passe);
    // The 10-second connect timeout is added only when the caller's environment sets none.
    if (!std::getenv("PGCONNECT_TIMEOUT"))
        env.emplace_back("PGCONNECT_TIMEOUT=10");
    // argv and envp point into `arguments` and `env`, which outlive the spawn.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int tube[2];
    // The pipe is close-on-exec; the dup2 copies onto 1 and 2 are not, so the tool keeps only
    // those.
    if (::pipe2(tube, O_CLOEXEC) != 0)
        throw ErreurSauvegarde(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so nothing can wait on a prompt.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 2);
    pid_t pid = 0;
    // argv[0] is used as a path, not searched, which is why outil returns full paths.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(tube[1]);
    Sortie s;
    if (rc != 0) {
        ::close(tube[0]);
        throw ErreurSauvegarde("« " + arguments[0] + " » n'a pas pu être lancé (" +
                               std::strerror(rc) + ").");
    }
    char tampon[4096];
    // Reading runs to end of file before waitpid, so a tool with a lot of output never blocks on a
    // full pipe; EINTR is retried, any other error stops reading.
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        s.texte.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(tube[0]);
    int statut = 0;
    // Retried only while interrupted by a signal.
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    s.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return s;
}

// The tool's own reason: its last line that says something.
std::string raison_outil(const std::string& nom, const Sortie& s) {
    // For "…\nerror: connection refused\n\n" the blank last line is skipped, giving "« pg_dump » a
    // échoué (error: connection refused)."
    std::string derniere;
    std::stringstream lignes(s.texte);
    for (std::string l; std::getline(lignes, l);)
        if (l.find_first_not_of(" \t\r") != std::string::npos)
            derniere = l;
    return "« " + nom + " » a échoué" + (derniere.empty() ? "." : " (" + derniere + ").");
}

// The store's tables, as the server lists them.
std::set<std::string> tables_du_magasin(const std::string& adresse) {
    auto connexion = db::ouvrir_postgresql(adresse);
    // Only reads happen here; annuler ends the transaction without writing.
    connexion->commencer(false);
    std::set<std::string> tables;
    auto instruction = connexion->preparer(connexion->dialecte().tables());
    while (instruction->avancer()) {
        const db::Valeur nom = instruction->colonne(0);
        // Only text values of the first column are kept.
        if (const auto* t = std::get_if<std::string>(&nom))
            tables.insert(*t);
    }
    // The statement is released before the transaction ends.
    instruction.reset();
    connexion->annuler();
    return tables;
}

// Tables whose data a pg_restore listing holds ("1234; 0 16398 TABLE DATA public sales o").
std::set<std::string> tables_copiees(const std::string& liste) {
    std::set<std::string> tables;
    std::stringstream lignes(liste);
    for (std::string l; std::getline(lignes, l);) {
        // Lines starting with ';' are the listing's comments.
        if (l.starts_with(";"))
            continue;
        std::stringstream mots(l);
        std::vector<std::string> m;
        for (std::string w; mots >> w;)
            m.push_back(w);
        // In the example the words are 1234; 0 16398 TABLE DATA public sales o: TABLE is at 3, so
        // the name is at 3+3=6, "sales"; i+3 < size keeps that index in range.
        for (std::size_t i = 0; i + 3 < m.size(); ++i)
            if (m[i] == "TABLE" && m[i + 1] == "DATA")
                tables.insert(m[i + 3]);
    }
    return tables;
}

struct Provisoire {
    fs::path chemin;
    bool garde = false;
    explicit Provisoire(const fs::path& cible) {
        // The pid plus an atomic counter keep names apart between processes and calls, e.g.
        // stock.dump.tmp-4242-1.
        static std::atomic<unsigned> compteur{0};
        chemin = cible.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++compteur);
    }
    ~Provisoire() {
        // Any throw after construction removes the partial file; garde is set only once the rename
        // has moved it.
        if (!garde)
            ::unlink(chemin.c_str());
    }
};

void synchroniser(const fs::path& chemin, bool dossier) {
    const int fd =
        ::open(chemin.c_str(), (dossier ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        throw ErreurSauvegarde(detail::raison_systeme(errno, chemin));
    const int rc = ::fsync(fd);
    // errno is saved before close, which may change it.
    const int erreur = errno;
    ::close(fd);
    if (rc != 0)
        throw ErreurSauvegarde(detail::raison_systeme(erreur, chemin));
}

}  // namespace

void copier_serveur(const std::string& adresse, const fs::path& cible) {
    Adresse a = decouper(adresse);
    if (a.mot_de_passe.empty())
        a.mot_de_passe = db::pg::mot_de_passe_retenu();
    // Both tools are found before anything is written.
    const std::string pg_dump = outil("pg_dump");
    const std::string pg_restore = outil("pg_restore");
    Provisoire provisoire(cible);

    // The settings hold no password, and --no-password stops a prompt.
    const Sortie copie = lancer({pg_dump, "--format=custom", "--no-password",
                                 "--file=" + provisoire.chemin.string(), "--dbname=" + a.reglages},
                                a.mot_de_passe);
    if (copie.statut != 0)
        throw ErreurSauvegarde(raison_outil("pg_dump", copie));

    const Sortie liste = lancer({pg_restore, "--list", provisoire.chemin.string()}, {});
    if (liste.statut != 0)
        throw ErreurSauvegarde("la copie écrite est illisible : " +
                               raison_outil("pg_restore", liste));
    std::set<std::string> attendues;
    try {
        // A failed connection becomes a copy error, and the temporary file is removed.
        attendues = tables_du_magasin(adresse);
    } catch (const std::exception& e) {
        throw ErreurSauvegarde(std::string("la copie n'a pas pu être vérifiée (") + e.what() +
                               ").");
    }
    const std::set<std::string> copiees = tables_copiees(liste.texte);
    // Each table on the server must appear as TABLE DATA in the copy's listing.
    for (const std::string& t : attendues)
        if (!copiees.contains(t))
            throw ErreurSauvegarde("la copie écrite ne contient pas la table « " + t + " ».");

    // The contents are synced before the rename, so the name never points at unsynced data.
    synchroniser(provisoire.chemin, false);
    if (::rename(provisoire.chemin.c_str(), cible.c_str()) != 0)
        throw ErreurSauvegarde(detail::raison_systeme(errno, cible));
    // After the rename the temporary name is gone, so the destructor must not unlink.
    provisoire.garde = true;
    // Syncing the directory makes the rename durable; a bare file name uses ".".
    synchroniser(cible.parent_path().empty() ? fs::path(".") : cible.parent_path(), true);
}

void restaurer_serveur(const fs::path& fichier, const std::string& adresse) {
    Adresse a = decouper(adresse);
    if (a.mot_de_passe.empty())
        a.mot_de_passe = db::pg::mot_de_passe_retenu();
    const std::string pg_restore = outil("pg_restore");
    const std::string nom = "« " + fichier.string() + " »";

    std::error_code ec;
    // Any error checking the file also counts as not found.
    if (!fs::is_regular_file(fichier, ec))
        throw CopieRefusee("le fichier " + nom + " est introuvable.");
    const Sortie liste = lancer({pg_restore, "--list", fichier.string()}, {});
    if (liste.statut != 0)
        throw CopieRefusee(nom + " n'est pas une copie lisible d'un magasin sur serveur (" +
                           raison_outil("pg_restore", liste) + ")");
    const std::set<std::string> copiees = tables_copiees(liste.texte);
    // A listing without any of these four tables' data is refused before the server is touched.
    for (const char* t : {"schema_version", "products", "sales", "users"})
        if (!copiees.contains(t))
            throw CopieRefusee(nom + " ne contient pas de magasin (table « " + std::string(t) +
                               " » absente).");

    std::set<std::string> presentes;
    try {
        presentes = tables_du_magasin(adresse);
    } catch (const std::exception& e) {
        throw ErreurRestauration(e.what());
    }
    // A target holding any table at all is refused, so the restore never mixes with existing data.
    if (!presentes.empty())
        throw CopieRefusee("la base « " + db::pg::decrire_adresse(adresse) +
                           " » n'est pas vide : créez une base neuve pour y restaurer la copie.");
    // The connection kept for the check must not hold the database during the restore.
    db::fermer_connexions_postgresql();

    const Sortie restauration =
        lancer({pg_restore, "--exit-on-error", "--single-transaction", "--no-owner",
                "--no-privileges", "--no-password", "--dbname=" + a.reglages, fichier.string()},
               a.mot_de_passe);
    if (restauration.statut != 0)
        throw ErreurRestauration(raison_outil("pg_restore", restauration));
}

}  // namespace sauvegarde
