/*
 * Turns the argument list into Options by looking each word up in the OPTIONS table, whose entries
 * point either at a switch member or at a path member. The first error ends the reading and is
 * kept as a French usage sentence; combinations are checked only after every argument is read. The
 * help text is built from the same table, so each option appears there.
 */
#include "app/ligne_commande.h"

#include "base/version.h"

namespace app::ligne_commande {

namespace {

// French quotes hold their word with non-breaking spaces.
std::string entre_guillemets(std::string_view mot) {
    // "--help" becomes «, a non-breaking space, --help, a non-breaking space, ».
    return "«\u00a0" + std::string(mot) + "\u00a0»";
}

std::string erreur_usage(const std::string& phrase) {
    return "vimarda\u00a0: " + phrase + "\nEssayez " + entre_guillemets("vimarda --help") +
           " pour la liste des options.";
}

// An entry matches by its long name, or by its short name when it has one; an empty short name
// never matches.
const Definition* trouver(std::string_view nom) {
    for (const Definition& d : OPTIONS) {
        if (nom == d.nom || (!d.court.empty() && nom == d.court))
            return &d;
    }
    return nullptr;
}

}  // namespace

Options analyser(const std::vector<std::string_view>& arguments, const char* vimarda_home) {
    Options o;
    // An empty VIMARDA_HOME counts as unset; a later --home replaces it.
    if (vimarda_home && *vimarda_home)
        o.home = std::filesystem::path(vimarda_home);
    for (std::size_t i = 0; i < arguments.size() && o.erreur.empty(); ++i) {
        std::string_view arg = arguments[i];
        std::optional<std::string_view> collee;  // --home=DOSSIER
        std::size_t egal = arg.find('=');
        // Only a long option with "=" is split: "--home=/tmp/x" gives "--home" and "/tmp/x", while
        // "-h=x" stays whole and is unknown.
        if (arg.starts_with("--") && egal != std::string_view::npos) {
            collee = arg.substr(egal + 1);
            arg = arg.substr(0, egal);
        }
        const Definition* d = trouver(arg);
        if (!d) {
            // A word beginning with "-", a lone "-" included, is an unknown option; any other is
            // an unexpected argument.
            o.erreur = erreur_usage(arg.starts_with("-")
                                        ? "option inconnue " + entre_guillemets(arg) + "."
                                        : "argument inattendu " + entre_guillemets(arg) + ".");
            break;
        }
        if (auto* interrupteur = std::get_if<bool Options::*>(&d->cible)) {
            if (collee) {
                o.erreur = erreur_usage("l'option " + entre_guillemets(d->nom) +
                                        " ne prend pas de valeur.");
                break;
            }
            o.*(*interrupteur) = true;
            continue;
        }
        std::optional<std::string_view> valeur = collee;
        // The next word is taken as the value whatever it looks like: "--home --demo" sets the
        // home to "--demo".
        if (!valeur && i + 1 < arguments.size())
            valeur = arguments[++i];
        // "--home=" leaves an empty value and is refused like a missing one.
        if (!valeur || valeur->empty()) {
            o.erreur = erreur_usage("l'option " + entre_guillemets(d->nom) + " attend " +
                                    entre_guillemets(d->argument) + ".");
            break;
        }
        // A repeated option keeps its last value.
        o.*std::get<std::optional<std::filesystem::path> Options::*>(d->cible) =
            std::filesystem::path(*valeur);
    }
    if (o.erreur.empty() && o.dans && !o.restaurer)
        o.erreur = erreur_usage("l'option " + entre_guillemets("--dans") + " va avec " +
                                entre_guillemets("--restaurer") + ".");
    if (o.erreur.empty() &&
        (o.sauvegarder ? 1 : 0) + (o.restaurer ? 1 : 0) + (o.transferer_vers ? 1 : 0) > 1)
        o.erreur = erreur_usage("les options " + entre_guillemets("--sauvegarder") + ", " +
                                entre_guillemets("--restaurer") + " et " +
                                entre_guillemets("--transferer-vers") + " ne vont pas ensemble.");
    return o;
}

std::string texte_version() {
    return std::string("Vimarda ") + version::VERSION;
}

std::string texte_aide() {
    std::string t =
        "Utilisation\u00a0: vimarda [OPTION]...\n"
        "Caisse et gestion de stock pour une boutique d'accessoires de téléphonie.\n\n"
        "Options\u00a0:\n";
    for (const Definition& d : OPTIONS) {
        std::string gauche = "  ";
        // Four spaces stand for a missing short name, the width of a two-character short name and
        // its ", ".
        gauche += d.court.empty() ? "    " : std::string(d.court) + ", ";
        gauche += d.nom;
        if (!d.argument.empty())
            gauche += " " + std::string(d.argument);
        // Columns count characters, not bytes: the left part is plain ASCII.
        if (gauche.size() < 30)
            gauche.append(30 - gauche.size(), ' ');
        else
            gauche += "  ";
        t += gauche + std::string(d.aide) + "\n";
    }
    t += "\nEnvironnement\u00a0:\n"
         "  VIMARDA_HOME                dossier de travail, quand --home n'est pas donné\n\n"
         "Sans dossier choisi, Vimarda travaille dans son dossier habituel\u00a0: ~/Vimarda\n"
         "une fois installé.\n"
         "Codes de sortie\u00a0: 0 succès, 1 échec au démarrage ou programme déjà ouvert,\n"
         "2 ligne de commande incorrecte.\n";
    return t;
}

}  // namespace app::ligne_commande
