// The one file writer: whole files or none, private new files, and the remains of a
// crash swept at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "base/fichier.h"
#include "support/maison.h"

namespace fs = std::filesystem;

namespace {

// Keeps only the permission bits, setuid, setgid and sticky included, so a file-type bit never
// spoils a comparison with 0600 or 0700. A failed stat leaves the zeroed struct and gives 0.
unsigned mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Directory iteration order is unspecified, so the names are sorted before they are compared with
// a fixed expected list.
std::vector<std::string> contenu(const fs::path& dossier) {
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier))
        noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

// The expected listings below show that the exports folder this fixture provides holds only a
// "tickets" entry before each test.
class Fichier : public test::AvecMaison {};

// A file the writer creates is owner-only (0600). A file it replaces keeps whatever mode it
// already had.
TEST_F(Fichier, UnFichierNeufEstPriveEtUnFichierRemplaceGardeSesDroits) {
    const fs::path neuf = config::EXPORTS_DIR / "neuf.pdf";
    fichier::ecrire(neuf, std::string_view("abc"));
    EXPECT_EQ(test::lire_fichier(neuf), "abc");
    EXPECT_EQ(mode(neuf), 0600u);

    // Widening the mode by hand first makes the second write prove that it carries the existing
    // mode over instead of applying the new-file default.
    fs::permissions(neuf, fs::perms(0640), fs::perm_options::replace);
    fichier::ecrire(neuf, std::string_view("défini"));
    EXPECT_EQ(test::lire_fichier(neuf), "défini");
    EXPECT_EQ(mode(neuf), 0640u);
    // Only the final name and the existing entry remain, so the replacing write left no temporary
    // file beside it.
    EXPECT_EQ(contenu(config::EXPORTS_DIR), std::vector<std::string>({"neuf.pdf", "tickets"}));
}

TEST_F(Fichier, UnEchecNeLaisseRienEtDitPourquoiEnFrancais) {
    const fs::path absent = config::EXPORTS_DIR / "absent" / "x.pdf";
    try {
        fichier::ecrire(absent, std::string_view("abc"));
        ADD_FAILURE() << "écrit dans un dossier absent";
    } catch (const fichier::ErreurEcriture& e) {
        // The message puts the full path between French quotation marks and ends with the reason
        // raison_systeme gives for ENOENT.
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire le fichier « " + absent.string() +
                                             " » : dossier introuvable.");
    }
    // A folder under the final name: the rename fails, the temporary file goes.
    fs::create_directory(config::EXPORTS_DIR / "d.pdf");
    // The write must fail because a directory holds the target name, and the listing checked below
    // shows no temporary was left.
    EXPECT_THROW(fichier::ecrire(config::EXPORTS_DIR / "d.pdf", std::string_view("x")),
                 fichier::ErreurEcriture);
    {
        // A file filled by its name and dropped unfinished leaves nothing.
        fichier::Provisoire p(config::EXPORTS_DIR / "classeur.xlsx");
        // The Provisoire is destroyed without being made final, so both its temporary path and the
        // final name must be absent afterwards.
        std::ofstream(p.chemin()) << "moitié";
    }
    // Only the directory created above and the existing entry remain.
    EXPECT_EQ(contenu(config::EXPORTS_DIR), std::vector<std::string>({"d.pdf", "tickets"}));
}

// Each listed errno has its own French phrase. An unlisted code such as 9999 falls back to a
// generic phrase that shows the number.
TEST(RaisonSysteme, ChaqueErreurDuSystemeEstDiteEnFrancais) {
    const std::vector<std::pair<int, std::string>> cas = {
        {EACCES, "accès refusé"},
        {ENOENT, "dossier introuvable"},
        {ENOSPC, "plus de place sur le disque"},
        {EROFS, "support en lecture seule"},
        {ENAMETOOLONG, "nom trop long"},
        {ELOOP, "lien symbolique refusé"},
        {EEXIST, "un fichier porte déjà ce nom"},
        {EMFILE, "trop de fichiers ouverts"},
        {EIO, "erreur d'entrée-sortie du disque"},
        {9999, "erreur du système (code 9999)"},
    };
    // The error code is streamed with each failure so a wrong mapping names the errno at fault.
    for (const auto& [erreur, texte] : cas)
        EXPECT_EQ(fichier::raison_systeme(erreur), texte) << erreur;
    // The C library's English never comes through, whatever the number.
    for (int erreur = 1; erreur < 134; ++erreur)
        EXPECT_EQ(fichier::raison_systeme(erreur).find(std::strerror(erreur)), std::string::npos)
            << erreur;
}

