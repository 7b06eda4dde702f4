/*
 * Makes timed automatic copies of the shop's store, either the SQLite file or a dump of the
 * server, into a local backup folder and an optional external folder, and keeps them trimmed.
 * copie_automatique decides from the newest automatic copy in the local folder whether a copy is
 * due, writes it to each folder, and rotates that folder after each successful copy. Failures are
 * kept in the store under CLE_ECHEC, or in memory when the store cannot be written, until
 * prendre_message_echec drains both. Restoring a local store keeps this machine's backup settings,
 * and restoring onto a server opens the new store and writes its address to poste.conf.
 */
#include "core/sauvegardes_auto.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/config.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "core/ticket.h"
#include "database/db.h"
#include "database/moteur_postgresql.h"
#include "database/pg_connexion.h"
#include "database/reglages.h"
#include "database/sauvegarde_serveur.h"

namespace sauvegardes_auto {

namespace {

using sauvegarde::ErreurSauvegarde;

// A failure that the store could not keep (a full disk stops that write too): held here
// until an administrator is told, for as long as the program runs.
std::optional<std::string>& echec_en_memoire() {
    // Shared only by copie_automatique, which sets it, and prendre_message_echec, which takes it.
    static std::optional<std::string> message;
    return message;
}

// Each call opens its own cursor scope, so a read never joins a transaction of the caller.
std::optional<std::string> lire(const char* cle) {
    return db::db_cursor([&](db::Curseur& cur) { return db::reglages::lire(cur, cle); });
}

void ecrire(db::Curseur& cur, const char* cle, const std::optional<std::string>& valeur) {
    if (valeur)
        db::reglages::ecrire(cur, cle, *valeur);
    else
        db::reglages::effacer(cur, cle);
}

void ecrire(const char* cle, const std::optional<std::string>& valeur) {
    db::db_cursor([&](db::Curseur& cur) { ecrire(cur, cle, valeur); });
}

// The automatic copies of a folder with their time stamps, the newest first.
std::vector<std::pair<std::string, fs::path>> copies_auto(const fs::path& dossier) {
    std::vector<std::pair<std::string, fs::path>> copies;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list rather than throwing, because the error
    // code ends the loop; only names horodatage_auto recognises are listed, so copies made by hand
    // are never rotated.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (auto date = detail::horodatage_auto(it->path().filename().string()))
            copies.emplace_back(*date, it->path());
    }
    // Pairs compare by time stamp first, and ISO stamps of one format sort as text in time order;
    // equal stamps fall back to the path.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a > b; });
    return copies;
}

// "{nom}.tmp-{pid}-{n}": a copy under way, or left by a copy that was killed.
bool temporaire(const std::string& nom) {
    // For "x.db.tmp-4312-2" the rest is "4312-2": two runs of digits, so true. "x.tmp-12" has no
    // second dash and "x.tmp-1-2-3" has a non-digit after the first dash, so both are false.
    auto pos = nom.rfind(".tmp-");
    if (pos == std::string::npos)
        return false;
    std::string reste = nom.substr(pos + 5);
    auto tiret = reste.find('-');
    auto chiffres = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    return tiret != std::string::npos && chiffres(reste.substr(0, tiret)) &&
           chiffres(reste.substr(tiret + 1));
}

// "stock-{AAAAMMJJ-HHMMSS}-auto.db", or "magasin-{AAAAMMJJ-HHMMSS}-auto.dump" for the
// server's own copy.
std::string nom_copie_auto() {
    if (db::sur_serveur())
        return "magasin-" + horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S") +
               "-auto.dump";
    return sauvegarde::nom_horodate("-auto");
}

// One copy in one place: the reason of its failure, if it failed.
std::optional<std::string> copier_dans(const fs::path& dossier, const std::string& nom,
                                       std::optional<fs::path>& ecrite) {
    const fs::path cible = dossier / nom;
    try {
        if (db::sur_serveur())
            sauvegarde::copier_serveur(config::BASE, cible);
        else
            sauvegarde::copier_base(config::DB_PATH, cible);
        // ecrite is set only once the copy succeeded, and rotation runs after it, so the new copy
        // is the newest one counted and is kept.
        ecrite = cible;
        faire_tourner(dossier);
        return std::nullopt;
    } catch (const ErreurSauvegarde& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("Sauvegarde impossible : ") + e.what();
    }
}

}  // namespace

