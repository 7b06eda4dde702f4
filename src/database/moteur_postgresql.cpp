// The PostgreSQL engine: a shop's server shared by its tills, through our libpq layer.
#include "database/moteur_postgresql.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "base/horloge.h"
#include "database/db.h"
#include "database/ecoute.h"

namespace db {

namespace {

using G = ErreurBase::Genre;

// The kind of a SQLSTATE: its class (first two characters), then the few codes that
// stand apart within theirs.
G genre_sqlstate(const std::string& code) {
    const std::string classe = code.substr(0, 2);
    if (code == "40001" || code == "40P01")
        return G::serialisation;
    if (code == "55P03" || code == "57014")  // lock not available, lock wait cut short
        return G::occupee;
    if (code == "53100")
        return G::disque_plein;
    if (code == "3D000")
        return G::introuvable;
    if (code == "25006" || code == "42501")  // read-only transaction, no privilege
        return G::lecture_seule;
    if (code == "XX001" || code == "XX002")
        return G::endommagee;
    if (code == "57P01" || code == "57P02" || code == "57P03" || code == "53300")
        return G::connexion_perdue;  // server shut down, or no connection slot left
    if (classe == "08" || classe == "28")
        return G::connexion_perdue;
    if (classe == "23" || classe == "22")
        return G::contrainte;
    if (classe == "53" || classe == "58")
        return G::entree_sortie;
    return G::requete;
}

struct Poste {
    std::string adresse;
    std::unique_ptr<pg::Lien> lien;
    pid_t processus = 0;

    // A forked child shares its parent's socket: closing it properly would end the
    // parent's session, so the child leaves it alone.
    void oublier_si_herite() {
        if (lien && processus != ::getpid())
            (void)lien.release();
    }
    ~Poste() { oublier_si_herite(); }
};
// One kept connection per thread: scopes never nest, so one is enough.
thread_local Poste t_poste;

// Reads the server's clock around one round trip; the program's clock then follows it.
void caler_horloge(pg::Lien& lien) {
    using namespace std::chrono;
    const auto avant = system_clock::now();
    const pg::Champ ms =
        lien.executer("SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint").champ(0, 0);
    const auto apres = system_clock::now();
    if (auto p = std::get_if<std::int64_t>(&ms)) {
        const auto milieu = avant + (apres - avant) / 2;
        const auto serveur = system_clock::time_point(milliseconds(*p));
        horloge::caler(duration_cast<milliseconds>(serveur - milieu));
    }
}

std::unique_ptr<pg::Lien> connecter(const std::string& adresse) {
    auto lien = std::make_unique<pg::Lien>(adresse);
    caler_horloge(*lien);
    return lien;
}

std::unique_ptr<pg::Lien> emprunter(const std::string& adresse) {
    t_poste.oublier_si_herite();
    if (t_poste.lien && t_poste.adresse == adresse) {
        auto lien = std::move(t_poste.lien);
        if (lien->actif())
            return lien;
    }
    t_poste.lien.reset();
    return connecter(adresse);
}

void rendre(const std::string& adresse, std::unique_ptr<pg::Lien> lien) {
    if (lien && lien->actif() && !t_poste.lien) {
        t_poste.adresse = adresse;
        t_poste.lien = std::move(lien);
        t_poste.processus = ::getpid();
    }
}

std::string nombre_texte(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    char tampon[32];
    auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, v);
    return std::string(tampon, fin);
}

class ConnexionPg;

class InstructionPg final : public Instruction {
public:
    InstructionPg(ConnexionPg& connexion, std::string_view sql);

    void lier_null(int i) override { valeur(i).reset(); }
    void lier_entier(int i, std::int64_t v) override { valeur(i) = std::to_string(v); }
    void lier_reel(int i, double v) override { valeur(i) = nombre_texte(v); }
    void lier_texte(int i, std::string_view v) override { valeur(i) = std::string(v); }

