/*
 * Builds a demonstration shop in an empty store by replaying a month of activity through the
 * program's own business calls, with the clock moved to each event's moment. Products from the
 * fixed catalogue are created thirty days back. Then, day by day, the code makes counter sales
 * drawn from a seeded generator, reseller sales, one mid-month restock split between two suppliers
 * and one cable count. A local mirror of each product's stock keeps baskets within what is on
 * hand, so it must follow every stock movement. Afterwards it adds a held basket, credit customers
 * with charges and repayments, and an unchecked draft delivery, then returns counts and turnover.
 */
#include "core/demo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/attente.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/inventaire.h"
#include "core/qr_generator.h"
#include "core/receptions.h"
#include "core/remises.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/magasin.h"
#include "database/models.h"

namespace demo {

namespace {

// One catalogue line, read only through CATALOGUE; achat and vente become the product's cost and
// retail price, and stock its opening quantity.
struct Article {
    const char* categorie;
    const char* nom;
    const char* marque;
    const char* modele;
    double achat;
    double vente;
    std::int64_t stock;  // at the start of the month
    int attrait;         // how often it sells, relative
    const char* ean;     // 12 digits (check digit added), or empty
};

// Prices in FCFA. Makers' codes use the in-store prefix 20, which no maker owns.
const Article CATALOGUE[] = {
    {"Coques", "Coque silicone", "Kivo", "iPhone 13", 1500, 3500, 18, 6, "200100000011"},
    {"Coques", "Coque silicone", "Kivo", "iPhone 14", 1500, 3500, 15, 5, "200100000012"},
    {"Coques", "Coque silicone", "Kivo", "Galaxy A14", 1200, 3000, 20, 7, "200100000013"},
    {"Coques", "Coque antichoc transparente", "Tekra", "Galaxy A54", 2000, 4500, 12, 4, ""},
    {"Coques", "Coque antichoc transparente", "Tekra", "Redmi Note 12", 1800, 4000, 14, 5, ""},
    {"Coques", "Coque portefeuille cuir", "Baobab", "Tecno Spark 10", 2500, 6000, 8, 3, ""},
    {"Coques", "Coque portefeuille cuir", "Baobab", "Infinix Hot 30", 2500, 6000, 8, 3, ""},
    {"Coques", "Coque rigide mate", "Lumo", "iPhone 12", 1300, 3000, 10, 2, ""},
    {"Coques", "Coque rigide mate", "Lumo", "Galaxy A34", 1300, 3000, 6, 2, ""},
    {"Coques", "Coque magnétique", "Tekra", "iPhone 15", 3500, 8000, 6, 2, "200100000020"},
    {"Chargeurs", "Chargeur secteur 20 W USB-C", "Volta", "", 3500, 7500, 20, 6, "200200000011"},
    {"Chargeurs", "Chargeur secteur 25 W rapide", "Volta", "", 4500, 9500, 12, 4, "200200000012"},
    {"Chargeurs", "Chargeur secteur 2 ports USB", "Kivo", "", 2000, 4500, 25, 6, ""},
    {"Chargeurs", "Chargeur allume-cigare double", "Kivo", "", 1800, 4000, 10, 3, ""},
    {"Chargeurs", "Chargeur sans fil 15 W", "Lumo", "", 6000, 12500, 6, 2, "200200000015"},
    {"Chargeurs", "Chargeur secteur 65 W GaN", "Volta", "", 9000, 18000, 4, 1, ""},
    {"Chargeurs", "Chargeur micro-USB 10 W", "Kivo", "", 1200, 3000, 15, 4, ""},
    {"Câbles", "Câble USB-C vers USB-C 1 m", "Volta", "", 900, 2500, 40, 9, "200300000011"},
    {"Câbles", "Câble USB-C vers USB-C 2 m", "Volta", "", 1300, 3500, 20, 4, "200300000012"},
    {"Câbles", "Câble USB vers Lightning 1 m", "Volta", "", 1200, 3000, 30, 7, "200300000013"},
    {"Câbles", "Câble USB vers micro-USB 1 m", "Kivo", "", 500, 1500, 40, 8, ""},
    {"Câbles", "Câble tressé USB-C 1,5 m", "Tekra", "", 1500, 4000, 15, 3, ""},
    {"Câbles", "Câble 3 en 1", "Kivo", "", 1500, 3500, 18, 4, ""},
    {"Câbles", "Câble audio jack 3,5 mm", "Lumo", "", 600, 1500, 12, 2, ""},
    {"Câbles", "Adaptateur USB-C vers jack", "Lumo", "", 1000, 2500, 10, 2, ""},
    {"Écouteurs", "Écouteurs filaires jack", "Kivo", "", 1000, 2500, 30, 6, "200400000011"},
    {"Écouteurs", "Écouteurs filaires USB-C", "Kivo", "", 1500, 3500, 15, 3, ""},
    {"Écouteurs", "Écouteurs sans fil Bluetooth", "Lumo", "", 7000, 15000, 10, 3, "200400000013"},
    {"Écouteurs", "Écouteurs sans fil à réduction de bruit", "Lumo", "", 15000, 30000, 4, 1, ""},
    {"Écouteurs", "Casque Bluetooth pliable", "Tekra", "", 8000, 17500, 5, 1, ""},
    {"Écouteurs", "Oreillette Bluetooth mains libres", "Tekra", "", 4000, 8500, 6, 2, ""},
    {"Écouteurs", "Embouts silicone (3 paires)", "Kivo", "", 300, 1000, 20, 2, ""},
    {"Protections écran", "Verre trempé", "Tekra", "iPhone 13/14", 500, 2000, 40, 8,
     "200500000011"},
    {"Protections écran", "Verre trempé", "Tekra", "Galaxy A14", 400, 1500, 40, 9, "200500000012"},
    {"Protections écran", "Verre trempé", "Tekra", "Redmi Note 12", 400, 1500, 30, 7, ""},
    {"Protections écran", "Verre trempé", "Tekra", "Tecno Spark 10", 400, 1500, 30, 7, ""},
    {"Protections écran", "Verre trempé", "Tekra", "Infinix Hot 30", 400, 1500, 25, 6, ""},
    {"Protections écran", "Verre trempé anti-espion", "Lumo", "iPhone 14", 1500, 4000, 10, 2, ""},
    {"Protections écran", "Film hydrogel", "Lumo", "Galaxy A54", 800, 2500, 12, 2, ""},
    {"Protections écran", "Protection objectif photo", "Tekra", "iPhone 15", 700, 2000, 8, 1, ""},
    {"Supports", "Support voiture grille d'aération", "Kivo", "", 1500, 3500, 12, 3,
     "200600000011"},
    {"Supports", "Support voiture magnétique", "Kivo", "", 2000, 4500, 10, 3, ""},
    {"Supports", "Support de bureau pliable", "Lumo", "", 1500, 3500, 10, 2, ""},
    {"Supports", "Perche à selfie Bluetooth", "Tekra", "", 3000, 6500, 6, 2, ""},
    {"Supports", "Trépied avec télécommande", "Tekra", "", 4500, 9000, 4, 1, ""},
    {"Supports", "Anneau support de dos", "Kivo", "", 300, 1000, 25, 4, ""},
    {"Supports", "Support vélo et moto", "Baobab", "", 3500, 7500, 5, 1, ""},
    {"Batteries externes", "Batterie externe 10 000 mAh", "Volta", "", 6000, 12000, 12, 4,
     "200700000011"},
    {"Batteries externes", "Batterie externe 20 000 mAh", "Volta", "", 9500, 18500, 8, 3,
     "200700000012"},
    {"Batteries externes", "Batterie externe 5 000 mAh compacte", "Kivo", "", 4000, 8000, 8, 2, ""},
    {"Batteries externes", "Batterie externe solaire 20 000 mAh", "Baobab", "", 12000, 22000, 4, 1,
     ""},
    {"Batteries externes", "Batterie externe magnétique", "Lumo", "iPhone", 10000, 20000, 3, 1, ""},
    {"Autres", "Carte mémoire microSD 32 Go", "Lumo", "", 2500, 5000, 15, 3, "200800000011"},
    {"Autres", "Carte mémoire microSD 64 Go", "Lumo", "", 4000, 7500, 10, 2, "200800000012"},
    {"Autres", "Clé USB 32 Go", "Lumo", "", 2500, 5000, 10, 2, ""},
    {"Autres", "Lingettes nettoyantes écran", "Kivo", "", 300, 1000, 30, 3, ""},
    {"Autres", "Outil éjection carte SIM", "Kivo", "", 50, 250, 50, 2, ""},
    {"Autres", "Adaptateur carte SIM", "Kivo", "", 100, 500, 40, 2, ""},
    {"Autres", "Dragonne de téléphone", "Baobab", "", 300, 1000, 20, 2, ""},
    {"Autres", "Montre connectée sport", "Tekra", "", 12000, 25000, 3, 1, ""},
};

// A small deterministic generator (splitmix64): the same seed gives the same shop on
// every machine, which std's distributions do not promise.
class Hasard {
public:
    // The state starts at the seed, so equal seeds give equal sequences.
    explicit Hasard(std::uint64_t graine) : m_etat(graine) {}
    // Advances the state by a fixed odd step, then scrambles it with shifts and multiplies;
    // unsigned arithmetic wraps, so the overflow is part of the mix.
    std::uint64_t suivant() {
        std::uint64_t z = (m_etat += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // In [min, max].
    std::int64_t entre(std::int64_t min, std::int64_t max) {
        // Takes the next value modulo the width of the range. For example, entre(5, 12) has width
        // 8, so a draw of 29 gives 5 + 29 % 8 = 10. Needs min <= max.
        return min +
               static_cast<std::int64_t>(suivant() % static_cast<std::uint64_t>(max - min + 1));
    }

private:
    // Sole state; each suivant() call moves it once, so the number and order of calls fix every
    // later value.
    std::uint64_t m_etat;
};

// Appends the EAN-13 check digit to twelve digits, weighting even positions by 1 and odd ones by
// 3. For "200100000011": 2×1 + 1×3 + 1×1 + 1×3 = 9, and (10 − 9) % 10 = 1, giving "2001000000111".
// Expects digits only.
std::string avec_cle(const std::string& douze) {
    int somme = 0;
    for (std::size_t i = 0; i < douze.size(); ++i)
        somme += (douze[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return douze + static_cast<char>('0' + (10 - somme % 10) % 10);
}

// Puts the clock back as it was, whatever happens.
class RemiseHorloge {
public:
    // Records, when the guard is made, whether the clock was fixed and at what instant.
    RemiseHorloge() : m_avant(horloge::fixe()) {}
    // Runs on normal return and on exceptions alike, restoring a fixed clock or releasing it to
    // real time.
    ~RemiseHorloge() {
        if (m_avant)
            horloge::fixer(*m_avant);
        else
            horloge::liberer();
    }

private:
    std::optional<horloge::Instant> m_avant;
};

// Local midnight `jours` days before the day of `instant`.
horloge::Instant minuit(horloge::Instant instant, int jours) {
    // Formatting to a date alone and reading it back drops the time of day, giving the local
    // midnight that starts the day.
    std::string jour = horloge::formater(instant, "%Y-%m-%d");
    auto debut = horloge::lire_iso(jour);
    // Going back by hours across a clock change still lands on the wanted date.
    auto t = *debut - std::chrono::hours(24 * jours) + std::chrono::hours(12);
    // For example, with jours 2 and the 10th at midnight, t is noon on the 8th. An hour gained or
    // lost on the way still reads as the 8th, whose midnight is returned.
    return *horloge::lire_iso(horloge::formater(t, "%Y-%m-%d"));
}

// Drawn uniformly by index. Seven of the ten entries are cash, so about 70 % of counter sales are
// cash and 10 % go to each of the other three modes.
const char* const MODES[] = {"Espèces", "Espèces", "Espèces",  "Espèces", "Espèces",
                             "Espèces", "Carte",   "Virement", "Autre",   "Espèces"};

}  // namespace

Bilan remplir() {
    // Checked in a read-only pass before anything is written, so a refused call leaves the store
    // untouched.
    const bool neuve =
        db::db_lecture([](db::Curseur& cur) { return db::magasin::sans_produit_ni_vente(cur); });
    if (!neuve) {
        throw ErreurMetier(
            "Le magasin de démonstration ne s'installe que dans un dossier neuf\u00a0: celui-ci "
            "contient déjà des produits ou des ventes.");
    }

    // Declared before the first horloge::fixer so that the clock is restored on every exit path,
    // including exceptions from the business calls below.
    RemiseHorloge remise;
    // Read once. Every later instant is placed relative to this one, and sales that would fall
    // after it are dropped.
    const horloge::Instant maintenant = horloge::maintenant();
    // Maps base category names to ids; categories.at throws std::out_of_range if a catalogue or
    // inventory category is missing from the store.
    std::map<std::string, std::int64_t> categories;
    for (const auto& c : models::lister_categories())
        categories[c.nom] = c.id;

    // The catalogue comes in a month ago, at opening time.
    struct EnRayon {
        std::int64_t id;
        double prix;
        std::int64_t stock;
        int attrait;
        // False for every fifth product; the mid-month restock passes these over.
        bool reassort;
        std::optional<double> gros;  // the resellers' price
        double achat;                // the cost it came in at
    };
    std::vector<EnRayon> rayon;
    // Products are created at 08:00 thirty days back, so their creation comes before every demo
    // sale.
    horloge::fixer(minuit(maintenant, 30) + std::chrono::hours(8));
    std::size_t rang = 0;
    for (const Article& a : CATALOGUE) {
        std::optional<std::string> ean;
        // An empty ean string leaves the product without a barcode.
        if (*a.ean)
            ean = avec_cle(a.ean);
        // Each product gets a generated SKU, and the path of its QR code image is stored right
        // after.
        auto [id, sku] =
            models::creer_produit(a.nom, categories.at(a.categorie), a.marque, a.modele, a.achat,
                                  a.vente, a.stock, std::nullopt, std::nullopt, ean);
        models::maj_qr_path(id, qr_generator::generer_qr(sku));
        // Resellers buy cables and chargers by the box, halfway between cost and retail.
        std::optional<double> gros;
        if (std::string(a.categorie) == "Câbles" || std::string(a.categorie) == "Chargeurs") {
            // For example, the braided cable costs 1500 and sells at 4000: (1500 + 4000) / 2 =
            // 2750, which rounds to the nearest 100 as 2800.
            gros = std::round((a.achat + a.vente) / 2 / 100) * 100;
            models::modifier_produit(id, {{"prix_gros", *gros}});
        }
        // One product in five is not reordered: the month ends with a few alerts.
        rayon.push_back({id, a.vente, a.stock, a.attrait, rang++ % 5 != 4, gros, a.achat});
    }

    // Two suppliers: the usual wholesaler, and an importer a little cheaper on some lines.
    const auth::Utilisateur patron{0, "admin", "admin", false};
    // Both supplier ids are reused by the mid-month deliveries and by this morning's draft.
    const std::int64_t grossiste =
        receptions::enregistrer_fournisseur({0, "Grossiste Sandaga Accessoires", "77 412 58 30",
                                             "Livre le mardi, paiement à 30 jours", ""},
                                            patron);
    const std::int64_t importateur = receptions::enregistrer_fournisseur(
        {0, "Dakar Import Électronique", "33 821 40 17", "Commande minimum 100 000 FCFA", ""},
        patron);

    // Sum of all weights; it is the upper bound of the weighted draw for each basket line.
    int attrait_total = 0;
    for (const auto& r : rayon)
        attrait_total += r.attrait;

    // Seeded with the hours since the epoch at today's local midnight, so every run on the same
    // day draws the same sequence.
    Hasard hasard(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::hours>(minuit(maintenant, 0).time_since_epoch())
            .count()));
    Bilan bilan;
    bilan.produits = static_cast<std::int64_t>(rayon.size());
    // Walks from thirty days ago to today. Within a day the events come in time order: delivery at
    // 08:00, reseller at 08:10, counter sales from 08:30, the count at 20:00.
    for (int jour = 30; jour >= 0; --jour) {
        horloge::Instant debut = minuit(maintenant, jour);
        if (jour == 15) {
            // Mid-month delivery of what runs low, in two receptions: the wholesaler has
            // raised his prices, the importer sells a little below the first cost.
            horloge::fixer(debut + std::chrono::hours(8));
            // One draft per supplier, each with a fixed invoice reference.
            receptions::Brouillon livraisons[2] = {{0, grossiste, "FA-2026-0311", {}},
                                                   {0, importateur, "DIE/0457", {}}};
            std::size_t k = 0;
            for (auto& r : rayon) {
                // Only reordered products with fewer than 10 on hand qualify. k alternates the
                // supplier among these, starting with the wholesaler.
                if (r.reassort && r.stock < 10) {
                    const bool chez_grossiste = k++ % 2 == 0;
                    // For example, a cost of 1500 becomes 1620 at the wholesaler, which rounds to
                    // the nearest 50 as 1600. At the importer it becomes 1425, which rounds up to
                    // 1450.
                    const double cout =
                        std::round(r.achat * (chez_grossiste ? 1.08 : 0.95) / 50) * 50;
                    livraisons[chez_grossiste ? 0 : 1].lignes.push_back({r.id, 20, cout});
                    // The mirror takes the 20 units at once, since the validation below adds them
                    // in the store.
                    r.stock += 20;
                }
            }
            // A supplier with no lines gets no draft. Each draft is saved and then validated at
            // once.
            for (const receptions::Brouillon& b : livraisons)
                if (!b.lignes.empty())
                    receptions::valider_reception(receptions::enregistrer_brouillon(b, patron),
                                                  patron);
        }
        // Reseller mornings fall 24, 13 and 3 days back.
        if (jour == 24 || jour == 13 || jour == 3) {
            // A reseller takes a few boxes at the wholesale price before opening.
            std::vector<sales::LignePanier> panier;
            for (auto& r : rayon)
                if (r.gros && r.stock >= 8 && panier.size() < 2) {
                    panier.push_back({r.id, 3, *r.gros});
                    r.stock -= 3;
                }
            if (!panier.empty()) {
                horloge::fixer(debut + std::chrono::hours(8) + std::chrono::minutes(10));
                sales::Conditions gros;
                gros.gros = true;
                // The second member of the returned pair is counted as the sale's total.
                const auto vente = sales::finaliser_vente(panier, "Espèces", "admin", gros);
                ++bilan.ventes;
                bilan.chiffre_affaires += vente.second;
            }
        }
        // %u is the ISO weekday, 7 for Sunday. It is read at noon so that a clock change near
        // midnight cannot shift the day.
        bool dimanche = horloge::formater(debut + std::chrono::hours(12), "%u") == std::string("7");
        // Each call draws from the shared generator, so inserting or reordering draws anywhere
        // above changes every later sale.
        std::int64_t nombre = dimanche ? hasard.entre(1, 4) : hasard.entre(5, 12);
        // Opening hours 08:30 to 19:30, in order through the day.
        std::vector<std::int64_t> secondes;
        for (std::int64_t k = 0; k < nombre; ++k)
            secondes.push_back(hasard.entre(8 * 3600 + 1800, 19 * 3600 + 1800));
        // Sorting keeps sale times rising, which lets the loop below stop at the first one past
        // now.
        std::sort(secondes.begin(), secondes.end());
        for (std::int64_t s : secondes) {
            horloge::Instant quand = debut + std::chrono::seconds(s);
            // Only today can reach past now; since the times are sorted, all the remaining ones
            // are later too.
            if (quand > maintenant)
                break;
            std::vector<sales::LignePanier> panier;
            // 65 % of baskets have one line; the rest have two or three.
            std::int64_t lignes = hasard.entre(1, 100) <= 65 ? 1 : hasard.entre(2, 3);
            for (std::int64_t l = 0; l < lignes; ++l) {
                // Weighted pick. With weights 6, 5, 7 and a draw of 8, 8 − 6 = 2 stays positive so
                // i moves to 1; then 2 − 5 is not positive, so product 1 is chosen. The draw never
                // exceeds the total, so i stays in range.
                int tirage = static_cast<int>(hasard.entre(1, attrait_total));
                std::size_t i = 0;
                while ((tirage -= rayon[i].attrait) > 0)
                    ++i;
                EnRayon& r = rayon[i];
                // One unit in 80 % of lines, two otherwise.
                std::int64_t qte = hasard.entre(1, 100) <= 80 ? 1 : 2;
                bool deja = std::any_of(panier.begin(), panier.end(),
                                        [&](const auto& p) { return p.product_id == r.id; });
                // A repeated product or short stock drops the line after its draws are spent, so a
                // basket can end with fewer lines than drawn, or none.
                if (deja || r.stock < qte)
                    continue;
                r.stock -= qte;
                panier.push_back({r.id, qte, r.prix});
            }
            if (panier.empty())
                continue;
            // The clock is set only for real sales; an empty basket just skips that time slot.
            horloge::fixer(quand);
            const char* vendeur = hasard.entre(1, 100) <= 75 ? "vendeur" : "admin";
            // About one sale in ten bargained: 500 off its first line, or 10 % off the
            // ticket; the administrator authorises what the cashier may not give alone.
            sales::Conditions conditions;
            // Draws 1 to 100. A draw of 1–5 with a first line priced 2000 or more takes 500 off
            // that line. Any other draw up to 10 takes a tenth of the basket, floored: 7500 gives
            // 750.
            if (const std::int64_t marchande = hasard.entre(1, 100); marchande <= 10) {
                if (marchande <= 5 && panier[0].prix_unitaire >= 2000)
                    panier[0].remise = 500;
                else
                    conditions.remise_ticket = std::floor(sales::total_panier(panier) / 10.0);
                // Both kinds of discount carry the administrator's authorisation.
                conditions.autorisation = remises::autorisation_demo("admin");
            }
            // std::size(MODES) − 1 is 9, so every entry of MODES can be drawn.
            auto [id, total] =
                sales::finaliser_vente(panier, MODES[hasard.entre(0, std::size(MODES) - 1)],
                                       std::string(vendeur), conditions);
            (void)id;
            ++bilan.ventes;
            bilan.chiffre_affaires += total;
        }
        // The count happens at 20:00, after the last possible sale at 19:30, and covers only the
        // store's cable lines.
        if (jour == 7) {
            // The cables counted after closing a week ago: two missing, one found.
            const auth::Utilisateur admin{0, "admin", "admin", false};
            horloge::fixer(debut + std::chrono::hours(20));
            const std::int64_t inv =
                inventaire::ouvrir_inventaire(admin, {categories.at("Câbles")}).id;
            const std::map<std::size_t, std::int64_t> ecarts = {{1, -1}, {3, +1}, {4, -1}};
            std::size_t k = 0;
            for (const auto& l : inventaire::lignes_inventaire(inv)) {
                const auto e = ecarts.find(k++);
                const std::int64_t compte =
                    std::max<std::int64_t>(0, l.theorique + (e == ecarts.end() ? 0 : e->second));
                inventaire::fixer_compte(inv, l.product_id, compte, admin);
                // The mirror takes the counted figure, so later baskets match the stock as it
                // stands after validation.
                for (auto& r : rayon)
                    if (r.id == l.product_id)
                        r.stock = compte;
            }
            horloge::fixer(debut + std::chrono::hours(20) + std::chrono::minutes(40));
            // Validation comes 40 minutes after the count opens, later than every count entered.
            inventaire::valider_inventaire(inv, admin);
        }
    }
    // A customer stepped out to fetch the phone a case is for, twenty minutes ago.
    horloge::fixer(maintenant - std::chrono::minutes(20));
    panier::Panier attend;
    // Holds the first two products, in catalogue order, that the database still shows in stock,
    // each read fresh by id.
    for (const auto& r : rayon) {
        auto p = models::produit_par_id(r.id);
        if (p && p->quantite > 0 && attend.entrees().size() < 2)
            attend.ajouter(*p);
    }
    // Nothing is held if every product is sold out.
    if (!attend.vide())
        attente::mettre_en_attente(attend, "Client parti chercher son téléphone", "vendeur",
                                   config::CAISSE);
    // A few regulars buy on account: charges through the month, partial repayments, and
    // one sale past its limit that the owner let through.
    const auth::Utilisateur vendeur{0, "vendeur", "vendeur", false};
    const auth::Utilisateur admin{0, "admin", "admin", false};
    // Customers are created at 09:00 thirty days back, before their first purchase.
    horloge::fixer(minuit(maintenant, 30) + std::chrono::hours(9));
    const std::int64_t aminata =
        clients::creer_client({"Aminata Traoré", "07 11 22 33 44", 50000, ""}, admin);
    const std::int64_t koffi =
        clients::creer_client({"Koffi Mensah", "05 66 77 88 99", 30000, ""}, admin);
    const std::int64_t fatou =
        clients::creer_client({"Fatou Diop", "01 23 45 67 89", 20000, ""}, admin);
    clients::creer_client({"Boutique Wendkouni", "+226 70 12 34 56", 100000,
                           "Revendeur du marché : paie en fin de mois"},
                          admin);
    // A fixed credit purchase: produit is a starting index into rayon, and jour counts days before
    // today.
    struct Achat {
        int jour;
        std::int64_t client;
        std::size_t produit;
        std::int64_t qte;
        double comptant;  // paid in cash, the rest on account
        bool autorise;
    };
    for (const Achat& a : {Achat{27, aminata, 0, 2, 0, false}, Achat{24, koffi, 2, 1, 2000, false},
                           Achat{18, aminata, 5, 1, 0, false}, Achat{9, koffi, 7, 2, 0, false},
                           Achat{3, fatou, 1, 3, 0, false}, Achat{1, fatou, 10, 2, 0, true}}) {
        EnRayon* r = nullptr;
        // Searches from the given index onward, wrapping round, for the first product with enough
        // stock. For example, produit 10 with qte 2 tries 10, 11, 12 and so on, and skips the
        // purchase only if no product has 2 left.
        for (std::size_t k = 0; k < rayon.size() && !r; ++k) {
            EnRayon& c = rayon[(a.produit + k) % rayon.size()];
            if (c.stock >= a.qte)
                r = &c;
        }
        if (!r)
            continue;
        // Each purchase is made at 17:00 on its day.
        horloge::fixer(minuit(maintenant, a.jour) + std::chrono::hours(17));
        if (horloge::maintenant() > maintenant)
            continue;
        // Price times quantity, with no discount. The cash part is taken off and the rest goes on
        // account: 3000 × 1 with 2000 in cash leaves 1000 on credit.
        const double total = r->prix * static_cast<double>(a.qte);
        std::vector<paiements::Paiement> payes;
        if (a.comptant > 0)
            payes.push_back({paiements::ESPECES, a.comptant, {}});
        payes.push_back({"Crédit client", total - a.comptant, {}});
        try {
            // When autorise is set, admin is passed as the one letting the sale through; otherwise
            // no authoriser is given.
            const auto v = clients::vendre_a_credit(
                {{r->id, a.qte, r->prix}}, payes, a.client, std::string("vendeur"), std::nullopt,
                a.autorise ? std::optional<std::string>("admin") : std::nullopt);
            // Stock leaves the mirror only after the sale succeeds.
            r->stock -= a.qte;
            ++bilan.ventes;
            bilan.chiffre_affaires += v.vente.total;
        } catch (const ErreurMetier&) {
            // a shop whose modes were changed keeps its sales without these
        }
    }
    // Mobile Money repayments, each made at 10:00: days back, customer, amount and reference.
    const std::vector<std::tuple<int, std::int64_t, double, const char*>> reglements = {
        {20, aminata, 5000, "MM-48213"},
        {12, koffi, 1000, "MM-50977"},
        {2, aminata, 4000, "MM-61402"}};
    for (const auto& [jour, client, montant, reference] : reglements) {
        horloge::fixer(minuit(maintenant, jour) + std::chrono::hours(10));
        try {
            clients::encaisser_reglement(client, montant, "Mobile Money", std::string(reference),
                                         vendeur);
        } catch (const ErreurMetier&) {
            // nothing owed at that time: the repayment is left out
        }
    }
    // This morning's delivery, scanned but not yet checked against the invoice.
    horloge::fixer(minuit(maintenant, 0) + std::chrono::hours(8));
    // Skipped when it is not yet 08:00, so the draft never lies in the future. It holds 12 units
    // of the first catalogue product at cost plus 10 % (1500 × 1.1 = 1650), with no invoice
    // reference.
    if (horloge::maintenant() <= maintenant)
        receptions::enregistrer_brouillon(
            {0, grossiste, "", {{rayon.front().id, 12, std::round(rayon.front().achat * 1.1)}}},
            patron);
    // Sums of doubles can drift, so the total is rounded once at the end.
    bilan.chiffre_affaires = models::arrondi_centime(bilan.chiffre_affaires);
    return bilan;
}

}  // namespace demo
