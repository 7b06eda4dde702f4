/*
 * Builds an old-layout SQLite database in one transaction. It creates the first-release tables,
 * then adds each later step's columns, indexes and tables up to `version`, inserts fixed sample
 * rows, and fills in the values later steps derive from those rows. Last, it stamps `user_version`
 * and commits. Schema changes run before the inserts, so the columns a step appended hold their
 * defaults for the sample rows; ALTER TABLE ADD COLUMN appends at the end, which is why those
 * columns stand after the first-release ones.
 */
#include "support/base_ancienne.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <string>
#include <utility>
#include <vector>

#include "database/models.h"

namespace test {

// Steps are cumulative: each `version >= n` test adds step n on top of all earlier ones, so
// version 4 gets steps 1 to 4. A value above 9 builds the version-9 layout but is stamped with the
// number given.
void construire_base_ancienne(const std::filesystem::path& chemin, int version) {
    // Creates the file if it is absent; if it already holds these tables, the first CREATE TABLE
    // throws.
    SQLite::Database db(chemin, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // If anything throws before the commit, the transaction's destructor rolls it back, so no
    // half-built schema is left in the file.
    SQLite::Transaction tr(db);
    // The tables as the first release made them.
    db.exec(R"SQL(
CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL UNIQUE);
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, sku TEXT NOT NULL UNIQUE,
  nom TEXT NOT NULL, category_id INTEGER REFERENCES categories(id), marque TEXT,
  modele_compatible TEXT, prix_achat REAL NOT NULL DEFAULT 0, prix_vente REAL NOT NULL DEFAULT 0,
  quantite INTEGER NOT NULL DEFAULT 0, seuil_alerte INTEGER NOT NULL DEFAULT 5, qr_path TEXT,
  date_creation TEXT);
CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL REFERENCES products(id), type TEXT NOT NULL,
  quantite INTEGER NOT NULL, motif TEXT, date TEXT);
CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, total REAL NOT NULL,
  mode_paiement TEXT);
CREATE TABLE sale_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
  sale_id INTEGER NOT NULL REFERENCES sales(id), product_id INTEGER NOT NULL REFERENCES products(id),
  quantite INTEGER NOT NULL, prix_unitaire REAL NOT NULL, sous_total REAL NOT NULL);
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, nom_utilisateur TEXT NOT NULL UNIQUE,
  mdp_hash TEXT NOT NULL, role TEXT NOT NULL, date_creation TEXT);
