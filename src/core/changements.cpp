/*
 * Wraps the store's listener, db::Ecoute, behind Abonnement. The socket, reconnection and reading
 * pass straight through, and only the subjects are translated; ouvrir returns null when
 * db::ecouter yields no listener.
 */
#include "core/changements.h"

#include "database/ecoute.h"

namespace changements {

namespace {

class AbonnementBase final : public Abonnement {
public:
    explicit AbonnementBase(std::unique_ptr<db::Ecoute> ecoute) : m_ecoute(std::move(ecoute)) {}
    int descripteur() const override { return m_ecoute->descripteur(); }
    std::vector<Sujet> recevoir() override {
        std::vector<Sujet> sujets;
        // Any store subject other than stock or catalogue becomes reglages.
        for (db::Sujet s : m_ecoute->recevoir())
            sujets.push_back(s == db::Sujet::stock       ? Sujet::stock
                             : s == db::Sujet::catalogue ? Sujet::catalogue
                                                         : Sujet::reglages);
        return sujets;
    }
    void reconnecter() override { m_ecoute->reconnecter(); }

private:
    std::unique_ptr<db::Ecoute> m_ecoute;
};

}  // namespace

std::unique_ptr<Abonnement> Abonnement::ouvrir() {
    auto ecoute = db::ecouter();
    if (!ecoute)
        return nullptr;
    return std::make_unique<AbonnementBase>(std::move(ecoute));
}

}  // namespace changements
