/*
 * Tests ESC/POS printing: turning UTF-8 text into a printer code page, building byte-exact
 * receipts for a sale, a return and a drawer closing at 58 and 80 mm, and sending a job over a
 * network socket, a serial port, a device file or a CUPS queue. Small local printers play the
 * other end: a loopback TCP listener or a pseudo-terminal answers the status request and keeps
 * what arrives, so a test compares the received bytes with the request followed by the job. A
 * workstation's printer is saved to and read back from its poste.conf, and the receipt tests
 * print, retry and open the drawer through that file. Tests that shorten escpos::DELAI_ETAT_S set
 * it back to 1 before they end.
 */
#include "core/escpos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "base/texte.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/retours.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "core/ticket_rouleau.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pty.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "support/dossiers.h"

namespace {

namespace fs = std::filesystem;

// Each case gives a UTF-8 input and the exact bytes expected on one code page; the same text can
// give different bytes on cp858 and cp850 when one page lacks a sign and gets a spelled-out
// replacement.
TEST(EscPos, TexteDansLaPageDeCode) {
    using escpos::PageCode;
    struct Cas {
        std::string utf8;
        PageCode page;
        std::string attendu;
    } cas[] = {
        {"Câble à 1 500 FCFA", PageCode::cp858,
         "C\x83"
         "ble \x85 1 500 FCFA"},
        {"ÉÈÊÀÇÔÛ éèêëàâçîïôöùûü", PageCode::cp850,
         "\x90\xD4\xD2\xB7\x80\xE2\xEA \x82\x8A\x88\x89\x85\x83\x87\x8C\x8B\x93\x94\x97\x96\x81"},
        {"« 5 € »", PageCode::cp858, "\xAE 5 \xD5 \xAF"},
        {"« 5 € »", PageCode::cp850, "\xAE 5 EUR \xAF"},  // CP850 has no euro sign
        {"R-1 — l’œuf…", PageCode::cp858, "R-1 - l'oeuf..."},
        {"Œ ő Ő ł", PageCode::cp858, "OE o O l"},    // letters the page lacks keep their base
        {"a\tb\x01\r\nc", PageCode::cp858, "a bc"},  // control characters never reach the printer
        {"x\xFFy 😀", PageCode::cp858, "x?y ?"},      // a broken byte, a picture character
        {"1\u202F000", PageCode::cp858, "1 000"},
    };
    for (const auto& c : cas) {
        // The input string is printed with any failure, so a failing case in the loop names
        // itself.
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(escpos::encoder_texte(c.utf8, c.page), c.attendu);
    }
}

// A sale, a return of part of it and the drawer's closing, in a shop whose texts carry
// accents; every document of it at both widths, compared with the bytes checked once by
// decoding them (tests/core/escpos/). VIMARDA_ECRIRE_REFERENCES=1 writes them again.
class EscPosDocuments : public test::AvecBase {
protected:
    // Builds one shop day at fixed times: two products, awa's drawer opened with 10000, a sale of
    // 2 × 1500 + 12500 = 15500 paid with 20000 in cash, one unit of the first line returned, then
    // the drawer closed at a count of 23000. Fixing the clock before each step fixes the time
    // printed on each document, so the reference bytes stay the same from run to run.
    EscPosDocuments() {
        config::NOM_BOUTIQUE = "Téléphonie Médina";
        config::ADRESSE_BOUTIQUE = "Rue 10 x Blaise Diagne, Dakar";
        config::TEL_BOUTIQUE = "77 000 00 00";
        config::PIED_TICKET = "Merci et à bientôt ! Échange sous 7 jours avec ce ticket.";
        horloge::fixer("2026-05-10T08:00:00");
        cable = models::creer_produit("Câble USB-C 1 m", 1, "", "", 900, 1500, 50).first;
        etui = models::creer_produit("Étui cuir très élégant pour téléphone XL", 2, "", "", 8000,
                                     12500, 5)
                   .first;
        session = caisse::ouvrir_session("awa", 10000);
        horloge::fixer("2026-05-10T09:14:00");
        vente = paiements::finaliser_vente_payee({{cable, 2, 1500}, {etui, 1, 12500}},
                                                 {{"Espèces", 20000, {}}}, "awa", session)
                    .id;
        horloge::fixer("2026-05-10T11:02:00");
        // The first line of the sale's detail; at() throws if the sale has no lines.
        const auto ligne = sales::detail_vente(vente).lignes.at(0).id;
        retour = retours::enregistrer_retour(vente, {{ligne, 1, false}}, "Espèces", "awa",
                                             "Ne charge pas")
                     .first;
        horloge::fixer("2026-05-10T19:30:00");
        caisse::cloturer_session(session, 23000, {}, "awa");
    }