Bilan copie_automatique() {
    Bilan bilan;
    // One till copies the shop's server: the others would only load it.
    if (db::sur_serveur() && !copies_serveur_ici())
        return bilan;
    try {
        const fs::path locale = sauvegarde::dossier_sauvegardes();
        const auto maintenant = horloge::maintenant();
        auto copies = copies_auto(locale);
        // Only the local folder decides whether a copy is due; the external folder's copies are
        // never consulted here.
        if (!copies.empty()) {
            auto derniere = horloge::lire_iso(copies.front().first);
            // A copy stamped in the future (a clock set wrong once) does not count as recent.
            if (derniere && *derniere <= maintenant && maintenant - *derniere < INTERVALLE)
                return bilan;
        }
        // Set before any attempt, so a copy that then fails is still reported as due.
        bilan.due = true;
        const std::string nom = nom_copie_auto();

        std::error_code ec;
        // Temporary files left for more than a minute are cleared from the data folder and the
        // local folder before the new copy.
        for (const fs::path& dossier : {config::DATA_DIR, locale})
            retirer_temporaires(dossier);
        // Private like the home it lies in; what stands in the way is said below.
        ::mkdir(locale.c_str(), 0700);
        fs::create_directories(locale, ec);
        // A local failure is recorded but does not stop the external copy.
        if (ec)
            bilan.echecs.push_back("Sauvegarde impossible : " +
                                   sauvegarde::raison_systeme(ec.value(), locale / nom));
        else if (auto echec = copier_dans(locale, nom, bilan.locale))
            bilan.echecs.push_back(*echec);

        if (auto externe = dossier_externe()) {
            // A key that is not plugged in: skipped without a word; its date tells.
            if (!fs::is_directory(*externe, ec)) {
                bilan.externe_absent = true;
            } else {
                retirer_temporaires(*externe);
                if (auto echec = copier_dans(*externe, nom, bilan.externe))
                    bilan.echecs.push_back(*echec);
                else
                    ecrire(CLE_DERNIERE_EXTERNE, horloge::iso(maintenant));
            }
        }
    } catch (const std::exception& e) {
        // Anything thrown outside copier_dans, such as finding the folder or reading the clock,
        // becomes a single failure line.
        bilan.echecs.push_back(std::string("Sauvegarde impossible : ") + e.what());
    }
    if (!bilan.echecs.empty()) {
        std::string message;
        for (const std::string& m : bilan.echecs)
            message += (message.empty() ? "" : "\n") + m;
        // The joined message goes into memory first and is cleared only once the store has it, so
        // a failed store write loses nothing.
        echec_en_memoire() = message;
        try {
            ecrire(CLE_ECHEC, message);
            echec_en_memoire().reset();
        } catch (...) {
            // The store cannot be written: the message waits in memory.
        }
    }
    return bilan;
}

std::vector<fs::path> faire_tourner(const fs::path& dossier) {
    const auto copies = copies_auto(dossier);
    const std::string ce_mois = horloge::formater(horloge::maintenant(), "%Y-%m");
    // Months become one count, year × 12 + month, so that differences cross year ends: the
    // December before a March is 3 months back.
    const int mois_courant = std::stoi(ce_mois.substr(0, 4)) * 12 + std::stoi(ce_mois.substr(5, 2));

    std::set<std::string> jours, mois;
    std::vector<fs::path> retirees;
    for (const auto& [date, chemin] : copies) {  // newest first
        bool garder = false;
        const std::string jour = date.substr(0, 10);
        // Because the list is newest first, the first copy seen for a day is that day's newest;
        // the count is of distinct days that have copies, not of calendar days.
        if (!jours.count(jour) && jours.size() < static_cast<std::size_t>(COPIES_JOURNALIERES)) {
            jours.insert(jour);
            garder = true;
        }
        const std::string m = date.substr(0, 7);
        const int rang = std::stoi(m.substr(0, 4)) * 12 + std::stoi(m.substr(5, 2));
        // A copy from a month later than the current one gives a negative difference and passes
        // this test.
        if (!mois.count(m) && mois_courant - rang < COPIES_MENSUELLES) {
            mois.insert(m);
            garder = true;
        }
        std::error_code ec;
        // A file that cannot be removed is skipped silently; only the removed ones are returned.
        if (!garder && fs::remove(chemin, ec))
            retirees.push_back(chemin);
    }
    return retirees;
}

std::vector<fs::path> retirer_temporaires(const fs::path& dossier) {
    std::vector<fs::path> retires;
    // A temporary file written within the last minute is left alone, since a copy may still be
    // writing it.
    const auto limite = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e;
        // A failed last_write_time sets e, so the !e test skips that file even though its time
        // compared as old.
        if (temporaire(it->path().filename().string()) && it->is_regular_file(e) &&
            it->last_write_time(e) < limite && !e && fs::remove(it->path(), e))
            retires.push_back(it->path());
    }
    return retires;
}

