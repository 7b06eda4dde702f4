/*
 * Reads and writes the users and login_attempts tables on the caller's Curseur. Every account read
 * goes through compte_de, which fills only the columns its query selected and leaves the rest at
 * their defaults. So tous returns no password hash, while par_cle and par_id do. Failed logins are
 * kept as one row per key, overwritten whole by noter_echecs and removed by effacer_echecs.
 */
#include "database/comptes.h"

namespace db::comptes {

namespace {

// id, nom_utilisateur and role are read unconditionally, so any query mapped here must select
// them.
Compte compte_de(const Ligne& l) {
    Compte c;
    c.id = l.entier("id");
    c.nom_utilisateur = l.texte("nom_utilisateur");
    c.role = l.texte("role");
    // contient lets one mapper serve narrower queries. tous selects no doit_changer_mdp, so it
    // stays false, and mdp_hash stays empty.
    if (l.contient("doit_changer_mdp"))
        c.doit_changer_mdp = l.entier("doit_changer_mdp") != 0;
    if (l.contient("mdp_hash"))
        c.mdp_hash = l.texte_opt("mdp_hash");
    if (l.contient("date_creation"))
        c.date_creation = l.texte_opt("date_creation");
    return c;
}

}  // namespace

std::int64_t nombre(Curseur& cur) {
    return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM users").value_or(0);
}

std::int64_t nombre_admins(Curseur& cur) {
    return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM users WHERE role = 'admin'")
        .value_or(0);
}

std::vector<std::pair<std::int64_t, std::string>> noms(Curseur& cur) {
    std::vector<std::pair<std::int64_t, std::string>> r;
    for (const Ligne& l : cur.tous("SELECT id, nom_utilisateur FROM users"))
        r.emplace_back(l.entier("id"), l.texte("nom_utilisateur"));
    return r;
}

std::vector<Compte> tous(Curseur& cur) {
    std::vector<Compte> r;
    for (const Ligne& l : cur.tous("SELECT id, nom_utilisateur, role, date_creation FROM users "
                                   "ORDER BY role, nom_utilisateur"))
        r.push_back(compte_de(l));
    return r;
}

std::optional<Compte> par_cle(Curseur& cur, std::string_view nom_cle) {
    // ORDER BY id LIMIT 1 picks the oldest account when several share a folded name: with ids 3
    // and 7, this gives 3.
    auto l = cur.un(
        "SELECT id, nom_utilisateur, mdp_hash, role, doit_changer_mdp FROM users "
        "WHERE nom_cle = ? ORDER BY id LIMIT 1",
        nom_cle);
    if (!l)
        return std::nullopt;
    return compte_de(*l);
}

std::optional<Compte> par_id(Curseur& cur, std::int64_t id) {
    auto l = cur.un(
        "SELECT id, nom_utilisateur, mdp_hash, role, doit_changer_mdp, date_creation FROM users "
        "WHERE id = ?",
        id);
    if (!l)
        return std::nullopt;
    return compte_de(*l);
}

std::optional<std::string> role(Curseur& cur, const std::string& nom_utilisateur) {
    // Matches the stored name exactly, not the folded key that par_cle uses. An account with no
    // such name gives an empty result.
    return cur.scalaire<std::string>("SELECT role FROM users WHERE nom_utilisateur = ?",
                                     nom_utilisateur);
}

void inserer(Curseur& cur, const Compte& c, std::string_view nom_cle) {
    cur.executer(
        "INSERT INTO users (nom_utilisateur, mdp_hash, role, doit_changer_mdp, date_creation,"
        " nom_cle) VALUES (?, ?, ?, ?, ?, ?)",
        c.nom_utilisateur, c.mdp_hash, c.role, c.doit_changer_mdp ? 1 : 0, c.date_creation,
        nom_cle);
}

void changer_mdp(Curseur& cur, std::int64_t id, const std::string& mdp_hash, bool doit_changer) {
    cur.executer("UPDATE users SET mdp_hash = ?, doit_changer_mdp = ? WHERE id = ?", mdp_hash,
                 doit_changer ? 1 : 0, id);
}

void changer_role(Curseur& cur, std::int64_t id, std::string_view role) {
    cur.executer("UPDATE users SET role = ? WHERE id = ?", role, id);
}

void supprimer(Curseur& cur, std::int64_t id) {
    cur.executer("DELETE FROM users WHERE id = ?", id);
}

std::int64_t echecs(Curseur& cur, const std::string& cle) {
    // A key with no row yields 0 through value_or.
    return cur
        .scalaire<std::int64_t>("SELECT echecs FROM login_attempts WHERE nom_utilisateur = ?", cle)
        .value_or(0);
}

std::optional<std::string> fin_blocage(Curseur& cur, const std::string& cle) {
    return cur.scalaire<std::string>(
        "SELECT verrouille_jusqu_a FROM login_attempts WHERE nom_utilisateur = ?", cle);
}

void noter_echecs(Curseur& cur, const std::string& cle, std::int64_t echecs,
                  const std::string& date, const std::optional<std::string>& fin_blocage) {
    // The upsert needs a unique constraint on login_attempts.nom_utilisateur. Each call overwrites
    // all three values, so passing no fin_blocage clears an earlier lock-out end instead of
    // keeping it.
    cur.executer(
        "INSERT INTO login_attempts (nom_utilisateur, echecs, dernier_echec, verrouille_jusqu_a) "
        "VALUES (?, ?, ?, ?) ON CONFLICT(nom_utilisateur) DO UPDATE SET "
        "echecs = excluded.echecs, dernier_echec = excluded.dernier_echec, "
        "verrouille_jusqu_a = excluded.verrouille_jusqu_a",
        cle, echecs, date, fin_blocage);
}

void effacer_echecs(Curseur& cur, const std::string& cle) {
    cur.executer("DELETE FROM login_attempts WHERE nom_utilisateur = ?", cle);
}

}  // namespace db::comptes