    bool avancer() override {
        if (!m_resultat) {
            m_resultat = lancer();
            m_ligne = -1;
        }
        return ++m_ligne < m_resultat->lignes();
    }
    int executer() override {
        pg::Resultat r = lancer();
        m_resultat.reset();
        return static_cast<int>(r.lignes_changees());
    }
    void reinitialiser() override { m_resultat.reset(); }

    int nb_colonnes() const override { return entete().colonnes(); }
    std::string nom_colonne(int i) const override { return entete().nom_colonne(i); }
    Valeur colonne(int i) const override {
        if (!m_resultat || m_ligne < 0 || m_ligne >= m_resultat->lignes() || i < 0 ||
            i >= m_resultat->colonnes())
            return std::monostate{};
        return m_resultat->champ(m_ligne, i);
    }

private:
    std::optional<std::string>& valeur(int position);
    pg::Resultat lancer();
    const pg::Resultat& entete() const;

    ConnexionPg& m_connexion;
    std::vector<Sujet> m_sujets;  // what the statement changes, for the other tills
    pg::Preparee m_preparee;
    std::vector<pg::Parametre> m_valeurs;
    std::optional<pg::Resultat> m_resultat;
    mutable std::optional<pg::Resultat> m_description;
    int m_ligne = -1;
};

class ConnexionPg final : public Connexion {
public:
    explicit ConnexionPg(const std::string& adresse)
        : m_adresse(adresse), m_lieu(pg::decrire_adresse(adresse)) {
        m_lien = garder([&] { return emprunter(adresse); });
    }
    ~ConnexionPg() override {
        if (m_transaction)
            annuler();
        rendre(m_adresse, std::move(m_lien));
    }

    std::unique_ptr<Instruction> preparer(std::string_view sql) override {
        return std::make_unique<InstructionPg>(*this, sql);
    }
    void script(const std::string& sql) override {
        garder([&] {
            m_lien->executer(sql);
            // A changed table may change what a kept statement returns.
            m_lien->oublier_preparees();
        });
    }

    // Writers see each other's committed rows (their checks are conditional statements
    // or row locks); readers see one consistent picture of the store.
    void commencer(bool ecriture) override {
        const std::string debut = std::string(ecriture ? "BEGIN ISOLATION LEVEL READ COMMITTED"
                                                       : "BEGIN ISOLATION LEVEL REPEATABLE READ") +
                                  "; SET LOCAL lock_timeout = " + std::to_string(BUSY_TIMEOUT_MS);
        m_sujets.clear();
        garder([&] {
            try {
                m_lien->executer(debut);
            } catch (const pg::Echec& e) {
                // A kept connection the server dropped meanwhile: nothing was done yet,
                // so a new one takes its place.
                if (!e.lien_rompu())
                    throw;
                m_lien = connecter(m_adresse);
                m_lien->executer(debut);
            }
        });
        m_transaction = true;
    }
    void valider() override {
        // Queued inside the transaction, the server sends the announcements with the
        // commit only: a rolled back scope announces nothing.
        if (!m_sujets.empty()) {
            std::string annonces;
            for (Sujet s : m_sujets)
                annonces += std::string("NOTIFY ") + CANAL_CHANGEMENTS + ", '" +
                            detail::nom_sujet(s) + "'; ";
            m_sujets.clear();
            garder([&] { m_lien->executer(annonces); });
        }
        const std::string fin = garder([&] { return m_lien->executer("COMMIT").commande(); });
        m_transaction = false;
        // The server answers ROLLBACK to the COMMIT of a transaction a failed statement
        // ended: that is no success.
        if (fin != "COMMIT")
            throw ErreurBase(G::requete,
                             phrase_erreur(G::requete, "« " + m_lieu + " »",
                                           "transaction annulée par le serveur"),
                             "COMMIT answered " + fin);
    }
    void annuler() noexcept override {
        m_transaction = false;
        m_sujets.clear();
        try {
            if (m_lien && m_lien->actif())
                m_lien->executer("ROLLBACK");
        } catch (...) {
            // Nothing to undo on a link that is gone: the server rolled it back.
        }
    }
    const Dialecte& dialecte() const override { return dialecte_postgresql(); }

