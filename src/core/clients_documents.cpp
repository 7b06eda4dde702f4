// A customer's papers: the small receipt of a repayment and the A4 statement of account.
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/clients.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "core/ticket_rouleau.h"
#include "database/creances.h"
#include "database/db.h"
#include "pdf/document.h"

namespace clients {

namespace {

using paiements::ligne_montant;
using paiements::ligne_texte;

const pdf::StyleTexte TITRE{pdf::StyleBase::titre, 18.0, pdf::Alignement::centre, std::nullopt};
const pdf::StyleTexte CORPS{pdf::StyleBase::corps, std::nullopt, std::nullopt, std::nullopt};

// How a row reads on paper.
std::string libelle(const Ecriture& e) {
    // Any type other than a credit sale, a repayment or a return reads as an adjustment; parts
    // that are absent are left out, so a repayment with mode "Espèces" reads "Règlement (Espèces)"
    // and one without a mode reads just "Règlement".
    if (e.type == VENTE_A_CREDIT)
        return "Vente à crédit" + (e.sale_id ? " #" + std::to_string(*e.sale_id) : "");
    if (e.type == REMBOURSEMENT)
        return "Règlement" + (e.mode ? " (" + *e.mode + ")" : "");
    if (e.type == RETOUR)
        return "Retour" + (e.sale_id ? " vente #" + std::to_string(*e.sale_id) : "");
    return "Ajustement" + (e.motif ? " : " + *e.motif : "");
}

std::string jour(const std::string& cle) {
    return reports::jour_affiche(cle);
}

}  // namespace

// The public name for the same wording, so the receipt, the statement and other modules label rows
// alike.
std::string libelle_ecriture(const Ecriture& e) {
    return libelle(e);
}

// Only a repayment row can be printed; a missing id or any other type raises ErreurMetier before
// anything is drawn on the roll.
void composer_recu_reglement(ticket::Rouleau& r, std::int64_t ecriture_id) {
    const auto e = ecriture_par_id(ecriture_id);
    if (!e || e->type != REMBOURSEMENT)
        throw ErreurMetier("Règlement introuvable.");
    // The customer may be absent, in which case the receipt shows "?" as the name and no phone
    // line.
    const auto c = client_par_id(e->client_id);
    // What is still owed is the customer's total that creances::somme_jusqua gives up to this
    // row's id, rounded, so a receipt printed again later shows the same remainder.
    const double reste = db::db_lecture([&](db::Curseur& cur) {
        return paiements::arrondi(creances::somme_jusqua(cur, e->client_id, e->id));
    });
    // The roll's width in characters, used to align each label with its value or amount.
    const std::int64_t largeur = r.geometrie().caracteres;

    r.entete_boutique("REÇU DE RÈGLEMENT");
    r.texte("Règlement R-" + std::to_string(e->id));
    r.texte(ticket::date_fr(e->date));
    if (e->auteur)
        r.texte("Reçu par: " + *e->auteur);
    r.separateur();
    r.texte(ligne_texte("Client", c ? c->nom : "?", largeur));
    if (c && c->telephone)
        r.texte(ligne_texte("Tél.", *c->telephone, largeur));
    r.separateur();
    std::string mode = e->mode.value_or("?");
    if (e->reference)
        mode += " (réf. " + *e->reference + ")";
    // The amount is negated so that a repayment, which lowers the balance, prints as a positive
    // sum.
    r.texte(ligne_montant(mode, -e->montant, largeur));
    r.a_droite("RESTE DÛ: " + config::format_prix(reste), true);
    r.separateur();
    if (!config::PIED_TICKET.empty())
        r.texte(config::PIED_TICKET, false, true);
    r.texte();
}

std::string generer_recu_reglement(std::int64_t ecriture_id) {
    // The roll is sized from the configured ticket width in millimetres.
    ticket::Rouleau r(static_cast<double>(config::LARGEUR_TICKET_MM));
    composer_recu_reglement(r, ecriture_id);
    return r.enregistrer(config::TICKETS_DIR /
                         ("reglement_" + std::to_string(ecriture_id) + ".pdf"));
}

std::string generer_releve_pdf(std::int64_t client_id, const std::optional<std::string>& debut,
                               const std::optional<std::string>& fin) {
    const Releve r = releve(client_id, debut, fin);
    // An open start is written "début" and an open end becomes today's day key (the first ten
    // characters of the ISO timestamp), so an open statement is named "début_" followed by today's
    // day key.
    const std::string periode = (r.debut.empty() ? std::string("début") : r.debut) + "_" +
                                (r.fin.empty() ? horloge::maintenant_iso().substr(0, 10) : r.fin);
    const auto chemin = config::EXPORTS_DIR /
                        reports::nom_de_fichier_sur("releve_client_" + std::to_string(client_id) +
                                                    "_" + periode + ".pdf");
    // Margins of 18 mm on all four sides.
    const double marge = 18 * pdf::MM;
    pdf::Document doc(chemin, {marge, marge, marge, marge});
    doc.ajouter(pdf::Paragraphe{{{config::NOM_BOUTIQUE, true}}, TITRE});
    doc.ajouter(pdf::Paragraphe{{{"Relevé de compte client"}}, TITRE});
    doc.ajouter(pdf::Espace{14});

    std::vector<std::vector<std::string>> entete = {{"Client", r.client.nom}};
    if (r.client.telephone)
        entete.push_back({"Téléphone", *r.client.telephone});
    entete.push_back(
        {"Période",
         (r.debut.empty() ? std::string("depuis l'ouverture du compte") : "du " + jour(r.debut)) +
             (r.fin.empty() ? std::string(" à ce jour") : " au " + jour(r.fin))});
    entete.push_back({"Solde d'ouverture", config::format_prix(r.solde_ouverture)});
    entete.push_back({"Solde de clôture", config::format_prix(r.solde_cloture)});
    doc.ajouter(reports::tableau_resume(std::move(entete), 4));

    std::vector<std::vector<std::string>> lignes;
    // The running balance starts at the opening balance and each row is added and rounded in turn.
    // A positive amount goes in Débit, a negative one in Crédit shown positive, and a zero amount
    // in neither.
    double solde = r.solde_ouverture;
    for (const Ecriture& e : r.ecritures) {
        solde = paiements::arrondi(solde + e.montant);
        lignes.push_back({ticket::date_fr(e.date), libelle(e),
                          e.montant > 0 ? config::format_prix(e.montant) : "",
                          e.montant < 0 ? config::format_prix(-e.montant) : "",
                          config::format_prix(solde)});
    }
    reports::section(doc, "Opérations", lignes, {"Date", "Opération", "Débit", "Crédit", "Solde"},
                     2);
    doc.ajouter(pdf::Espace{12});
    // With an open end the date is today's, cut to its first ten characters; otherwise it is the
    // statement's last day.
    doc.ajouter(pdf::Paragraphe{
        {{"Solde dû au " +
              (r.fin.empty() ? ticket::date_fr(horloge::maintenant_iso()).substr(0, 10)
                             : jour(r.fin)) +
              " : " + config::format_prix(r.solde_cloture),
          true}},
        CORPS});
    return doc.construire();
}

}  // namespace clients