    // Compares a document with its stored reference. With VIMARDA_ECRIRE_REFERENCES set, it only
    // writes the bytes and returns, so such a run checks nothing.
    static void comparer(const std::string& nom, const std::string& octets) {
        const fs::path chemin = test::dossier_source() / "tests/core/escpos" / (nom + ".bin");
        if (std::getenv("VIMARDA_ECRIRE_REFERENCES")) {
            std::ofstream(chemin, std::ios::binary) << octets;
            return;
        }
        // A missing reference stops the test here rather than reporting every byte as different.
        ASSERT_TRUE(fs::exists(chemin)) << chemin;
        const std::string attendu = test::lire_fichier(chemin);
        // The first differing byte says where, rather than two screens of binary.
        std::size_t i = 0;
        // i ends at the length of the common prefix of the two byte strings.
        while (i < attendu.size() && i < octets.size() && attendu[i] == octets[i])
            ++i;
        // Fails when a byte differs or the output is shorter. A longer output passes this one:
        // with a 10-byte reference and 12 output bytes matching on the first 10, i is 10, and only
        // the size check below fails.
        EXPECT_EQ(i, attendu.size()) << nom << ": differs from byte " << i;
        EXPECT_EQ(octets.size(), attendu.size()) << nom;
    }

    // Ids filled by the constructor; zero until it has run.
    std::int64_t cable = 0, etui = 0, session = 0, vente = 0, retour = 0;
};

TEST_F(EscPosDocuments, OctetsDeReference) {
    // The two settings differ in width, code page and both flags, so each document is checked
    // under two full combinations; the return at 58 mm uses a third.
    escpos::Reglages r58{58, escpos::PageCode::cp858, true, true};
    escpos::Reglages r80{80, escpos::PageCode::cp850, false, false};
    comparer("ticket_58", escpos::ticket_vente(vente, r58));
    comparer("ticket_80", escpos::ticket_vente(vente, r80));
    comparer("retour_58", escpos::ticket_retour(
                              retour, escpos::Reglages{58, escpos::PageCode::cp858, false, true}));
    comparer("retour_80", escpos::ticket_retour(retour, r80));
    comparer("cloture_58", escpos::ticket_cloture(session, r58));
    comparer("cloture_80", escpos::ticket_cloture(session, r80));
}

// For each paper width, composes every document into a roll sized in characters and checks that
// each text line fits.
TEST_F(EscPosDocuments, LignesALaLargeurDeLImprimante) {
    const std::function<void(ticket::Rouleau&)> documents[] = {
        [&](ticket::Rouleau& r) { ticket::composer_ticket(r, vente, true); },
        [&](ticket::Rouleau& r) { retours::composer_ticket_retour(r, retour); },
        [&](ticket::Rouleau& r) { caisse::composer_cloture_ticket(r, session); },
    };
    for (std::int64_t mm : {58, 80}) {
        // n is the number of characters per line at that width.
        const auto n = static_cast<std::size_t>(escpos::caracteres(mm));
        for (const auto& composer : documents) {
            auto r = ticket::Rouleau::en_caracteres(escpos::caracteres(mm));
            composer(r);
            // Only text elements are measured; elements of any other sorte are skipped.
            for (const auto& e : r.elements())
                if (e.sorte == ticket::Rouleau::Element::Sorte::texte) {
                    EXPECT_LE(texte::longueur(e.contenu), n) << e.contenu;
                    // Checked in encoded bytes too, because one character can become several bytes
                    // on the page, and a line that fits in characters could then run past n.
                    EXPECT_LE(escpos::encoder_texte(e.contenu, escpos::PageCode::cp858).size(), n)
                        << e.contenu;
                }
        }
    }
}

// A printer on 127.0.0.1: it answers the paper status request with `etat` (or not at all
// when negative), then keeps every byte until the connection closes.
class ImprimanteReseau {
public:
    // Binds to loopback with a zero port, so the system picks a free one, read back by
    // getsockname; the backlog of 1 and the single accept serve one connection.
    explicit ImprimanteReseau(int etat) {
        m_ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t taille = sizeof a;
        EXPECT_EQ(::bind(m_ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_ecoute, 1), 0);
        ::getsockname(m_ecoute, reinterpret_cast<sockaddr*>(&a), &taille);
        m_port = ntohs(a.sin_port);
        m_fil = std::thread([this, etat] {
            // Fails and returns with nothing received when the destructor shuts the socket down
            // before anyone connected.
            const int c = ::accept(m_ecoute, nullptr, nullptr);
            if (c < 0)
                return;
            char tampon[4096];
            for (ssize_t n; (n = ::read(c, tampon, sizeof tampon)) > 0;) {
                const bool premiere = m_recu.empty();
                m_recu.append(tampon, static_cast<std::size_t>(n));
                // Answers once, on the first chunk only, and only when etat is not negative and
                // the data begins with the status request; rfind at position 0 is a prefix test.
                if (premiere && etat >= 0 && m_recu.rfind("\x10\x04\x04", 0) == 0) {
                    const char e = static_cast<char>(etat);
                    (void)!::write(c, &e, 1);
                }
            }
            ::close(c);
        });
    }
    ~ImprimanteReseau() {
        ::shutdown(m_ecoute, SHUT_RDWR);
        if (m_fil.joinable())
            m_fil.join();
        ::close(m_ecoute);
    }
    std::string adresse() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Everything received, once the sender has closed.
    const std::string& recu() {
        // m_recu is written by the thread without a lock; reading it only after the join keeps the
        // two from racing, and the call blocks until the sender closes.
        if (m_fil.joinable())
            m_fil.join();
        return m_recu;
    }

private:
    int m_ecoute = -1, m_port = 0;
    std::thread m_fil;
    std::string m_recu;
};

// The bytes the listening printer looks for; every send checked below starts with them.
const std::string DEMANDE_ETAT = "\x10\x04\x04";

class EscPosEnvoi : public test::AvecMaison {
protected:
    // A short status wait keeps the no-answer case quick; the destructor puts both delays back to
    // 1 and 5 for the tests that follow.
    EscPosEnvoi() { escpos::DELAI_ETAT_S = 0.2; }
    ~EscPosEnvoi() override {
        escpos::DELAI_ETAT_S = 1;
        escpos::DELAI_S = 5;
    }
    // A test page with default settings, built once for each test.
    const std::string job = escpos::page_de_test({});
};

TEST_F(EscPosEnvoi, ReseauLesOctetsArriventSaufSansPapier) {
    struct Cas {
        int etat;
        bool reussi;
    } cas[] = {
        {0x12, true},   // paper present
        {-1, true},     // a printer that never answers its status is still sent the job
        {0x72, false},  // paper out: nothing but the question
    };
    // Each case gets a new printer on its own port. With -1 nothing answers, and the job is sent
    // after the status wait; with 0x72 only the request reaches the printer.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.etat);
        ImprimanteReseau imprimante(c.etat);
        auto envoi = escpos::envoyer(job, {escpos::Connexion::reseau, imprimante.adresse(), 9600});
        EXPECT_EQ(envoi.reussi, c.reussi) << envoi.raison;
        // recu() returns only once envoyer has closed its connection.
        EXPECT_EQ(imprimante.recu(), DEMANDE_ETAT + (c.reussi ? job : ""));
        EXPECT_EQ(envoi.raison, c.reussi
                                    ? ""
                                    : "L'imprimante n'a plus de papier : remettez un rouleau, puis "
                                      "« Réessayer ».");
    }
}

