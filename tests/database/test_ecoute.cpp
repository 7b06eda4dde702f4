// Which statements announce a change to the other tills.
#include <gtest/gtest.h>

#include "database/ecoute.h"

using db::Sujet;
using db::detail::sujets_ecriture;

// Each case pairs a statement with the topics sujets_ecriture must return, compared as a vector
// and so in that order (stock before catalogue). The cases show that letter case does not matter,
// that a write to sales announces nothing, and that a row-locking SELECT or a table name inside a
// string literal is not taken for a write.
TEST(SujetsEcriture, ChaqueEcritureAnnonceCeQuElleChange) {
    const struct {
        const char* sql;
        std::vector<Sujet> sujets;
    } cas[] = {
        {"UPDATE products SET quantite = quantite - ? WHERE id = ? AND quantite >= ?",
         {Sujet::stock}},
        {"UPDATE products SET nom = ?, quantite = ? WHERE id = ?",
         {Sujet::stock, Sujet::catalogue}},
        {"update products set prix_vente = ? where id = ?", {Sujet::catalogue}},
        {"INSERT INTO products (nom) VALUES (?) RETURNING id", {Sujet::stock, Sujet::catalogue}},
        {"INSERT INTO stock_movements (product_id) VALUES (?)", {Sujet::stock}},
        {"DELETE FROM categories WHERE id = ?", {Sujet::catalogue}},
        {"INSERT INTO settings (cle, valeur) VALUES (?, ?) ON CONFLICT (cle) DO UPDATE SET "
         "valeur = excluded.valeur",
         {Sujet::reglages}},
        {"UPDATE payment_modes SET actif = 0", {Sujet::reglages}},
        // Reads, row locks and other tables announce nothing.
        {"SELECT quantite FROM products WHERE id = ? FOR UPDATE", {}},
        {"SELECT * FROM products FOR UPDATE OF products", {}},
        {"INSERT INTO sales (total) VALUES (?) RETURNING id", {}},
        {"SELECT 'UPDATE products SET nom = 1'", {}},
    };
    // The SQL goes into the failure message so that a mismatch names the statement that produced
    // it.
    for (const auto& c : cas)
        EXPECT_EQ(sujets_ecriture(c.sql), c.sujets) << c.sql;
}
