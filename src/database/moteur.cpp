/*
 * Chooses and opens the store's connection: a registry maps address schemes to connection
 * factories, `ouvrir_connexion` reads the scheme from config::BASE and either opens the SQLite
 * file config::DB_PATH (no scheme) or calls the registered factory. The registry is shared under a
 * mutex; lookups copy the factory under the lock and call it afterwards. `adresse_sans_secret`
 * makes an address fit to show in messages, and `phrase_erreur` turns an error kind into the
 * French sentence shown to the user.
 */
#include "database/moteur.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "base/config.h"
#include "database/connexions.h"
#include "database/moteur_postgresql.h"
#include "database/moteur_sqlite.h"

namespace db {

namespace {

// The server engine comes with the program: a file of a static library that registered
// itself would be left out of the link, since nothing else names it.
struct Registre {
    std::mutex verrou;
    // Starts with the server engine already present; `enregistrer_moteur` can replace it or add
    // other schemes.
    std::map<std::string, FabriqueConnexion> fabriques = {{"postgresql", ouvrir_postgresql}};
};

// A function-local static is built on first use, so a registration made from another file's static
// constructor never finds the map unbuilt.
Registre& registre() {
    static Registre r;
    return r;
}

}  // namespace

void enregistrer_moteur(const std::string& schema, FabriqueConnexion fabrique) {
    Registre& r = registre();
    std::lock_guard<std::mutex> garde(r.verrou);
    // Registering a scheme a second time replaces the earlier factory.
    r.fabriques[schema] = std::move(fabrique);
}

std::string schema_adresse(std::string_view adresse) {
    const auto fin = adresse.find("://");
    if (fin == std::string_view::npos || fin == 0)
        return "";
    for (char c : adresse.substr(0, fin))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return "";
    return std::string(adresse.substr(0, fin));
}

std::string adresse_sans_secret(std::string_view adresse) {
    const auto debut = adresse.find("://");
    // `debut` is used only past this check, which guarantees that "://" was found.
    if (schema_adresse(adresse).empty())
        return std::string(adresse);
    std::string r(adresse.substr(0, debut + 3));
    std::string_view reste = adresse.substr(debut + 3);
    // npos is the largest value, so the authority ends at whichever of '/' or '?' comes first, or
    // runs to the end when neither is present.
    const auto fin_hote = std::min(reste.find('/'), reste.find('?'));
    const std::string_view autorite = reste.substr(0, fin_hote);
    const auto arobase = autorite.rfind('@');
    if (arobase != std::string_view::npos) {
        const std::string_view qui = autorite.substr(0, arobase);
        r += qui.substr(0, qui.find(':'));
        r += autorite.substr(arobase);
    } else {
        r += autorite;
    }
    reste = fin_hote == std::string_view::npos ? std::string_view{} : reste.substr(fin_hote);
    const auto question = reste.find('?');
    r += reste.substr(0, question);
    if (question != std::string_view::npos) {
        std::string requete;
        std::string_view q = reste.substr(question + 1);
        while (!q.empty()) {
            const auto et = q.find('&');
            const std::string_view p = q.substr(0, et);
            // Every "password=" parameter is dropped and the others keep their order; when none
            // remain, no '?' is written.
            if (!p.starts_with("password="))
                requete += (requete.empty() ? "" : "&") + std::string(p);
            q = et == std::string_view::npos ? std::string_view{} : q.substr(et + 1);
        }
        if (!requete.empty())
            r += "?" + requete;
    }
    return r;
}

bool sur_serveur() {
    return !schema_adresse(config::BASE).empty();
}

std::unique_ptr<Connexion> ouvrir_connexion() {
    const std::string& adresse = config::BASE;
    std::string schema = schema_adresse(adresse);
    // No scheme means a file path.
    if (schema.empty())
        return sqlite_gardee(config::DB_PATH.string());
    // libpq takes both spellings of its scheme.
    if (schema == "postgres")
        schema = "postgresql";
    FabriqueConnexion fabrique;
    {
        Registre& r = registre();
        std::lock_guard<std::mutex> garde(r.verrou);
        if (auto it = r.fabriques.find(schema); it != r.fabriques.end())
            fabrique = it->second;
    }
    // An unknown scheme fails with the address shown without its password.
    if (!fabrique)
        throw ErreurBase(ErreurBase::Genre::connexion_perdue,
                         "Cette version du programme ne sait pas se connecter à la base « " +
                             adresse_sans_secret(adresse) + " » (serveur " + schema +
                             ") : corrigez le réglage « base » ou installez une version qui le "
                             "permet.",
                         "aucun moteur pour " + schema);
    return fabrique(adresse);
}

void fermer_connexions() {
    // Both built-in engines are asked to close their connections.
    fermer_connexions_sqlite();
    fermer_connexions_postgresql();
}

std::string phrase_erreur(ErreurBase::Genre genre, std::string_view lieu, std::string_view detail) {
    const std::string l(lieu);
    using G = ErreurBase::Genre;
    // `lieu` is placed in the sentences about the store's place or state; `requete` breaks out to
    // the closing sentence, as would any kind not named here, with `detail` shown.
    switch (genre) {
        case G::occupee:
            return "La base de données " + l +
                   " est occupée par une autre caisse ou un autre programme : attendez qu'il ait "
                   "fini, puis réessayez. Rien n'a été enregistré.";
        case G::serialisation:
            return "Une autre caisse modifiait les mêmes données au même moment : l'opération a "
                   "été annulée et rien n'a été enregistré. Réessayez.";
        case G::contrainte:
            return "La base de données a refusé la modification : elle contredit une de ses "
                   "règles (valeur déjà prise, référence inconnue ou valeur interdite). Rien n'a "
                   "été enregistré.";
        case G::introuvable:
            return "La base de données " + l +
                   " est introuvable : vérifiez le réglage « base » de ce poste, puis relancez le "
                   "programme.";
        case G::disque_plein:
            return "Le disque de la base de données " + l +
                   " est plein : elle ne peut plus être modifiée. Libérez de la place, puis "
                   "réessayez.";
        case G::endommagee:
            return "La base de données " + l + " est endommagée (" + std::string(detail) +
                   ") : restaurez la sauvegarde la plus récente.";
        case G::connexion_perdue:
            return "La connexion à la base de données " + l +
                   " est impossible ou a été perdue : vérifiez le réseau et que le serveur est "
                   "démarré, puis réessayez.";
        case G::lecture_seule:
            return "La base de données " + l +
                   " ne peut pas être modifiée (accès en lecture seule) : faites rétablir le "
                   "droit d'écriture, puis réessayez.";
        case G::entree_sortie:
            return "La lecture ou l'écriture de la base de données " + l +
                   " a échoué (disque plein, retiré ou défaillant) : vérifiez le disque, puis "
                   "réessayez.";
        case G::requete:
            break;
    }
    return "La base de données a refusé une opération (" + std::string(detail) +
           ") : rien n'a été enregistré.";
}

}  // namespace db