TEST_F(Fichier, UnNomTropLongEstDitEnFrancaisAvecLeChemin) {
    // 300 letters plus ".pdf" is longer than the usual 255-byte limit for a single name, so
    // creating the file fails with ENAMETOOLONG.
    const fs::path long_nom = config::EXPORTS_DIR / (std::string(300, 'n') + ".pdf");
    try {
        fichier::ecrire(long_nom, std::string_view("abc"));
        ADD_FAILURE() << "écrit";
    } catch (const fichier::ErreurEcriture& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Impossible d'écrire le fichier « " + long_nom.string() + " » : nom trop long.");
    }
    // The failed write leaves neither the final file nor a temporary one.
    EXPECT_EQ(contenu(config::EXPORTS_DIR), std::vector<std::string>({"tickets"}));
}

TEST_F(Fichier, LesRestesDUnArretBrutalPartentAuDemarrage) {
    // Files are backdated two minutes. The sweep removes only temporaries at least that old,
    // because a fresh one may still be in use.
    const auto vieux = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // Writes one byte, then backdates the file when it is meant to look like a leftover.
    auto poser = [&](const fs::path& p, bool ancien) {
        std::ofstream(p) << "x";
        if (ancien)
            fs::last_write_time(p, vieux);
    };
    poser(config::EXPORTS_DIR / "ventes.xlsx.tmp-123-4", true);      // ours, old: removed
    poser(config::TICKETS_DIR / "ticket_3.pdf.tmp-99-1", true);      // ours, old: removed
    poser(config::DATA_DIR / "stock.db.tmp-7-2", true);              // ours, old: removed
    poser(config::EXPORTS_DIR / "etiquettes.pdf.tmp-456-1", false);  // maybe being written
    // "abc" is not a number, so this name does not match the temporary form and must survive even
    // though it is old.
    poser(config::EXPORTS_DIR / "notes.tmp-abc-1", true);            // not of our form
    poser(config::EXPORTS_DIR / "rapport.pdf", true);
    // Loading the configuration runs the sweep over the exports, tickets and data folders, as the
    // three listings after it show.
    config::charger(config::APP_HOME);
    EXPECT_EQ(contenu(config::EXPORTS_DIR),
              std::vector<std::string>(
                  {"etiquettes.pdf.tmp-456-1", "notes.tmp-abc-1", "rapport.pdf", "tickets"}));
    EXPECT_TRUE(contenu(config::TICKETS_DIR).empty());
    EXPECT_TRUE(contenu(config::DATA_DIR).empty());

    // The accepted form is a non-empty base, then ".tmp-", digits, "-", digits at the very end.
    // The refused names break each of these parts in turn.
    for (const char* nom : {"a.tmp-1-2", "a.b.tmp-12345-678"})
        EXPECT_TRUE(fichier::est_provisoire(nom)) << nom;
    for (const char* nom : {".tmp-1-2", "a.tmp-1-", "a.tmp--2", "a.tmp-1-2x", "a.tmp-12", "a.tmp"})
        EXPECT_FALSE(fichier::est_provisoire(nom)) << nom;
}

// Creating a fresh home makes every folder in it owner-only (0700).
TEST(Maison, UneMaisonNeuveEstPriveeEtUneMaisonExistanteGardeSesDroits) {
    test::MaisonTemp parent;
    const fs::path neuve = parent.chemin() / "Vimarda";
    config::charger(neuve);
    for (const fs::path& d : {neuve, config::DATA_DIR, config::EXPORTS_DIR, config::TICKETS_DIR,
                              config::QR_DIR, config::BARCODE_DIR, neuve / "assets"})
        EXPECT_EQ(mode(d), 0700u) << d;

    // A home that already exists keeps the 0750 set here when the configuration is loaded again.
    fs::permissions(neuve, fs::perms(0750), fs::perm_options::replace);
    config::charger(neuve);
    EXPECT_EQ(mode(neuve), 0750u);
    // Reloading on the parent leaves the global configuration pointing away from the home just
    // tested.
    config::charger(parent.chemin());
}

}  // namespace
