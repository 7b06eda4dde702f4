#pragma once

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "base/config.h"
#include "database/db.h"
#include "database/pg_connexion.h"
#include "support/dossiers.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

namespace test {

// What openpyxl reads in the workbook: "Feuille!A1" -> "type:valeur",
// "Feuille!A1#style", "Feuille!A#largeur", "Feuille#lignes", "#feuilles".
inline std::map<std::string, std::string> lire_classeur(const std::filesystem::path& chemin) {
    std::string commande = "PYTHONIOENCODING=utf-8 " POS_TEST_PYTHON " '" +
                           (test::dossier_source() / "tests/core/lire_classeur.py").string() +
                           "' '" + chemin.string() + "' 2>&1";
    FILE* sortie = popen(commande.c_str(), "r");
    EXPECT_NE(sortie, nullptr);
    std::string texte;
    char tampon[4096];
    while (sortie && fgets(tampon, sizeof tampon, sortie))
        texte += tampon;
    int statut = sortie ? pclose(sortie) : -1;
    EXPECT_EQ(statut, 0) << texte;
    std::map<std::string, std::string> faits;
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) {
        auto tab = l.find('\t');
        if (tab != std::string::npos)
            faits[l.substr(0, tab)] = l.substr(tab + 1);
    }
    return faits;
}

// A store filled by plain inserts: products, sales and their lines exactly as given,
// without the rules of recording a sale (so any stored shape can be set up).
class AvecVentes : public AvecBase {
protected:
    std::int64_t produit(const std::string& sku, const std::string& nom, double prix_achat) {
        return db::db_cursor([&](db::Curseur& cur) {
            return cur.inserer(
                "INSERT INTO products (sku, nom, prix_achat, prix_vente, quantite)"
                " VALUES (?, ?, ?, 0, 100) RETURNING id",
                sku, nom, prix_achat);
        });
    }

    std::int64_t vente(const std::string& date, double total,
                       const std::optional<std::string>& mode = "Espèces",
                       const std::optional<std::string>& vendeur = "admin") {
        return db::db_cursor([&](db::Curseur& cur) {
            return cur.inserer(
                "INSERT INTO sales (date, total, mode_paiement, vendeur) VALUES (?,?,?,?) "
                "RETURNING id",
                date, total, mode, vendeur);
        });
    }

    // A line of quantity x unit price, with its frozen unit cost.
    void ligne(std::int64_t vente_id, std::int64_t produit_id, std::int64_t quantite,
               double prix_unitaire, double cout_unitaire = 0) {
        db::db_cursor([&](db::Curseur& cur) {
            cur.executer(
                "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire,"
                " cout_unitaire, sous_total) VALUES (?,?,?,?,?,?)",
                vente_id, produit_id, quantite, prix_unitaire, cout_unitaire,
                static_cast<double>(quantite) * prix_unitaire);
        });
    }

    // A sale of one line, its total being the line's subtotal.
    std::int64_t vente_simple(const std::string& date, std::int64_t produit_id,
                              std::int64_t quantite, double prix_unitaire,
                              double cout_unitaire = 0) {
        std::int64_t id = vente(date, static_cast<double>(quantite) * prix_unitaire);
        ligne(id, produit_id, quantite, prix_unitaire, cout_unitaire);
        return id;
    }

    void executer(const std::string& sql) {
        db::db_cursor([&](db::Curseur& cur) { cur.executer(sql); });
    }

    // The product row goes while its lines stay behind, as a store written without
    // foreign-key enforcement can hold.
    void orpheliner(std::int64_t produit_id) {
        if (test::sur_serveur()) {
            // The server checks references through triggers a replica's session skips.
            db::pg::Lien brut(config::BASE);
            brut.executer(
                "SET session_replication_role = replica; DELETE FROM products WHERE id = " +
                std::to_string(produit_id));
            return;
        }
        SQLite::Database brut(config::DB_PATH, SQLite::OPEN_READWRITE);
        brut.exec("PRAGMA foreign_keys = OFF");
        SQLite::Statement st(brut, "DELETE FROM products WHERE id = ?");
        st.bind(1, static_cast<int64_t>(produit_id));
        st.exec();
    }
};

}  // namespace test
