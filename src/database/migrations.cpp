#include "database/migrations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/config.h"
#include "base/fichier.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "database/models.h"
#include "database/sauvegarde.h"

namespace migrations {

namespace fs = std::filesystem;

const std::vector<Migration> MIGRATIONS = {
    {1, "Colonne vendeur sur les ventes", detail::v1_vendeur_sur_ventes},
    {2, "Code-barres fabricant sur les produits", detail::v2_code_barres_produits},
    {3, "Forçage du changement de mot de passe", detail::v3_forcer_changement_mdp},
    {4, "Coût d'achat figé sur les lignes de vente", detail::v4_cout_unitaire_fige},
    {5, "Index de recherche produits et ventes", detail::v5_index_recherche},
    {6, "Suivi des tentatives de connexion", detail::v6_tentatives_connexion},
    {7, "Index des mouvements par date et des lignes par produit", detail::v7_index_rapports},
    {8, "Retours de vente", detail::v8_retours_de_vente},
    {9, "Produits archivés et recherche sans accents", detail::v9_archives_et_recherche},
    {10, "Paiements multiples et sessions de caisse", detail::v10_paiements_et_caisse},
    {11, "Inventaires", detail::v11_inventaires},
    {12, "Caissier qui a compté la caisse", detail::v12_compte_par},
    {13, "Règles sûres avec plusieurs caisses", detail::v13_regles_a_plusieurs_caisses},
    {14, "Tickets en attente et recherche des ventes", detail::v14_tickets_en_attente},
    {15, "Clients et ventes à crédit", detail::v15_clients_et_credit},
    {16, "Remises, prix de gros et autorisations", detail::v16_remises_et_prix_de_gros},
    {17, "Plusieurs caisses sur un serveur", detail::v17_plusieurs_caisses},
    {18, "Ouvertures du tiroir-caisse", detail::v18_ouvertures_tiroir},
    {19, "Fournisseurs, réceptions au coût et catégories ordonnées",
     detail::v19_fournisseurs_et_receptions},
};

BaseTropRecente::BaseTropRecente(int actuelle, int cible)
    : std::runtime_error("La base est en version " + std::to_string(actuelle) +
                         ", l'application ne connaît que la version " + std::to_string(cible) +
                         ". Mettez l'application à jour avant de continuer, sous peine de "
                         "corrompre les données.") {}

int version_actuelle(db::Curseur& cur) {
    return cur.scalaire<int>(cur.dialecte().lire_version()).value_or(0);
}

std::vector<Migration> migrations_en_attente(db::Curseur& cur) {
    int version = version_actuelle(cur);
    std::vector<Migration> attente;
    std::copy_if(MIGRATIONS.begin(), MIGRATIONS.end(), std::back_inserter(attente),
                 [&](const Migration& m) { return m.numero > version; });
    return attente;
}

bool base_contient_des_donnees(db::Curseur& cur) {
    for (const char* sql :
         {"SELECT 1 FROM products LIMIT 1", "SELECT 1 FROM sales LIMIT 1",
          "SELECT 1 FROM stock_movements LIMIT 1", "SELECT 1 FROM users LIMIT 1"}) {
        if (cur.un(sql))
            return true;
    }
    return false;
}

namespace {
// Whether the file's header marks it for the write-ahead journal (format numbers 2 at
// offsets 18 and 19): a byte copy of it would not stand alone.
bool journal_wal(const fs::path& fichier) {
    // Read without touching its access time, which the byte copy keeps.
    int fd = ::open(fichier.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char entete[20] = {};
    const bool lu = ::pread(fd, entete, sizeof entete, 0) == sizeof entete;
    ::close(fd);
    return lu && (entete[18] == 2 || entete[19] == 2);
}
}  // namespace

std::optional<fs::path> sauvegarder_base(int version_depart) {
    const fs::path source = config::DB_PATH;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        return std::nullopt;

    fs::path dossier = source.parent_path() / "sauvegardes";
    fichier::creer_dossier_prive(dossier);
    std::string nom = "stock-" + horloge::formater(horloge::maintenant(), "%Y%m%d-%H%M%S") +
                      "-avant-v" + std::to_string(version_depart) + ".db";
    fs::path cible = dossier / nom;
    // A write-ahead journal beside the store holds changes the file alone lacks, and a
    // store in that mode copied byte for byte would not stand alone: only SQLite's online
    // backup takes them (checked, whole or absent, in the rollback journal's mode).
    std::error_code ec;
    if ((fs::file_size(source.string() + "-wal", ec) > 0 && !ec) || journal_wal(source)) {
        sauvegarde::copier_base(source, cible, {}, true);
        return cible;
    }
    // Copied aside and renamed once whole: a full disk or a kill leaves no empty or cut
    // copy under the backup's name (an empty file would open as an empty store).
    fichier::copier(source, cible);
    return cible;
}

std::vector<std::string> appliquer_migrations(db::Curseur& cur) {
    return detail::appliquer(cur, MIGRATIONS);
}

namespace detail {

void ecrire_version(db::Curseur& cur, int numero) {
    cur.script(cur.dialecte().ecrire_version(numero));
}

std::set<std::string> colonnes(db::Curseur& cur, const std::string& table) {
    std::set<std::string> noms;
    auto stmt = cur.requete(cur.dialecte().colonnes_de_table(), table);
    while (stmt.suivante())
        noms.insert(stmt.texte(0));
    return noms;
}

namespace {
std::string identifiant(const std::string& nom) {
    std::string sortie = "\"";
    for (char c : nom)
        sortie += c == '"' ? std::string("\"\"") : std::string(1, c);
    return sortie + "\"";
}
}  // namespace

bool ajouter_colonne(db::Curseur& cur, const std::string& table, const std::string& colonne,
                     const std::string& declaration) {
    if (colonnes(cur, table).count(colonne))
        return false;
    cur.script("ALTER TABLE " + identifiant(table) + " ADD COLUMN " + identifiant(colonne) + " " +
               declaration);
    return true;
}

std::vector<std::string> appliquer(db::Curseur& cur, const std::vector<Migration>& liste) {
    int actuelle = version_actuelle(cur);
    if (actuelle > VERSION_CIBLE)
        throw BaseTropRecente(actuelle, VERSION_CIBLE);
    std::vector<std::string> faites;
    for (const Migration& m : liste) {
        if (m.numero <= actuelle)
            continue;
        m.etape(cur);
        ecrire_version(cur, m.numero);
        faites.push_back("v" + std::to_string(m.numero) + " — " + m.description);
    }
    return faites;
}

void v1_vendeur_sur_ventes(db::Curseur& cur) {
    ajouter_colonne(cur, "sales", "vendeur", "TEXT");
}

void v2_code_barres_produits(db::Curseur& cur) {
    ajouter_colonne(cur, "products", "code_barres", "TEXT");
}

void v3_forcer_changement_mdp(db::Curseur& cur) {
    ajouter_colonne(cur, "users", "doit_changer_mdp", "INTEGER NOT NULL DEFAULT 0");
}

void v4_cout_unitaire_fige(db::Curseur& cur) {
    ajouter_colonne(cur, "sale_items", "cout_unitaire", "REAL NOT NULL DEFAULT 0");
}

void v5_index_recherche(db::Curseur& cur) {
    cur.script(
        "CREATE INDEX IF NOT EXISTS idx_products_sku ON products(sku);"
        "CREATE INDEX IF NOT EXISTS idx_products_code_barres ON products(code_barres);"
        "CREATE INDEX IF NOT EXISTS idx_movements_product ON stock_movements(product_id);"
        "CREATE INDEX IF NOT EXISTS idx_sale_items_sale ON sale_items(sale_id);"
        "CREATE INDEX IF NOT EXISTS idx_sales_date ON sales(date);");
}

void v6_tentatives_connexion(db::Curseur& cur) {
    cur.script(
        "CREATE TABLE IF NOT EXISTS login_attempts ("
        " nom_utilisateur TEXT PRIMARY KEY,"
        " echecs INTEGER NOT NULL DEFAULT 0,"
        " dernier_echec TEXT,"
        " verrouille_jusqu_a TEXT)");
}

// The latest movements are read newest first, and all-time margins group the lines by
// product: both walk an index instead of sorting every row. The lines' index carries the
// figures the margins add up, so that reading it is enough.
void v7_index_rapports(db::Curseur& cur) {
    cur.script(
        "CREATE INDEX IF NOT EXISTS idx_movements_date ON stock_movements(date);"
        "CREATE INDEX IF NOT EXISTS idx_sale_items_product ON sale_items(product_id, quantite,"
        " sous_total, cout_unitaire);");
}

// A return belongs to one sale; each of its lines names the sale line it gives back.
// Faulty items carry their own motif on the line, since they write no stock movement.
void v8_retours_de_vente(db::Curseur& cur) {
    cur.script(
        "CREATE TABLE IF NOT EXISTS sale_returns ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sale_id INTEGER NOT NULL REFERENCES sales(id),"
        " date TEXT NOT NULL,"
        " vendeur TEXT,"
        " mode_remboursement TEXT NOT NULL,"
        " total REAL NOT NULL,"
        " motif TEXT);"
        "CREATE TABLE IF NOT EXISTS return_items ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " return_id INTEGER NOT NULL REFERENCES sale_returns(id),"
        " sale_item_id INTEGER NOT NULL REFERENCES sale_items(id),"
        " quantite INTEGER NOT NULL,"
        " prix_unitaire REAL NOT NULL,"
        " remis_en_stock INTEGER NOT NULL DEFAULT 1,"
        " motif TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_returns_sale ON sale_returns(sale_id);"
        "CREATE INDEX IF NOT EXISTS idx_returns_date ON sale_returns(date);"
        "CREATE INDEX IF NOT EXISTS idx_return_items_return ON return_items(return_id);"
        "CREATE INDEX IF NOT EXISTS idx_return_items_sale_item ON return_items(sale_item_id);");
}

void v9_archives_et_recherche(db::Curseur& cur) {
    // A sold product is archived instead of deleted, so that sales keep their lines.
    ajouter_colonne(cur, "products", "archive", "INTEGER NOT NULL DEFAULT 0");
    // The folded text the catalogue searches, written by every writer of products.
    ajouter_colonne(cur, "products", "recherche", "TEXT");
    // Serves the catalogue's pages: active products by name, then id.
    cur.script(
        "CREATE INDEX IF NOT EXISTS idx_products_catalogue ON products(archive, nom, id, "
        "recherche)");
    std::vector<std::pair<std::int64_t, std::string>> textes;
    {
        auto stmt = cur.requete(
            "SELECT id, nom, sku, marque, modele_compatible, code_barres FROM products");
        auto texte = [&](int i) { return stmt.texte(i); };
        while (stmt.suivante())
            textes.emplace_back(
                stmt.entier(0),
                models::texte_recherche(texte(1), texte(2), texte(3), texte(4), texte(5)));
    }
    auto maj = cur.requete("UPDATE products SET recherche = ? WHERE id = ?");
    for (const auto& [id, texte] : textes) {
        db::Curseur::relancer(maj, texte, static_cast<std::int64_t>(id));
    }
}

void v10_paiements_et_caisse(db::Curseur& cur) {
    // The modes a sale can be paid by, in the till's order. "Espèces" is the cash mode and
    // always exists; the others are the shop's to rename or switch off.
    cur.script(
        "CREATE TABLE IF NOT EXISTS payment_modes ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nom TEXT NOT NULL UNIQUE,"
        " ordre INTEGER NOT NULL DEFAULT 0,"
        " actif INTEGER NOT NULL DEFAULT 1,"
        " reference_requise INTEGER NOT NULL DEFAULT 0)");
    if (cur.scalaire<int>("SELECT COUNT(*) FROM payment_modes").value_or(0) == 0)
        cur.script(
            "INSERT INTO payment_modes (nom, ordre, reference_requise) VALUES"
            " ('Espèces', 0, 0), ('Mobile Money', 1, 1), ('Carte', 2, 0),"
            " ('Virement', 3, 1), ('Autre', 4, 0)");
    cur.script(
        // A drawer session: one cashier on one till, from the opening float to the count.
        "CREATE TABLE IF NOT EXISTS cash_sessions ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " caisse TEXT NOT NULL,"
        " vendeur TEXT NOT NULL,"
        " ouverture TEXT NOT NULL,"
        " fond_initial REAL NOT NULL DEFAULT 0,"
        " cloture TEXT,"
        " cloture_par TEXT);"
        "CREATE TABLE IF NOT EXISTS cash_session_counts ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " session_id INTEGER NOT NULL REFERENCES cash_sessions(id),"
        " mode TEXT NOT NULL,"
        " attendu REAL NOT NULL,"
        " compte REAL,"
        " UNIQUE (session_id, mode));"
        "CREATE TABLE IF NOT EXISTS cash_movements ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " session_id INTEGER NOT NULL REFERENCES cash_sessions(id),"
        " date TEXT NOT NULL,"
        " type TEXT NOT NULL,"
        " montant REAL NOT NULL,"
        " motif TEXT NOT NULL,"
        " vendeur TEXT);"
        "CREATE TABLE IF NOT EXISTS sale_payments ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sale_id INTEGER NOT NULL REFERENCES sales(id),"
        " mode TEXT NOT NULL,"
        " montant REAL NOT NULL,"
        " reference TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_sale_payments_sale ON sale_payments(sale_id);"
        "CREATE INDEX IF NOT EXISTS idx_cash_movements_session ON cash_movements(session_id);");
    ajouter_colonne(cur, "sales", "montant_recu", "REAL");
    ajouter_colonne(cur, "sales", "monnaie_rendue", "REAL");
    ajouter_colonne(cur, "sales", "session_id", "INTEGER REFERENCES cash_sessions(id)");
    cur.script("CREATE INDEX IF NOT EXISTS idx_sales_session ON sales(session_id)");
}

// A stocktake: opened on the catalogue or some categories, then validated or cancelled,
// at most one open (the partial unique index). Each line keeps the stock expected when
// the product was first counted, and its cost once validated. A deleted product takes its
// lines along, as it takes its movements.
void v11_inventaires(db::Curseur& cur) {
    // Written once for both engines: ids through the dialect, money as DOUBLE PRECISION
    // (REAL is a 4-byte float on the server).
    const std::string id = " id " + cur.dialecte().cle_auto() + ",";
    cur.script(
        "CREATE TABLE IF NOT EXISTS stock_counts (" + id +
        " statut TEXT NOT NULL CHECK (statut IN ('en cours', 'validé', 'annulé')),"
        " perimetre TEXT NOT NULL,"
        " ouvert_le TEXT NOT NULL,"
        " ouvert_par TEXT NOT NULL,"
        " derniere_saisie TEXT,"
        " clos_le TEXT,"
        " clos_par TEXT,"
        " non_comptes_a_zero INTEGER NOT NULL DEFAULT 0);"
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_stock_counts_en_cours ON stock_counts(statut)"
        " WHERE statut = 'en cours';"
        "CREATE TABLE IF NOT EXISTS stock_count_categories ("
        " count_id BIGINT NOT NULL REFERENCES stock_counts(id),"
        " category_id BIGINT NOT NULL,"
        " PRIMARY KEY (count_id, category_id));"
        "CREATE TABLE IF NOT EXISTS stock_count_lines (" +
        id +
        " count_id BIGINT NOT NULL REFERENCES stock_counts(id),"
        " product_id BIGINT NOT NULL REFERENCES products(id) ON DELETE CASCADE,"
        " theorique BIGINT NOT NULL,"
        " compte BIGINT CHECK (compte >= 0),"
        " premier_comptage TEXT,"
        " compte_par TEXT,"
        " prix_achat DOUBLE PRECISION,"
        " UNIQUE (count_id, product_id));"
        "CREATE INDEX IF NOT EXISTS idx_stock_count_lines_product ON stock_count_lines(product_id);"
        "CREATE INDEX IF NOT EXISTS idx_stock_counts_clos ON stock_counts(clos_le);");
}

// Who counted the drawer at the close, beside who closed it: a blind count is often made
// by the cashier and closed by someone else.
void v12_compte_par(db::Curseur& cur) {
    ajouter_colonne(cur, "cash_sessions", "compte_par", "TEXT");
}

// With several tills on one store, a rule checked then written may be passed by two at
// once: the store itself now refuses what breaks it.
void v13_regles_a_plusieurs_caisses(db::Curseur& cur) {
    // Stock never below zero. A negative count left by an older release is set to zero,
    // the change written to the movements like any count.
    const std::string maintenant = horloge::maintenant_iso();
    for (const db::Ligne& l : cur.tous("SELECT id, quantite FROM products WHERE quantite < 0"))
        cur.executer(
            "INSERT INTO stock_movements (product_id, type, quantite, motif, date)"
            " VALUES (?, 'ajustement', ?, 'Stock négatif remis à zéro (mise à jour)', ?)",
            l.entier("id"), -l.entier("quantite"), maintenant);
    cur.executer("UPDATE products SET quantite = 0 WHERE quantite < 0");
    cur.dialecte().ajouter_controle(cur.connexion(), "products", "quantite >= 0");

    // One active product per maker code. Of older duplicates the first keeps the catalogue;
    // the others are archived, not changed: restoring one names the product holding it.
    cur.executer(
        "UPDATE products SET archive = 1 WHERE archive = 0 AND code_barres IS NOT NULL"
        " AND EXISTS (SELECT 1 FROM products d WHERE d.archive = 0"
        " AND d.code_barres = products.code_barres AND d.id < products.id)");
    cur.script(
        "CREATE UNIQUE INDEX IF NOT EXISTS ux_products_code_actif ON products(code_barres)"
        " WHERE archive = 0");

    // One open drawer per cashier on a till. Older duplicates are closed when the next
    // one opened, with no count: nobody counted them.
    cur.executer(
        "UPDATE cash_sessions SET cloture = (SELECT MIN(n.ouverture) FROM cash_sessions n"
        " WHERE n.vendeur = cash_sessions.vendeur AND n.caisse = cash_sessions.caisse"
        " AND n.cloture IS NULL AND n.id > cash_sessions.id)"
        " WHERE cloture IS NULL AND EXISTS (SELECT 1 FROM cash_sessions n"
        " WHERE n.vendeur = cash_sessions.vendeur AND n.caisse = cash_sessions.caisse"
        " AND n.cloture IS NULL AND n.id > cash_sessions.id)");
    cur.script(
        "CREATE UNIQUE INDEX IF NOT EXISTS ux_cash_sessions_ouverte ON cash_sessions(vendeur,"
        " caisse) WHERE cloture IS NULL");

    // User names are found through their stored folded form (A to Z only, as the login
    // always matched them), the same on every engine.
    ajouter_colonne(cur, "users", "nom_cle", "TEXT");
    std::vector<std::pair<std::int64_t, std::string>> noms;
    for (const db::Ligne& l : cur.tous("SELECT id, nom_utilisateur FROM users"))
        noms.emplace_back(l.entier("id"), texte::minuscules_ascii(l.texte("nom_utilisateur")));
    auto maj = cur.requete("UPDATE users SET nom_cle = ? WHERE id = ?");
    for (const auto& [id, cle] : noms)
        db::Curseur::relancer(maj, cle, id);
    cur.script("CREATE INDEX IF NOT EXISTS idx_users_nom_cle ON users(nom_cle)");
}

// A cart parked at the till until its customer comes back, kept in the store so that any
// till can take it, after a restart too. Each line keeps the product's name and price as
// they were, so a recall can say what changed or went. Also the indexes that let the sales
// history find a cashier's or a till's sales without reading every sale.
void v14_tickets_en_attente(db::Curseur& cur) {
    const std::string id = " id " + cur.dialecte().cle_auto() + ",";
    cur.script(
        "CREATE TABLE IF NOT EXISTS parked_tickets (" + id +
        " libelle TEXT NOT NULL DEFAULT '',"
        " vendeur TEXT,"
        " caisse TEXT NOT NULL,"
        " date TEXT NOT NULL,"
        " total DOUBLE PRECISION NOT NULL);"
        "CREATE TABLE IF NOT EXISTS parked_ticket_items (" +
        id +
        " ticket_id BIGINT NOT NULL REFERENCES parked_tickets(id) ON DELETE CASCADE,"
        " rang BIGINT NOT NULL,"
        " product_id BIGINT REFERENCES products(id) ON DELETE SET NULL,"
        " nom TEXT NOT NULL,"
        " sku TEXT NOT NULL,"
        " quantite BIGINT NOT NULL CHECK (quantite >= 1),"
        " prix_unitaire DOUBLE PRECISION NOT NULL);"
        "CREATE INDEX IF NOT EXISTS idx_parked_ticket_items_ticket ON"
        " parked_ticket_items(ticket_id);"
        "CREATE INDEX IF NOT EXISTS idx_parked_ticket_items_product ON"
        " parked_ticket_items(product_id);"
        "CREATE INDEX IF NOT EXISTS idx_parked_tickets_date ON parked_tickets(date);"
        "CREATE INDEX IF NOT EXISTS idx_sales_vendeur_date ON sales(vendeur, date);"
        "CREATE INDEX IF NOT EXISTS idx_sale_payments_reference ON sale_payments(reference);");
}

// Customers who buy on account, and their ledger: every charge, repayment, refund and
// adjustment is a row, and the balance is their sum. The cached `solde` only ever moves by
// an amount in the same transaction as the row, so that two tills never lose a charge.
void v15_clients_et_credit(db::Curseur& cur) {
    const std::string id = " id " + cur.dialecte().cle_auto() + ",";
    cur.script(
        "CREATE TABLE IF NOT EXISTS customers (" + id +
        " nom TEXT NOT NULL,"
        " telephone TEXT,"
        // The phone's digits: two customers never share one, however it was written.
        " telephone_cle TEXT,"
        " plafond DOUBLE PRECISION NOT NULL DEFAULT 0 CHECK (plafond >= 0),"
        " note TEXT,"
        " actif INTEGER NOT NULL DEFAULT 1,"
        " recherche TEXT NOT NULL DEFAULT '',"
        " solde DOUBLE PRECISION NOT NULL DEFAULT 0,"
        " cree_le TEXT NOT NULL);"
        "CREATE UNIQUE INDEX IF NOT EXISTS ux_customers_telephone ON customers(telephone_cle)"
        " WHERE telephone_cle IS NOT NULL;"
        "CREATE INDEX IF NOT EXISTS idx_customers_nom ON customers(nom, id);"
        "CREATE TABLE IF NOT EXISTS customer_ledger (" +
        id +
        " client_id BIGINT NOT NULL REFERENCES customers(id),"
        " date TEXT NOT NULL,"
        " type TEXT NOT NULL CHECK (type IN ('vente à crédit', 'remboursement', 'ajustement',"
        " 'retour')),"
        " montant DOUBLE PRECISION NOT NULL,"
        " sale_id BIGINT REFERENCES sales(id),"
        " return_id BIGINT REFERENCES sale_returns(id),"
        " mode TEXT,"
        " reference TEXT,"
        " session_id BIGINT REFERENCES cash_sessions(id),"
        " auteur TEXT,"
        " motif TEXT,"
        " autorise_par TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_customer_ledger_client ON customer_ledger(client_id, date);"
        "CREATE INDEX IF NOT EXISTS idx_customer_ledger_date ON customer_ledger(date);"
        "CREATE INDEX IF NOT EXISTS idx_customer_ledger_sale ON customer_ledger(sale_id);");
    ajouter_colonne(cur, "sales", "client_id", "BIGINT REFERENCES customers(id)");
    cur.script("CREATE INDEX IF NOT EXISTS idx_sales_client ON sales(client_id)");

    // The mode that puts a sale on the customer's account: on by default, after the others.
    // A mode the shop already named so becomes that mode.
    ajouter_colonne(cur, "payment_modes", "credit", "INTEGER NOT NULL DEFAULT 0");
    if (cur.executer("UPDATE payment_modes SET credit = 1 WHERE nom = ?",
                     std::string("Crédit client")) == 0)
        cur.executer(
            "INSERT INTO payment_modes (nom, ordre, actif, reference_requise, credit)"
            " VALUES (?, (SELECT COALESCE(MAX(ordre), 0) + 1 FROM payment_modes), 1, 0, 1)",
            std::string("Crédit client"));
}

// Prices at the counter. A sale line keeps its catalogue price (retail or wholesale), its
// own discount and its share of the ticket discount beside the net it always stored in
// prix_unitaire and sous_total; a line of an older release has no catalogue price (it
// sold at its net). The sale keeps its ticket discount, whether it was sold at wholesale
// prices and the administrator who authorised it. Money as DOUBLE PRECISION on both
// engines (REAL is a 4-byte float on the server).
void v16_remises_et_prix_de_gros(db::Curseur& cur) {
    ajouter_colonne(cur, "products", "prix_gros", "DOUBLE PRECISION");
    ajouter_colonne(cur, "sale_items", "prix_catalogue", "DOUBLE PRECISION");
    ajouter_colonne(cur, "sale_items", "remise", "DOUBLE PRECISION NOT NULL DEFAULT 0");
    ajouter_colonne(cur, "sale_items", "remise_ticket", "DOUBLE PRECISION NOT NULL DEFAULT 0");
    ajouter_colonne(cur, "sales", "remise_ticket", "DOUBLE PRECISION NOT NULL DEFAULT 0");
    ajouter_colonne(cur, "sales", "gros", "BIGINT NOT NULL DEFAULT 0");
    ajouter_colonne(cur, "sales", "remise_autorisee_par", "TEXT");
}

// Several tills on one server. Each row a till writes names it; rows of an older release
// take their drawer session's till, else "Caisse 1", the one till there was. A sale carries
// the key its till made when the checkout began: a retry after a lost connection finds the
// sale already recorded instead of writing it twice.
void v17_plusieurs_caisses(db::Curseur& cur) {
    const std::string declaration = "TEXT NOT NULL DEFAULT 'Caisse 1'";
    for (const char* table : {"sales", "sale_payments", "sale_returns", "cash_movements"})
        ajouter_colonne(cur, table, "caisse", declaration);
    for (const char* table : {"sales", "cash_movements"})
        cur.script(std::string("UPDATE ") + table +
                   " SET caisse = (SELECT cs.caisse FROM cash_sessions cs WHERE cs.id = " + table +
                   ".session_id) WHERE session_id IS NOT NULL AND EXISTS (SELECT 1 FROM"
                   " cash_sessions cs WHERE cs.id = " +
                   table + ".session_id)");
    cur.script(
        "UPDATE sale_payments SET caisse = (SELECT s.caisse FROM sales s WHERE s.id ="
        " sale_payments.sale_id);"
        "UPDATE sale_returns SET caisse = (SELECT s.caisse FROM sales s WHERE s.id ="
        " sale_returns.sale_id);");
    ajouter_colonne(cur, "sales", "cle_vente", "TEXT");
    cur.script(
        "CREATE UNIQUE INDEX IF NOT EXISTS ux_sales_cle_vente ON sales(cle_vente);"
        "CREATE INDEX IF NOT EXISTS idx_sales_caisse_date ON sales(caisse, date);");
}

// The drawer opened at the till with no cash taken: who, when, on which till, and under
// which drawer session (none when no session was open on that till).
void v18_ouvertures_tiroir(db::Curseur& cur) {
    cur.script("CREATE TABLE IF NOT EXISTS cash_drawer_openings (id " + cur.dialecte().cle_auto() +
               ","
               " session_id BIGINT REFERENCES cash_sessions(id),"
               " vendeur TEXT NOT NULL,"
               " date TEXT NOT NULL,"
               " caisse TEXT NOT NULL);"
               "CREATE INDEX IF NOT EXISTS idx_cash_drawer_openings_session ON"
               " cash_drawer_openings(session_id);");
}

// Stock arrives from suppliers through receptions: a draft the administrator fills by
// scanning, then validated once, each line moving the product's weighted average cost.
// The cost of a product that has been received is corrected only by a recorded
// adjustment. Categories gain their order on screen and the mark of the base ones, which
// stay unless merged; the current order (by name, bytes compared) is kept.
void v19_fournisseurs_et_receptions(db::Curseur& cur) {
    const std::string id = " id " + cur.dialecte().cle_auto() + ",";
    cur.script(
        "CREATE TABLE IF NOT EXISTS suppliers (" + id +
        " nom TEXT NOT NULL,"
        " telephone TEXT,"
        " note TEXT,"
        " cree_le TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS receptions (" +
        id +
        " statut TEXT NOT NULL CHECK (statut IN ('brouillon', 'validée')),"
        " supplier_id BIGINT REFERENCES suppliers(id),"
        " reference_facture TEXT,"
        " cree_le TEXT NOT NULL,"
        " cree_par TEXT,"
        " valide_le TEXT,"
        " valide_par TEXT);"
        "CREATE TABLE IF NOT EXISTS reception_items (" +
        id +
        " reception_id BIGINT NOT NULL REFERENCES receptions(id) ON DELETE CASCADE,"
        " rang BIGINT NOT NULL,"
        " product_id BIGINT NOT NULL REFERENCES products(id),"
        " quantite BIGINT NOT NULL CHECK (quantite >= 1),"
        " cout_unitaire DOUBLE PRECISION NOT NULL CHECK (cout_unitaire >= 0),"
        " cout_avant DOUBLE PRECISION,"
        " cout_apres DOUBLE PRECISION);"
        "CREATE TABLE IF NOT EXISTS cost_adjustments (" +
        id +
        " product_id BIGINT NOT NULL REFERENCES products(id),"
        " date TEXT NOT NULL,"
        " ancien DOUBLE PRECISION NOT NULL,"
        " nouveau DOUBLE PRECISION NOT NULL CHECK (nouveau >= 0),"
        " motif TEXT NOT NULL,"
        " auteur TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_receptions_supplier ON receptions(supplier_id, "
        "valide_le);"
        "CREATE INDEX IF NOT EXISTS idx_receptions_valide_le ON receptions(valide_le);"
        "CREATE INDEX IF NOT EXISTS idx_reception_items_reception ON"
        " reception_items(reception_id, rang);"
        "CREATE INDEX IF NOT EXISTS idx_reception_items_product ON reception_items(product_id);"
        "CREATE INDEX IF NOT EXISTS idx_cost_adjustments_product ON "
        "cost_adjustments(product_id);");

    const bool nouvelles = ajouter_colonne(cur, "categories", "ordre", "BIGINT NOT NULL DEFAULT 0");
    ajouter_colonne(cur, "categories", "base", "BIGINT NOT NULL DEFAULT 0");
    if (!nouvelles)
        return;
    std::vector<std::pair<std::string, std::int64_t>> noms;
    for (const db::Ligne& l : cur.tous("SELECT id, nom FROM categories"))
        noms.emplace_back(l.texte("nom"), l.entier("id"));
    std::sort(noms.begin(), noms.end());
    auto maj = cur.requete("UPDATE categories SET ordre = ?, base = ? WHERE id = ?");
    std::int64_t rang = 0;
    for (const auto& [nom, cle] : noms) {
        const bool de_base = std::find(db::CATEGORIES_DE_BASE.begin(), db::CATEGORIES_DE_BASE.end(),
                                       nom) != db::CATEGORIES_DE_BASE.end();
        db::Curseur::relancer(maj, ++rang, static_cast<std::int64_t>(de_base), cle);
    }
}

}  // namespace detail
}  // namespace migrations
