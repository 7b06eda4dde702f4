#include "database/models.h"
#include "database/models_qr.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <set>

#include "base/bornes.h"
#include "base/codes_barres.h"
#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/magasin.h"
#include "database/migrations.h"
#include "database/receptions.h"

namespace models {

namespace detail {

const char* const PRODUIT_SELECT =
    "SELECT p.*, c.nom AS categorie FROM products p "
    "LEFT JOIN categories c ON c.id = p.category_id ";

std::string format_sku(std::int64_t numero) {
    std::string chiffres = std::to_string(numero);
    if (chiffres.size() < 4)
        chiffres.insert(0, 4 - chiffres.size(), '0');
    return config::PREFIXE_SKU + "-" + chiffres;
}

std::string texte_recherche(const std::string& nom, const std::string& sku,
                            const std::string& marque, const std::string& modele_compatible,
                            const std::string& code_barres) {
    // Folding turns every line end into a space: no folded search can span two fields.
    return texte::replier(nom) + "\n" + texte::replier(sku) + "\n" + texte::replier(marque) + "\n" +
           texte::replier(modele_compatible) + "\n" + texte::replier(code_barres);
}

double arrondi_centime(double v) {
    char tampon[400];  // room for any finite double in fixed notation
    auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return v;
    double r = 0.0;
    std::from_chars(tampon, fin, r);
    return r;
}

}  // namespace detail

namespace {

// Reads Produit records from a stepped PRODUIT_SELECT statement. Columns are found by
// name once per query, so an older database's column order reads alike.
class LecteurProduit {
public:
    explicit LecteurProduit(const db::Requete& stmt) : m_stmt(stmt) {
        static constexpr const char* NOMS[] = {"id",
                                               "sku",
                                               "nom",
                                               "category_id",
                                               "marque",
                                               "modele_compatible",
                                               "prix_achat",
                                               "prix_vente",
                                               "quantite",
                                               "seuil_alerte",
                                               "qr_path",
                                               "code_barres",
                                               "date_creation",
                                               "categorie",
                                               "archive"};
        std::vector<std::string> presents;
        for (int c = 0; c < stmt.nb_colonnes(); ++c)
            presents.push_back(stmt.nom_colonne(c));
        for (std::size_t i = 0; i < std::size(NOMS); ++i) {
            auto it = std::find(presents.begin(), presents.end(), NOMS[i]);
            if (it == presents.end())
                throw db::ErreurBase(db::ErreurBase::Genre::requete,
                                     db::phrase_erreur(db::ErreurBase::Genre::requete, "",
                                                       std::string("colonne ") + NOMS[i]));
            m_pos[i] = static_cast<int>(it - presents.begin());
        }
        // A query that leaves the wholesale price out reads products without one.
        auto gros = std::find(presents.begin(), presents.end(), "prix_gros");
        m_gros = gros == presents.end() ? -1 : static_cast<int>(gros - presents.begin());
    }

    Produit lire() const {
        Produit p;
        p.id = entier(0);
        p.sku = texte(1).value_or("");
        p.nom = texte(2).value_or("");
        if (!nul(3))
            p.category_id = entier(3);
        p.marque = texte(4);
        p.modele_compatible = texte(5);
        p.prix_achat = reel(6);  // a missing price counts as 0
        p.prix_vente = reel(7);
        p.quantite = entier(8);
        p.seuil_alerte = entier(9);
        p.qr_path = texte(10);
        p.code_barres = texte(11);
        p.date_creation = texte(12);
        p.categorie = texte(13);
        p.archive = entier(14) != 0;
        p.marge = detail::arrondi_centime(p.prix_vente - p.prix_achat);
        if (m_gros >= 0 && !m_stmt.est_null(m_gros))
            p.prix_gros = m_stmt.reel(m_gros);
        return p;
    }

private:
    bool nul(int i) const { return m_stmt.est_null(m_pos[i]); }
    std::int64_t entier(int i) const { return m_stmt.entier(m_pos[i]); }
    double reel(int i) const { return m_stmt.reel(m_pos[i]); }
    std::optional<std::string> texte(int i) const {
        db::Valeur v = m_stmt.valeur(m_pos[i]);
        if (auto t = std::get_if<std::string>(&v))
            return std::move(*t);
        if (std::holds_alternative<std::monostate>(v))
            return std::nullopt;
        return m_stmt.texte(m_pos[i]);
    }

