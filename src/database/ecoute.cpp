/*
 * Reads a SQL statement's text and reports which subjects it writes: stock, catalogue or settings.
 * The text is split into upper-cased words and one-character symbols, with each quoted literal
 * reduced to a single "'" token so nothing inside it looks like a keyword. Each INSERT INTO,
 * DELETE FROM or UPDATE then maps the table that follows to subjects, each listed once, in
 * first-seen order.
 */
#include "database/ecoute.h"

#include <algorithm>
#include <cctype>

namespace db::detail {

namespace {

std::string majuscules(std::string_view t) {
    std::string r(t);
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// The statement's words and symbols, upper-cased; a quoted text is one "'" token.
std::vector<std::string> jetons(std::string_view sql) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < sql.size();) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '\'') {
            // An unterminated quote consumes the rest of the text. A doubled quote inside a
            // literal just yields two "'" tokens.
            const std::size_t fin = sql.find('\'', i + 1);
            r.emplace_back("'");
            i = fin == std::string_view::npos ? sql.size() : fin + 1;
        } else if (std::isalnum(c) || c == '_' || c == '"') {
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) ||
                                      sql[j] == '_' || sql[j] == '"'))
                ++j;
            std::string mot = majuscules(sql.substr(i, j - i));
            mot.erase(std::remove(mot.begin(), mot.end(), '"'), mot.end());
            r.push_back(std::move(mot));
            i = j;
        } else {
            r.emplace_back(1, static_cast<char>(c));
            ++i;
        }
    }
    return r;
}

void ajouter(std::vector<Sujet>& s, Sujet sujet) {
    if (std::find(s.begin(), s.end(), sujet) == s.end())
        s.push_back(sujet);
}

// "UPDATE products SET quantite = quantite - ? WHERE …": only the stock moved.
bool seulement_quantite(const std::vector<std::string>& j, std::size_t table) {
    // Needs SET QUANTITE right after the table. The SET list is then scanned at parenthesis depth
    // 0. A comma means another column is assigned, so "SET quantite = quantite - ?, prix = ?"
    // gives false. WHERE, RETURNING, ";" or the end gives true, and commas inside MAX(a, b) are
    // skipped.
    if (table + 2 >= j.size() || j[table + 1] != "SET" || j[table + 2] != "QUANTITE")
        return false;
    int profondeur = 0;
    for (std::size_t k = table + 3; k < j.size(); ++k) {
        if (j[k] == "(")
            ++profondeur;
        else if (j[k] == ")")
            --profondeur;
        else if (profondeur == 0 && (j[k] == "WHERE" || j[k] == "RETURNING" || j[k] == ";"))
            return true;
        else if (profondeur == 0 && j[k] == ",")
            return false;
    }
    return true;
}

}  // namespace

std::vector<Sujet> sujets_ecriture(std::string_view sql) {
    const std::vector<std::string> j = jetons(sql);
    std::vector<Sujet> sujets;
    for (std::size_t i = 0; i < j.size(); ++i) {
        std::size_t table = 0;
        bool mise_a_jour = false;
        // The FOR check skips a FOR UPDATE lock clause. Excluding UPDATE SET skips an upsert's DO
        // UPDATE SET, whose write is already counted by its INSERT INTO.
        if (j[i] == "INSERT" && i + 2 < j.size() && j[i + 1] == "INTO")
            table = i + 2;
        else if (j[i] == "DELETE" && i + 2 < j.size() && j[i + 1] == "FROM")
            table = i + 2;
        else if (j[i] == "UPDATE" && i + 1 < j.size() && (i == 0 || j[i - 1] != "FOR") &&
                 j[i + 1] != "SET" && j[i + 1] != "OF" && j[i + 1] != ";")
            table = i + 1, mise_a_jour = true;
        else
            continue;
        const std::string& t = j[table];
        // An insert or delete on products counts as both stock and catalogue, and an update of
        // quantite alone counts as stock only. Any other update is catalogue, and also stock if
        // QUANTITE appears anywhere after the table name, the WHERE clause included.
        if (t == "PRODUCTS") {
            const bool stock_seul = mise_a_jour && seulement_quantite(j, table);
            bool touche_stock = !mise_a_jour || stock_seul;
            if (mise_a_jour && !stock_seul)
                touche_stock = std::find(j.begin() + static_cast<std::ptrdiff_t>(table), j.end(),
                                         "QUANTITE") != j.end();
            if (touche_stock)
                ajouter(sujets, Sujet::stock);
            if (!stock_seul)
                ajouter(sujets, Sujet::catalogue);
        } else if (t == "STOCK_MOVEMENTS") {
            ajouter(sujets, Sujet::stock);
        } else if (t == "CATEGORIES") {
            ajouter(sujets, Sujet::catalogue);
        } else if (t == "SETTINGS" || t == "PAYMENT_MODES") {
            ajouter(sujets, Sujet::reglages);
        }
    }
    return sujets;
}

const char* nom_sujet(Sujet s) {
    switch (s) {
        case Sujet::stock:
            return "stock";
        case Sujet::catalogue:
            return "catalogue";
        case Sujet::reglages:
            return "reglages";
    }
    // Reached only for a value outside the three named ones.
    return "";
}

}  // namespace db::detail
