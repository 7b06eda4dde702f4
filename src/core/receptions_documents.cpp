// A reception's documents: the A4 note of what came in, and the labels of the units.
#include "base/config.h"
#include "base/erreurs.h"
#include "base/fichier.h"
#include "core/etiquettes_produits.h"
#include "core/qr_generator.h"
#include "core/receptions.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "database/models.h"
#include "pdf/document.h"

namespace receptions {

namespace {

using pdf::Alignement;

const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, Alignement::centre, std::nullopt};
const pdf::StyleTexte SOUS_TITRE{pdf::StyleBase::titre, 13.0, Alignement::centre, std::nullopt};
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// Margins of 18 mm on all four sides of the A4 note.
constexpr double MARGE = 18 * pdf::MM;

// Shared by both documents, so an unknown id throws the same message before any file or picture is
// made.
Reception lire(std::int64_t id) {
    auto r = reception_par_id(id);
    if (!r)
        throw ErreurMetier("Réception introuvable.");
    return *r;
}

// A two-column summary in which missing values show as "—", or as "?" for an unknown author. A
// draft says that nothing has entered the stock yet; a validated reception shows when and by whom
// it was validated. The widths give 40 mm to the labels and 110 mm to the values.
pdf::Tableau entete(const Reception& r) {
    std::vector<std::vector<std::string>> lignes = {
        {"Fournisseur", r.fournisseur.value_or("—")},
        {"Facture", r.reference_facture.value_or("—")},
        {"Saisie", ticket::date_fr(r.cree_le) + " par " + r.cree_par.value_or("?")},
    };
    if (r.brouillon())
        lignes.push_back({"Statut", "brouillon (rien n'est encore entré en stock)"});
    else
        lignes.push_back(
            {"Validée", ticket::date_fr(r.valide_le) + " par " + r.valide_par.value_or("?")});
    pdf::Tableau t = reports::tableau_resume(std::move(lignes), 5);
    t.largeurs = {40 * pdf::MM, 110 * pdf::MM};
    t.styles.push_back(pdf::CommandeStyle::police_de({1, 0, 1, -1}, "Helvetica"));
    return t;
}

}  // namespace

// Each line's amount is quantity times unit cost, formatted with format_nombre. The total row
// takes the units and the amount from the reception's header, and only the amount is formatted as
// a price. The PDF is built at the provisional path and installed at the exports path only after
// construire returns.
std::string generer_bon_reception_pdf(std::int64_t id) {
    const Reception r = lire(id);
    std::vector<std::vector<std::string>> lignes;
    for (const LigneReception& l : r.lignes)
        lignes.push_back(
            {l.sku, reports::nom_rapport(l.nom), std::to_string(l.quantite),
             config::format_nombre(l.cout_unitaire),
             config::format_nombre(static_cast<double>(l.quantite) * l.cout_unitaire)});
    lignes.push_back({"", "Total", std::to_string(r.articles), "", config::format_prix(r.total)});

    const auto chemin = config::EXPORTS_DIR / ("reception_" + std::to_string(id) + ".pdf");
    fichier::Provisoire provisoire(chemin);
    pdf::Document doc(provisoire.chemin(), {MARGE, MARGE, MARGE, MARGE});
    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    doc.ajouter(pdf::Paragraphe{{{"Bon de réception #" + std::to_string(id)}}, SOUS_TITRE});
    doc.ajouter(pdf::Espace{12});
    doc.ajouter(entete(r));
    reports::section(doc, "Produits reçus", lignes,
                     {"SKU", "Produit", "Quantité", "Coût unitaire", "Montant"}, 2);
    doc.ajouter(pdf::Espace{24});
    // 29 underscores make the line to sign on above the word "Signature".
    doc.ajouter(pdf::Paragraphe{{{std::string(29, '_') + "\nSignature"}}, CORPS});
    doc.construire();
    provisoire.installer();
    return chemin.string();
}

// An empty reception is refused. Every line is checked against qr_generator::COPIES_MAX before any
// picture is made. A product that can no longer be read is skipped. The format "barcode" gives 1D
// labels, and any other value gives QR labels.
std::string etiquettes_reception(std::int64_t id, const std::string& format) {
    const Reception r = lire(id);
    if (r.lignes.empty())
        throw ErreurMetier("La réception est vide : aucune étiquette à imprimer.");
    // Each product's pictures once, then its label as many times as units came in.
    // The same bound per product as any label sheet, checked before any picture is made.
    std::vector<models::Produit> planche;
    for (const LigneReception& l : r.lignes)
        if (l.quantite > qr_generator::COPIES_MAX)
            throw ErreurMetier("Trop d'étiquettes pour « " + l.nom + " » (" +
                               std::to_string(l.quantite) + ", au plus " +
                               std::to_string(qr_generator::COPIES_MAX) + " par produit).");
    for (const LigneReception& l : r.lignes) {
        auto p = models::produit_par_id(l.product_id);
        if (!p)
            continue;
        if (format == "barcode")
            etiquettes_produits::faire_code_barres(*p);
        else
            etiquettes_produits::assurer_qr(*p);
        // Adds as many copies of the product as units came in: a line of 3 adds three labels. Two
        // lines of the same product add both counts.
        planche.insert(planche.end(), static_cast<std::size_t>(l.quantite), *p);
    }
    const std::string nom = "etiquettes_reception_" + std::to_string(id) + ".pdf";
    if (format == "barcode")
        return qr_generator::generer_planche_etiquettes_1d(planche, 1, nom);
    return qr_generator::generer_planche_etiquettes(planche, 1, nom);
}

}  // namespace receptions
