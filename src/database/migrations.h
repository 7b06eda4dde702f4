#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/db.h"

// Numbered schema steps, the version stamp, and the backup taken before migrating.
namespace migrations {

struct Migration {
    int numero;
    std::string description;
    void (*etape)(db::Curseur&);
};

// The steps in order. Only ever appended; a released number is frozen.
extern const std::vector<Migration> MIGRATIONS;
inline constexpr int VERSION_CIBLE = 19;

// Raised for a database written by a newer release; it is never changed.
class BaseTropRecente : public std::runtime_error {
public:
    BaseTropRecente(int actuelle, int cible);
};

int version_actuelle(db::Curseur& cur);
std::vector<Migration> migrations_en_attente(db::Curseur& cur);
bool base_contient_des_donnees(db::Curseur& cur);

// Copies DB_PATH into DATA_DIR/sauvegardes as "stock-YYYYmmdd-HHMMSS-avant-v{n}.db"
// with its times and permission bits, whole or not at all; nothing when no file
// exists. Opens no connection. Throws fichier::ErreurEcriture.
std::optional<std::filesystem::path> sauvegarder_base(int version_depart);

// Runs the pending steps, stamping the version after each; returns "v{n} — {desc}".
std::vector<std::string> appliquer_migrations(db::Curseur& cur);

namespace detail {
void ecrire_version(db::Curseur& cur, int numero);
std::set<std::string> colonnes(db::Curseur& cur, const std::string& table);
bool ajouter_colonne(db::Curseur& cur, const std::string& table, const std::string& colonne,
                     const std::string& declaration);
// appliquer_migrations over any list of steps (tests make one fail).
std::vector<std::string> appliquer(db::Curseur& cur, const std::vector<Migration>& liste);

void v1_vendeur_sur_ventes(db::Curseur& cur);
void v2_code_barres_produits(db::Curseur& cur);
void v3_forcer_changement_mdp(db::Curseur& cur);
void v4_cout_unitaire_fige(db::Curseur& cur);
void v5_index_recherche(db::Curseur& cur);
void v6_tentatives_connexion(db::Curseur& cur);
void v7_index_rapports(db::Curseur& cur);
void v8_retours_de_vente(db::Curseur& cur);
void v9_archives_et_recherche(db::Curseur& cur);
void v10_paiements_et_caisse(db::Curseur& cur);
void v11_inventaires(db::Curseur& cur);
void v12_compte_par(db::Curseur& cur);
void v13_regles_a_plusieurs_caisses(db::Curseur& cur);
void v14_tickets_en_attente(db::Curseur& cur);
void v15_clients_et_credit(db::Curseur& cur);
void v16_remises_et_prix_de_gros(db::Curseur& cur);
void v17_plusieurs_caisses(db::Curseur& cur);
void v18_ouvertures_tiroir(db::Curseur& cur);
void v19_fournisseurs_et_receptions(db::Curseur& cur);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::colonnes;

}  // namespace migrations
