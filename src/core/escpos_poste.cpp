// This PC's ESC/POS printer: its settings in poste.conf, and the choice between it and the
// system's printer when a roll document is printed.
#include <algorithm>
#include <map>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/poste.h"
#include "core/escpos.h"

namespace escpos {

namespace {

// These are the words stored under "imprimante_connexion"; "usb" is the word for a device file.
const std::map<std::string, Connexion> CONNEXIONS = {{"usb", Connexion::fichier},
                                                     {"serie", Connexion::serie},
                                                     {"reseau", Connexion::reseau},
                                                     {"cups", Connexion::cups}};

// Reverse lookup over the map. A value missing from it is written back as "usb", the same default
// the reader falls back to.
std::string nom_connexion(Connexion c) {
    for (const auto& [nom, valeur] : CONNEXIONS)
        if (valeur == c)
            return nom;
    return "usb";
}

// A missing key reads as the empty string, which each caller treats as "use the default".
std::string valeur(const std::map<std::string, std::string>& v, const std::string& cle) {
    auto it = v.find(cle);
    return it == v.end() ? "" : it->second;
}

// Only a fully consumed number counts: "9600" gives 9600, while "9600 bauds", an empty string, or
// a value beyond long long gives the default.
std::int64_t entier(const std::string& t, std::int64_t defaut) {
    try {
        std::size_t fin = 0;
        const long long n = std::stoll(t, &fin);
        return fin == t.size() ? n : defaut;
    } catch (const std::exception&) {
        return defaut;
    }
}

}  // namespace

std::optional<Imprimante> imprimante_du_poste(const std::filesystem::path& fichier) {
    const auto v = poste::lire(fichier);
    // Any value other than "escpos", including no value at all, leaves printing to the PDF.
    if (valeur(v, "imprimante") != "escpos")
        return std::nullopt;
    Imprimante i;
    // An unknown connection word keeps the device-file default.
    if (auto it = CONNEXIONS.find(valeur(v, "imprimante_connexion")); it != CONNEXIONS.end())
        i.destination.sorte = it->second;
    // Neither the address nor the speed is checked here; verifier does that before saving.
    i.destination.adresse = valeur(v, "imprimante_adresse");
    i.destination.vitesse = entier(valeur(v, "imprimante_vitesse"), 9600);
    // Anything but 58 becomes 80, so "72" or "abc" both give 80.
    i.reglages.largeur_mm = entier(valeur(v, "imprimante_largeur"), 80) == 58 ? 58 : 80;
    i.reglages.page = valeur(v, "imprimante_page") == "cp850" ? PageCode::cp850 : PageCode::cp858;
    i.reglages.qr_natif = valeur(v, "imprimante_qr") != "image";
    i.reglages.coupe = valeur(v, "imprimante_coupe") != "non";
    i.tiroir.actif = valeur(v, "tiroir") == "oui";
    i.tiroir.broche = entier(valeur(v, "tiroir_broche"), 2) == 5 ? 5 : 2;
    // Out-of-range durations are clamped rather than refused: "1000" becomes 510 and "0" becomes
    // 2, the range impulsion_tiroir encodes as 1..255 steps.
    i.tiroir.impulsion_ms =
        std::clamp<std::int64_t>(entier(valeur(v, "tiroir_impulsion_ms"), 100), 2, 510);
    i.tiroir.pause_ms = std::clamp<std::int64_t>(entier(valeur(v, "tiroir_pause_ms"), 500), 2, 510);
    i.tiroir.caissiers = valeur(v, "tiroir_caissiers") == "oui";
    return i;
}

// Throws on the first broken rule, checked in this order: address, serial speed, width, pin, then
// the two durations.
void verifier(const Imprimante& i) {
    // An empty address, or one containing a line break, is refused with a hint suited to the
    // connection kind.
    if (i.destination.adresse.empty() ||
        i.destination.adresse.find_first_of("\r\n") != std::string::npos)
        throw ErreurMetier(
            i.destination.sorte == Connexion::reseau
                ? "Indiquez l'adresse de l'imprimante (par exemple 192.168.1.50:9100)."
            : i.destination.sorte == Connexion::cups
                ? "Indiquez le nom de la file d'impression."
                : "Indiquez le périphérique de l'imprimante (par exemple /dev/usb/lp0).");
    // The speed is checked only for a serial port.
    if (i.destination.sorte == Connexion::serie && !vitesse_valide(i.destination.vitesse))
        throw ErreurMetier("Vitesse du port série non prise en charge : " +
                           std::to_string(i.destination.vitesse) + " bauds.");
    if (i.reglages.largeur_mm != 58 && i.reglages.largeur_mm != 80)
        throw ErreurMetier("Largeur de rouleau non prise en charge : 58 ou 80 mm.");
    if (i.tiroir.broche != 2 && i.tiroir.broche != 5)
        throw ErreurMetier("Le tiroir-caisse se branche sur la broche 2 ou 5.");
    for (std::int64_t ms : {i.tiroir.impulsion_ms, i.tiroir.pause_ms})
        if (ms < 2 || ms > 510)
            throw ErreurMetier("Durée d'impulsion du tiroir-caisse entre 2 et 510 ms.");
}

void enregistrer_imprimante(const std::filesystem::path& fichier,
                            const std::optional<Imprimante>& imprimante) {
    if (!imprimante) {
        // A PC that never left the PDF keeps its poste.conf as it was.
        if (imprimante_du_poste(fichier))
            poste::fixer(fichier, "imprimante", "pdf");
        return;
    }
    const Imprimante& i = *imprimante;
    // Checked before any key is written, so an invalid printer changes nothing in the file.
    verifier(i);
    // Every key first, the switch last: a failure leaves the PC on its former printer.
    poste::fixer(fichier, "imprimante_connexion", nom_connexion(i.destination.sorte));
    poste::fixer(fichier, "imprimante_adresse", i.destination.adresse);
    poste::fixer(fichier, "imprimante_vitesse", std::to_string(i.destination.vitesse));
    poste::fixer(fichier, "imprimante_largeur", std::to_string(i.reglages.largeur_mm));
    poste::fixer(fichier, "imprimante_page",
                 i.reglages.page == PageCode::cp850 ? "cp850" : "cp858");
    poste::fixer(fichier, "imprimante_qr", i.reglages.qr_natif ? "commande" : "image");
    poste::fixer(fichier, "imprimante_coupe", i.reglages.coupe ? "oui" : "non");
    poste::fixer(fichier, "tiroir", i.tiroir.actif ? "oui" : "non");
    poste::fixer(fichier, "tiroir_broche", std::to_string(i.tiroir.broche));
    poste::fixer(fichier, "tiroir_impulsion_ms", std::to_string(i.tiroir.impulsion_ms));
    poste::fixer(fichier, "tiroir_pause_ms", std::to_string(i.tiroir.pause_ms));
    poste::fixer(fichier, "tiroir_caissiers", i.tiroir.caissiers ? "oui" : "non");
    poste::fixer(fichier, "imprimante", "escpos");
}

ticket::Sortie imprimer(const std::string& chemin,
                        const std::function<std::string(const Reglages&)>& octets,
                        const std::string& quoi, bool tiroir) {
    // poste.conf is read again at each print, so a saved change applies from the next print on.
    const auto imprimante = imprimante_du_poste(config::APP_HOME / "poste.conf");
    // With no ESC/POS printer, the PDF path is taken and the drawer request is ignored.
    if (!imprimante)
        return ticket::imprimer_document(chemin, quoi);
    ticket::Sortie s;
    s.chemin = chemin;
    try {
        std::string job = octets(imprimante->reglages);
        // The pulse is inserted at the front of the same job, so the drawer opens before the
        // receipt prints.
        if (tiroir && imprimante->tiroir.actif)
            job.insert(0, impulsion_tiroir(imprimante->tiroir));
        const Envoi e = envoyer(job, imprimante->destination);
        s.imprime = e.reussi;
        s.raison = e.raison;
    } catch (const std::exception& e) {
        s.raison = std::string("Impression impossible : ") + e.what();
    }
    return s;
}

std::optional<Envoi> ouvrir_tiroir() {
    try {
        const auto imprimante = imprimante_du_poste(config::APP_HOME / "poste.conf");
        // Returns none when the poste sets no ESC/POS printer, or when its drawer is off.
        if (!imprimante || !imprimante->tiroir.actif)
            return std::nullopt;
        return envoyer(impulsion_tiroir(imprimante->tiroir), imprimante->destination);
    } catch (const std::exception& e) {
        return Envoi{false, std::string("Tiroir-caisse : ") + e.what()};
    }
}

}  // namespace escpos