std::optional<fs::path> dossier_externe() {
    auto v = lire(CLE_DOSSIER_EXTERNE);
    // An empty stored value counts as no external folder.
    if (!v || v->empty())
        return std::nullopt;
    return fs::path(*v);
}

void choisir_dossier_externe(const std::optional<fs::path>& dossier) {
    // Both keys change in one transaction, so a new folder never shows the former folder's date.
    db::db_cursor([&](db::Curseur& cur) {
        ecrire(cur, CLE_DOSSIER_EXTERNE,
               dossier ? std::optional<std::string>(dossier->string()) : std::nullopt);
        // The date of the last copy belongs to the former folder.
        ecrire(cur, CLE_DERNIERE_EXTERNE, std::nullopt);
    });
}

std::optional<std::string> derniere_copie_externe() {
    return lire(CLE_DERNIERE_EXTERNE);
}

std::optional<std::string> prendre_message_echec() {
    // The memory message is taken and cleared first. If the store cannot be read, that message
    // alone is returned; with no message in memory either, the store's error is rethrown.
    std::optional<std::string> memoire = std::exchange(echec_en_memoire(), std::nullopt);
    std::optional<std::string> stocke;
    try {
        stocke = db::db_cursor([](db::Curseur& cur) {
            auto message = db::reglages::lire(cur, CLE_ECHEC);
            if (message)
                ecrire(cur, CLE_ECHEC, std::nullopt);
            return message;
        });
    } catch (...) {
        if (!memoire)
            throw;
    }
    // When both hold different text, the stored message comes first and the memory one follows;
    // when they are equal, it is given once.
    if (memoire && stocke && *stocke != *memoire)
        return *stocke + "\n" + *memoire;
    return memoire ? memoire : stocke;
}

void sauvegarder_vers(const fs::path& fichier, const progression::Rappel& rappel) {
    bool annulee = false;
    sauvegarde::Progression progres;
    if (rappel) {
        // A callback that returns false asks the copy to stop, and annulee turns the resulting
        // ErreurSauvegarde into progression::Annulee. The server copy gets no callback and cannot
        // be stopped.
        progres = [&](int faites, int total) {
            annulee = !rappel(ETAPE_PAGES, faites, total);
            return !annulee;
        };
    }
    try {
        if (db::sur_serveur())
            sauvegarde::copier_serveur(config::BASE, fichier);
        else
            sauvegarde::copier_base(config::DB_PATH, fichier, progres);
    } catch (const ErreurSauvegarde&) {
        // The copy cleaned up after itself: a stop asked for is no failure.
        if (annulee)
            throw progression::Annulee();
        throw;
    }
}

namespace {
std::string nombre(std::int64_t n, const char* mot) {
    // Only counts above 1 take the "s", so 0 and 1 stay singular.
    return std::to_string(n) + " " + mot + (n > 1 ? "s" : "");
}
}  // namespace

std::string texte_resume(const sauvegarde::Resume& r) {
    std::string t =
        "copie du " + ticket::date_fr(r.date) + " : " + nombre(r.produits, "produit") + ", ";
    if (r.ventes == 0)
        return t + "aucune vente";
    t += nombre(r.ventes, "vente");
    if (r.derniere_vente)
        t += ", dernière vente le " + ticket::date_fr(r.derniere_vente);
    return t;
}

std::string texte_confirmation(const sauvegarde::Resume& r) {
    std::string t = texte_resume(r);
    // texte_resume always begins with "copie du", so the first character exists and is
    // capitalised.
    t[0] = 'C';
    return t +
           ".\n\nLe magasin actuel sera d'abord copié parmi les sauvegardes, puis remplacé par "
           "cette copie. Vous reviendrez ensuite à la fenêtre de connexion.\n\nRestaurer cette "
           "copie ?";
}

std::string texte_derniere_externe(const std::optional<std::string>& derniere) {
    if (!derniere)
        return "Aucune copie n'a encore réussi dans ce dossier.";
    return "Dernière copie réussie dans ce dossier : " + ticket::date_fr(derniere) + ".";
}

