// The store on a PostgreSQL server (the private one scripts/services.d/postgresql-start.sh
// starts): the till's scan, a sale of five lines and the reports' margins of a month, each
// beside the very statements the program sends, through bare libpq on one kept connection
// with each statement prepared once, as the program keeps its own: the same transaction
// (its BEGIN with isolation level and lock wait, then COMMIT) and the same server, so the
// same synchronous_commit. Values go as text both ways, as the program sends them. Without
// a server, the benchmark says so and measures nothing.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/codes_barres.h"
#include "base/config.h"
#include "base/horloge.h"
#include "core/reports.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "database/moteur_postgresql.h"
#include "ratio.h"
#include "support/serveur_pg.h"

namespace {

namespace fs = std::filesystem;

// Catalogue size; code_numero only picks products 1 to NB_PRODUITS, so every scanned code exists.
constexpr int NB_PRODUITS = 10000;
constexpr int NB_VENDUS = 600;    // the products sold, as in the reports benchmarks' store
constexpr int NB_VENTES = 30000;  // three lines each, over the 120 days before MOIS_FIN
// The measured month; the bare reports' statements extend MOIS_FIN to T23:59:59 so that the whole
// last day counts.
const char* const MOIS_DEBUT = "2025-06-01";
const char* const MOIS_FIN = "2025-06-30";

// Home of the run's configuration, removed before the server is prepared and again after the run.
const fs::path MAISON = fs::temp_directory_path() / "vimarda-bench-postgresql";

std::string g_adresse;  // the benchmark's database on the private server

// Pads n to five digits, the same form as remplir's lpad: 42 gives "ACC-00042".
std::string sku(std::int64_t n) {
    char texte[32];
    std::snprintf(texte, sizeof texte, "ACC-%05lld", static_cast<long long>(n));
    return texte;
}

// Alternately a SKU and a maker code, spread over the catalogue.
std::string code_numero(std::int64_t i) {
    // 7919 is odd and not divisible by 5, so it shares no factor with 10000, and 10000 successive
    // i reach each product once; since 7919 is odd, n's parity alternates with i. For i=0, n=1
    // (odd) gives the maker code "200000000001"; for i=1, n=7920 (even) gives "ACC-07920". This
    // matches remplir, which gives a maker code only to odd products.
    const std::int64_t n = (i * 7919) % NB_PRODUITS + 1;
    return n % 2 == 0 ? sku(n) : std::to_string(200000000000LL + n);
}

// Bare libpq: one connection, statements prepared once by name ------------------------

class Brut {
public:
    // Connects at construction and throws the server's message when the connection is not usable;
    // copies are deleted below so only one object ever calls PQfinish on it.
    explicit Brut(const std::string& adresse) : m_conn(PQconnectdb(adresse.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    ~Brut() { PQfinish(m_conn); }
    Brut(const Brut&) = delete;
    Brut& operator=(const Brut&) = delete;

    // PQexec accepts several statements in one string, so DEBUT_ECRITURE's BEGIN and SET LOCAL go
    // in one round trip; the result is freed at once.
    void executer(const char* sql) { verifier(PQexec(m_conn, sql)).reset(); }

    void preparer(const char* nom, const char* sql) {
        // No parameter types are given, so the server infers each $n from the statement; a name
        // may be prepared only once per connection, which is why each benchmark opens its own
        // Brut.
        verifier(PQprepare(m_conn, nom, sql, 0, nullptr)).reset();
    }

    // Runs a prepared statement; a missing value is NULL.
    std::unique_ptr<PGresult, void (*)(PGresult*)> lancer(
        const char* nom, const std::vector<std::optional<std::string>>& valeurs) {
        // The pointers point into valeurs' strings, which outlive the call; nullptr is sent as SQL
        // NULL, and the null lengths and formats with result format 0 mean text both ways.
        std::vector<const char*> textes;
        for (const auto& v : valeurs)
            textes.push_back(v ? v->c_str() : nullptr);
        return verifier(PQexecPrepared(m_conn, nom, static_cast<int>(textes.size()), textes.data(),
                                       nullptr, nullptr, 0));
    }

private:
    // The result is owned before its status is checked, so a throw still frees it through PQclear;
    // any status other than command or rows done, such as an error, throws with the server's
    // message.
    std::unique_ptr<PGresult, void (*)(PGresult*)> verifier(PGresult* r) {
        std::unique_ptr<PGresult, void (*)(PGresult*)> res(r, PQclear);
        const auto etat = PQresultStatus(r);
        if (etat != PGRES_COMMAND_OK && etat != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        return res;
    }

    PGconn* m_conn;
};

using Resultat = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Looks the column up by name on every call; NULL reads as 0.
std::int64_t entier(const PGresult* r, int ligne, const char* colonne) {
    const int c = PQfnumber(r, colonne);
    return PQgetisnull(r, ligne, c) ? 0 : std::strtoll(PQgetvalue(r, ligne, c), nullptr, 10);
}
// Parses the server's numeric text with strtod; NULL reads as 0.0.
double reel(const PGresult* r, int ligne, const char* colonne) {
    const int c = PQfnumber(r, colonne);
    return PQgetisnull(r, ligne, c) ? 0.0 : std::strtod(PQgetvalue(r, ligne, c), nullptr);
}
// A row past the end gives nullopt as NULL does, so a query that found nothing yields nullopt
// rather than an out-of-range read.
std::optional<std::string> texte(const PGresult* r, int ligne, const char* colonne) {
    const int c = PQfnumber(r, colonne);
    if (ligne >= PQntuples(r) || PQgetisnull(r, ligne, c))
        return std::nullopt;
    return std::string(PQgetvalue(r, ligne, c));
}
// 17 significant digits let a double come back unchanged when the server parses it: 1500 gives
// "1500", 0.1 gives "0.10000000000000001".
std::string nombre(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// SET LOCAL lasts only until COMMIT, so both prefixes are sent again with every transaction; the
// lock wait is 5000 ms.
const char* const DEBUT_ECRITURE =
    "BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = 5000";
// REPEATABLE READ gives every statement of the read one snapshot.
const char* const DEBUT_LECTURE =
    "BEGIN ISOLATION LEVEL REPEATABLE READ; SET LOCAL lock_timeout = 5000";

// The store -----------------------------------------------------------------------------

// Products, with a maker code for every odd one, and a season of trade on the first
// NB_VENDUS of them: three lines a sale, one sale in twenty partly returned. Written by the server
// itself in one go.
void remplir(Brut& b) {
    const std::string n = std::to_string(NB_PRODUITS);
    const std::string v = std::to_string(NB_VENTES);
    // Product i costs 100*(i%50+1) and sells for 150*(i%50+1), so i=7 costs 800 and sells for
    // 1200. A stock of 1000000 outlasts the sale benchmark's decrements. The CASE has no ELSE, so
    // even products get a NULL code_barres.
    b.executer(("INSERT INTO products (sku, nom, prix_achat, prix_vente, quantite, code_barres,"
                " date_creation, recherche)"
                " SELECT 'ACC-' || lpad(i::text, 5, '0'), 'Produit ' || i, 100 * (i % 50 + 1),"
                " 150 * (i % 50 + 1), 1000000,"
                " CASE WHEN i % 2 = 1 THEN (200000000000 + i)::text END,"
                " '2025-01-01T08:00:00', 'produit ' || i FROM generate_series(1, " +
                n + ") i")
                   .c_str());
    // Sale i falls on 2025-03-02 plus i*120/NB_VENTES days: i=15000 gives 2025-05-01 and i=30000
    // gives exactly 2025-06-30T00:00:00. The ids are written explicitly, and the totals stay 0
    // until the UPDATE below.
    b.executer(("INSERT INTO sales (id, date, total, mode_paiement, vendeur)"
                " SELECT i, to_char(timestamp '2025-03-02' + (i * interval '1 day' * 120 / " +
                v +
                "), 'YYYY-MM-DD\"T\"HH24:MI:SS'), 0, 'Espèces', 'admin'"
                " FROM generate_series(1, " +
                v + ") i")
                   .c_str());
    // Line k of sale s sells k units at 1500 each, with a cost of 1000. Its product is
    // (s*37+k*101)%600+1, so s=1, k=1 gives product 139. The three lines of a sale differ by 101
    // or 202 modulo 600, so they never share a product.
    b.executer(("INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire,"
                " cout_unitaire, sous_total)"
                " SELECT s, (s * 37 + k * 101) % " +
                std::to_string(NB_VENDUS) +
                " + 1, k, 1500, 1000, 1500 * k"
                " FROM generate_series(1, " +
                v + ") s, generate_series(1, 3) k")
                   .c_str());
    // Every sale totals 1500+3000+4500 = 9000.
    b.executer(
        "UPDATE sales s SET total = (SELECT SUM(sous_total) FROM sale_items WHERE sale_id = s.id)");
    // Every twentieth sale, 1500 in all, gets a return of 1500 dated as the sale itself.
    b.executer(
        ("INSERT INTO sale_returns (sale_id, date, vendeur, mode_remboursement, total)"
         " SELECT id, date, 'admin', 'Espèces', 1500 FROM sales WHERE id % 20 = 0"));
    // Each return takes back one unit of its sale's line with the lowest id.
    b.executer(
        "INSERT INTO return_items (return_id, sale_item_id, quantite, prix_unitaire)"
        " SELECT r.id, (SELECT MIN(si.id) FROM sale_items si WHERE si.sale_id = r.sale_id), 1,"
        " 1500 FROM sale_returns r");
    // Moves each table's id sequence past the largest id written here, so later inserts without an
    // id, such as the sale benchmark's, take fresh ids.
    for (const char* t : {"products", "sales", "sale_items", "sale_returns", "return_items"})
        b.executer(("SELECT setval(pg_get_serial_sequence('" + std::string(t) +
                    "', 'id'), (SELECT MAX(id) FROM " + t + "))")
                       .c_str());
    // Refreshes the planner's statistics after the bulk load, so the measured statements are
    // planned for the filled tables.
    b.executer("ANALYZE");
}

// The benchmark's database, made once for the run; false when no server answers.
bool preparer_serveur(std::unique_ptr<test::BaseServeur>& base) {
    if (!test::hote_serveur())
        return false;
    // Starts from an empty home each run.
    fs::remove_all(MAISON);
    config::charger(MAISON);
    base = std::make_unique<test::BaseServeur>();
    g_adresse = base->adresse();
    // The program's own address is set before db::init_db and before any benchmark, so the
    // program's calls and every bare connection reach the same database.
    config::BASE = g_adresse;
    db::init_db();
    Brut b(g_adresse);
    // The loading connection closes when b leaves scope at the function's end.
    remplir(b);
    return true;
}

// The scan ------------------------------------------------------------------------------

void BM_pg_produit_par_code(benchmark::State& state) {
    // i carries across iterations, so successive scans look up different products.
    std::int64_t i = 0;
    for (auto _ : state) {
        auto p = models::produit_par_code(code_numero(i++));
        if (!p)
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(p);
    }
}

// Columns are read by name, so the order of PRODUIT_SELECT's columns does not matter; category_id
// stays unset when NULL.
models::Produit produit_brut(const PGresult* r, int l) {
    models::Produit p;
    p.id = entier(r, l, "id");
    p.sku = texte(r, l, "sku").value_or("");
    p.nom = texte(r, l, "nom").value_or("");
    if (!PQgetisnull(r, l, PQfnumber(r, "category_id")))
        p.category_id = entier(r, l, "category_id");
    p.marque = texte(r, l, "marque");
    p.modele_compatible = texte(r, l, "modele_compatible");
    p.prix_achat = reel(r, l, "prix_achat");
    p.prix_vente = reel(r, l, "prix_vente");
    p.quantite = entier(r, l, "quantite");
    p.seuil_alerte = entier(r, l, "seuil_alerte");
    p.qr_path = texte(r, l, "qr_path");
    p.code_barres = texte(r, l, "code_barres");
    p.date_creation = texte(r, l, "date_creation");
    // archive is stored as an integer; any nonzero value reads as archived.
    p.archive = entier(r, l, "archive") != 0;
    p.categorie = texte(r, l, "categorie");
    return p;
}

void BM_pg_produit_par_code_brut(benchmark::State& state) {
    Brut b(g_adresse);
    b.preparer("scan", (std::string(models::detail::PRODUIT_SELECT) +
                        "WHERE p.sku = $1 OR p.code_barres = $2 OR p.code_barres = $3"
                        " OR p.code_barres = $4")
                           .c_str());
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::string code = code_numero(i++);
        // $1 and $2 take the code as typed; the second and third stored forms fill $3 and $4. A
        // missing form stays NULL, which never equals code_barres: with only two forms, $4 matches
        // nothing.
        const auto formes = codes_barres::formes_stockees(code);
        std::vector<std::optional<std::string>> valeurs = {code, code, std::nullopt, std::nullopt};
        for (std::size_t f = 1; f < formes.size() && f < 3; ++f)
            valeurs[f + 1] = formes[f];
        // Even a single SELECT runs inside the same read transaction the program opens.
        b.executer(DEBUT_LECTURE);
        Resultat r = b.lancer("scan", valeurs);
        std::vector<models::Produit> trouves;
        for (int l = 0; l < PQntuples(r.get()); ++l)
            trouves.push_back(produit_brut(r.get(), l));
        b.executer("COMMIT");
        if (trouves.empty())
            state.SkipWithError("code introuvable");
        benchmark::DoNotOptimize(trouves);
    }
}

// A sale of five lines --------------------------------------------------------------------

const std::vector<sales::LignePanier>& panier() {
    // Built once, on the first call. Line i sells product i, i%3+1 units at 150*(i%50+1), which is
    // remplir's selling price for that product: product 1 sells 2 at 300. The five lines total
    // 600+1350+600+1500+2700 = 6750.
    static const std::vector<sales::LignePanier> lignes = [] {
        std::vector<sales::LignePanier> l;
        for (int i = 1; i <= 5; ++i)
            l.push_back({i, i % 3 + 1, 150.0 * (i % 50 + 1)});
        return l;
    }();
    return lignes;
}

void BM_pg_finaliser_vente(benchmark::State& state) {
    for (auto _ : state) {
        auto vente = sales::finaliser_vente(panier(), "Espèces", std::string("admin"));
        benchmark::DoNotOptimize(vente);
    }
}

// What the program's sale sends: the stock reads, the seller's role and discount limit,
// the sale, the conditional decrements in id order, then per line its sale line and
// movement.
void BM_pg_finaliser_vente_brut(benchmark::State& state) {
    Brut b(g_adresse);
    b.preparer("stock",
               "SELECT nom, quantite, prix_achat, prix_vente FROM products WHERE id = $1"
               " AND archive = 0");
    b.preparer("role", "SELECT role FROM users WHERE nom_utilisateur = $1");
    b.preparer("limite", "SELECT valeur FROM settings WHERE cle = $1");
    b.preparer("vente",
               "INSERT INTO sales (date, total, mode_paiement, vendeur, remise_ticket, gros,"
               " remise_autorisee_par) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id");
    b.preparer("baisse",
               "UPDATE products SET quantite = quantite - $1 WHERE id = $2 AND quantite >= $3");
    b.preparer("article",
               "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire,"
               " cout_unitaire, sous_total, prix_catalogue, remise, remise_ticket)"
               " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)");
    b.preparer("mouvement",
               "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
               " VALUES ($1, 'sortie', $2, $3, $4)");
    const auto& lignes = panier();
    for (auto _ : state) {
        b.executer(DEBUT_ECRITURE);
        std::vector<double> couts;
        double total = 0;
        for (const auto& l : lignes) {
            // No row (an archived or missing product) or too little stock marks the run as failed,
            // but the loop goes on.
            Resultat r = b.lancer("stock", {std::to_string(l.product_id)});
            if (PQntuples(r.get()) != 1 || entier(r.get(), 0, "quantite") < l.quantite)
                state.SkipWithError("stock");
            // Each line's cost is kept in line order for its sale line below.
            couts.push_back(reel(r.get(), 0, "prix_achat"));
            total += static_cast<double>(l.quantite) * l.prix_unitaire;
        }
        // A missing user gives nullopt, and the key falls back to "remise_max_vendeur"; the
        // limit's value is discarded, since only the round trip is measured.
        const auto role = texte(b.lancer("role", {"admin"}).get(), 0, "role");
        b.lancer("limite", {"remise_max_" + role.value_or("vendeur")});
        // The seventh value, the discount's approver, is sent as NULL.
        Resultat vente = b.lancer("vente", {horloge::maintenant_iso(), nombre(total), "Espèces",
                                            "admin", "0", "0", std::nullopt});
        // The id comes back as text and goes out again as text in every sale line and in the
        // movement's reason.
        const std::string id = PQgetvalue(vente.get(), 0, 0);
        for (const auto& l : lignes) {
            const std::string q = std::to_string(l.quantite);
            // The guard quantite >= $3 updates no row when stock is short; PQcmdTuples then
            // reports "0" instead of "1".
            Resultat r = b.lancer("baisse", {q, std::to_string(l.product_id), q});
            if (std::string(PQcmdTuples(r.get())) != "1")
                state.SkipWithError("stock");
        }
        const std::string motif = "Vente #" + id;
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const auto& l = lignes[i];
            const std::string sous_total =
                nombre(static_cast<double>(l.quantite) * l.prix_unitaire);
            b.lancer("article", {id, std::to_string(l.product_id), std::to_string(l.quantite),
                                 nombre(l.prix_unitaire), nombre(couts[i]), sous_total,
                                 nombre(l.prix_unitaire), "0", "0"});
            b.lancer("mouvement", {std::to_string(l.product_id), std::to_string(l.quantite), motif,
                                   horloge::maintenant_iso()});
        }
        // The sale's cost includes this COMMIT's wait, set by the server's synchronous_commit.
        b.executer("COMMIT");
    }
}

// The reports' margins of a month ---------------------------------------------------------

void BM_pg_marge_mois(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::marge_periode(MOIS_DEBUT, MOIS_FIN));
}

void BM_pg_marge_mois_brut(benchmark::State& state) {
    // The cost and return expressions are the reports' own, so the bare SQL computes the same
    // sums.
    const std::string cout = reports::COUT_EXPR;
    const std::string montant_retour = reports::MONTANT_RETOUR_EXPR;
    const std::string cout_retour = reports::COUT_RETOUR_EXPR;
    const std::string lignes =
        " FROM sale_items si JOIN sales s ON s.id = si.sale_id"
        " JOIN products p ON p.id = si.product_id WHERE s.date >= $1 AND s.date <= $2";
    const std::string retours =
        " FROM sale_returns r JOIN return_items ri ON ri.return_id = r.id"
        " JOIN sale_items si ON si.id = ri.sale_item_id"
        " JOIN products p ON p.id = si.product_id WHERE r.date >= $1 AND r.date <= $2";
    Brut b(g_adresse);
    // COALESCE makes an empty month give 0 instead of NULL.
    b.preparer("totaux", ("SELECT COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" + cout +
                          "), 0) AS cout" + lignes)
                             .c_str());
    b.preparer("rendus", ("SELECT COALESCE(SUM(" + montant_retour + "), 0) AS ca, COALESCE(SUM(" +
                          cout_retour + "), 0) AS cout" + retours)
                             .c_str());
    b.preparer("produits",
               ("SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(si.quantite) AS qte,"
                " COALESCE(SUM(si.sous_total), 0) AS ca, COALESCE(SUM(" +
                cout + "), 0) AS cout, COALESCE(SUM(si.sous_total), 0) - COALESCE(SUM(" + cout +
                "), 0) AS benefice" + lignes + " GROUP BY p.id ORDER BY benefice DESC")
                   .c_str());
    b.preparer("retours",
               ("SELECT p.id AS pid, p.sku AS sku, p.nom AS nom, SUM(ri.quantite) AS qte,"
                " COALESCE(SUM(" +
                montant_retour + "), 0) AS ca, COALESCE(SUM(" + cout_retour + "), 0) AS cout" +
                retours + " GROUP BY p.id")
                   .c_str());
    // Dates are ISO text, compared as strings: a bare "2025-06-30" sorts before
    // "2025-06-30T00:00:00" and would leave out the whole last day, hence T23:59:59.
    const std::vector<std::optional<std::string>> bornes = {MOIS_DEBUT,
                                                            std::string(MOIS_FIN) + "T23:59:59"};
    for (auto _ : state) {
        b.executer(DEBUT_LECTURE);
        double s = 0;
        // The four statements share one snapshot from DEBUT_LECTURE.
        for (const char* nom : {"totaux", "rendus", "produits", "retours"}) {
            Resultat r = b.lancer(nom, bornes);
            for (int l = 0; l < PQntuples(r.get()); ++l) {
                // Every row's amounts are summed so no read is wasted; only the per-product
                // results have a sku column (PQfnumber gives -1 elsewhere).
                s += reel(r.get(), l, "ca") + reel(r.get(), l, "cout");
                if (PQfnumber(r.get(), "sku") >= 0)
                    benchmark::DoNotOptimize(texte(r.get(), l, "sku"));
            }
        }
        b.executer("COMMIT");
        benchmark::DoNotOptimize(s);
    }
}

// Seven repetitions each, reporting only their aggregates.
#define BANC(f) BENCHMARK(f)->Repetitions(7)->ReportAggregatesOnly(true)
BANC(BM_pg_produit_par_code);
BANC(BM_pg_produit_par_code_brut);
BANC(BM_pg_finaliser_vente);
BANC(BM_pg_finaliser_vente_brut);
BANC(BM_pg_marge_mois);
BANC(BM_pg_marge_mois_brut);

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<test::BaseServeur> base;
    if (!preparer_serveur(base)) {
        std::printf(
            "bench_postgresql: no private PostgreSQL server answers "
            "(bash scripts/services.d/postgresql-start.sh starts one): nothing measured\n");
        // With no server the run still exits with 0, having measured nothing.
        return 0;
    }
    // Each pair puts the program's benchmark beside its bare libpq one.
    bench::lancer(argc, argv,
                  {{"BM_pg_produit_par_code", "BM_pg_produit_par_code_brut"},
                   {"BM_pg_finaliser_vente", "BM_pg_finaliser_vente_brut"},
                   {"BM_pg_marge_mois", "BM_pg_marge_mois_brut"}});
    // The program's connections are closed before the server's database is released, and only then
    // are the address and the home cleared.
    db::fermer_connexions_postgresql();
    base.reset();
    config::BASE.clear();
    fs::remove_all(MAISON);
}
