/*
 * Works out which stored codes a scan reaches and which codes a new one would collide with.
 * formes_stockees maps a scanned text to the stored codes it can mean; lectures goes the other
 * way, from a stored code to the texts a scanner may return for its label. codes_en_conflit chains
 * the two. ajouter keeps each list free of duplicates, in first-seen order.
 */
#include "base/codes_barres.h"

#include <algorithm>

namespace codes_barres {

namespace {
void ajouter(std::vector<std::string>& liste, std::string code) {
    if (std::find(liste.begin(), liste.end(), code) == liste.end())
        liste.push_back(std::move(code));
}

// The scans that find a product storing `code`: the code itself and its printed forms.
std::vector<std::string> lectures(std::string_view code) {
    std::vector<std::string> liste{std::string(code)};
    if (!que_des_chiffres(code))
        return liste;
    if (code.size() == 12) {
        // A 12-digit code is printed as EAN-13 with its check digit appended, and may also be read
        // as UPC-A with a leading 0.
        const std::string imprime = std::string(code) + chiffre_de_controle(code);
        ajouter(liste, imprime);
        ajouter(liste, "0" + std::string(code));
        if (imprime[0] == '0')  // the printed EAN-13 read back as UPC-A
            ajouter(liste, imprime.substr(1));
    } else if (code.size() == 13 && code[0] == '0') {
        // A 13-digit code starting with 0 is also read as the UPC-A of its last 12 digits.
        ajouter(liste, std::string(code.substr(1)));
    }
    return liste;
}
}  // namespace

bool que_des_chiffres(std::string_view code) {
    return !code.empty() &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char chiffre_de_controle(std::string_view chiffres) {
    int somme = 0;
    int poids = 3;
    for (auto it = chiffres.rbegin(); it != chiffres.rend(); ++it) {
        somme += (*it - '0') * poids;
        poids = 4 - poids;
    }
    // Example "123": 3×3 + 2×1 + 1×3 = 14, and (10 − 4) % 10 gives '6'; the outer % 10 turns a sum
    // ending in 0 into '0'.
    return static_cast<char>('0' + (10 - somme % 10) % 10);
}

bool controle_faux(std::string_view code) {
    if ((code.size() != 8 && code.size() != 13) || !que_des_chiffres(code))
        return false;
    return chiffre_de_controle(code.substr(0, code.size() - 1)) != code.back();
}

std::vector<std::string> formes_stockees(std::string_view scanne) {
    std::vector<std::string> formes{std::string(scanne)};
    if (!que_des_chiffres(scanne))
        return formes;
    if (scanne.size() == 13) {
        // Only an EAN-13 with a right check digit can be the printed form of a 12-digit code.
        if (!controle_faux(scanne))
            ajouter(formes, std::string(scanne.substr(0, 12)));
        if (scanne[0] == '0')
            ajouter(formes, std::string(scanne.substr(1)));
    } else if (scanne.size() == 12) {
        ajouter(formes, "0" + std::string(scanne));
        // A valid UPC-A may be the printed EAN-13 of a 12-digit code starting with "0".
        if (chiffre_de_controle(scanne.substr(0, 11)) == scanne[11])
            ajouter(formes, "0" + std::string(scanne.substr(0, 11)));
    }
    return formes;
}

std::vector<std::string> codes_en_conflit(std::string_view code) {
    std::vector<std::string> conflits;
    for (const std::string& lu : lectures(code))
        for (std::string& stocke : formes_stockees(lu))
            ajouter(conflits, std::move(stocke));
    return conflits;
}

}  // namespace codes_barres