    const db::Requete& m_stmt;
    int m_pos[15];
    int m_gros = -1;
};

// Every product the statement reads, through the stmt's own columns.
std::vector<Produit> lire_produits(db::Requete& stmt) {
    std::vector<Produit> liste;
    const LecteurProduit lecteur(stmt);
    while (stmt.suivante())
        liste.push_back(lecteur.lire());
    return liste;
}

template <class... A>
std::vector<Produit> produits(const std::string& sql, const A&... args) {
    return db::db_lecture([&](db::Curseur& cur) {
        auto stmt = cur.requete(sql, args...);
        return lire_produits(stmt);
    });
}

template <class... A>
std::optional<Produit> un_produit(const std::string& sql, const A&... args) {
    auto liste = produits(sql, args...);
    if (liste.empty())
        return std::nullopt;
    return std::move(liste.front());
}

// Refuses a maker code that an active product other than `sauf` answers to.
void verifier_code_libre(db::Curseur& cur, const std::string& code,
                         std::optional<std::int64_t> sauf) {
    const std::vector<std::string> conflits = codes_barres::codes_en_conflit(code);
    // The active products' maker code index serves it (ids start at 1: 0 excludes none).
    std::string sql =
        "SELECT nom, sku FROM products WHERE archive = 0 AND id <> COALESCE(?, 0) AND "
        "code_barres IN (?";
    for (std::size_t i = 1; i < conflits.size(); ++i)
        sql += ", ?";
    sql += ") ORDER BY id LIMIT 1";
    db::Requete stmt = cur.requete(sql);
    stmt.lier(1, sauf);
    for (std::size_t i = 0; i < conflits.size(); ++i)
        stmt.lier(static_cast<int>(i) + 2, conflits[i]);
    if (stmt.suivante())
        throw ErreurMetier("Le code-barres « " + code + " » est déjà utilisé par « " +
                           stmt.texte(0) + " » (" + stmt.texte(1) + ").");
}

void maj_recherche(db::Curseur& cur, std::int64_t product_id) {
    auto l =
        cur.un("SELECT nom, sku, marque, modele_compatible, code_barres FROM products WHERE id = ?",
               product_id);
    if (!l)
        return;
    cur.executer("UPDATE products SET recherche = ? WHERE id = ?",
                 detail::texte_recherche(l->texte("nom"), l->texte("sku"), l->texte("marque"),
                                         l->texte("modele_compatible"), l->texte("code_barres")),
                 product_id);
}

// WHERE clause over `products` of a catalogue filter (fixed texts only) and the values it
// binds, in order. Without a category, the (archive, nom, id, recherche) index covers it:
// counts and windows walk that index alone, in name order, and never the table.
std::pair<std::string, std::vector<db::Valeur>> condition(const FiltreCatalogue& filtre) {
    const std::string cherche = texte::trim(texte::replier(filtre.recherche));
    std::string sql = "WHERE archive = ?";
    std::vector<db::Valeur> valeurs{std::int64_t{filtre.archives ? 1 : 0}};
    if (!cherche.empty()) {
        // A plain substring test: the user's "%" and "_" mean themselves, escaped. The
        // folded text has no upper case, so no engine's case rule matters.
        sql += " AND recherche LIKE '%' || ? || '%' ESCAPE '!'";
        valeurs.emplace_back(db::magasin::motif_like(cherche));
    }
    if (filtre.category_id && *filtre.category_id != 0) {
        sql += " AND category_id = ?";
        valeurs.emplace_back(*filtre.category_id);
    }
    return {sql, valeurs};
}

std::int64_t numero_sku_suivant() {
    return db::db_lecture([](db::Curseur& cur) {
        return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM products").value_or(0) + 1;
    });
}

}  // namespace

std::vector<Categorie> lister_categories() {
    return db::db_lecture([](db::Curseur& cur) {
        std::vector<Categorie> liste;
        for (const db::Ligne& l : cur.tous("SELECT id, nom FROM categories ORDER BY ordre, id"))
            liste.push_back({l.entier("id"), l.texte("nom")});
        return liste;
    });
}

std::int64_t ajouter_categorie(const std::string& nom) {
    return db::db_cursor([&](db::Curseur& cur) {
        // An existing name yields its own id, so the caller always gets a usable one.
        if (auto id = cur.scalaire<std::int64_t>("SELECT id FROM categories WHERE nom = ?", nom))
            return *id;
        // A new category comes last in the shop's order.
        return cur.inserer(
            "INSERT INTO categories (nom, ordre) VALUES (?, (SELECT COALESCE(MAX(ordre), 0) + 1"
            " FROM categories)) RETURNING id",
            nom);
    });
}

std::string generer_sku() {
    return detail::format_sku(numero_sku_suivant());
}

std::pair<std::int64_t, std::string> creer_produit(
    const std::string& nom, std::optional<std::int64_t> category_id, const std::string& marque,
    const std::string& modele_compatible, double prix_achat, double prix_vente,
    std::int64_t quantite, std::optional<std::int64_t> seuil_alerte,
    const std::optional<std::string>& sku, const std::optional<std::string>& code_barres) {
    bornes::verifier_montant(prix_achat, "le prix d'achat");
    bornes::verifier_montant(prix_vente, "le prix de vente");
    if (quantite > bornes::QUANTITE_MAX)
        throw ErreurMetier("Quantité invalide : le stock initial est d'au plus 1 000 000.");
    const bool sku_donne = sku && !sku->empty();
    // Numbered like generer_sku, in its own scope before the insertion.
    std::int64_t numero = sku_donne ? 0 : numero_sku_suivant();
    std::string code_sku = sku_donne ? *sku : detail::format_sku(numero);
    const std::int64_t seuil = seuil_alerte.value_or(config::SEUIL_ALERTE_DEFAUT);
    std::optional<std::string> barres;
    if (code_barres && !code_barres->empty())
        barres = *code_barres;

    return db::db_cursor([&](db::Curseur& cur) {
        if (barres)
            verifier_code_libre(cur, *barres, std::nullopt);
        if (!sku_donne) {
            // The count-based number repeats after deletions: move on to the next free
            // one. A SKU given by the caller is kept and may fail as a duplicate.
            while (cur.un("SELECT 1 FROM products WHERE sku = ?", code_sku))
                code_sku = detail::format_sku(++numero);
        }
        const std::string maintenant = horloge::maintenant_iso();
        const std::int64_t id = cur.inserer(
            "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, prix_achat, "
            "prix_vente, quantite, seuil_alerte, code_barres, date_creation, recherche) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            code_sku, nom, category_id, marque, modele_compatible, prix_achat, prix_vente, quantite,
            seuil, barres, maintenant,
            detail::texte_recherche(nom, code_sku, marque, modele_compatible, barres.value_or("")));
        if (quantite > 0)
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
                "VALUES (?, 'entree', ?, 'Stock initial', ?)",
                id, quantite, maintenant);
        return std::pair{id, code_sku};
    });
}