// Binding to port 0 and closing right after leaves a port that was free a moment ago with no
// listener, so the connection is refused.
TEST_F(EscPosEnvoi, ReseauInjoignableOuMalEcrit) {
    // A port that nobody listens on any more.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &taille);
    ::close(s);
    const std::string adresse = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    auto envoi = escpos::envoyer(job, {escpos::Connexion::reseau, adresse, 9600});
    EXPECT_FALSE(envoi.reussi);
    EXPECT_EQ(envoi.raison, "L'imprimante " + adresse +
                                " refuse la connexion : vérifiez son adresse et qu'elle est "
                                "allumée.");
    // A port that is not a number, an empty port and a port above 65535: each gives the
    // invalid-address sentence with the address quoted back.
    for (const char* mauvaise : {"127.0.0.1:abc", "127.0.0.1:", "127.0.0.1:9100000"}) {
        envoi = escpos::envoyer(job, {escpos::Connexion::reseau, mauvaise, 9600});
        EXPECT_EQ(envoi.raison, "Adresse d'imprimante réseau invalide : « " +
                                    std::string(mauvaise) +
                                    " » (attendu : hôte ou hôte:port, par exemple "
                                    "192.168.1.50:9100).");
    }
}

TEST_F(EscPosEnvoi, PortSerieALaVitesseDemandee) {
    int maitre = -1, esclave = -1;
    char nom[256] = {};
    // envoyer opens the slave by its name, while the thread reads the master as the printer would.
    ASSERT_EQ(::openpty(&maitre, &esclave, nom, nullptr, nullptr), 0);
    // Raw mode lets bytes pass through the terminal unchanged, so the comparison below is exact.
    termios brut{};
    ::tcgetattr(maitre, &brut);
    ::cfmakeraw(&brut);
    ::tcsetattr(maitre, TCSANOW, &brut);
    std::string recu;
    std::thread imprimante([&] {
        char tampon[4096];
        // Reads until the request and the whole job have come, answering 0x12 once after the first
        // chunk; stops at end of input or on an error.
        while (recu.size() < DEMANDE_ETAT.size() + job.size()) {
            ssize_t n = ::read(maitre, tampon, sizeof tampon);
            if (n <= 0)
                break;
            const bool premiere = recu.empty();
            recu.append(tampon, static_cast<std::size_t>(n));
            if (premiere)
                (void)!::write(maitre, "\x12", 1);
        }
    });
    auto envoi = escpos::envoyer(job, {escpos::Connexion::serie, nom, 19200});
    imprimante.join();
    EXPECT_TRUE(envoi.reussi) << envoi.raison;
    EXPECT_EQ(recu, DEMANDE_ETAT + job);
    // The slave's output speed shows that envoyer set the port to the 19200 bauds asked for.
    termios t{};
    ::tcgetattr(esclave, &t);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    ::close(esclave);
    ::close(maitre);

    // 12345 is not among the supported rates, so the send is refused with that sentence.
    envoi = escpos::envoyer(job, {escpos::Connexion::serie, nom, 12345});
    EXPECT_EQ(envoi.raison, "Vitesse du port série non prise en charge : 12345 bauds.");
}

