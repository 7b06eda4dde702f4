#include "database/models.h"

#include <sqlite3.h>

#include <charconv>
#include <iterator>
#include <set>

#include "base/bornes.h"
#include "base/config.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/migrations.h"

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
    explicit LecteurProduit(const SQLite::Statement& stmt) : m_stmt(stmt) {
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
                                               "categorie"};
        for (std::size_t i = 0; i < std::size(NOMS); ++i)
            m_pos[i] = stmt.getColumnIndex(NOMS[i]);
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
        p.marge = detail::arrondi_centime(p.prix_vente - p.prix_achat);
        return p;
    }

private:
    SQLite::Column col(int i) const { return m_stmt.getColumn(m_pos[i]); }
    bool nul(int i) const { return col(i).isNull(); }
    std::int64_t entier(int i) const { return col(i).getInt64(); }
    double reel(int i) const { return col(i).getDouble(); }
    std::optional<std::string> texte(int i) const {
        SQLite::Column c = col(i);
        if (c.isNull())
            return std::nullopt;
        return std::string(c.getText(), static_cast<std::size_t>(c.getBytes()));
    }

    const SQLite::Statement& m_stmt;
    int m_pos[14];
};

template <class... A>
std::vector<Produit> produits(const std::string& sql, const A&... args) {
    return db::db_lecture([&](db::Curseur& cur) {
        std::vector<Produit> liste;
        auto stmt = cur.requete(sql, args...);
        const LecteurProduit lecteur(stmt);
        while (stmt.executeStep())
            liste.push_back(lecteur.lire());
        return liste;
    });
}

template <class... A>
std::optional<Produit> un_produit(const std::string& sql, const A&... args) {
    auto liste = produits(sql, args...);
    if (liste.empty())
        return std::nullopt;
    return std::move(liste.front());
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
        for (const db::Ligne& l : cur.tous("SELECT id, nom FROM categories ORDER BY nom, id"))
            liste.push_back({l.entier("id"), l.texte("nom")});
        return liste;
    });
}

std::int64_t ajouter_categorie(const std::string& nom) {
    return db::db_cursor([&](db::Curseur& cur) {
        // An existing name yields its own id, so the caller always gets a usable one.
        if (auto id = cur.scalaire<std::int64_t>("SELECT id FROM categories WHERE nom = ?", nom))
            return *id;
        cur.executer("INSERT INTO categories (nom) VALUES (?)", nom);
        return cur.dernier_id();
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
        if (!sku_donne) {
            // The count-based number repeats after deletions: move on to the next free
            // one. A SKU given by the caller is kept and may fail as a duplicate.
            while (cur.un("SELECT 1 FROM products WHERE sku = ?", code_sku))
                code_sku = detail::format_sku(++numero);
        }
        const std::string maintenant = horloge::maintenant_iso();
        cur.executer(
            "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, prix_achat, "
            "prix_vente, quantite, seuil_alerte, code_barres, date_creation) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            code_sku, nom, category_id, marque, modele_compatible, prix_achat, prix_vente, quantite,
            seuil, barres, maintenant);
        const std::int64_t id = cur.dernier_id();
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

void modifier_produit(std::int64_t product_id, const Champs& champs) {
    if (champs.empty())
        return;
    db::db_cursor([&](db::Curseur& cur) {
        // Column names come from the caller: only names of real columns reach the SQL.
        const std::set<std::string> colonnes = migrations::detail::colonnes(cur, "products");
        std::string sql = "UPDATE products SET ";
        bool premier = true;
        for (const auto& [nom, valeur] : champs) {
            if (!colonnes.count(nom))
                throw SQLite::Exception("no such column: " + nom, SQLITE_ERROR);
            if (nom == "prix_achat" || nom == "prix_vente") {
                if (const double* v = std::get_if<double>(&valeur))
                    bornes::verifier_montant(
                        *v, nom == "prix_achat" ? "le prix d'achat" : "le prix de vente");
            }
            sql += (premier ? "\"" : ", \"") + nom + "\" = ?";
            premier = false;
        }
        sql += " WHERE id = ?";
        SQLite::Statement stmt(cur.connexion(), sql);
        int i = 1;
        for (const auto& [nom, valeur] : champs)
            db::Curseur::lier(stmt, i++, valeur);
        db::Curseur::lier(stmt, i, product_id);
        stmt.exec();
    });
}

void supprimer_produit(std::int64_t product_id) {
    db::db_cursor([&](db::Curseur& cur) {
        // Returned lines go with the sale lines they name; the returns keep their totals,
        // as the sales do.
        cur.executer(
            "DELETE FROM return_items WHERE sale_item_id IN "
            "(SELECT id FROM sale_items WHERE product_id = ?)",
            product_id);
        cur.executer("DELETE FROM sale_items WHERE product_id = ?", product_id);
        cur.executer("DELETE FROM stock_movements WHERE product_id = ?", product_id);
        cur.executer("DELETE FROM products WHERE id = ?", product_id);
    });
}

std::vector<Produit> lister_produits(const std::string& recherche,
                                     std::optional<std::int64_t> category_id) {
    // The user's text stays a bound value; its "%" and "_" keep their LIKE meaning.
    static const std::string RECHERCHE =
        "(p.nom LIKE '%' || ?1 || '%' OR p.sku LIKE '%' || ?1 || '%' "
        "OR p.marque LIKE '%' || ?1 || '%' OR p.modele_compatible LIKE '%' || ?1 || '%' "
        "OR p.code_barres LIKE '%' || ?1 || '%')";
    static const std::string ORDRE = " ORDER BY p.nom, p.id";
    const std::string base = detail::PRODUIT_SELECT;
    const bool filtre_categorie = category_id && *category_id != 0;

    if (!recherche.empty() && filtre_categorie)
        return produits(base + "WHERE " + RECHERCHE + " AND p.category_id = ?2" + ORDRE, recherche,
                        *category_id);
    if (!recherche.empty())
        return produits(base + "WHERE " + RECHERCHE + ORDRE, recherche);
    if (filtre_categorie)
        return produits(base + "WHERE p.category_id = ?1" + ORDRE, *category_id);
    return produits(base + ORDRE);
}

std::optional<Produit> produit_par_sku(const std::string& sku) {
    return un_produit(std::string(detail::PRODUIT_SELECT) + "WHERE p.sku = ?", texte::trim(sku));
}

std::optional<Produit> produit_par_code(const std::optional<std::string>& code) {
    const std::string propre = code ? texte::trim(*code) : std::string();
    if (propre.empty())
        return std::nullopt;
    return un_produit(
        std::string(detail::PRODUIT_SELECT) + "WHERE p.sku = ?1 OR p.code_barres = ?1 LIMIT 1",
        propre);
}

std::optional<Produit> produit_par_id(std::int64_t product_id) {
    return un_produit(std::string(detail::PRODUIT_SELECT) + "WHERE p.id = ?", product_id);
}

std::vector<Produit> produits_en_alerte() {
    return produits(std::string(detail::PRODUIT_SELECT) +
                    "WHERE p.quantite <= p.seuil_alerte ORDER BY p.quantite, p.id");
}

}  // namespace models
