/*
 * Implements the receptions service: suppliers, reception drafts, their validation into stock, the
 * listings and totals, manual cost corrections, and the in-memory lines of the reception screen.
 * Reads go through db::db_lecture and writes through db::db_cursor. Each function that writes
 * first checks the caller's role with exiger_admin and checks its input before it opens the
 * cursor. Inside the cursor it checks that the rows it refers to exist before it writes.
 * BonEnCours touches no database: its saisies() become the lines of a Brouillon given to
 * enregistrer_brouillon, and a stored Reception can be loaded back into it.
 */
#include "core/receptions.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "base/bornes.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/panier.h"
#include "database/db.h"
#include "database/models.h"
#include "database/stock.h"

namespace receptions {

namespace {

// The role is compared as an exact string with "admin". The action is put into the message, for
// example "Seul un administrateur peut valider une réception.".
void exiger_admin(const auth::Utilisateur& par, const char* action) {
    if (par.role != "admin")
        throw ErreurMetier(std::string("Seul un administrateur peut ") + action + ".");
}

// An absent text and a text of only spaces both become nullopt, so a blank phone number, note or
// invoice reference is stored as none and not as an empty string.
std::optional<std::string> texte_ou_rien(const std::optional<std::string>& t) {
    if (!t)
        return std::nullopt;
    std::string propre = texte::trim(*t);
    if (propre.empty())
        return std::nullopt;
    return propre;
}

// Why a reception cannot change any more.
[[noreturn]] void refuser(db::Curseur& cur, std::int64_t id) {
    // Called after a write that matched no row. The header is read again to tell the two causes
    // apart: no header means an unknown id, and a header that is present is reported as already
    // validated.
    auto e = db::receptions::entete(cur, id);
    if (!e)
        throw ErreurMetier("Réception introuvable.");
    throw ErreurMetier("La réception #" + std::to_string(id) +
                       " est déjà validée : elle ne peut plus être modifiée.");
}

// Runs before any cursor is opened, so a bad quantity or cost throws before the database is
// touched.
void verifier_lignes(const std::vector<db::receptions::Saisie>& lignes) {
    for (const db::receptions::Saisie& l : lignes) {
        bornes::verifier_quantite(l.quantite, "une ligne de la réception");
        bornes::verifier_montant(l.cout_unitaire, "le coût unitaire", true);
    }
}

}  // namespace

namespace detail {

// lire_date(cle, true) gives jour == 0 for a month key, which then moves on by one calendar month;
// a day key moves on by one day. An unreadable key throws with the expected format in the message.
std::string cle_suivante(const std::string& cle) {
    auto d = horloge::lire_date(cle, true);
    if (!d)
        throw ErreurMetier("Date invalide : « " + cle + " ». Format attendu : JJ/MM/AAAA.");
    using namespace std::chrono;
    horloge::Date suivante;
    if (d->jour == 0) {
        // year_month arithmetic carries December into the next year: 2026-12 plus one month is
        // 2027-01.
        const year_month m = year(d->annee) / month(static_cast<unsigned>(d->mois)) + months(1);
        suivante = {static_cast<int>(m.year()), static_cast<int>(static_cast<unsigned>(m.month())),
                    0};
    } else {
        // Going through sys_days makes the extra day a real calendar step: 2024-02-28 becomes
        // 2024-02-29, and 2026-02-28 becomes 2026-03-01.
        const year_month_day j{sys_days(year(d->annee) / month(static_cast<unsigned>(d->mois)) /
                                        day(static_cast<unsigned>(d->jour))) +
                               days(1)};
        suivante = {static_cast<int>(j.year()), static_cast<int>(static_cast<unsigned>(j.month())),
                    static_cast<int>(static_cast<unsigned>(j.day()))};
    }
    return suivante.cle();
}

// A stock below zero counts as 0, so only the received units set the cost. When the two quantities
// add up to 0 or less, the old cost is kept, which also avoids a division by zero. Example: 10 in
// stock at 2.00 plus 5 received at 3.50 gives (20 + 17.5) / 15 = 2.50. A stock of -3 at 4.00 plus
// 5 received at 3.00 gives 3.00.
double cout_moyen(std::int64_t stock, double cout, std::int64_t recu, double cout_unitaire) {
    const double en_stock = static_cast<double>(std::max<std::int64_t>(stock, 0));
    const double quantite = static_cast<double>(recu);
    if (en_stock + quantite <= 0)
        return models::arrondi_centime(cout);
    return models::arrondi_centime((en_stock * cout + quantite * cout_unitaire) /
                                   (en_stock + quantite));
}

}  // namespace detail

std::string motif_reception(std::int64_t id) {
    return "Réception #" + std::to_string(id);
}

// Sorted here after reading, on the folded name, with the id breaking ties. Two suppliers whose
// names fold to the same key therefore keep a fixed order.
std::vector<Fournisseur> lister_fournisseurs() {
    auto liste = db::db_lecture([](db::Curseur& cur) { return db::fournisseurs::tous(cur); });
    std::stable_sort(liste.begin(), liste.end(), [](const Fournisseur& a, const Fournisseur& b) {
        const std::string ca = texte::replier(a.nom), cb = texte::replier(b.nom);
        return ca != cb ? ca < cb : a.id < b.id;
    });
    return liste;
}

// Cleans a copy first, so the checks and the stored row see the trimmed name and the normalised
// optional fields. The length is counted with texte::longueur and not with std::string::size.
std::int64_t enregistrer_fournisseur(const Fournisseur& f, const auth::Utilisateur& par) {
    exiger_admin(par, "gérer les fournisseurs");
    Fournisseur propre = f;
    propre.nom = texte::trim(f.nom);
    propre.telephone = texte_ou_rien(f.telephone);
    propre.note = texte_ou_rien(f.note);
    if (propre.nom.empty())
        throw ErreurMetier("Le nom du fournisseur est obligatoire.");
    if (texte::longueur(propre.nom) > 100)
        throw ErreurMetier("Le nom du fournisseur est trop long (100 caractères au plus).");
    return db::db_cursor([&](db::Curseur& cur) {
        const std::string cle = texte::replier(propre.nom);
        // The uniqueness scan runs in the same cursor as the write and skips the supplier's own
        // id, so saving a supplier with its name unchanged passes. Names that differ only in case
        // or accents still clash.
        for (const Fournisseur& autre : db::fournisseurs::tous(cur))
            if (autre.id != propre.id && texte::replier(autre.nom) == cle)
                throw ErreurMetier("Le fournisseur « " + autre.nom + " » existe déjà.");
        if (propre.id == 0) {
            propre.cree_le = horloge::maintenant_iso();
            return db::fournisseurs::creer(cur, propre);
        }
        if (!db::fournisseurs::modifier(cur, propre))
            throw ErreurMetier("Fournisseur introuvable.");
        return propre.id;
    });
}

// An unknown id returns without error. A supplier still named on receptions is refused, with the
// count put into the message: 1 gives "1 réception" and 2 gives "2 réceptions".
void supprimer_fournisseur(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par, "gérer les fournisseurs");
    db::db_cursor([&](db::Curseur& cur) {
        auto f = db::fournisseurs::lire(cur, id);
        if (!f)
            return;
        const std::int64_t n = db::fournisseurs::nombre_receptions(cur, id);
        if (n > 0)
            throw ErreurMetier("« " + f->nom + " » figure sur " + std::to_string(n) +
                               (n > 1 ? " réceptions" : " réception") +
                               " : il reste dans la liste pour leur historique.");
        db::fournisseurs::supprimer(cur, id);
    });
}

