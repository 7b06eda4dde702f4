#include "base/config.h"

#include "base/fichier.h"
#include "base/poste.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace config {

fs::path home_par_defaut() {
#if POS_PACKAGED
    // The program reads no environment variable: the home directory comes from the
    // account database.
    const passwd* pw = getpwuid(getuid());
    fs::path maison = (pw && pw->pw_dir) ? fs::path(pw->pw_dir) : fs::current_path();
    return maison / "Vimarda";
#else
    return fs::path(POS_SOURCE_ROOT);
#endif
}

void valeurs_par_defaut() {
    NOM_BOUTIQUE = "Ma Boutique";
    ADRESSE_BOUTIQUE = "";
    TEL_BOUTIQUE = "";
    DEVISE = "FCFA";
    DECIMALES = 0;
    SEUIL_ALERTE_DEFAUT = 5;
    LARGEUR_TICKET_MM = 58;
    IMPRIMER_TICKET_AUTO = true;
    SCAN_ECART_MS = 30;
    SCAN_TOUCHES_MIN = 4;
    PIED_TICKET = "Merci de votre visite !";
    QR_VENTE_SUR_TICKET = true;
    PREFIXE_SKU = "ACC";
    APPARENCE = "dark";
    THEME = "blue";
    MDP_INITIAL_ADMIN = POS_MDP_INITIAL_ADMIN;
    MDP_INITIAL_VENDEUR = POS_MDP_INITIAL_VENDEUR;
}

void designer(const std::optional<fs::path>& home) {
    fs::path racine = home ? *home : home_par_defaut();
    APP_HOME = racine;
    DATA_DIR = APP_HOME / "data";
    EXPORTS_DIR = APP_HOME / "exports";
    QR_DIR = APP_HOME / "assets" / "qr";
    BARCODE_DIR = APP_HOME / "assets" / "barcodes";
    TICKETS_DIR = EXPORTS_DIR / "tickets";
    DB_PATH = DATA_DIR / "stock.db";
    // A server address goes to the store's engines; a file path replaces the home's file.
    const poste::ChoixBase base =
        poste::choisir_base(BASE_DEMANDEE, std::getenv("VIMARDA_BASE"), APP_HOME / "poste.conf");
    BASE_ORIGINE = base.origine;
    CAISSE = poste::caisse(APP_HOME / "poste.conf");
    BASE.clear();
    if (base.adresse.find("://") != std::string::npos)
        BASE = base.adresse;
    else if (!base.adresse.empty())
        DB_PATH = fs::absolute(base.adresse);
    LOGO_TICKET = APP_HOME / "assets" / "logo_boutique.png";
}

void charger(const std::optional<fs::path>& home) {
    designer(home);
    // The home holds the store and its password hashes: other local accounts stay out.
    fichier::creer_dossier_prive(APP_HOME);
    for (const fs::path& dossier : {DATA_DIR, EXPORTS_DIR, QR_DIR, BARCODE_DIR, TICKETS_DIR}) {
        fichier::creer_dossier_prive(
            dossier);  // throws when a file is in the way or access is denied
    }
    // What a crash left of files being written (older than a minute: a copy of the
    // program running beside this one may be writing its own right now).
    for (const fs::path& dossier : {DATA_DIR, DATA_DIR / "sauvegardes", EXPORTS_DIR, QR_DIR,
                                    BARCODE_DIR, TICKETS_DIR, APP_HOME / "assets"})
        fichier::nettoyer_provisoires(dossier);
    valeurs_par_defaut();
}

namespace detail {

std::optional<double> lire_nombre(std::string_view t) {
    auto blanc = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!t.empty() && blanc(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blanc(t.back()))
        t.remove_suffix(1);
    if (t.empty())
        return std::nullopt;

    // Check the grammar by hand: from_chars alone would accept "inf", "nan" and hex.
    std::size_t i = 0;
    bool negatif = false;
    if (t[i] == '+' || t[i] == '-') {
        negatif = t[i] == '-';
        ++i;
    }
    std::size_t debut = i;
    std::size_t chiffres = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++chiffres;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++chiffres;
    }
    if (chiffres == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t exp = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++exp;
        if (exp == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;

    std::string_view corps = t.substr(debut);
    double v = 0;
    auto [fin, ec] = std::from_chars(corps.data(), corps.data() + corps.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // A huge exponent: infinity or zero, as the number reads.
        bool grand = corps.find_first_of("eE") != std::string_view::npos &&
                     corps[corps.find_first_of("eE") + 1] != '-';
        v = grand ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || fin != corps.data() + corps.size()) {
        return std::nullopt;
    }
    return negatif ? -v : v;
}

std::string grouper_milliers(const std::string& chiffres) {
    std::string groupe;
    groupe.reserve(chiffres.size() + chiffres.size() / 3);
    for (std::size_t k = 0; k < chiffres.size(); ++k) {
        if (k > 0 && (chiffres.size() - k) % 3 == 0)
            groupe += ' ';
        groupe += chiffres[k];
    }
    return groupe;
}

std::string fixe(double valeur, int decimales) {
    // Enough room for any double in fixed notation (up to 309 whole digits).
    std::vector<char> tampon(400 + static_cast<std::size_t>(decimales));
    auto [fin, ec] = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur,
                                   std::chars_format::fixed, decimales);
    if (ec != std::errc())
        return "0";
    return std::string(tampon.data(), fin);
}

}  // namespace detail

std::string format_nombre(double valeur) {
    if (!std::isfinite(valeur))
        valeur = 0.0;
    int decimales = static_cast<int>(std::clamp<std::int64_t>(DECIMALES, 0, 100));
    std::string texte = detail::fixe(valeur, decimales);

    std::string signe;
    if (!texte.empty() && texte.front() == '-') {
        signe = "-";
        texte.erase(0, 1);
    }
    std::size_t point = texte.find('.');
    std::string entier = texte.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : texte.substr(point);

    return signe + detail::grouper_milliers(entier) + fraction;
}

std::string format_nombre(std::string_view texte) {
    return format_nombre(detail::lire_nombre(texte).value_or(0.0));
}

std::string format_nombre(std::nullopt_t) {
    return format_nombre(0.0);
}

std::string format_nombre(const std::optional<double>& valeur) {
    return format_nombre(valeur.value_or(0.0));
}

}  // namespace config
