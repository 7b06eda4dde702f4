#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

// System commands replaced by scripts in `dossier`, put alone on PATH while this lives.
// Each call of a fake appends "appel" then its arguments, one per line, to
// {dossier}/{command}.log, and exits with the code it was given.
class FaussesCommandes {
public:
    explicit FaussesCommandes(std::filesystem::path dossier)
        : m_bin(std::move(dossier)), m_path(std::getenv("PATH") ? std::getenv("PATH") : "") {
        std::filesystem::create_directories(m_bin);
        setenv("PATH", m_bin.c_str(), 1);
    }
    ~FaussesCommandes() { setenv("PATH", m_path.c_str(), 1); }
    FaussesCommandes(const FaussesCommandes&) = delete;
    FaussesCommandes& operator=(const FaussesCommandes&) = delete;

    void commande(const std::string& nom, int code = 0) const {
        std::filesystem::path script = m_bin / nom;
        std::ofstream(script) << "#!/bin/sh\n"
                              << "{ echo appel; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
                              << " >> '" << (m_bin / (nom + ".log")).string() << "'\n"
                              << "echo bavard; echo 'erreur bavarde' >&2\n"
                              << "exit " << code << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // The arguments of each call of the command, in order.
    using Appels = std::vector<std::vector<std::string>>;
    Appels appels(const std::string& nom) const {
        Appels a;
        std::ifstream in(m_bin / (nom + ".log"));
        for (std::string ligne; std::getline(in, ligne);) {
            if (ligne == "appel")
                a.emplace_back();
            else if (!a.empty())
                a.back().push_back(ligne);
        }
        return a;
    }

    const std::filesystem::path& dossier() const { return m_bin; }

private:
    std::filesystem::path m_bin;
    std::string m_path;
};

}  // namespace test