// The lines and the reference are checked before the cursor opens. Inside it, the supplier (when
// one is given) and every product must exist; db::stock::quantite returning nothing counts as an
// unknown product. Id 0 creates a header stamped now with the caller as author. Any other id goes
// through modifier_brouillon, and a false result goes to refuser.
std::int64_t enregistrer_brouillon(const Brouillon& b, const auth::Utilisateur& par) {
    exiger_admin(par, "enregistrer une réception");
    verifier_lignes(b.lignes);
    const auto reference = texte_ou_rien(b.reference_facture);
    return db::db_cursor([&](db::Curseur& cur) {
        if (b.supplier_id && !db::fournisseurs::lire(cur, *b.supplier_id))
            throw ErreurMetier("Fournisseur introuvable.");
        for (const db::receptions::Saisie& l : b.lignes)
            if (!db::stock::quantite(cur, l.product_id))
                throw ErreurMetier("Produit introuvable.");
        std::int64_t id = b.id;
        if (id == 0)
            id = db::receptions::creer(cur, b.supplier_id, reference, horloge::maintenant_iso(),
                                       par.auteur());
        else if (!db::receptions::modifier_brouillon(cur, id, b.supplier_id, reference))
            refuser(cur, id);
        // Runs for new and existing drafts alike and replaces all stored lines, so a line left off
        // the screen disappears from the draft.
        db::receptions::remplacer_lignes(cur, id, b.lignes);
        return id;
    });
}

