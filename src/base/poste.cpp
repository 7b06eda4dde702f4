#include "base/poste.h"

#include <fstream>

#include "base/fichier.h"
#include "base/texte.h"

namespace poste {

std::map<std::string, std::string> lire(const std::filesystem::path& fichier) {
    std::map<std::string, std::string> valeurs;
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
        if (!cle.empty())
            valeurs[cle] = texte::trim(propre.substr(egal + 1));
    }
    return valeurs;
}

void fixer(const std::filesystem::path& fichier, const std::string& cle,
           const std::string& valeur) {
    std::ifstream in(fichier);
    std::string contenu;
    bool placee = false;
    for (std::string ligne; std::getline(in, ligne);) {
        const std::string propre = texte::trim(ligne);
        const auto egal = propre.find('=');
        if (!propre.empty() && propre.front() != '#' && egal != std::string::npos &&
            texte::trim(propre.substr(0, egal)) == cle) {
            if (placee)
                continue;
            ligne = cle + "=" + valeur;
            placee = true;
        }
        contenu += ligne + "\n";
    }
    if (!placee)
        contenu += cle + "=" + valeur + "\n";
    fichier::ecrire(fichier, contenu);
}

ChoixBase choisir_base(const std::optional<std::string>& option, const char* variable,
                       const std::filesystem::path& fichier) {
    if (option && !texte::trim(*option).empty())
        return {texte::trim(*option), "l'option --base"};
    if (variable && !texte::trim(variable).empty())
        return {texte::trim(variable), "la variable VIMARDA_BASE"};
    const auto valeurs = lire(fichier);
    if (auto it = valeurs.find("base"); it != valeurs.end() && !it->second.empty())
        return {it->second, "la clé « base » de " + fichier.string()};
    return {};
}

}  // namespace poste
