#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Every file the program writes goes through here: written aside in the target's folder
// (unnamed until it is whole where the file system allows, so that a kill leaves nothing;
// else under a name of its own), flushed to the disk, renamed over the target, and the
// folder flushed too. A reader, a crash or a full disk leaves the old file or the new
// one, whole, never a part. A new file is private to its owner (0600); a replaced one
// keeps its mode.
namespace fichier {

// A file that could not be written; what() is a French sentence naming the file and
// the reason.
class ErreurEcriture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The French reason for a system error number ("accès refusé", "nom trop long"...): every
// system error shown to the user goes through it.
std::string raison_systeme(int erreur);

// "Impossible d'écrire le fichier « … » : raison." for an errno value.
std::string message_ecriture(const std::filesystem::path& chemin, int erreur);

// Writes the bytes to `chemin` whole. Throws ErreurEcriture; nothing is left behind then.
void ecrire(const std::filesystem::path& chemin, std::span<const std::uint8_t> octets);
void ecrire(const std::filesystem::path& chemin, std::string_view octets);

// While an object of this class lives, the files its thread writes through `ecrire` are
// not flushed one by one: for files the program makes again when they are missing or
// empty (code pictures), whose flush would cost more than their making. Its end flushes
// each folder written to, once. A kill of the program still leaves the old file or the
// new one whole; a crash of the machine may leave a new one empty.
class LotSansSynchro {
public:
    LotSansSynchro();
    ~LotSansSynchro();
    LotSansSynchro(const LotSansSynchro&) = delete;
    LotSansSynchro& operator=(const LotSansSynchro&) = delete;

private:
    LotSansSynchro* m_englobant;
    std::vector<std::filesystem::path> m_dossiers;
    friend void noter_dossier(const std::filesystem::path& dossier);
};

// Copies the file `source` to `cible` the same way, with the source's permission bits
// and times. Throws ErreurEcriture (for a source that cannot be read too).
void copier(const std::filesystem::path& source, const std::filesystem::path& cible);

// For writers that fill a file by its name (a workbook library, a database backup):
// an empty temporary file beside the target, made at once so that a folder that
// cannot take it fails before any work. It is removed unless installed.
class Provisoire {
public:
    explicit Provisoire(std::filesystem::path final);
    ~Provisoire();
    Provisoire(const Provisoire&) = delete;
    Provisoire& operator=(const Provisoire&) = delete;

    const std::string& chemin() const { return m_chemin; }
    const std::filesystem::path& final() const { return m_final; }

    // Flushes the finished temporary file and renames it over the target. Throws
    // ErreurEcriture (the temporary file is removed then).
    void installer();

private:
    std::filesystem::path m_final;
    std::string m_chemin;
};

// Whether a file name has the form of the temporary files above ("….tmp-{pid}-{n}").
bool est_provisoire(std::string_view nom);

// Removes the temporary files of that form in the folder (not below) last changed
// more than `age` ago: the remains of a crash. Never throws; returns how many went.
std::size_t nettoyer_provisoires(const std::filesystem::path& dossier,
                                 std::chrono::seconds age = std::chrono::seconds(60));

// Creates the folder (and its parents) when missing; every folder created here is private
// (0700). Throws ErreurEcriture ("Impossible de créer le dossier « … » : raison.").
void creer_dossier_prive(const std::filesystem::path& dossier);

}  // namespace fichier
