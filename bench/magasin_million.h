#pragma once

// The store the reports benchmarks share: a year of trade, 1 000 000 sale lines in about
// 300 000 sales over 600 products, with one stock movement per line as recording a sale
// writes it, and one sale in twenty partly returned, the same day or up to three days
// later. Built once with raw SQL in one transaction and kept beside the benchmark
// binaries for the next runs. Also the raw floor those benchmarks measure against.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"

namespace bench::million {

namespace fs = std::filesystem;

constexpr int NB_LIGNES = 1'000'000;
constexpr int NB_PRODUITS = 600;
inline const char* const JOUR_CHARGE = "2025-12-20";  // the busiest day of the store built below

// ---------------------------------------------------------------------------------------
// The store, built once with raw SQL in one transaction and kept beside the benchmark
// binary for the next runs.

inline void construire(const fs::path& chemin) {
    sqlite3* db = nullptr;
    if (sqlite3_open(chemin.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open");
    auto exec = [&](const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            throw std::runtime_error(err ? err : sql);
    };
    exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    auto preparer = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return st;
    };
    std::mt19937 alea(20250101);
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(alea); };

    std::vector<double> prix(NB_PRODUITS + 1), achat(NB_PRODUITS + 1);
    sqlite3_stmt* p = preparer(
        "INSERT INTO products (id, sku, nom, prix_achat, prix_vente, quantite, date_creation)"
        " VALUES (?, ?, ?, ?, ?, 1000, '2025-01-01T08:00:00')");
    for (int i = 1; i <= NB_PRODUITS; ++i) {
        achat[i] = entre(5, 400) * 50;
        prix[i] = achat[i] * (1.2 + entre(0, 80) / 100.0);
        char sku[16];
        std::snprintf(sku, sizeof sku, "ACC-%04d", i);
        std::string nom = "Accessoire de téléphone modèle " + std::to_string(i);
        sqlite3_bind_int(p, 1, i);
        sqlite3_bind_text(p, 2, sku, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 3, nom.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(p, 4, achat[i]);
        sqlite3_bind_double(p, 5, prix[i]);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);

    const char* vendeurs[] = {"admin", "vendeur", "awa", "moussa", nullptr};
    const char* modes[] = {"Espèces", "Mobile Money", "Carte", nullptr};
    sqlite3_stmt* v = preparer(
        "INSERT INTO sales (id, date, total, mode_paiement, vendeur) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* l = preparer(
        "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, cout_unitaire,"
        " sous_total) VALUES (?, ?, ?, ?, ?, ?)");
    // As recording a sale does: one "sortie" per line, at the sale's date.
    sqlite3_stmt* mv = preparer(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
        " VALUES (?, 'sortie', ?, ?, ?)");
    // Sales per day over 2025: one day in ten twice as busy, December busier, and the
    // 20th of December the busiest of all.
    std::vector<std::string> jours;
    std::vector<int> ventes_du_jour;
    for (int j = 0; j < 365; ++j) {
        std::tm d{};
        d.tm_year = 125;
        d.tm_mday = 1 + j;
        d.tm_hour = 12;
        d.tm_isdst = -1;
        std::mktime(&d);
        char cle[32];
        std::snprintf(cle, sizeof cle, "2025-%02d-%02d", d.tm_mon + 1, d.tm_mday);
        jours.push_back(cle);
        int nb = (j % 10 == 0 ? 1400 : 700) + (d.tm_mon == 11 ? 300 : 0);
        ventes_du_jour.push_back(jours.back() == JOUR_CHARGE ? 3000 : nb);
    }
    int nb_ventes = 0;
    for (int n : ventes_du_jour)
        nb_ventes += n;
    // Exactly NB_LIGNES lines: one per sale, the rest spread at random.
    std::vector<int> lignes_de(static_cast<std::size_t>(nb_ventes), 1);
    for (int i = nb_ventes; i < NB_LIGNES; ++i)
        ++lignes_de[entre(0, nb_ventes - 1)];

    // The returns, drawn apart so that the sales stay those of a store without returns.
    struct RetourPrevu {
        int vente, ligne, produit, quantite;
        double prix;
        std::size_t jour;
        bool remis;
    };
    std::vector<RetourPrevu> retours_prevus;
    std::mt19937 alea_retours(20250202);
    auto retour_entre = [&](int a, int b) {
        return std::uniform_int_distribution<int>(a, b)(alea_retours);
    };
    int ligne_id = 0;

    int vente = 0;
    for (std::size_t j = 0; j < jours.size(); ++j) {
        const int nb = ventes_du_jour[j];
        for (int k = 0; k < nb; ++k) {
            char date[32];
            std::snprintf(date, sizeof date, "%sT%02d:%02d:%02d", jours[j].c_str(), 8 + k * 12 / nb,
                          entre(0, 59), entre(0, 59));
            ++vente;
            double total = 0;
            for (int m = 0; m < lignes_de[vente - 1]; ++m) {
                int prod = entre(1, NB_PRODUITS);
                int q = entre(1, 3);
                double cout = entre(0, 9) == 0 ? 0 : achat[prod];  // older lines: no frozen cost
                sqlite3_bind_int(l, 1, vente);
                sqlite3_bind_int(l, 2, prod);
                sqlite3_bind_int(l, 3, q);
                sqlite3_bind_double(l, 4, prix[prod]);
                sqlite3_bind_double(l, 5, cout);
                sqlite3_bind_double(l, 6, q * prix[prod]);
                sqlite3_step(l);
                sqlite3_reset(l);
                ++ligne_id;
                if (m == 0 && retour_entre(0, 19) == 0)
                    retours_prevus.push_back(
                        {vente, ligne_id, prod, retour_entre(1, q), prix[prod],
                         std::min(jours.size() - 1,
                                  j + static_cast<std::size_t>(retour_entre(0, 3))),
                         retour_entre(0, 4) != 0});
                const std::string motif = "Vente #" + std::to_string(vente);
                sqlite3_bind_int(mv, 1, prod);
                sqlite3_bind_int(mv, 2, q);
                sqlite3_bind_text(mv, 3, motif.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(mv, 4, date, -1, SQLITE_TRANSIENT);
                sqlite3_step(mv);
                sqlite3_reset(mv);
                total += q * prix[prod];
            }
            const char* vendeur = vendeurs[entre(0, 4)];
            const char* mode = modes[entre(0, 3)];
            sqlite3_bind_int(v, 1, vente);
            sqlite3_bind_text(v, 2, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(v, 3, total);
            mode ? sqlite3_bind_text(v, 4, mode, -1, SQLITE_STATIC) : sqlite3_bind_null(v, 4);
            vendeur ? sqlite3_bind_text(v, 5, vendeur, -1, SQLITE_STATIC) : sqlite3_bind_null(v, 5);
            sqlite3_step(v);
            sqlite3_reset(v);
        }
    }
    sqlite3_finalize(v);
    sqlite3_finalize(l);

    sqlite3_stmt* r = preparer(
        "INSERT INTO sale_returns (sale_id, date, vendeur, mode_remboursement, total)"
        " VALUES (?, ?, 'admin', ?, ?)");
    sqlite3_stmt* ri = preparer(
        "INSERT INTO return_items (return_id, sale_item_id, quantite, prix_unitaire,"
        " remis_en_stock, motif) VALUES (last_insert_rowid(), ?, ?, ?, ?, ?)");
    sqlite3_stmt* mvr = preparer(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
        " VALUES (?, 'entree', ?, ?, ?)");
    for (const RetourPrevu& rp : retours_prevus) {
        char date[32];
        std::snprintf(date, sizeof date, "%sT%02d:%02d:%02d", jours[rp.jour].c_str(),
                      18 + retour_entre(0, 1), retour_entre(0, 59), retour_entre(0, 59));
        const std::string suffixe = "vente #" + std::to_string(rp.vente);
        sqlite3_bind_int(r, 1, rp.vente);
        sqlite3_bind_text(r, 2, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(r, 3, modes[retour_entre(0, 2)], -1, SQLITE_STATIC);
        sqlite3_bind_double(r, 4, rp.quantite * rp.prix);
        sqlite3_step(r);
        sqlite3_reset(r);
        const std::string defectueux = "Retour défectueux " + suffixe;
        sqlite3_bind_int(ri, 1, rp.ligne);
        sqlite3_bind_int(ri, 2, rp.quantite);
        sqlite3_bind_double(ri, 3, rp.prix);
        sqlite3_bind_int(ri, 4, rp.remis ? 1 : 0);
        rp.remis ? sqlite3_bind_null(ri, 5)
                 : sqlite3_bind_text(ri, 5, defectueux.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ri);
        sqlite3_reset(ri);
        if (rp.remis) {
            const std::string motif = "Retour " + suffixe;
            sqlite3_bind_int(mvr, 1, rp.produit);
            sqlite3_bind_int(mvr, 2, rp.quantite);
            sqlite3_bind_text(mvr, 3, motif.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(mvr, 4, date, -1, SQLITE_TRANSIENT);
            sqlite3_step(mvr);
            sqlite3_reset(mvr);
        }
    }
    sqlite3_finalize(r);
    sqlite3_finalize(ri);
    sqlite3_finalize(mvr);
    sqlite3_finalize(mv);
    exec(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
        " SELECT id, 'entree', 1000, 'Stock initial', date_creation FROM products");
    exec("COMMIT");
    sqlite3_close(db);
}

// The home of the run: under the benchmark's own folder, its store built when missing.
inline void preparer() {
    static bool fait = [] {
        fs::path home = fs::read_symlink("/proc/self/exe").parent_path() / "maison-reports-1M";
        fs::path pret = home / "data" / "pret-v3";
        config::charger(home);
        if (!fs::exists(pret)) {
            std::printf("building the store of %d sale lines in %s...\n", NB_LIGNES, home.c_str());
            fs::remove(config::DB_PATH);
            db::init_db();
            construire(config::DB_PATH);
            std::ofstream(pret) << "ok\n";
        }
        db::init_db();
        // The file read once, so that the first benchmark does not pay for a cold cache.
        std::ifstream fichier(config::DB_PATH, std::ios::binary);
        std::vector<char> bloc(1 << 20);
        while (fichier.read(bloc.data(), static_cast<std::streamsize>(bloc.size()))) {
        }
        return true;
    }();
    (void)fait;
}

// ---------------------------------------------------------------------------------------
// The raw floor: the same statements through the C API.

class Brut {
public:
    Brut() {
        if (sqlite3_open_v2(config::DB_PATH.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr))
            throw std::runtime_error("open");
        sqlite3_busy_timeout(m_db, db::BUSY_TIMEOUT_MS);
        exec("PRAGMA foreign_keys = ON");
        exec("BEGIN");
    }
    ~Brut() {
        exec("COMMIT");
        sqlite3_close(m_db);
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // Steps through every row, reading each column as the module does.
    template <class F>
    void lire(const std::string& sql, const std::vector<std::string>& valeurs, F&& ligne) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        int i = 1;
        for (const std::string& v : valeurs)
            sqlite3_bind_text(st, i++, v.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            ligne(st);
        sqlite3_finalize(st);
    }

private:
    sqlite3* m_db = nullptr;
};

inline double somme_colonnes(sqlite3_stmt* st) {
    double s = 0;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_TEXT)
            s += static_cast<double>(sqlite3_column_bytes(st, c));
        else
            s += sqlite3_column_double(st, c);
    }
    return s;
}

}  // namespace bench::million
