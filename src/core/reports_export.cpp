// The sales workbook: six sheets written row by row straight from the store.
#include <locale.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/fichier.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/clients.h"
#include "core/reports.h"

namespace reports {

namespace fs = std::filesystem;

namespace {

void verifier(lxw_error code) {
    if (code != LXW_NO_ERROR)
        throw std::runtime_error(std::string("le classeur n'a pas pu être écrit (") +
                                 lxw_strerror(code) + ")");
}

// libxlsxwriter prints numbers through the C library: inside this scope the thread
// reads and writes numbers in the C form whatever the process's locale.
class NombresEnFormeC {
public:
    NombresEnFormeC() {
        locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
        m_c = base ? newlocale(LC_NUMERIC_MASK, "C", base) : static_cast<locale_t>(0);
        if (!m_c) {
            if (base)
                freelocale(base);
            throw std::runtime_error("la locale C est indisponible");
        }
        m_avant = uselocale(m_c);
    }
    ~NombresEnFormeC() {
        uselocale(m_avant);
        freelocale(m_c);
    }
    NombresEnFormeC(const NombresEnFormeC&) = delete;
    NombresEnFormeC& operator=(const NombresEnFormeC&) = delete;

private:
    locale_t m_c;
    locale_t m_avant;
};

// Owns the workbook until it is closed; dropped unwritten when an error comes first.
class Classeur {
public:
    // `brouillons`: the folder of the library's working files, which in constant-memory
    // mode hold every sheet until the end; the system's temporary folder may live in
    // memory.
    Classeur(const std::string& chemin, const fs::path& brouillons)
        : m_brouillons(brouillons.string()) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;    // each row goes to disk once the next begins
        options.tmpdir = m_brouillons.data();  // kept alive with the workbook
        m_wb = workbook_new_opt(chemin.c_str(), &options);
        if (!m_wb)
            throw std::runtime_error("le classeur n'a pas pu être créé");
        m_entete = workbook_add_format(m_wb);
        if (!m_entete) {
            lxw_workbook_free(m_wb);
            throw std::runtime_error("le classeur n'a pas pu être créé");
        }
        format_set_bold(m_entete);
        format_set_font_color(m_entete, 0xFFFFFF);
        format_set_pattern(m_entete, LXW_PATTERN_SOLID);
        format_set_bg_color(m_entete, 0x4F81BD);
        format_set_align(m_entete, LXW_ALIGN_CENTER);
        // Dates are written as dates, so that a spreadsheet sorts, filters and counts them.
        m_jour = workbook_add_format(m_wb);
        m_horodatage = workbook_add_format(m_wb);
        if (!m_jour || !m_horodatage) {
            lxw_workbook_free(m_wb);
            throw std::runtime_error("le classeur n'a pas pu être créé");
        }
        format_set_num_format(m_jour, "dd/mm/yyyy");
        format_set_num_format(m_horodatage, "dd/mm/yyyy hh:mm:ss");
    }
    ~Classeur() {
        if (m_wb)
            lxw_workbook_free(m_wb);
    }
    Classeur(const Classeur&) = delete;
    Classeur& operator=(const Classeur&) = delete;

    lxw_worksheet* feuille(const char* nom) {
        lxw_worksheet* ws = workbook_add_worksheet(m_wb, nom);
        if (!ws)
            throw std::runtime_error(std::string("la feuille « ") + nom +
                                     " » n'a pas pu être créée");
        return ws;
    }
    lxw_format* entete() { return m_entete; }
    lxw_format* jour() { return m_jour; }
    lxw_format* horodatage() { return m_horodatage; }

    // Writes the workbook out. A failure names the file the user asked for.
    void fermer(const fs::path& final) {
        lxw_workbook* wb = m_wb;
        m_wb = nullptr;  // workbook_close frees it, whatever it returns
        errno = 0;
        const lxw_error code = workbook_close(wb);
        const int erreur = errno;
        if (code != LXW_NO_ERROR)
            throw fichier::ErreurEcriture(fichier::message_ecriture(final, erreur ? erreur : EIO));
    }

private:
    std::string m_brouillons;
    lxw_workbook* m_wb = nullptr;
    lxw_format* m_entete = nullptr;
    lxw_format* m_jour = nullptr;
    lxw_format* m_horodatage = nullptr;
};

std::string entier_groupe(std::int64_t n) {
    const std::string chiffres = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            s += ' ';
        s += chiffres[i];
    }
    return s;
}