void maj_qr_path(std::int64_t product_id, const std::string& qr_path) {
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("UPDATE products SET qr_path = ? WHERE id = ?", qr_path, product_id);
    });
}

void maj_qr_paths(const std::vector<std::pair<std::int64_t, std::string>>& chemins) {
    if (chemins.empty())
        return;
    db::db_cursor([&](db::Curseur& cur) {
        auto maj = cur.requete("UPDATE products SET qr_path = ? WHERE id = ?");
        for (const auto& [id, chemin] : chemins)
            db::Curseur::relancer(maj, chemin, id);
    });
}

namespace {
// Once received, a product's cost is the weighted average its receptions made: a new
// figure typed in the form would break it without a trace. The form passes the cost it
// shows; the same figure is no change.
void verifier_cout_libre(db::Curseur& cur, std::int64_t product_id, std::optional<double> cout) {
    auto actuel = cur.scalaire<double>("SELECT prix_achat FROM products WHERE id = ?", product_id);
    if (!actuel || (cout && detail::arrondi_centime(*cout) == detail::arrondi_centime(*actuel)))
        return;
    if (db::receptions::deja_recu(cur, product_id))
        throw ErreurMetier(
            "Le coût de ce produit suit ses réceptions : corrigez-le par un ajustement de coût, "
            "avec son motif.");
}
}  // namespace