CREATE TABLE settings (cle TEXT PRIMARY KEY, valeur TEXT);
)SQL");
    // Columns that releases added at start-up, after the others.
    if (version >= 1)
        db.exec("ALTER TABLE sales ADD COLUMN vendeur TEXT");
    // The sample products are inserted without naming this column, so they keep a NULL barcode.
    if (version >= 2)
        db.exec("ALTER TABLE products ADD COLUMN code_barres TEXT");
    // SQLite only accepts a NOT NULL column added by ALTER TABLE when it has a non-null default,
    // so the sample user gets 0.
    if (version >= 3)
        db.exec("ALTER TABLE users ADD COLUMN doit_changer_mdp INTEGER NOT NULL DEFAULT 0");
    // The three sale lines inserted below get a unit cost of 0 from this default.
    if (version >= 4)
        db.exec("ALTER TABLE sale_items ADD COLUMN cout_unitaire REAL NOT NULL DEFAULT 0");
    // The barcode index relies on the column from step 2, which is always present here because the
    // steps are cumulative.
    if (version >= 5)
        db.exec(
            "CREATE INDEX idx_products_sku ON products(sku);"
            "CREATE INDEX idx_products_code_barres ON products(code_barres);"
            "CREATE INDEX idx_movements_product ON stock_movements(product_id);"
            "CREATE INDEX idx_sale_items_sale ON sale_items(sale_id);"
            "CREATE INDEX idx_sales_date ON sales(date);");
    // Left empty: no failed logins are recorded.
    if (version >= 6)
        db.exec(
            "CREATE TABLE login_attempts (nom_utilisateur TEXT PRIMARY KEY, echecs INTEGER NOT "
            "NULL DEFAULT 0, dernier_echec TEXT, verrouille_jusqu_a TEXT)");
    // This covering index names `cout_unitaire`, which exists from step 4 on.
    if (version >= 7)
        db.exec(
            "CREATE INDEX idx_movements_date ON stock_movements(date);"
            "CREATE INDEX idx_sale_items_product ON sale_items(product_id, quantite, sous_total, "
            "cout_unitaire);");
    // Return tables stay empty; each foreign key and date gets its own index.
    if (version >= 8)
        db.exec(
            "CREATE TABLE sale_returns (id INTEGER PRIMARY KEY AUTOINCREMENT, sale_id INTEGER NOT "
            "NULL REFERENCES sales(id), date TEXT NOT NULL, vendeur TEXT, mode_remboursement TEXT "
            "NOT NULL, total REAL NOT NULL, motif TEXT);"
            "CREATE TABLE return_items (id INTEGER PRIMARY KEY AUTOINCREMENT, return_id INTEGER "
            "NOT NULL REFERENCES sale_returns(id), sale_item_id INTEGER NOT NULL REFERENCES "
            "sale_items(id), quantite INTEGER NOT NULL, prix_unitaire REAL NOT NULL, "
            "remis_en_stock INTEGER NOT NULL DEFAULT 1, motif TEXT);"
            "CREATE INDEX idx_returns_sale ON sale_returns(sale_id);"
            "CREATE INDEX idx_returns_date ON sale_returns(date);"
            "CREATE INDEX idx_return_items_return ON return_items(return_id);"
            "CREATE INDEX idx_return_items_sale_item ON return_items(sale_item_id);");
    // `archive` defaults to 0, so all three products are active; `recherche` is filled from the
    // inserted rows further down.
    if (version >= 9)
        db.exec(
            "ALTER TABLE products ADD COLUMN archive INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE products ADD COLUMN recherche TEXT;"
            "CREATE INDEX idx_products_catalogue ON products(archive, nom, id, recherche);");

    // Only first-release columns are named, so the same statements work at every version. The
    // stock adds up: ACC-0001 has 12 in and 2 out, which gives its quantity of 10. ACC-0002 gives
    // 5 − 1 = 4 and ACC-0003 gives 1 − 1 = 0. Sale totals match their lines: 2 × 2500 = 5000 and
    // 1500 + 6000 = 7500.
    db.exec(R"SQL(
INSERT INTO categories (nom) VALUES ('Coques'), ('Câbles');
INSERT INTO products (sku, nom, category_id, marque, modele_compatible, prix_achat, prix_vente,
  quantite, seuil_alerte, date_creation) VALUES
  ('ACC-0001', 'Coque silicone', 1, 'Acme', 'iPhone 13', 1800, 2500, 10, 5, '2026-01-10T09:00:00'),
  ('ACC-0002', 'Câble USB-C', 2, 'Acme', '', 900, 1500, 4, 5, '2026-01-10T09:05:00'),
  ('ACC-0003', 'Chargeur 20W', NULL, 'Volt', '', 4000, 6000, 0, 2, '2026-01-10T09:10:00');
INSERT INTO stock_movements (product_id, type, quantite, motif, date) VALUES
  (1, 'entree', 12, 'Stock initial', '2026-01-10T09:00:00'),
  (2, 'entree', 5, 'Stock initial', '2026-01-10T09:05:00'),
  (3, 'entree', 1, 'Stock initial', '2026-01-10T09:10:00'),
  (1, 'sortie', 2, 'Vente #1', '2026-03-01T10:00:00'),
  (2, 'sortie', 1, 'Vente #2', '2026-03-01T11:00:00'),
  (3, 'sortie', 1, 'Vente #2', '2026-03-01T11:00:00');
INSERT INTO sales (date, total, mode_paiement) VALUES
  ('2026-03-01T10:00:00', 5000, 'Espèces'), ('2026-03-01T11:00:00', 7500, 'Carte');
INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, sous_total) VALUES
  (1, 1, 2, 2500, 5000), (2, 2, 1, 1500, 1500), (2, 3, 1, 6000, 6000);
INSERT INTO users (nom_utilisateur, mdp_hash, role, date_creation) VALUES
  ('patron', '00:00', 'admin', '2026-01-10T08:00:00');
)SQL");
    // The inserts leave `vendeur` NULL, so both sales are credited to the single user here.
    if (version >= 1)
        db.exec("UPDATE sales SET vendeur = 'patron'");
    // The search text comes from the models' own helper, so it matches what the application
    // computes for the same columns.
    if (version >= 9) {
        // Every row is read before any UPDATE runs, so the table is not changed while this SELECT
        // is still stepping.
        SQLite::Statement lire(db, "SELECT id, nom, sku, marque, modele_compatible FROM products");
        std::vector<std::pair<std::int64_t, std::string>> textes;
        while (lire.executeStep())
            textes.emplace_back(lire.getColumn(0).getInt64(),
                                models::detail::texte_recherche(lire.getColumn(1).getString(),
                                                                lire.getColumn(2).getString(),
                                                                lire.getColumn(3).getString(),
                                                                lire.getColumn(4).getString(), ""));
        for (const auto& [id, texte] : textes) {
            // Each row gets its own prepared statement, with the text bound first and the id
            // second.
            SQLite::Statement maj(db, "UPDATE products SET recherche = ? WHERE id = ?");
            maj.bind(1, texte);
            maj.bind(2, static_cast<int64_t>(id));
            maj.exec();
        }
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
    tr.commit();
}

}  // namespace test