TEST_F(EscPosEnvoi, FichierDePeripherique) {
    // An ordinary empty file serves as the device; the job must land in it whole.
    const fs::path lp0 = maison.chemin() / "lp0";
    std::ofstream(lp0).close();
    auto envoi = escpos::envoyer(job, {escpos::Connexion::fichier, lp0.string(), 9600});
    EXPECT_TRUE(envoi.reussi) << envoi.raison;
    EXPECT_EQ(test::lire_fichier(lp0), job);

    // A missing device is never created in its place.
    const fs::path absent = maison.chemin() / "lp1";
    envoi = escpos::envoyer(job, {escpos::Connexion::fichier, absent.string(), 9600});
    EXPECT_FALSE(envoi.reussi);
    EXPECT_EQ(envoi.raison, "Imprimante introuvable : " + absent.string() +
                                " n'existe pas. Vérifiez qu'elle est allumée et que son câble "
                                "est branché.");
    EXPECT_FALSE(fs::exists(absent));

    // An empty address means no printer is set for this workstation.
    envoi = escpos::envoyer(job, {escpos::Connexion::fichier, "", 9600});
    EXPECT_EQ(envoi.raison, "Aucune imprimante ESC/POS n'est indiquée dans les réglages du poste.");
}

TEST_F(EscPosEnvoi, AccesRefuseDitLeGroupeEtLaCommande) {
    // The sentence is checked as such: the tests may run with every right.
    const std::string moi = ::getpwuid(::geteuid())->pw_name;
    const fs::path lp0 = maison.chemin() / "lp0";
    std::ofstream(lp0).close();
    struct stat st {};
    // The group named in the sentence is the one owning the file, read with stat, and the user is
    // the effective one.
    ASSERT_EQ(::stat(lp0.c_str(), &st), 0);
    const std::string groupe = ::getgrgid(st.st_gid)->gr_name;
    EXPECT_EQ(escpos::raison_ouverture(EACCES, lp0.string()),
              "Accès refusé à " + lp0.string() + " : l'utilisateur « " + moi +
                  " » n'est pas dans le groupe « " + groupe +
                  " ». Pour l'y ajouter : sudo usermod -a -G " + groupe + " " + moi +
                  ", puis fermez la session et rouvrez-la.");
}

