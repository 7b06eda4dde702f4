#pragma once

// What the write benchmarks' floors share: a cart of five products on a fresh store, and
// the raw SQLite C API statements the program's sale runs, written once here so that each
// floor differs from the others only by what its own work adds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/horloge.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"

namespace bench {

// A fresh store in `maison` with five products, each stocked at the most a product may
// hold (enough for every iteration), and a cart of one to three of each.
inline std::vector<sales::LignePanier> panier_de_cinq(const std::filesystem::path& maison) {
    std::filesystem::remove_all(maison);
    config::charger(maison);
    db::init_db();
    std::vector<sales::LignePanier> lignes;
    for (int i = 1; i <= 5; ++i)
        lignes.push_back({models::creer_produit("Produit " + std::to_string(i), 1, "Acme", "",
                                                1000.0 * i, 1500.0 * i, 1'000'000)
                              .first,
                          i % 3 + 1, 1500.0 * i});
    return lignes;
}

inline double total_du(const std::vector<sales::LignePanier>& lignes) {
    double total = 0.0;
    for (const auto& l : lignes)
        total += static_cast<double>(l.quantite) * l.prix_unitaire;
    return total;
}

inline void executer(sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
}

// The store opened as the program opens it, a write transaction begun.
inline sqlite3* ouvrir_transaction() {
    sqlite3* base = nullptr;
    sqlite3_open_v2(config::DB_PATH.c_str(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(base, db::BUSY_TIMEOUT_MS);
    sqlite3_exec(base, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr);
    return base;
}

inline void valider_et_fermer(sqlite3* base) {
    sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(base);
}

// Each line's stock checked and its cost read, as the sale does before writing.
inline std::vector<double> lire_stocks(sqlite3* base, const std::vector<sales::LignePanier>& lignes,
                                       benchmark::State& state) {
    sqlite3_stmt* lecture = nullptr;
    sqlite3_prepare_v2(base, "SELECT nom, quantite, prix_achat FROM products WHERE id = ?", -1,
                       &lecture, nullptr);
    std::vector<double> couts;
    for (const auto& l : lignes) {
        sqlite3_bind_int64(lecture, 1, l.product_id);
        if (sqlite3_step(lecture) != SQLITE_ROW || sqlite3_column_int64(lecture, 1) < l.quantite)
            state.SkipWithError("stock");
        couts.push_back(sqlite3_column_double(lecture, 2));
        sqlite3_reset(lecture);
    }
    sqlite3_finalize(lecture);
    return couts;
}

// Per line of sale `id`: its sale line, its stock decrement and its movement.
inline void ecrire_lignes(sqlite3* base, sqlite3_int64 id,
                          const std::vector<sales::LignePanier>& lignes,
                          const std::vector<double>& couts) {
    const std::string motif = "Vente #" + std::to_string(id);
    sqlite3_stmt *article = nullptr, *baisse = nullptr, *mouvement = nullptr;
    sqlite3_prepare_v2(base,
                       "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, "
                       "cout_unitaire, sous_total) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &article, nullptr);
    sqlite3_prepare_v2(base, "UPDATE products SET quantite = quantite - ? WHERE id = ?", -1,
                       &baisse, nullptr);
    sqlite3_prepare_v2(base,
                       "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
                       "VALUES (?, 'sortie', ?, ?, ?)",
                       -1, &mouvement, nullptr);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        sqlite3_bind_int64(article, 1, id);
        sqlite3_bind_int64(article, 2, l.product_id);
        sqlite3_bind_int64(article, 3, l.quantite);
        sqlite3_bind_double(article, 4, l.prix_unitaire);
        sqlite3_bind_double(article, 5, couts[i]);
        sqlite3_bind_double(article, 6, static_cast<double>(l.quantite) * l.prix_unitaire);
        executer(article);
        sqlite3_bind_int64(baisse, 1, l.quantite);
        sqlite3_bind_int64(baisse, 2, l.product_id);
        executer(baisse);
        sqlite3_bind_int64(mouvement, 1, l.product_id);
        sqlite3_bind_int64(mouvement, 2, l.quantite);
        sqlite3_bind_text(mouvement, 3, motif.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(mouvement, 4, horloge::maintenant_iso().c_str(), -1, SQLITE_TRANSIENT);
        executer(mouvement);
    }
    sqlite3_finalize(article);
    sqlite3_finalize(baisse);
    sqlite3_finalize(mouvement);
}

}  // namespace bench
