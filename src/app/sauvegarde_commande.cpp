/*
 * Runs the three command-line backup actions: a checked copy of the store, a restore from a copy,
 * and a transfer of the SQLite file into a PostgreSQL database. Each one first settles the home
 * through config, then hands the real work to sauvegardes_auto or transfert, prints one French
 * line and turns any std::exception into exit status 1. Restore and transfer take the home's lock
 * file before touching the store and return 1 when another program holds it.
 */
#include "app/sauvegarde_commande.h"

#include <exception>
#include <iostream>
#include <string>

#include "app/instance_unique.h"
#include "base/config.h"
#include "core/sauvegardes_auto.h"
#include "database/db.h"
#include "database/pg_connexion.h"
#include "database/transfert.h"

namespace app::sauvegarde_commande {

namespace fs = std::filesystem;

namespace {

// Frames a path in French quotation marks for the messages.
std::string guillemets(const fs::path& p) {
    return "« " + p.string() + " »";
}

}  // namespace

int sauvegarder(const fs::path& home, const fs::path& fichier) {
    try {
        // A mistyped home gets nothing written into it.
        config::designer(home);
        std::error_code ec;
        // A server store has no local file to look for; otherwise a missing file stops here,
        // before charger at the next step creates any folder.
        if (!db::sur_serveur() && !fs::is_regular_file(config::DB_PATH, ec)) {
            std::cerr << "Sauvegarde impossible : la base " << guillemets(config::DB_PATH)
                      << " est introuvable\n";
            return 1;
        }
        config::charger(home);
        // The absolute path is both the one written to and the one printed.
        const fs::path cible = fs::absolute(fichier);
        sauvegardes_auto::sauvegarder_vers(cible);
        std::cout << "Copie du magasin écrite dans " << guillemets(cible) << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

int restaurer(const fs::path& home, const fs::path& fichier,
              const std::optional<std::string>& dans) {
    try {
        config::charger(home);
        auto verrou = VerrouMaison::prendre(fichier_verrou(home));
        if (!verrou) {
            std::cerr << "Restauration refusée : Vimarda est ouvert sur ce poste ; fermez-le "
                         "avant de restaurer.\n";
            return 1;
        }
        const fs::path source = fs::absolute(fichier);
        // The copy goes to a server when the store is on one or when --dans was given; --dans
        // alone is enough even for a file store.
        if (db::sur_serveur() || dans) {
            if (!dans) {
                std::cerr << "Restauration refusée : le magasin est sur un serveur ; donnez la "
                             "base PostgreSQL neuve et vide qui recevra la copie avec --dans "
                             "postgresql://utilisateur@serveur/nouvelle_base.\n";
                return 1;
            }
            // The returned address is the one this PC now uses: described for this PC, printed in
            // full for the other tills.
            const std::string adresse = sauvegardes_auto::restaurer_sur_serveur(source, *dans);
            std::cout << "Magasin restauré depuis " << guillemets(source) << " dans la base « "
                      << db::pg::decrire_adresse(adresse) << " ». Ce poste l'utilise désormais "
                      << "(clé « base » de " << guillemets(config::APP_HOME / "poste.conf")
                      << ") ; pointez aussi les autres caisses vers " << adresse << ".\n";
            // BASE_ORIGINE names the setting that chose the store; when it is not poste.conf
            // (VIMARDA_BASE or --base), that setting comes before the new poste.conf key, hence
            // the warning.
            if (config::BASE_ORIGINE.find("poste.conf") == std::string::npos &&
                !config::BASE_ORIGINE.empty())
                std::cout << "Attention : " << config::BASE_ORIGINE
                          << " désigne encore l'ancienne base pour ce poste.\n";
            return 0;
        }
        // The copy is examined before restaurer runs, so the summary describes the copy, and an
        // exception here leaves restaurer uncalled.
        const sauvegarde::Resume resume = sauvegarde::examiner_copie(source);
        auto avant = sauvegardes_auto::restaurer(source);
        std::cout << "Magasin restauré depuis " << guillemets(source) << " ("
                  << sauvegardes_auto::texte_resume(resume) << ").\n";
        // When restaurer gives no path, no line about the old store is printed.
        if (avant)
            std::cout << "L'ancien magasin est gardé dans " << guillemets(*avant) << ".\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

int transferer(const fs::path& home, const std::string& adresse) {
    try {
        config::charger(home);
        auto verrou = VerrouMaison::prendre(fichier_verrou(home));
        if (!verrou) {
            std::cerr << "Transfert refusé : Vimarda est ouvert sur ce poste ; fermez-le avant "
                         "de transférer le magasin.\n";
            return 1;
        }
        // The bilan pairs each table with its row count; the loop adds the counts for the message.
        const transfert::Bilan bilan = transfert::transferer_vers(config::DB_PATH, adresse);
        std::int64_t lignes = 0;
        for (const auto& [table, n] : bilan)
            lignes += n;
        std::cout << "Magasin " << guillemets(config::DB_PATH) << " transféré vers « "
                  << db::pg::decrire_adresse(adresse) << " » : " << lignes << " lignes dans "
                  << bilan.size() << " tables, vérifiées. Pointez maintenant chaque caisse vers "
                  << "cette base (réglage « base »).\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

}  // namespace app::sauvegarde_commande