TEST_F(EscPosEnvoi, FileCupsEnBrut) {
    // lp is replaced by a command in the home's bin that records its arguments; one call is
    // expected with -d, the queue, -o raw and then the job's file path.
    test::FaussesCommandes fausses(maison.chemin() / "bin");
    fausses.commande("lp");
    auto envoi = escpos::envoyer(job, {escpos::Connexion::cups, "Caisse_80", 9600});
    EXPECT_TRUE(envoi.reussi) << envoi.raison;
    const auto appels = fausses.appels("lp");
    ASSERT_EQ(appels.size(), 1u);
    ASSERT_EQ(appels[0].size(), 5u);
    EXPECT_EQ(std::vector<std::string>(appels[0].begin(), appels[0].begin() + 4),
              (std::vector<std::string>{"-d", "Caisse_80", "-o", "raw"}));
    EXPECT_FALSE(fs::exists(appels[0][4]));  // the job's file does not pile up

    // A name that lp would read as an option never reaches it.
    envoi = escpos::envoyer(job, {escpos::Connexion::cups, "-h", 9600});
    EXPECT_EQ(envoi.raison, "Nom de file d'impression invalide : « -h ».");
    // With the command set up again with 1, the send fails; the count of 2 covers both sends to
    // Caisse_80.
    fausses.commande("lp", 1);
    EXPECT_FALSE(escpos::envoyer(job, {escpos::Connexion::cups, "Caisse_80", 9600}).reussi);
    EXPECT_EQ(fausses.appels("lp").size(), 2u);
}

TEST_F(EscPosEnvoi, ReglagesDuPosteAllerRetour) {
    const fs::path conf = maison.chemin() / "poste.conf";
    const std::string avant = "# ce poste\ncaisse=Comptoir\n";
    std::ofstream(conf) << avant;
    EXPECT_FALSE(escpos::imprimante_du_poste(conf));  // the PDF by default
    escpos::enregistrer_imprimante(conf, std::nullopt);
    EXPECT_EQ(test::lire_fichier(conf), avant);  // staying on the PDF writes nothing

    // A serial printer at 19200 bauds with a 58 mm roll on cp850, saved and read back field by
    // field.
    escpos::Imprimante i;
    i.destination = {escpos::Connexion::serie, "/dev/ttyUSB0", 19200};
    i.reglages = {58, escpos::PageCode::cp850, false, false};
    escpos::enregistrer_imprimante(conf, i);
    const auto relue = escpos::imprimante_du_poste(conf);
    ASSERT_TRUE(relue);
    EXPECT_EQ(relue->destination.sorte, escpos::Connexion::serie);
    EXPECT_EQ(relue->destination.adresse, "/dev/ttyUSB0");
    EXPECT_EQ(relue->destination.vitesse, 19200);
    EXPECT_EQ(relue->reglages.largeur_mm, 58);
    EXPECT_EQ(relue->reglages.page, escpos::PageCode::cp850);
    EXPECT_FALSE(relue->reglages.qr_natif);
    EXPECT_FALSE(relue->reglages.coupe);
    EXPECT_EQ(poste::caisse(conf), "Comptoir");  // the other keys stay

    // Refused before anything is written: the PC keeps the printer it had.
    struct Cas {
        escpos::Destination d;
        std::int64_t largeur;
        std::string erreur;
    } cas[] = {
        {{escpos::Connexion::reseau, "", 9600},
         80,
         "Indiquez l'adresse de l'imprimante (par exemple 192.168.1.50:9100)."},
        {{escpos::Connexion::serie, "/dev/ttyS0", 1234},
         80,
         "Vitesse du port série non prise en charge : 1234 bauds."},
        {{escpos::Connexion::fichier, "/dev/usb/lp0", 9600},
         76,
         "Largeur de rouleau non prise en charge : 58 ou 80 mm."},
    };
    // Each bad printer must be refused with its exact sentence, and the file must still give the
    // serial printer saved above.
    for (const auto& c : cas) {
        escpos::Imprimante mauvaise;
        mauvaise.destination = c.d;
        mauvaise.reglages.largeur_mm = c.largeur;
        try {
            escpos::enregistrer_imprimante(conf, mauvaise);
            ADD_FAILURE() << c.erreur;
        } catch (const ErreurMetier& e) {
            EXPECT_EQ(std::string(e.what()), c.erreur);
        }
        EXPECT_EQ(escpos::imprimante_du_poste(conf)->destination.adresse, "/dev/ttyUSB0");
    }
    // Saving no printer puts the workstation back on the PDF, so the read gives nothing.
    escpos::enregistrer_imprimante(conf, std::nullopt);
    EXPECT_FALSE(escpos::imprimante_du_poste(conf));
}

