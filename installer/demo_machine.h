// A demonstration machine for the installer, seeded into the Windows stand-in's root:
// After Effects and Premiere Pro 2023 and 2024 installed the usual way, the shared
// MediaCore folder, and the installer with the plug-in folder tree that ships beside it.
#pragma once

#include <string>
#include <vector>

namespace demo {

inline constexpr const char* kInstallerExe = "C:\\QuendrelManager\\QuendrelManager.exe";
inline constexpr const char* kInstallerFolder = "C:\\QuendrelManager\\";
inline constexpr const char* kAe2023Folder = "C:\\Program Files\\Adobe\\Adobe After Effects 2023\\Support Files\\";
inline constexpr const char* kAe2024Folder = "C:\\Program Files\\Adobe\\Adobe After Effects 2024\\Support Files\\";
inline constexpr const char* kAe2024Exe =
    "C:\\Program Files\\Adobe\\Adobe After Effects 2024\\Support Files\\AfterFX.exe";
inline constexpr const char* kEffects2024 =
    "C:\\Program Files\\Adobe\\Adobe After Effects 2024\\Support Files\\Plug-ins\\Effects\\";
inline constexpr const char* kPr2024Folder = "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024\\";
inline constexpr const char* kPr2024Exe = "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe";
inline constexpr const char* kMediaCore = "C:\\Program Files\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore\\";

// The bytes of a shipped file, as the seed writes them: binary, with every byte value.
std::string ShippedContents(const std::string& relativePath);
// The shipped tree, relative to the installer folder.
std::vector<std::string> ShippedFiles();

// Registers one After Effects generation (64-bit view) and makes its folders.
void AddAfterEffects(const std::string& versionKey, const std::string& folderName);
// Makes one Premiere Pro generation's executable.
void AddPremierePro(const std::string& folderName);
// The installer and its shipped tree.
void AddInstaller();
// Everything above for 2023 and 2024, the Premiere Pro application path naming 2024,
// the MediaCore folder and the Windows folder. Files already there are kept as they are.
void SeedDemonstrationMachine();

}  // namespace demo
