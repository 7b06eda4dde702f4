#pragma once

// A catalogue of many products for the benchmarks of the products screen and its reads:
// ten families of names ("sil" finds one product in ten), odd products carrying a 12-digit
// maker code. Each store is written once per run, in a folder of this process.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "base/config.h"
#include "database/db.h"
#include "database/models.h"

namespace bench {

inline const char* const FAMILLES[] = {
    "Coque silicone",  "Câble USB-C",      "Chargeur rapide", "Écouteurs",  "Verre trempé",
    "Support voiture", "Batterie externe", "Housse cuir",     "Adaptateur", "Stylet"};

// The maker code of an odd product; its labels print it as EAN-13.
inline std::string code_stocke(int i) {
    char code[32];
    std::snprintf(code, sizeof code, "76%010d", i);
    return code;
}

inline std::filesystem::path racine() {
    return std::filesystem::temp_directory_path() /
           ("vimarda-bench-catalogue-" + std::to_string(getpid()));
}

// A store of `n` products, made the current one.
inline void magasin(int n) {
    static std::map<int, std::filesystem::path> bases;
    auto it = bases.find(n);
    if (it == bases.end()) {
        std::filesystem::path maison = racine() / std::to_string(n);
        std::filesystem::remove_all(maison);
        config::charger(maison);
        db::init_db();
        db::db_cursor([n](db::Curseur& cur) {
            auto stmt = cur.requete(
                "INSERT INTO products (sku, nom, category_id, marque, modele_compatible, "
                "prix_achat, prix_vente, quantite, seuil_alerte, code_barres, date_creation, "
                "recherche) VALUES (?, ?, ?, 'Acme', ?, 900, 1500, 10, 5, ?, "
                "'2026-01-10T09:00:00', ?)");
            char sku[32];
            for (int i = 1; i <= n; ++i) {
                std::snprintf(sku, sizeof sku, "ACC-%04d", i);
                const std::string nom = std::string(FAMILLES[i % 10]) + " " + std::to_string(i);
                const std::string modele = "Galaxy A" + std::to_string(i % 90);
                const std::string code = i % 2 ? code_stocke(i) : "";
                db::Curseur::relancer(
                    stmt, sku, nom, i % 8 + 1, modele, i % 2 ? std::optional(code) : std::nullopt,
                    models::detail::texte_recherche(nom, sku, "Acme", modele, code));
            }
        });
        it = bases.emplace(n, config::DB_PATH).first;
    }
    config::DB_PATH = it->second;
}

}  // namespace bench