// The sale is recorded before anything is printed: a printer that fails says why, and the
// retry prints the same receipt.
TEST_F(EscPosDocuments, TicketVersLImprimanteDuPosteEtReessai) {
    // This fixture does not shorten the status wait itself, so the test sets it and puts it back
    // at the end.
    escpos::DELAI_ETAT_S = 0.2;
    const fs::path conf = config::APP_HOME / "poste.conf";
    escpos::Imprimante i;
    // Port 1 on loopback has no listener here, so the first print is refused and the drawer stays
    // shut.
    i.destination = {escpos::Connexion::reseau, "127.0.0.1:1", 9600};
    escpos::enregistrer_imprimante(conf, i);
    auto sortie = ticket::imprimer_ticket(vente);
    EXPECT_FALSE(sortie.imprime);
    EXPECT_FALSE(sortie.ouvert);
    EXPECT_EQ(sortie.raison,
              "L'imprimante 127.0.0.1:1 refuse la connexion : vérifiez son adresse "
              "et qu'elle est allumée.");
    EXPECT_TRUE(fs::exists(sortie.chemin));  // the PDF stays as the record
    EXPECT_TRUE(sales::detail_vente(vente).vente);

    // The retry against a listening printer must send the same receipt bytes as ticket_vente with
    // the same settings.
    ImprimanteReseau imprimante(0x12);
    i.destination.adresse = imprimante.adresse();
    escpos::enregistrer_imprimante(conf, i);
    sortie = ticket::imprimer_ticket(vente);
    EXPECT_TRUE(sortie.imprime) << sortie.raison;
    EXPECT_EQ(imprimante.recu(), DEMANDE_ETAT + escpos::ticket_vente(vente, i.reglages));
    escpos::DELAI_ETAT_S = 1;
}

TEST_F(EscPosDocuments, TiroirSurLesVentesEnEspecesSeulement) {
    escpos::DELAI_ETAT_S = 0.2;
    const auto carte =
        paiements::finaliser_vente_payee({{cable, 1, 1500}}, {{"Carte", 1500, {}}}, "awa").id;
    const auto mixte = paiements::finaliser_vente_payee(
                           {{cable, 2, 1500}}, {{"Carte", 1000, {}}, {"Espèces", 2000, {}}}, "awa")
                           .id;
    escpos::Imprimante i;
    i.tiroir = {true, 5, 120, 240};
    // 120 and 240 ms become 60 and 120 steps of 2 ms.
    const std::string impulsion = "\x1Bp\x01\x3C\x78";  // pin 5, 60 and 120 steps of 2 ms
    EXPECT_EQ(escpos::impulsion_tiroir(i.tiroir), impulsion);
    struct Cas {
        std::int64_t vente;
        bool duplicata, tiroir_actif, ouvre;
    } cas[] = {
        {vente, false, true, true},   {mixte, false, true, true},
        {carte, false, true, false},  {vente, true, true, false},  // a copy never opens it
        {vente, false, false, false},  // nor does a printer without a drawer set
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.vente) + (c.duplicata ? " duplicata" : ""));
        ImprimanteReseau imprimante(0x12);
        i.destination = {escpos::Connexion::reseau, imprimante.adresse(), 9600};
        i.tiroir.actif = c.tiroir_actif;
        escpos::enregistrer_imprimante(config::APP_HOME / "poste.conf", i);
        EXPECT_TRUE(ticket::imprimer_ticket(c.vente, c.duplicata).imprime);
        // When the drawer opens, its impulse comes after the status request and before the
        // receipt.
        EXPECT_EQ(imprimante.recu(), DEMANDE_ETAT + (c.ouvre ? impulsion : "") +
                                         escpos::ticket_vente(c.vente, i.reglages, c.duplicata));
    }
    // Cash put in or taken out opens it alone.
    ImprimanteReseau imprimante(0x12);
    i.destination.adresse = imprimante.adresse();
    escpos::enregistrer_imprimante(config::APP_HOME / "poste.conf", i);
    // The last case left the drawer inactive in i, so no drawer is set and nothing is sent.
    EXPECT_FALSE(escpos::ouvrir_tiroir());  // no drawer set
    i.tiroir.actif = true;
    escpos::enregistrer_imprimante(config::APP_HOME / "poste.conf", i);
    const auto ouvert = escpos::ouvrir_tiroir();
    ASSERT_TRUE(ouvert);
    EXPECT_TRUE(ouvert->reussi) << ouvert->raison;
    EXPECT_EQ(imprimante.recu(), DEMANDE_ETAT + impulsion);
    escpos::DELAI_ETAT_S = 1;
}

}  // namespace
