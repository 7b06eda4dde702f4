// A receipt sent through a real CUPS spooler to a cups-pdf queue. The spooler is the
// private one scripts/services.d/cups-start.sh starts (make test does); without it the
// test skips itself, except in CI where it must run.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "base/config.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
#include "support/dossiers.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;

std::string premiere_ligne(const fs::path& f) {
    std::ifstream in(f);
    std::string l;
    std::getline(in, l);
    return l;
}

// Standard output of a command run by the shell (test code only).
std::string sortie(const std::string& commande) {
    std::string texte;
    if (FILE* p = ::popen((commande + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 512> tampon{};
        while (std::fgets(tampon.data(), tampon.size(), p))
            texte += tampon.data();
        ::pclose(p);
    }
    return texte;
}

// Ids of the spooler's completed jobs ("PDF-7 root 1024 ..." gives 7).
std::set<int> travaux_termines() {
    std::set<int> ids;
    static const std::regex motif(R"(^PDF-(\d+)\s)");
    std::istringstream in(sortie("lpstat -W completed -o PDF"));
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, motif))
            ids.insert(std::stoi(m[1]));
    }
    return ids;
}

class ImpressionReelle : public test::AvecBase {
protected:
    ImpressionReelle() {
        const char* p = std::getenv("PATH");
        m_path = p ? p : "";
        const char* s = std::getenv("CUPS_SERVER");
        m_serveur = s ? std::optional<std::string>(s) : std::nullopt;
    }
    ~ImpressionReelle() override {
        setenv("PATH", m_path.c_str(), 1);
        if (m_serveur)
            setenv("CUPS_SERVER", m_serveur->c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
    }
    std::string m_path;
    std::optional<std::string> m_serveur;
};

TEST_F(ImpressionReelle, LeTicketPasseParLeSpouleurEtSortEnPdfDUnePage) {
    const fs::path etat = test::dossier_source() / ".services" / "cups";
    const std::string serveur = premiere_ligne(etat / "serveur");
    const fs::path dossier_sortie = premiere_ligne(etat / "sortie");
    const char* ci = std::getenv("CI");
    const bool en_ci = ci && std::string(ci) == "true";
    if (!serveur.empty())
        setenv("CUPS_SERVER", serveur.c_str(), 1);
    const bool pret = !serveur.empty() &&
                      sortie("lpstat -r").find("is running") != std::string::npos &&
                      sortie("lpstat -d").find("PDF") != std::string::npos;
    if (!pret) {
        if (en_ci)
            FAIL() << "CI: no CUPS spooler at " << etat << " (scripts/services.d/cups-start.sh)";
        GTEST_SKIP() << "no CUPS spooler started for the tests (make test starts one as root)";
    }

    // An xdg-open first on PATH that records being called: printing must not fall back.
    const fs::path bin = maison.chemin() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\necho \"$@\" >> '" << (bin / "ouvert").string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);

    auto produit = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 5).first;
    auto vente = sales::finaliser_vente({{produit, 2, 2500}}, "Espèces", "alice").first;
    const auto avant = travaux_termines();

    const std::string chemin = ticket::generer_et_imprimer(vente);
    EXPECT_TRUE(fs::exists(chemin));
    EXPECT_FALSE(fs::exists(bin / "ouvert")) << "lp failed and the receipt was opened instead";

    // The spooler works on its own time: wait (bounded) until the job has left the queue.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::set<int> nouveaux;
    while (std::chrono::steady_clock::now() < limite) {
        if (sortie("lpstat -o PDF").empty()) {
            for (int id : travaux_termines())
                if (!avant.count(id))
                    nouveaux.insert(id);
            if (!nouveaux.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(nouveaux.size(), 1u) << "one job went through the spooler";

    // cups-pdf names its output after the job: ticket_{id}-job_{n}.pdf.
    const std::string suffixe = "-job_" + std::to_string(*nouveaux.begin()) + ".pdf";
    fs::path imprime;
    for (const auto& e : fs::directory_iterator(dossier_sortie)) {
        const std::string nom = e.path().filename().string();
        if (nom.size() > suffixe.size() && nom.ends_with(suffixe))
            imprime = e.path();
    }
    ASSERT_FALSE(imprime.empty()) << "no printed PDF in " << dossier_sortie;
    EXPECT_EQ(imprime.filename().string().rfind("ticket_" + std::to_string(vente), 0), 0u);
    auto pages = test::lire_pdf(imprime);
    EXPECT_EQ(pages.size(), 1u);
    fs::remove(imprime);
}

}  // namespace