void modifier_produit(std::int64_t product_id, const Champs& champs) {
    if (champs.empty())
        return;
    // A stock written whole would undo the sales made since it was read: it changes only
    // by movements (a receipt, a count).
    if (champs.count("quantite"))
        throw ErreurMetier("Le stock se corrige par une entrée de stock ou un inventaire.");
    db::db_cursor([&](db::Curseur& cur) {
        // Column names come from the caller: only names of real columns reach the SQL.
        const std::set<std::string> colonnes = migrations::colonnes(cur, "products");
        std::string sql = "UPDATE products SET ";
        bool premier = true;
        for (const auto& [nom, valeur] : champs) {
            if (!colonnes.count(nom))
                throw db::ErreurBase(db::ErreurBase::Genre::requete,
                                     db::phrase_erreur(db::ErreurBase::Genre::requete, "",
                                                       "colonne inconnue : " + nom),
                                     "no such column: " + nom);
            if (nom == "prix_achat" || nom == "prix_vente" || nom == "prix_gros") {
                if (const double* v = std::get_if<double>(&valeur))
                    bornes::verifier_montant(*v, nom == "prix_achat"   ? "le prix d'achat"
                                                 : nom == "prix_vente" ? "le prix de vente"
                                                                       : "le prix de gros");
            }
            if (nom == "prix_achat")
                verifier_cout_libre(cur, product_id, db::en_reel(valeur));
            sql += (premier ? "\"" : ", \"") + nom + "\" = ?";
            premier = false;
        }
        sql += " WHERE id = ?";

        Champs valeurs = champs;
        if (auto it = valeurs.find("code_barres"); it != valeurs.end()) {
            const std::string* code = std::get_if<std::string>(&it->second);
            if (code && code->empty())
                it->second = std::monostate{};  // stored as NULL, as creer_produit does
            else if (code &&
                     cur.un("SELECT 1 FROM products WHERE id = ? AND archive = 0", product_id))
                verifier_code_libre(cur, *code, product_id);
        }
        db::Requete stmt = cur.requete(sql);
        int i = 1;
        for (const auto& [nom, valeur] : valeurs)
            stmt.lier(i++, valeur);
        stmt.lier(i, product_id);
        stmt.executer();
        maj_recherche(cur, product_id);
    });
}

namespace {
bool vendu(db::Curseur& cur, std::int64_t product_id) {
    return cur.un("SELECT 1 FROM sale_items WHERE product_id = ? LIMIT 1", product_id).has_value();
}
}  // namespace

bool produit_deja_vendu(std::int64_t product_id) {
    return db::db_cursor([&](db::Curseur& cur) { return vendu(cur, product_id); });
}

Suppression supprimer_produit(std::int64_t product_id) {
    return db::db_cursor([&](db::Curseur& cur) {
        // Sales, receipts and reports read their lines through the product: a sold
        // product stays, out of the catalogue.
        if (vendu(cur, product_id) || db::receptions::deja_recu(cur, product_id)) {
            cur.executer("UPDATE products SET archive = 1 WHERE id = ?", product_id);
            return Suppression::archive;
        }
        // Received products are kept like sold ones; a draft only loses its line.
        cur.executer("DELETE FROM reception_items WHERE product_id = ?", product_id);
        cur.executer("DELETE FROM cost_adjustments WHERE product_id = ?", product_id);
        cur.executer("DELETE FROM stock_movements WHERE product_id = ?", product_id);
        cur.executer("DELETE FROM products WHERE id = ?", product_id);
        return Suppression::supprime;
    });
}

void restaurer_produit(std::int64_t product_id) {
    db::db_cursor([&](db::Curseur& cur) {
        auto code = cur.scalaire<std::string>(
            "SELECT code_barres FROM products WHERE id = ? AND archive = 1", product_id);
        if (code && !code->empty())
            verifier_code_libre(cur, *code, product_id);
        cur.executer("UPDATE products SET archive = 0 WHERE id = ?", product_id);
    });
}

namespace detail {

namespace {
// Binds the filter's values, in order, then the `autres` after them.
template <class... A>
db::Requete sur_filtre(db::Curseur& cur, const std::string& sql,
                       const std::vector<db::Valeur>& valeurs, const A&... autres) {
    db::Requete stmt = cur.requete(sql);
    int i = 1;
    for (const db::Valeur& v : valeurs)
        stmt.lier(i++, v);
    (stmt.lier(i++, autres), ...);
    return stmt;
}
}  // namespace

std::int64_t compter_produits(db::Curseur& cur, const FiltreCatalogue& filtre) {
    const auto [where, valeurs] = condition(filtre);
    db::Requete stmt = sur_filtre(cur, "SELECT COUNT(*) FROM products " + where, valeurs);
    stmt.suivante();
    return stmt.entier(0);
}

std::vector<Produit> page_produits(db::Curseur& cur, const FiltreCatalogue& filtre,
                                   std::int64_t debut, std::int64_t nombre) {
    const auto [where, valeurs] = condition(filtre);
    // The window is chosen on the index alone; only its rows are read from the table.
    const std::string sql = std::string(PRODUIT_SELECT) +
                            "WHERE p.id IN (SELECT id FROM products " + where +
                            " ORDER BY nom, id LIMIT ? OFFSET ?) ORDER BY p.nom, p.id";
    // No bound: a limit no store reaches (a negative one is refused by some engines).
    db::Requete stmt = sur_filtre(cur, sql, valeurs,
                                  nombre < 0 ? std::numeric_limits<std::int64_t>::max() : nombre,
                                  std::max<std::int64_t>(debut, 0));
    return lire_produits(stmt);
}

std::optional<std::int64_t> rang_produit(db::Curseur& cur, const FiltreCatalogue& filtre,
                                         std::int64_t product_id) {
    const auto [where, valeurs] = condition(filtre);
    db::Requete lu =
        sur_filtre(cur, "SELECT nom FROM products " + where + " AND id = ?", valeurs, product_id);
    if (!lu.suivante())
        return std::nullopt;
    const std::string nom = lu.texte(0);
    // Rows before it in (nom, id) order.
    db::Requete avant = sur_filtre(
        cur, "SELECT COUNT(*) FROM products " + where + " AND (nom < ? OR (nom = ? AND id < ?))",
        valeurs, nom, nom, product_id);
    avant.suivante();
    return avant.entier(0);
}

}  // namespace detail