    pg::Lien& lien() { return *m_lien; }
    void noter(const std::vector<Sujet>& sujets) {
        for (Sujet s : sujets)
            if (std::find(m_sujets.begin(), m_sujets.end(), s) == m_sujets.end())
                m_sujets.push_back(s);
    }

    // Runs f, turning the server's failures into the store's own.
    template <class F>
    auto garder(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const pg::Echec& e) {
            throw erreur_postgresql(e, m_lieu);
        }
    }

private:
    std::string m_adresse;
    std::string m_lieu;
    std::unique_ptr<pg::Lien> m_lien;
    bool m_transaction = false;
    std::vector<Sujet> m_sujets;  // changed by this transaction's statements
};

InstructionPg::InstructionPg(ConnexionPg& connexion, std::string_view sql)
    : m_connexion(connexion),
      m_sujets(detail::sujets_ecriture(sql)),
      m_preparee(connexion.garder([&] { return connexion.lien().preparer(sql); })),
      m_valeurs(static_cast<std::size_t>(m_preparee.nombre)) {}

std::optional<std::string>& InstructionPg::valeur(int position) {
    if (position < 1 || position > static_cast<int>(m_valeurs.size()))
        throw ErreurBase(G::requete,
                         phrase_erreur(G::requete, "", "paramètre " + std::to_string(position)),
                         "parameter index out of range");
    return m_valeurs[static_cast<std::size_t>(position - 1)];
}

pg::Resultat InstructionPg::lancer() {
    m_connexion.noter(m_sujets);
    return m_connexion.garder([&] { return m_connexion.lien().executer(m_preparee, m_valeurs); });
}

const pg::Resultat& InstructionPg::entete() const {
    if (m_resultat)
        return *m_resultat;
    if (!m_description)
        m_description = m_connexion.garder([&] { return m_connexion.lien().decrire(m_preparee); });
    return *m_description;
}

}  // namespace

ErreurBase erreur_postgresql(const pg::Echec& e, const std::string& lieu) {
    const G genre = genre_sqlstate(e.sqlstate());
    const std::string nomme = "« " + lieu + " »";
    std::string message;
    if (e.sqlstate() == "28P01" || e.sqlstate() == "28000")
        message = "Le serveur de la base de données " + nomme +
                  " refuse cet utilisateur ou son mot de passe : enregistrez le mot de passe "
                  "dans le fichier ~/.pgpass (droits 0600) ou corrigez le réglage « base » de "
                  "ce poste, puis relancez le programme.";
    else if (e.sqlstate() == "08001")
        message = "Le serveur de la base de données " + nomme +
                  " ne répond pas ou refuse la connexion : vérifiez le réseau, que le serveur "
                  "est démarré et le réglage « base » de ce poste (--base, VIMARDA_BASE ou "
                  "poste.conf), puis réessayez.";
    else
        message = phrase_erreur(genre, nomme, e.what());
    return ErreurBase(genre, message, e.sqlstate() + " " + e.what());
}

bool mot_de_passe_demande(const ErreurBase& e) {
    return e.genre() == G::connexion_perdue && e.detail().starts_with("28P01");
}

void retenir_mot_de_passe(const std::string& mot_de_passe) {
    pg::retenir_mot_de_passe(mot_de_passe);
    fermer_connexions_postgresql();
}

std::unique_ptr<Connexion> ouvrir_postgresql(const std::string& adresse) {
    return std::make_unique<ConnexionPg>(adresse);
}

void fermer_connexions_postgresql() {
    t_poste.oublier_si_herite();
    t_poste.lien.reset();
}

}  // namespace db
