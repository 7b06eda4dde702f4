/*
 * Reads and rewrites this PC's small `cle=valeur` file, and derives settings from it. `lire`
 * builds a map of trimmed keys and values. `fixer` rewrites the file line by line and saves it
 * whole through `fichier::ecrire`. `choisir_base` and `caisse` look values up through `lire`, and
 * `nom_caisse_valide` checks a till name before it is stored.
 */
#include "base/poste.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/fichier.h"
#include "base/texte.h"

namespace poste {

std::map<std::string, std::string> lire(const std::filesystem::path& fichier) {
    std::map<std::string, std::string> valeurs;
    // A missing or unreadable file makes the first `getline` fail, so the map comes back empty.
    std::ifstream in(fichier);
    std::string ligne;
    while (std::getline(in, ligne)) {
        const std::string propre = texte::trim(ligne);
        if (propre.empty() || propre.front() == '#')
            continue;
        const auto egal = propre.find('=');
        if (egal == std::string::npos)
            continue;
        const std::string cle = texte::trim(propre.substr(0, egal));
        // `operator[]` overwrites earlier values, so a later line wins. A line such as "=x" has an
        // empty key and is skipped.
        if (!cle.empty())
            valeurs[cle] = texte::trim(propre.substr(egal + 1));
    }
    return valeurs;
}

void fixer(const std::filesystem::path& fichier, const std::string& cle,
           const std::string& valeur) {
    // With no file, nothing is read, and the content becomes just the new line.
    std::ifstream in(fichier);
    std::string contenu;
    bool placee = false;
    for (std::string ligne; std::getline(in, ligne);) {
        const std::string propre = texte::trim(ligne);
        const auto egal = propre.find('=');
        // This is the same line test as in `lire`, so a commented-out "# base=…" line is kept
        // untouched.
        if (!propre.empty() && propre.front() != '#' && egal != std::string::npos &&
            texte::trim(propre.substr(0, egal)) == cle) {
            // Later lines with the same key are dropped, which leaves exactly one line for it.
            if (placee)
                continue;
            ligne = cle + "=" + valeur;
            placee = true;
        }
        // Every kept line is written back with a "\n", including a last line that had none.
        contenu += ligne + "\n";
    }
    if (!placee)
        contenu += cle + "=" + valeur + "\n";
    fichier::ecrire(fichier, contenu);
}

ChoixBase choisir_base(const std::optional<std::string>& option, const char* variable,
                       const std::filesystem::path& fichier) {
    // The option and the variable are trimmed here. The file's value was already trimmed by
    // `lire`.
    if (option && !texte::trim(*option).empty())
        return {texte::trim(*option), "l'option --base"};
    if (variable && !texte::trim(variable).empty())
        return {texte::trim(variable), "la variable VIMARDA_BASE"};
    const auto valeurs = lire(fichier);
    if (auto it = valeurs.find("base"); it != valeurs.end() && !it->second.empty())
        return {it->second, "la clé « base » de " + fichier.string()};
    // An empty `adresse` here makes the caller fall back to the home's file.
    return {};
}

std::string caisse(const std::filesystem::path& fichier) {
    const auto valeurs = lire(fichier);
    if (auto it = valeurs.find("caisse"); it != valeurs.end() && !it->second.empty())
        return it->second;
    return config::CAISSE_DEFAUT;
}

std::string nom_caisse_valide(const std::string& nom) {
    const std::string propre = texte::trim(nom);
    if (propre.empty())
        throw ErreurMetier("Indiquez le nom de la caisse.");
    // One line of poste.conf, shown on receipts: no control character, a short name.
    for (unsigned char c : propre)
        if (c < 0x20 || c == 0x7f)
            throw ErreurMetier("Le nom de la caisse ne peut pas contenir de saut de ligne.");
    if (texte::longueur(propre) > LONGUEUR_CAISSE_MAX)
        throw ErreurMetier("Le nom de la caisse dépasse " + std::to_string(LONGUEUR_CAISSE_MAX) +
                           " caractères.");
    return propre;
}

}  // namespace poste
