// Listening to the server's announcements on a connection of its own, kept apart from
// the ones that run statements: a transaction never holds the announcements back.
#include <algorithm>

#include "base/config.h"
#include "database/ecoute.h"
#include "database/moteur.h"
#include "database/moteur_postgresql.h"

namespace db {

namespace {

// Each instance owns one pg::Lien that only listens; an empty m_lien is the disconnected state
// that descripteur, recevoir and reconnecter all test.
class EcoutePg final : public Ecoute {
public:
    explicit EcoutePg(std::string adresse)
        : m_adresse(std::move(adresse)), m_lieu(pg::decrire_adresse(m_adresse)) {
        // Connects at once, so a server out of reach throws from the constructor and ecouter hands
        // back no listener.
        reconnecter();
    }

    int descripteur() const override { return m_lien ? m_lien->socket() : -1; }

    std::vector<Sujet> recevoir() override {
        if (!m_lien)
            throw ErreurBase(ErreurBase::Genre::connexion_perdue,
                             phrase_erreur(ErreurBase::Genre::connexion_perdue,
                                           "« " + m_lieu + " »", "écoute interrompue"),
                             "no listening link");
        std::vector<std::string> recues;
        try {
            recues = m_lien->notifications();
        } catch (const pg::Echec& e) {
            // The link is dropped before the error leaves: descripteur then gives -1 and every
            // later recevoir throws connexion_perdue until reconnecter succeeds.
            m_lien.reset();
            throw erreur_postgresql(e, m_lieu);
        }
        std::vector<Sujet> sujets;
        // Payloads naming no subject are skipped and repeats collapse in first-seen order, e.g.
        // "stock", "reglages", "stock" gives {stock, reglages}.
        for (const std::string& nom : recues)
            for (Sujet s : {Sujet::stock, Sujet::catalogue, Sujet::reglages})
                if (nom == detail::nom_sujet(s) &&
                    std::find(sujets.begin(), sujets.end(), s) == sujets.end())
                    sujets.push_back(s);
        return sujets;
    }

    void reconnecter() override {
        // Reset first, so a failed attempt leaves the listener disconnected rather than on the old
        // link.
        m_lien.reset();
        try {
            auto lien = std::make_unique<pg::Lien>(m_adresse);
            lien->executer(std::string("LISTEN ") + CANAL_CHANGEMENTS);
            // The link is kept only once LISTEN has succeeded; nothing announced before that point
            // is received.
            m_lien = std::move(lien);
        } catch (const pg::Echec& e) {
            throw erreur_postgresql(e, m_lieu);
        }
    }

private:
    std::string m_adresse;
    std::string m_lieu;
    std::unique_ptr<pg::Lien> m_lien;
};

}  // namespace

std::unique_ptr<Ecoute> ecouter() {
    // A SQLite file gets nullptr, not an error.
    if (!sur_serveur())
        return nullptr;
    return std::make_unique<EcoutePg>(config::BASE);
}

}  // namespace db
