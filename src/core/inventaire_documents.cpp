// The count's documents: the report of a count and the sheet to count on paper.
#include <algorithm>
#include <map>
#include <set>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/fichier.h"
#include "core/caisse.h"
#include "core/inventaire.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "database/models.h"
#include "pdf/document.h"
#include "pdf/haru.h"

namespace inventaire {

namespace {

using pdf::Alignement;
using pdf::CommandeStyle;
using pdf::Plage;

// Text styles shared by the count's report and the sheet to count on paper.
const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, Alignement::centre, std::nullopt};
const pdf::StyleTexte SOUS_TITRE{pdf::StyleBase::titre, 13.0, Alignement::centre, std::nullopt};
const pdf::StyleTexte TITRE_SECTION{pdf::StyleBase::titre2, 12.0, std::nullopt, 10.0};
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// The same 18 mm margin on each side of both documents; A4's 210 mm minus twice this leaves the
// 174 mm the sheet's table uses.
constexpr double MARGE = 18 * pdf::MM;

// Only an absolute value above 1 takes the plural: -3 gives "-3 unités", while 0 and ±1 stay
// singular, as in "0 unité".
std::string unites(std::int64_t n) {
    const std::int64_t absolu = n < 0 ? -n : n;
    return texte_ecart(n) + (absolu > 1 ? " unités" : " unité");
}

// A closed count shows its closing date and who closed it, "?" when no name was stored; any other
// status reads as provisional.
std::string statut_affiche(const Inventaire& inv) {
    if (inv.statut == VALIDE)
        return "validé le " + ticket::date_fr(inv.clos_le) + " par " + inv.clos_par.value_or("?");
    if (inv.statut == ANNULE)
        return "annulé le " + ticket::date_fr(inv.clos_le) + " par " + inv.clos_par.value_or("?");
    return "en cours (provisoire)";
}

// The people who counted, in the order of their names.
std::string compteurs(const std::vector<LigneInventaire>& lignes) {
    // The set drops duplicates, so someone who counted many lines is named once, and keeps the
    // names sorted; lines with no compte_par add nobody.
    std::set<std::string> noms;
    for (const LigneInventaire& l : lignes)
        if (l.compte_par)
            noms.insert(*l.compte_par);
    std::string texte;
    for (const std::string& n : noms)
        texte += (texte.empty() ? "" : ", ") + n;
    return texte.empty() ? "personne" : texte;
}

pdf::Tableau resume(const Inventaire& inv, const std::vector<LigneInventaire>& lignes) {
    const Totaux t = totaux(lignes);
    // Products not counted yet: 40 products with 35 counted gives 5.
    const std::int64_t non_comptes = t.produits - t.comptes;
    std::vector<std::vector<std::string>> r = {
        {"Périmètre", inv.perimetre},
        {"Ouvert", ticket::date_fr(inv.ouvert_le) + " par " + inv.ouvert_par},
        {"Compté par", compteurs(lignes)},
    };
    // Only a validated count gets a "Validé" row; a cancelled one shows its closing in the
    // subtitle alone.
    if (inv.statut == VALIDE)
        r.push_back(
            {"Validé", ticket::date_fr(inv.clos_le) + " par " + inv.clos_par.value_or("?")});
    r.push_back(
        {"Produits comptés", std::to_string(t.comptes) + " / " + std::to_string(t.produits)});
    if (inv.statut == VALIDE && inv.non_comptes_a_zero) {
        // Counted as zero at the validation: they are among the counted ones now.
        r.push_back({"Non comptés", "mis à zéro"});
    } else {
        // The note on stock left as it is appears only when at least one product is uncounted.
        r.push_back({"Non comptés", std::to_string(non_comptes) +
                                        (non_comptes > 0 ? " (stock laissé tel quel)" : "")});
    }
    r.push_back(
        {"Manquants", unites(t.manquants) + ", " + caisse::texte_ecart_prix(t.valeur_manquants)});
    r.push_back(
        {"Excédents", unites(t.excedents) + ", " + caisse::texte_ecart_prix(t.valeur_excedents)});
    // Missing values are never positive and extra values never negative, so their plain sum is the
    // net: -5 € missing with +2 € extra gives -3 €.
    r.push_back(
        {"Écart net (au coût)", caisse::texte_ecart_prix(t.valeur_manquants + t.valeur_excedents)});
    pdf::Tableau tab = reports::tableau_resume(std::move(r), 5);
    // Label column 55 mm, value column 90 mm; the values (column 1, every row) are set in regular
    // Helvetica.
    tab.largeurs = {55 * pdf::MM, 90 * pdf::MM};
    tab.styles.push_back(CommandeStyle::police_de({1, 0, 1, -1}, "Helvetica"));
    return tab;
}

// One row per line, in the order lignes_inventaire gives; an uncounted line shows dashes instead
// of a variance, so ecart() is dereferenced only when compte is set.
std::vector<std::vector<std::string>> detail_lignes(const std::vector<LigneInventaire>& lignes) {
    std::vector<std::vector<std::string>> r;
    for (const LigneInventaire& l : lignes) {
        if (!l.compte) {
            r.push_back({l.sku, reports::nom_rapport(l.nom), std::to_string(l.theorique),
                         "non compté", "—", "—"});
            continue;
        }
        r.push_back({l.sku, reports::nom_rapport(l.nom), std::to_string(l.theorique),
                     std::to_string(*l.compte), texte_ecart(*l.ecart()),
                     caisse::texte_ecart_prix(l.valeur_ecart())});
    }
    return r;
}

// The sheet's table of one category: the count's box left empty, tall enough to write in.
pdf::Tableau table_a_remplir(const std::vector<const LigneInventaire*>& lignes) {
    pdf::Tableau t;
    t.lignes.push_back({"SKU", "Produit", "Compté"});
    for (const LigneInventaire* l : lignes)
        t.lignes.push_back({l->sku, l->nom, ""});
    // 36 + 108 + 30 mm make 174 mm, the A4 width between the two margins.
    t.largeurs = {36 * pdf::MM, 108 * pdf::MM, 30 * pdf::MM};
    t.placement = pdf::Placement::gauche;
    t.lignes_entete = 1;
    const Plage tout{0, 0, -1, -1};
    const Plage entete{0, 0, -1, 0};
    // Ranges read column, row, column, row, with -1 for the last: the header row is blue with
    // white bold text, only the "Compté" heading is centred, and 7 points above and below every
    // cell give room to write.
    t.styles = {CommandeStyle::fond(entete, pdf::Couleur::hex(0x4F81BD)),
                CommandeStyle::couleur_texte(entete, pdf::couleurs::blanc),
                CommandeStyle::police_de(entete, "Helvetica-Bold"),
                CommandeStyle::taille(tout, 10),
                CommandeStyle::cadre(tout, 0.75, pdf::couleurs::noir),
                CommandeStyle::grille(tout, 0.5, pdf::couleurs::gris),
                CommandeStyle::aligner({2, 0, 2, 0}, Alignement::centre),
                CommandeStyle::marge_haut(tout, 7),
                CommandeStyle::marge_bas(tout, 7)};
    return t;
}

}  // namespace