std::optional<fs::path> restaurer(const fs::path& fichier) {
    // A store on a server is shared by every till: it is put back on the server itself.
    if (db::sur_serveur())
        throw sauvegarde::CopieRefusee(
            "la base de données est sur le serveur de la boutique : une copie s'y restaure "
            "depuis la ligne de commande, dans une base neuve, les caisses fermées (vimarda "
            "--restaurer FICHIER --dans postgresql://utilisateur@serveur/nouvelle_base)");
    // What this machine knows of its backups is not the copy's business.
    // A damaged or missing store has nothing to keep.
    std::map<const char*, std::optional<std::string>> poste;
    std::error_code ec;
    // The settings are read only when a store file exists. Any read failure clears all of them, so
    // either every key is carried over or none is.
    if (fs::exists(config::DB_PATH, ec)) {
        try {
            for (const char* cle : {CLE_DOSSIER_EXTERNE, CLE_DERNIERE_EXTERNE, CLE_ECHEC})
                poste[cle] = lire(cle);
        } catch (const std::exception&) {
            poste.clear();
        }
    }
    auto avant = sauvegarde::restaurer_base(fichier);
    // Each carried key overwrites the restored store's value, and a key this machine lacked is
    // erased there.
    db::db_cursor([&](db::Curseur& cur) {
        for (const auto& [cle, valeur] : poste)
            ecrire(cur, cle, valeur);
    });
    return avant;
}

std::string nom_copie_a_la_main() {
    if (db::sur_serveur())
        return "magasin-" + horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S") + ".dump";
    return sauvegarde::nom_horodate("");
}

bool copies_serveur_ici() {
    const auto valeurs = poste::lire(config::APP_HOME / "poste.conf");
    // "oui" or "non" in poste.conf decides; any other value or no key falls back to whether the
    // server's host is this machine.
    if (auto it = valeurs.find(CLE_POSTE_COPIES); it != valeurs.end()) {
        if (it->second == "oui")
            return true;
        if (it->second == "non")
            return false;
    }
    return db::pg::hote_local(config::BASE);
}

std::string texte_protection() {
    if (!db::sur_serveur())
        return "Fichier SQLite « " + config::DB_PATH.string() +
               " » : les copies sont faites sur ce poste.";
    return "Serveur PostgreSQL « " + db::pg::decrire_adresse(config::BASE) + " » : " +
           (copies_serveur_ici()
                ? std::string("ce poste en fait les copies automatiques.")
                : std::string("les copies automatiques sont faites par un autre poste (clé « ") +
                      CLE_POSTE_COPIES + " » de poste.conf).");
}

std::string restaurer_sur_serveur(const fs::path& fichier, const std::string& adresse) {
    if (db::schema_adresse(adresse).empty())
        throw sauvegarde::CopieRefusee("« " + adresse +
                                       " » n'est pas l'adresse d'une base PostgreSQL "
                                       "(postgresql://utilisateur@hote/base).");
    sauvegarde::restaurer_serveur(fichier, adresse);
    // The program's own opening brings the restored store to its version.
    const std::string avant = config::BASE;
    // The opening runs against the new address; on failure the former address comes back, and
    // connections are closed on both paths so none to the new address stays open.
    config::BASE = adresse;
    try {
        sauvegarde::ouverture();
    } catch (...) {
        config::BASE = avant;
        db::fermer_connexions_postgresql();
        throw;
    }
    db::fermer_connexions_postgresql();
    // A password stays out of a file anyone may read: ~/.pgpass keeps it.
    const std::string ecrite = db::adresse_sans_secret(adresse);
    // poste.conf receives the address without its password, which is also what is returned.
    poste::fixer(config::APP_HOME / "poste.conf", "base", ecrite);
    return ecrite;
}

namespace detail {

std::optional<std::string> horodatage_auto(const std::string& nom) {
    // A server copy "magasin-" (8) + 15-character stamp + "-auto.dump" (10) is 33 characters, and
    // is renamed to the "stock-" form for the shared parser. Local forms are 6 + 15 + 8 = 29 for
    // ".db" and 6 + 15 + 10 = 31 for ".dump".
    if (nom.size() == 33 && nom.starts_with("magasin-") && nom.ends_with("-auto.dump"))
        return sauvegarde::horodatage_du_nom("stock-" + nom.substr(8));
    // "stock-" + 15 characters of time stamp + "-auto.db", or "-auto.dump" from a server
    if (!(nom.size() == 29 && nom.ends_with("-auto.db")) &&
        !(nom.size() == 31 && nom.ends_with("-auto.dump")))
        return std::nullopt;
    return sauvegarde::horodatage_du_nom(nom);
}

}  // namespace detail

}  // namespace sauvegardes_auto