// A false result from the database goes to refuser, which reports an unknown id or an already
// validated reception.
void supprimer_brouillon(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par, "supprimer une réception");
    db::db_cursor([&](db::Curseur& cur) {
        if (!db::receptions::supprimer_brouillon(cur, id))
            refuser(cur, id);
    });
}

// The checks run in this order: unknown id, not a draft, no supplier, no lines. Then each line is
// applied in turn, and the header is marked validated last.
Reception valider_reception(std::int64_t id, const auth::Utilisateur& par) {
    exiger_admin(par, "valider une réception");
    db::db_cursor([&](db::Curseur& cur) {
        const auto entete = db::receptions::entete(cur, id, true);
        if (!entete)
            throw ErreurMetier("Réception introuvable.");
        if (entete->statut != BROUILLON)
            refuser(cur, id);
        if (!entete->supplier_id)
            throw ErreurMetier("Choisissez le fournisseur de la réception avant de la valider.");
        const auto lignes = db::receptions::lignes(cur, id);
        if (lignes.empty())
            throw ErreurMetier("La réception est vide : scannez les produits reçus.");
        // One timestamp and one motif are shared by every stock movement and by the validation
        // stamp.
        const std::string maintenant = horloge::maintenant_iso();
        const std::string motif = motif_reception(id);
        // Lines in their order: a product on two lines averages the second into what the
        // first left.
        for (const LigneReception& l : lignes) {
            // The product's stock and cost are read again for each line, so a product's second
            // line averages against the stock after its first line. Example: stock 0 at 2.00, a
            // first line of 10 at 3.00 gives 3.00, and a second line of 10 at 5.00 gives (30 + 50)
            // / 20 = 4.00.
            const auto etat = db::receptions::etat_produit(cur, l.product_id);
            if (!etat)
                throw ErreurMetier("Produit introuvable.");
            if (etat->archive)
                throw ErreurMetier("« " + l.nom +
                                   " » est archivé : restaurez-le ou retirez-le de la réception.");
            const double apres =
                detail::cout_moyen(etat->quantite, etat->prix_achat, l.quantite, l.cout_unitaire);
            db::receptions::recevoir(cur, l.product_id, l.quantite, apres);
            db::stock::ecrire_mouvement(cur, l.product_id, "entree", l.quantite, motif, maintenant);
            // Keeps on the line the cost the product had before this line and the cost after it.
            db::receptions::ecrire_couts(cur, l.id, etat->prix_achat, apres);
        }
        if (!db::receptions::valider(cur, id, maintenant, par.auteur()))
            refuser(cur, id);
    });
    // Read in a separate lookup after the cursor closes, so the caller gets the reception as
    // stored, lines and costs included.
    return *reception_par_id(id);
}

// Header plus lines; lister_receptions leaves the lines out.
std::optional<Reception> reception_par_id(std::int64_t id) {
    return db::db_lecture([&](db::Curseur& cur) -> std::optional<Reception> {
        auto e = db::receptions::entete(cur, id);
        if (!e)
            return std::nullopt;
        Reception r{*e, {}};
        r.lignes = db::receptions::lignes(cur, id);
        return r;
    });
}

