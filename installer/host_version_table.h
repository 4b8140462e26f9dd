// The host generations the installer knows: After Effects CS3 to 2025, each from CS5
// on paired with the Premiere Pro generation of the same name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kAfterEffectsGenerations = 18;  // g = 0 (CS3) to 17 (2025)
inline constexpr int kPremiereProGenerations = 16;   // k = g - 2, 0 (CS5) to 15 (2025)

struct HostGeneration {
    int radioId;
    const char* caption;
    bool shown;                // whether the dialog shows its radio button
    const char* aeVersionKey;  // subkey of SOFTWARE\Adobe\After Effects
    const char* aeFolder;      // install folder name, with a leading backslash
    std::int32_t aeRecord;     // install-path record index
    const char* prVersionKey;  // subkey of SOFTWARE\Adobe\Premiere Pro; empty before CS5
    const char* prFolder;
    std::int32_t prRecord;  // -1 before CS5
};

// Indexed by g.
extern const std::array<HostGeneration, kAfterEffectsGenerations> HostVersionTable;

// The folder name of the shared MediaCore plug-in folder of Premiere Pro row k.
std::string MediaCoreVersionName(int k);
std::string AppendBackslash(const std::string& text);
// Record indices: After Effects 8 + g; Premiere Pro 2 + k up to CC 2015, then 24 + k.
std::int32_t AfterEffectsRecordIndex(int g);
std::int32_t PremiereProRecordIndex(int k);
// The generation of a radio button, or -1.
int GenerationOfRadio(int radioId);