std::int64_t compter_produits(const FiltreCatalogue& filtre) {
    return db::db_lecture([&](db::Curseur& cur) { return detail::compter_produits(cur, filtre); });
}

std::vector<Produit> page_produits(const FiltreCatalogue& filtre, std::int64_t debut,
                                   std::int64_t nombre) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::page_produits(cur, filtre, debut, nombre); });
}

std::optional<std::int64_t> rang_produit(const FiltreCatalogue& filtre, std::int64_t product_id) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::rang_produit(cur, filtre, product_id); });
}

std::vector<Produit> lister_produits(const std::string& recherche,
                                     std::optional<std::int64_t> category_id) {
    return page_produits({recherche, category_id, false}, 0, -1);
}

std::optional<Produit> produit_par_sku(const std::string& sku) {
    return un_produit(std::string(detail::PRODUIT_SELECT) + "WHERE p.sku = ?", texte::trim(sku));
}

std::optional<CodeTrouve> chercher_code(const std::optional<std::string>& code) {
    const std::string propre = code ? texte::trim(*code) : std::string();
    if (propre.empty())
        return std::nullopt;
    // At most three stored forms (the code itself first); the missing ones bind NULL,
    // which matches nothing. The SKU and code indexes serve it.
    std::vector<std::string> formes = codes_barres::formes_stockees(propre);
    std::optional<std::string> f2, f3;
    if (formes.size() > 1)
        f2 = formes[1];
    if (formes.size() > 2)
        f3 = formes[2];
    // One index probe per term; the few rows found are put in id order here.
    static const std::string SQL = std::string(detail::PRODUIT_SELECT) +
                                   "WHERE p.sku = ? OR p.code_barres = ? "
                                   "OR p.code_barres = ? OR p.code_barres = ?";
    auto trouves = produits(SQL, propre, propre, f2, f3);
    // Archived products are left out here, not in SQL: a test on `archive` there would
    // lead the engine to the catalogue's index and a walk over every active product.
    std::erase_if(trouves, [](const Produit& p) { return p.archive; });
    if (trouves.empty())
        return std::nullopt;
    std::sort(trouves.begin(), trouves.end(),
              [](const Produit& a, const Produit& b) { return a.id < b.id; });
    auto exact = [&](const Produit& p) { return p.sku == propre || p.code_barres == propre; };
    const auto n_exacts = std::count_if(trouves.begin(), trouves.end(), exact);
    CodeTrouve resultat;
    if (n_exacts > 0) {
        resultat.produit = *std::find_if(trouves.begin(), trouves.end(), exact);
        resultat.nombre = n_exacts;
    } else {
        resultat.produit = trouves.front();
        resultat.nombre = static_cast<std::int64_t>(trouves.size());
    }
    return resultat;
}

std::optional<Produit> produit_par_code(const std::optional<std::string>& code) {
    auto trouve = chercher_code(code);
    if (!trouve)
        return std::nullopt;
    return std::move(trouve->produit);
}

std::optional<Produit> produit_par_id(std::int64_t product_id) {
    return un_produit(std::string(detail::PRODUIT_SELECT) + "WHERE p.id = ?", product_id);
}

std::vector<Produit> produits_en_alerte() {
    return db::db_lecture([](db::Curseur& cur) { return detail::produits_en_alerte(cur); });
}

std::vector<Produit> detail::produits_en_alerte(db::Curseur& cur) {
    auto stmt = cur.requete(std::string(detail::PRODUIT_SELECT) +
                            "WHERE p.archive = 0 AND p.quantite <= p.seuil_alerte "
                            "ORDER BY p.quantite, p.id");
    return lire_produits(stmt);
}

}  // namespace models