std::vector<Reception> lister_receptions(const db::receptions::Filtre& filtre) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<Reception> liste;
        for (db::receptions::Entete& e : db::receptions::liste(cur, filtre))
            liste.push_back(Reception{std::move(e), {}});
        return liste;
    });
}

// The start key is passed on as it is. The end key is moved to the following day or month, so
// "2026-03" as the end gives "2026-04" as the bound. An unreadable end key throws from
// cle_suivante; the start key is not checked here.
db::receptions::Filtre periode(const std::optional<std::string>& jour_debut,
                               const std::optional<std::string>& jour_fin,
                               std::optional<std::int64_t> supplier_id) {
    db::receptions::Filtre filtre;
    filtre.supplier_id = supplier_id;
    if (jour_debut && !jour_debut->empty())
        filtre.debut = *jour_debut;
    // Up to the next day (or month), excluded: the whole last one is in, whatever the
    // server's collation makes of characters other than digits.
    if (jour_fin && !jour_fin->empty())
        filtre.fin = detail::cle_suivante(*jour_fin);
    return filtre;
}

// Only validated receptions are counted. They are grouped by optional supplier id, and std::map
// puts the nullopt group (no supplier) first, then the ids in ascending order. Amounts are summed
// unrounded and rounded once per supplier. The stable sort keeps that map order among equal
// amounts.
std::vector<TotalFournisseur> totaux_par_fournisseur(const std::optional<std::string>& jour_debut,
                                                     const std::optional<std::string>& jour_fin) {
    db::receptions::Filtre filtre = periode(jour_debut, jour_fin);
    filtre.brouillons = false;
    std::map<std::optional<std::int64_t>, TotalFournisseur> par;
    for (const Reception& r : lister_receptions(filtre)) {
        TotalFournisseur& t = par[r.supplier_id];
        t.supplier_id = r.supplier_id;
        // Each reception writes the name again, so a group shows the name carried by its last
        // reception in the list.
        t.fournisseur = r.fournisseur.value_or("Sans fournisseur");
        ++t.receptions;
        t.articles += r.articles;
        t.montant += r.total;
    }
    std::vector<TotalFournisseur> liste;
    for (auto& [cle, t] : par) {
        t.montant = models::arrondi_centime(t.montant);
        liste.push_back(std::move(t));
    }
    // The largest amounts first.
    std::stable_sort(liste.begin(), liste.end(),
                     [](const auto& a, const auto& b) { return a.montant > b.montant; });
    return liste;
}

bool cout_suit_receptions(std::int64_t product_id) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return db::receptions::deja_recu(cur, product_id); });
}

// The amount and the reason are checked before the cursor opens. The new cost is rounded to the
// cent, and that same rounded value is written on the product and in the record. The old cost is
// the one read in this cursor.
void corriger_cout(std::int64_t product_id, double nouveau, const std::string& motif,
                   const auth::Utilisateur& par) {
    exiger_admin(par, "corriger un coût");
    bornes::verifier_montant(nouveau, "le coût", true);
    const std::string raison = texte::trim(motif);
    if (raison.empty())
        throw ErreurMetier("Indiquez le motif de la correction du coût.");
    db::db_cursor([&](db::Curseur& cur) {
        const auto etat = db::receptions::etat_produit(cur, product_id);
        if (!etat)
            throw ErreurMetier("Produit introuvable.");
        db::receptions::AjustementCout a;
        a.product_id = product_id;
        a.date = horloge::maintenant_iso();
        a.ancien = etat->prix_achat;
        a.nouveau = models::arrondi_centime(nouveau);
        a.motif = raison;
        a.auteur = par.auteur();
        db::receptions::fixer_cout(cur, product_id, a.nouveau);
        db::receptions::ecrire_ajustement(cur, a);
    });
}

std::vector<AjustementCout> ajustements_cout(std::int64_t product_id) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return db::receptions::ajustements(cur, product_id); });
}