// One row at a time into a sheet, refusing the row that would not fit.
class Lignes {
public:
    Lignes(lxw_worksheet* ws, const char* nom, Classeur& classeur)
        : m_ws(ws), m_nom(nom), m_classeur(classeur) {}

    void suivante() {
        if (++m_ligne >= detail::LIGNES_PAR_FEUILLE)
            throw ErreurMetier("La période compte plus de " +
                               entier_groupe(detail::LIGNES_PAR_FEUILLE - 1) +
                               " lignes pour la feuille « " + m_nom +
                               " », le maximum d'une feuille de classeur : choisissez une période "
                               "plus courte. Aucun fichier n'a été écrit.");
    }
    void nombre(lxw_col_t col, double v) {
        if (!std::isfinite(v))
            return;  // an infinity from an old store would make the file unreadable: blank
        verifier(worksheet_write_number(m_ws, static_cast<lxw_row_t>(m_ligne), col, v, nullptr));
    }
    void chaine(lxw_col_t col, const std::string& t) {
        verifier(worksheet_write_string(m_ws, static_cast<lxw_row_t>(m_ligne), col,
                                        texte::utf8_sur(t).c_str(), nullptr));
    }
    // NULL leaves the cell blank.
    void texte(lxw_col_t col, const db::Valeur& c) {
        if (std::holds_alternative<std::monostate>(c))
            return;
        // A text stored by another tool may not be UTF-8: the workbook must stay readable.
        const std::string t = texte::utf8_sur(*db::en_texte(c));
        verifier(
            worksheet_write_string(m_ws, static_cast<lxw_row_t>(m_ligne), col, t.c_str(), nullptr));
    }

    // A stored day ("YYYY-MM-DD") or timestamp ("YYYY-MM-DDTHH:MM:SS") as a date cell,
    // shown the French way; any other text stays text, NULL leaves the cell blank.
    void date(lxw_col_t col, const db::Valeur& c) {
        if (!std::holds_alternative<std::monostate>(c))
            date(col, *db::en_texte(c));
    }
    void date(lxw_col_t col, const std::string& t) {
        if (t.empty())
            return;
        const auto d = date_de(t);
        if (!d) {
            chaine(col, t);
            return;
        }
        lxw_datetime dt = *d;
        verifier(
            worksheet_write_datetime(m_ws, static_cast<lxw_row_t>(m_ligne), col, &dt,
                                     t.size() == 10 ? m_classeur.jour() : m_classeur.horodatage()));
    }

private:
    static std::optional<lxw_datetime> date_de(const std::string& t) {
        if (t.size() != 10 && t.size() != 19)
            return std::nullopt;
        auto champ = [&](std::size_t debut, std::size_t n) -> int {
            int v = 0;
            for (std::size_t i = debut; i < debut + n; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return -1;
                v = v * 10 + (t[i] - '0');
            }
            return v;
        };
        if (t[4] != '-' || t[7] != '-')
            return std::nullopt;
        lxw_datetime d{};
        d.year = champ(0, 4);
        d.month = champ(5, 2);
        d.day = champ(8, 2);
        if (t.size() == 19) {
            if (t[10] != 'T' || t[13] != ':' || t[16] != ':')
                return std::nullopt;
            d.hour = champ(11, 2);
            d.min = champ(14, 2);
            d.sec = champ(17, 2);
        }
        // Spreadsheets count days from 1900: anything earlier, or out of range, stays text.
        if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
            d.hour > 23 || d.min < 0 || d.min > 59 || d.sec < 0 || d.sec > 59)
            return std::nullopt;
        return d;
    }

    lxw_worksheet* m_ws;
    std::string m_nom;
    Classeur& m_classeur;
    std::int64_t m_ligne = 0;  // row 0 holds the headings
};