// The count must exist, else ErreurMetier is thrown before any file is touched. The PDF is built
// at the temporary path and moved into place by installer() only once construire() has returned.
std::string generer_rapport_inventaire_pdf(std::int64_t id) {
    auto inv = inventaire_par_id(id);
    if (!inv)
        throw ErreurMetier("Inventaire introuvable.");
    const std::vector<LigneInventaire> lignes = lignes_inventaire(id);
    const auto chemin = config::EXPORTS_DIR / ("inventaire_" + std::to_string(id) + ".pdf");
    fichier::Provisoire provisoire(chemin);
    pdf::Document doc(provisoire.chemin(), {MARGE, MARGE, MARGE, MARGE});
    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    doc.ajouter(pdf::Paragraphe{
        {{"Inventaire #" + std::to_string(id) + " — " + statut_affiche(*inv)}}, SOUS_TITRE});
    doc.ajouter(pdf::Espace{12});
    doc.ajouter(resume(*inv, lignes));
    reports::section(doc, "Détail par produit", detail_lignes(lignes),
                     {"SKU", "Produit", "Théorique", "Compté", "Écart", "Écart (coût)"}, 2);
    doc.ajouter(pdf::Espace{24});
    // 29 underscores make a line to sign on, with its label beneath.
    doc.ajouter(pdf::Paragraphe{{{std::string(29, '_') + "\nSignature responsable"}}, CORPS});
    doc.construire();
    provisoire.installer();
    return chemin.string();
}

// With an id, the count's own lines; without, one line per product from models::lister_produits,
// holding only SKU, name and category.
std::string generer_feuille_comptage_pdf(std::optional<std::int64_t> id) {
    std::vector<LigneInventaire> lignes;
    std::string sous_titre;
    if (id) {
        auto inv = inventaire_par_id(*id);
        if (!inv)
            throw ErreurMetier("Inventaire introuvable.");
        lignes = lignes_inventaire(*id);
        sous_titre = "Inventaire #" + std::to_string(*id) + " — " + inv->perimetre;
    } else {
        for (const models::Produit& p : models::lister_produits()) {
            LigneInventaire l;
            l.sku = p.sku;
            l.nom = p.nom;
            l.categorie = p.categorie;
            lignes.push_back(std::move(l));
        }
        sous_titre = "Tout le catalogue";
    }
    // By category, in the order of their names, each product by name.
    std::map<std::string, std::vector<const LigneInventaire*>> par_categorie;
    // The map keeps pointers into lignes, which stays alive and unchanged until construire().
    // Products with no category go under "Sans catégorie"; std::map orders the categories by name,
    // and stable_sort keeps the earlier order between products of the same name.
    for (const LigneInventaire& l : lignes)
        par_categorie[l.categorie.value_or("Sans catégorie")].push_back(&l);
    for (auto& [categorie, liste] : par_categorie)
        std::stable_sort(liste.begin(), liste.end(),
                         [](const auto* a, const auto* b) { return a->nom < b->nom; });

    const auto chemin =
        config::EXPORTS_DIR /
        (id ? "feuille_comptage_" + std::to_string(*id) + ".pdf" : "feuille_comptage.pdf");
    fichier::Provisoire provisoire(chemin);
    pdf::Document doc(provisoire.chemin(), {MARGE, MARGE, MARGE, MARGE});
    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    doc.ajouter(pdf::Paragraphe{{{"Feuille de comptage — " + sous_titre}}, SOUS_TITRE});
    doc.ajouter(pdf::Espace{8});
    doc.ajouter(pdf::Paragraphe{
        {{"Compté par : " + std::string(24, '_') + "      Date : " + std::string(16, '_')}},
        CORPS});
    // An empty list still yields a sheet, with a line saying there is nothing to count.
    if (par_categorie.empty())
        doc.ajouter(pdf::Paragraphe{{{"Aucun produit à compter.", false, true}}, CORPS});
    for (const auto& [categorie, liste] : par_categorie) {
        doc.ajouter(pdf::Paragraphe{{{categorie}}, TITRE_SECTION});
        doc.ajouter(table_a_remplir(liste));
    }
    doc.construire();
    provisoire.installer();
    return chemin.string();
}

}  // namespace inventaire