// The stock value is rounded once, on the sum returned by the database.
double valeur_stock() {
    return models::arrondi_centime(
        db::db_lecture([](db::Curseur& cur) { return db::receptions::valeur_stock(cur); }));
}

// Copies each stored line with its cost after validation, so a validated reception reloaded here
// still shows its resulting costs.
BonEnCours::BonEnCours(const Reception& r) {
    for (const LigneReception& l : r.lignes)
        m_lignes.push_back({l.product_id, l.sku, l.nom, l.quantite, l.cout_unitaire, l.cout_apres});
}

// Searched from the end, so when a product sits on several lines (as a reloaded draft may have),
// the last one is found.
std::optional<std::size_t> BonEnCours::ligne_du_produit(std::int64_t product_id) const {
    for (std::size_t i = m_lignes.size(); i-- > 0;)
        if (m_lignes[i].product_id == product_id)
            return i;
    return std::nullopt;
}

// The text is trimmed, then panier::lire_multiple splits "n*CODE" into a quantity and a code;
// plain text is one unit. A product already on a line grows that line through fixer_quantite,
// which checks the new total: 999 999 plus 2 throws and leaves the line unchanged. A new line
// takes the product's current prix_achat as its unit cost.
std::size_t BonEnCours::scanner(const std::string& saisie) {
    const std::string t = texte::trim(saisie);
    if (t.empty())
        throw ErreurMetier("Scannez ou tapez le code d'un produit.");
    std::int64_t quantite = 1;
    std::string code = t;
    if (auto m = panier::lire_multiple(t)) {
        quantite = m->quantite;
        code = m->code;
    }
    auto produit = models::produit_par_code(code);
    if (!produit)
        throw ErreurMetier("Aucun produit pour le code « " + code + " ».");
    // The last line of the product grows, as in the till's cart.
    if (auto i = ligne_du_produit(produit->id)) {
        fixer_quantite(*i, m_lignes[*i].quantite + quantite);
        return *i;
    }
    bornes::verifier_quantite(quantite, "« " + produit->nom + " »");
    m_lignes.push_back(
        {produit->id, produit->sku, produit->nom, quantite, produit->prix_achat, std::nullopt});
    return m_lignes.size() - 1;
}

// Every indexed member goes through here, so a bad index throws ErreurMetier instead of reading
// outside the vector.
BonEnCours::Ligne& BonEnCours::ligne(std::size_t i) {
    if (i >= m_lignes.size())
        throw ErreurMetier("Ligne introuvable.");
    return m_lignes[i];
}

void BonEnCours::fixer_quantite(std::size_t i, std::int64_t quantite) {
    Ligne& l = ligne(i);
    bornes::verifier_quantite(quantite, "« " + l.nom + " »");
    l.quantite = quantite;
}

void BonEnCours::fixer_cout(std::size_t i, double cout) {
    Ligne& l = ligne(i);
    bornes::verifier_montant(cout, "le coût unitaire", true);
    l.cout_unitaire = cout;
}

// ligne(i) is called only for its bounds check, so a bad index throws before erase runs.
void BonEnCours::retirer(std::size_t i) {
    ligne(i);
    m_lignes.erase(m_lignes.begin() + static_cast<std::ptrdiff_t>(i));
}

std::int64_t BonEnCours::articles() const {
    std::int64_t n = 0;
    for (const Ligne& l : m_lignes)
        n += l.quantite;
    return n;
}

// The line amounts are summed unrounded and rounded once at the end: three lines of 0.333 give
// 0.999, then 1.00.
double BonEnCours::total() const {
    double t = 0;
    for (const Ligne& l : m_lignes)
        t += l.montant();
    return models::arrondi_centime(t);
}

// Keeps only the product, quantity and unit cost, which is all that enregistrer_brouillon stores
// for a line.
std::vector<db::receptions::Saisie> BonEnCours::saisies() const {
    std::vector<db::receptions::Saisie> r;
    for (const Ligne& l : m_lignes)
        r.push_back({l.product_id, l.quantite, l.cout_unitaire});
    return r;
}

}  // namespace receptions
