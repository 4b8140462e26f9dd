// Host detection: the installed After Effects and Premiere Pro executables and the
// shared MediaCore plug-in folders, found in the registry and on disk, and the checks
// that a chosen executable really is one.
//
// The installer dialog holds these members; the strings of the host table are filled
// once when it opens, then detection fills the results. All comparisons are exact and
// case-sensitive.
#pragma once

#include "host_version_table.h"

#include <array>
#include <optional>
#include <string>

// Whether a first-match search of the file system finds exactly this path. A folder
// counts as found; a path ending in a backslash finds nothing.
bool FindFileExists(const std::string& path);

class HostDetection {
public:
    using AeStrings = std::array<std::string, kAfterEffectsGenerations>;
    using PrStrings = std::array<std::string, kPremiereProGenerations>;

    PrStrings m_mediaCoreFound;  // MediaCore folder per Premiere Pro row, no trailing backslash, or empty
    AeStrings m_aeVersionKey;
    AeStrings m_aeFolder;
    PrStrings m_prVersionKey;
    PrStrings m_prFolder;
    AeStrings m_aeExePath;        // detected After Effects executable, or empty
    PrStrings m_mediaCoreFolder;  // m_mediaCoreFound with a trailing backslash, or empty
    PrStrings m_prExePath;        // detected Premiere Pro executable, or empty

    // Fills the version keys and folder names from the host table.
    void FillHostVersionTable();
    void DetectAfterEffects();
    void DetectPremierePro();
    void DetectPremiereProByVersionKeys();
    static void FindMediaCoreFolders(PrStrings& found);
    static bool ProbeMediaCoreFolder(int k, const std::string& drive, std::string& path);
    std::string GetMediaCoreFolder(int k) const;

    bool IsValidAfterEffectsExe(const std::string& path) const;
    bool IsValidPremiereProExe(const std::string& path) const;
    // The host folder a valid After Effects executable belongs to (the folder that
    // holds "Support Files"), without a trailing backslash; nothing when not valid.
    std::optional<std::string> AfterEffectsHostFolder(const std::string& path) const;
};