void largeurs(lxw_worksheet* ws, std::initializer_list<double> valeurs) {
    lxw_col_t col = 0;
    for (double l : valeurs) {
        verifier(worksheet_set_column(ws, col, col, l, nullptr));
        ++col;
    }
}

using db::rapports::Feuille;
using db::rapports::Rangee;

// Reads a sheet's rows in their own scope and hands each to `ecrire`.
void parcourir(Feuille feuille, const detail::Bornes& filtre,
               const std::function<void(const Rangee&)>& ecrire) {
    db::db_lecture(
        [&](db::Curseur& cur) { db::rapports::parcourir(cur, feuille, filtre, ecrire); });
}

std::int64_t entier(const Rangee& r, std::size_t i) {
    return db::en_entier(r[i]).value_or(0);
}
double reel(const Rangee& r, std::size_t i) {
    return db::en_reel(r[i]).value_or(0.0);
}
bool nul(const Rangee& r, std::size_t i) {
    return std::holds_alternative<std::monostate>(r[i]);
}

}  // namespace

namespace detail {

void entetes_excel(lxw_worksheet* ws, lxw_format* style, const std::vector<std::string>& entetes) {
    lxw_col_t col = 0;
    for (const std::string& e : entetes)
        verifier(worksheet_write_string(ws, 0, col++, texte::utf8_sur(e).c_str(), style));
}

std::string nom_de_fichier_sur(const std::string& nom) {
    std::string sur = nom;
    for (char& c : sur) {
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    if (sur.find_first_not_of('.') == std::string::npos)
        sur.assign(sur.size(), '_');
    return sur;
}

}  // namespace detail

std::string exporter_ventes_excel(const std::optional<std::string>& date_debut,
                                  const std::optional<std::string>& date_fin,
                                  const std::optional<std::string>& nom_fichier,
                                  const progression::Rappel& rappel,
                                  const std::optional<std::string>& caisse) {
    const std::string nom =
        nom_fichier && !nom_fichier->empty()
            ? detail::nom_de_fichier_sur(*nom_fichier)
            : "ventes_" + horloge::formater(horloge::maintenant(), "%Y%m%d_%H%M%S") + ".xlsx";
    const fs::path chemin = config::EXPORTS_DIR / nom;
    // The stocktakes are the shop's; the sales, returns and payments the chosen till's.
    const detail::Bornes periode = detail::bornes(date_debut, date_fin);
    const detail::Bornes filtre = periode.de_la_caisse(caisse);
    const std::string devise = " (" + config::DEVISE + ")";

    // Rows in all, for the progress shown: counted only when someone listens.
    auto compter = [&](Feuille feuille) -> std::int64_t {
        if (!rappel)
            return 0;
        return db::db_lecture(
            [&](db::Curseur& cur) { return db::rapports::compter(cur, feuille, filtre); });
    };

    NombresEnFormeC nombres_c;
    // A failure never leaves a partial workbook, nor spoils an earlier one of that name.
    fichier::Provisoire provisoire(chemin);
    Classeur classeur(provisoire.chemin(), config::EXPORTS_DIR);

    lxw_worksheet* ventes = classeur.feuille("Ventes");
    detail::entetes_excel(ventes, classeur.entete(),
                          {"N°", "Date", "Vendeur", "Paiement", "Total" + devise, "Caisse"});
    largeurs(ventes, {8, 22, 15, 14, 16, 15});
    Lignes lv(ventes, "Ventes", classeur);
    progression::Suivi suivi_ventes(rappel, "Feuille Ventes", compter(Feuille::ventes));
    parcourir(Feuille::ventes, filtre, [&](const Rangee& st) {
        suivi_ventes.avancer();
        lv.suivante();
        lv.nombre(0, static_cast<double>(entier(st, 0)));
        lv.date(1, st[1]);
        lv.texte(2, st[2]);
        lv.texte(3, st[3]);
        lv.nombre(4, reel(st, 4));
        lv.texte(5, st[5]);
    });

    lxw_worksheet* detail_lignes = classeur.feuille("Détail lignes");
    detail::entetes_excel(detail_lignes, classeur.entete(),
                          {"N° vente", "Date", "SKU", "Produit", "Quantité", "Prix U." + devise,
                           "Sous-total" + devise, "Vendeur"});
    largeurs(detail_lignes, {10, 22, 14, 32, 10, 14, 16, 14});
    Lignes ll(detail_lignes, "Détail lignes", classeur);
    progression::Suivi suivi_lignes(rappel, "Feuille Détail lignes", compter(Feuille::lignes));
    parcourir(Feuille::lignes, filtre, [&](const Rangee& st) {
        suivi_lignes.avancer();
        ll.suivante();
        ll.nombre(0, static_cast<double>(entier(st, 0)));
        ll.date(1, st[1]);
        ll.texte(2, st[2]);
        ll.texte(3, st[3]);
        ll.nombre(4, static_cast<double>(entier(st, 4)));
        ll.nombre(5, reel(st, 5));
        ll.nombre(6, reel(st, 6));
        ll.texte(7, st[7]);
    });

    lxw_worksheet* resume = classeur.feuille("Résumé par jour");
    detail::entetes_excel(resume, classeur.entete(), {"Date", "Nb ventes", "CA" + devise});
    largeurs(resume, {14, 14, 18});
    Lignes lr(resume, "Résumé par jour", classeur);
    // A day's revenue is net of the refunds paid that day.
    parcourir(Feuille::jours, filtre, [&](const Rangee& st) {
        lr.suivante();
        lr.date(0, st[0]);
        lr.nombre(1, static_cast<double>(entier(st, 1)));
        lr.nombre(2, reel(st, 2));
    });

    lxw_worksheet* feuille_retours = classeur.feuille("Retours");
    detail::entetes_excel(
        feuille_retours, classeur.entete(),
        {"N° retour", "Date", "N° vente", "SKU", "Produit", "Quantité", "Prix U." + devise,
         "Remboursé" + devise, "Remis en stock", "Remboursement", "Vendeur", "Motif"});
    largeurs(feuille_retours, {10, 22, 10, 14, 32, 10, 14, 16, 14, 16, 14, 30});
    Lignes lrt(feuille_retours, "Retours", classeur);
    progression::Suivi suivi_retours(rappel, "Feuille Retours", compter(Feuille::retours));
    parcourir(Feuille::retours, filtre, [&](const Rangee& st) {
        suivi_retours.avancer();
        lrt.suivante();
        lrt.nombre(0, static_cast<double>(entier(st, 0)));
        lrt.date(1, st[1]);
        lrt.nombre(2, static_cast<double>(entier(st, 2)));
        lrt.texte(3, st[3]);
        lrt.texte(4, st[4]);
        lrt.nombre(5, static_cast<double>(entier(st, 5)));
        lrt.nombre(6, reel(st, 6));
        lrt.nombre(7, reel(st, 7));
        for (std::size_t c = 8; c <= 11; ++c)
            lrt.texte(static_cast<lxw_col_t>(c), st[c]);
    });

    lxw_worksheet* modes = classeur.feuille("Paiements par mode");
    detail::entetes_excel(modes, classeur.entete(),
                          {"Mode", "Nb ventes", "Encaissé, monnaie déduite" + devise});
    largeurs(modes, {20, 12, 18});
    Lignes lm(modes, "Paiements par mode", classeur);
    // Money only: the sales put on account are on the customers' sheets.
    const std::vector<std::string> credit =
        db::db_lecture([](db::Curseur& cur) { return detail::modes_credit(cur); });
    parcourir(Feuille::paiements_par_mode, filtre, [&](const Rangee& st) {
        if (std::find(credit.begin(), credit.end(), db::en_texte(st[0]).value_or("")) !=
            credit.end())
            return;
        lm.suivante();
        lm.texte(0, st[0]);
        lm.nombre(1, static_cast<double>(entier(st, 1)));
        lm.nombre(2, reel(st, 2));
    });

    // Every payment of the period's sales with its reference: a mobile-money transfer is
    // checked against the operator's statement by it.
    lxw_worksheet* feuille_paiements = classeur.feuille("Paiements");
    detail::entetes_excel(feuille_paiements, classeur.entete(),
                          {"N° vente", "Date", "Mode", "Montant" + devise, "Référence"});
    largeurs(feuille_paiements, {10, 22, 20, 16, 24});
    Lignes lp(feuille_paiements, "Paiements", classeur);
    parcourir(Feuille::paiements, filtre, [&](const Rangee& st) {
        lp.suivante();
        lp.nombre(0, static_cast<double>(entier(st, 0)));
        lp.date(1, st[1]);
        lp.texte(2, st[2]);
        lp.nombre(3, reel(st, 3));
        lp.texte(4, st[4]);
    });

    lxw_worksheet* inventaires = classeur.feuille("Inventaires");
    detail::entetes_excel(inventaires, classeur.entete(),
                          {"N° inventaire", "Validé le", "Validé par", "SKU", "Produit",
                           "Théorique", "Compté", "Écart", "Écart" + devise});
    largeurs(inventaires, {13, 22, 14, 14, 32, 11, 10, 10, 16});
    Lignes li(inventaires, "Inventaires", classeur);
    // The counts validated in the period, every product of each; an uncounted one
    // leaves its counted and variance cells blank.
    parcourir(Feuille::inventaires, periode, [&](const Rangee& st) {
        li.suivante();
        li.nombre(0, static_cast<double>(entier(st, 0)));
        li.date(1, st[1]);
        for (std::size_t c = 2; c <= 4; ++c)
            li.texte(static_cast<lxw_col_t>(c), st[c]);
        for (std::size_t c = 5; c <= 8; ++c)
            if (!nul(st, c))
                li.nombre(static_cast<lxw_col_t>(c), reel(st, c));
    });

    // The drawer's cash day by day, under the names every report gives its terms.
    lxw_worksheet* caisse_jour = classeur.feuille("Espèces en caisse");
    std::vector<std::string> entetes_caisse{"Date"};
    for (const auto& [libelle, montant] : caisse::EspecesEnCaisse{}.lignes())
        entetes_caisse.push_back(libelle + devise);
    detail::entetes_excel(caisse_jour, classeur.entete(), entetes_caisse);
    largeurs(caisse_jour, {14, 16, 18, 16, 16, 16, 18, 22});
    Lignes lc(caisse_jour, "Espèces en caisse", classeur);
    for (const auto& [jour, especes] : caisse::especes_par_jour(date_debut, date_fin)) {
        lc.suivante();
        lc.date(0, jour);
        lxw_col_t col = 1;
        for (const auto& [libelle, montant] : especes.lignes())
            lc.nombre(col++, montant);
    }

    // What customers owe today, by age of the debt; then their account's rows of the period.
    lxw_worksheet* dettes = classeur.feuille("Créances");
    std::vector<std::string> entetes_dettes{"Client", "Téléphone", "Solde dû" + devise};
    for (const std::string& t : clients::TRANCHES)
        entetes_dettes.push_back(t + devise);
    entetes_dettes.push_back("Doit depuis");
    detail::entetes_excel(dettes, classeur.entete(), entetes_dettes);
    largeurs(dettes, {26, 16, 16, 16, 16, 16, 18, 14});
    Lignes ld(dettes, "Créances", classeur);
    for (const clients::Creance& c : clients::creances()) {
        ld.suivante();
        ld.chaine(0, c.client.nom);
        ld.chaine(1, c.client.telephone.value_or(""));
        ld.nombre(2, c.client.solde);
        lxw_col_t col = 3;
        for (double t : c.anciennete.tranches)
            ld.nombre(col++, t);
        ld.date(7, c.anciennete.doit_depuis.value_or(""));
    }
    lxw_worksheet* comptes = classeur.feuille("Comptes clients");
    detail::entetes_excel(comptes, classeur.entete(),
                          {"Date", "Client", "Opération", "Mode", "Vente à crédit" + devise,
                           "Argent reçu" + devise, "Autre" + devise, "Par"});
    largeurs(comptes, {20, 26, 30, 16, 16, 16, 14, 14});
    Lignes lcc(comptes, "Comptes clients", classeur);
    for (const clients::Ecriture& e : clients::ecritures_periode(date_debut, date_fin)) {
        lcc.suivante();
        lcc.date(0, e.date);
        lcc.chaine(1, clients::client_par_id(e.client_id)->nom);
        lcc.chaine(2, clients::libelle_ecriture(e));
        lcc.chaine(3, e.mode.value_or(""));
        // A sale on account is turnover; only a repayment is money in.
        const lxw_col_t col = e.type == clients::VENTE_A_CREDIT  ? 4
                              : e.type == clients::REMBOURSEMENT ? 5
                                                                 : 6;
        lcc.nombre(col, e.type == clients::REMBOURSEMENT ? -e.montant : e.montant);
        lcc.chaine(7, e.auteur.value_or(""));
    }
    // The discounts per day and seller, and the sales below cost.
    lxw_worksheet* feuille_remises = classeur.feuille("Remises");
    detail::entetes_excel(
        feuille_remises, classeur.entete(),
        {"Date", "Vendeur", "Nb ventes", "Remises" + devise, "Nb autorisées", "Autorisées par"});
    largeurs(feuille_remises, {14, 16, 12, 16, 14, 24});
    Lignes lre(feuille_remises, "Remises", classeur);
    for (const EntreeRemise& e : remises_par_vendeur(date_debut, date_fin)) {
        lre.suivante();
        lre.date(0, e.jour);
        lre.chaine(1, e.vendeur);
        lre.nombre(2, static_cast<double>(e.nb));
        lre.nombre(3, e.montant);
        lre.nombre(4, static_cast<double>(e.nb_autorisees));
        lre.chaine(5, e.autorisees_par);
    }
    lxw_worksheet* feuille_sous_cout = classeur.feuille("Ventes sous le coût");
    detail::entetes_excel(
        feuille_sous_cout, classeur.entete(),
        {"N° vente", "Date", "Vendeur", "Montant" + devise, "Coût" + devise, "Autorisée par"});
    largeurs(feuille_sous_cout, {10, 22, 16, 16, 16, 18});
    Lignes lsc(feuille_sous_cout, "Ventes sous le coût", classeur);
    for (const VenteSousCout& v : ventes_sous_cout(date_debut, date_fin)) {
        lsc.suivante();
        lsc.nombre(0, static_cast<double>(v.id));
        lsc.date(1, v.date);
        lsc.chaine(2, v.vendeur);
        lsc.nombre(3, v.net);
        lsc.nombre(4, v.cout);
        lsc.chaine(5, v.autorisee_par.value_or(""));
    }

    // The catalogue as it stands at the export, by SKU, with the price each customer pays:
    // retail, and wholesale where the product has one.
    lxw_worksheet* produits = classeur.feuille("Produits");
    detail::entetes_excel(
        produits, classeur.entete(),
        {"SKU", "Produit", "Marque", "Prix d'achat" + devise, "Prix de vente" + devise,
         "Prix de gros" + devise, "Stock", "Valeur au coût" + devise});
    largeurs(produits, {14, 32, 16, 16, 16, 16, 10, 18});
    Lignes lpr(produits, "Produits", classeur);
    // Each product's stock at its cost (none for a stock below zero), and their sum last.
    double valeur_stock = 0;
    parcourir(Feuille::produits, {}, [&](const Rangee& st) {
        lpr.suivante();
        for (std::size_t c = 0; c <= 2; ++c)
            lpr.texte(static_cast<lxw_col_t>(c), st[c]);
        for (std::size_t c = 3; c <= 5; ++c)
            if (!nul(st, c))
                lpr.nombre(static_cast<lxw_col_t>(c), reel(st, c));
        const auto stock = entier(st, 6);
        lpr.nombre(6, static_cast<double>(stock));
        const double valeur = stock > 0 ? static_cast<double>(stock) * reel(st, 3) : 0.0;
        valeur_stock += valeur;
        lpr.nombre(7, valeur);
    });
    lpr.suivante();
    lpr.chaine(1, "Valeur du stock");
    lpr.nombre(7, detail::arrondir(valeur_stock, 2));

    progression::Suivi suivi_fin(rappel, "Écriture du fichier", 1);
    classeur.fermer(chemin);
    suivi_fin.avancer();
    provisoire.installer();
    return chemin.string();
}

}  // namespace reports
