#include "demo_machine.h"

#include "win_api.h"
#include "win_standin.h"

#include <filesystem>

namespace demo {
namespace {
// The seed adds what a machine lacks and never writes over a file already there
// (a machine whose registry was lost keeps its files).
void SeedFile(const std::string& windowsPath, const std::string& contents) {
    // When HostPath gives nothing, no existence check is made and the file is always written.
    const auto host = qnwin::HostPath(windowsPath);
    if (host && std::filesystem::exists(*host)) return;
    qnwin::MakeFile(windowsPath, contents);
}
}  // namespace

// The result is "MZ", the relative path, a zero byte and then 3000 generated bytes, so the length
// is 2 + path length + 1 + 3000. The same path always gives the same bytes.
std::string ShippedContents(const std::string& relativePath) {
    // A small binary image that differs per file and holds zero bytes and every other value.
    std::uint32_t h = 2166136261u;
    // Hashing the path byte by byte seeds the generator, so different paths yield different byte
    // streams.
    for (unsigned char c : relativePath) h = (h ^ c) * 16777619u;
    std::string bytes = "MZ" + relativePath + std::string(1, '\0');
    for (int i = 0; i < 3000; ++i) {
        h = h * 1103515245u + 12345u;
        // Each step keeps bits 16 to 23 of the state as one output byte.
        bytes += static_cast<char>((h >> 16) & 0xFF);
    }
    return bytes;
}

std::vector<std::string> ShippedFiles() {
    return {
        "plugin\\AE_CS3\\bin\\QuendrelMovieGreen.aex", "plugin\\AE_CS3\\bin\\QuendrelMovieBlue.aex",
        "plugin\\AE_CS3\\bin\\Mortavine.aex",          "plugin\\AE_CS4\\bin\\QuendrelMovieGreenGPU.aex",
        "plugin\\AE_CS4\\bin\\QuendrelMovieBlueGPU.aex", "plugin\\AE_CS4\\bin\\Mortavine.aex",
        "plugin\\AE_CS4\\lib\\cudart32_30_14.dll",     "plugin\\AE_CS5\\bin\\QuendrelMovieGreenGPU.aex",
        "plugin\\AE_CS5\\bin\\QuendrelMovieBlueGPU.aex", "plugin\\AE_CS5\\bin\\Mortavine.aex",
        "plugin\\AE_CS5\\lib\\cudart64_40_17.dll",
    };
}

void AddAfterEffects(const std::string& versionKey, const std::string& folderName) {
    // The path ends in a backslash because detection appends "AfterFX.exe" to the InstallPath
    // value without adding a separator.
    const std::string support = "C:\\Program Files\\Adobe\\" + folderName + "\\Support Files\\";
    SeedFile(support + "AfterFX.exe", "MZ After Effects");
    qnwin::MakeFolder(support + "Plug-ins\\Effects");
    qnwin::SetString(qnwin::View::Bits64, "SOFTWARE\\Adobe\\After Effects\\" + versionKey, "InstallPath", support);
}

void AddPremierePro(const std::string& folderName) {
    SeedFile("C:\\Program Files\\Adobe\\" + folderName + "\\Adobe Premiere Pro.exe", "MZ Premiere Pro");
}

void AddInstaller() {
    SeedFile(kInstallerExe, "MZ QuendrelManager");
    // kInstallerFolder ends in a backslash, so joining it to a relative path such as
    // "plugin\AE_CS5\lib\..." gives a full path.
    for (const auto& file : ShippedFiles()) SeedFile(kInstallerFolder + file, ShippedContents(file));
    qnwin::GetSettings().modulePath = kInstallerExe;
}

void SeedDemonstrationMachine() {
    qnwin::MakeFolder("C:\\Windows\\System32");
    AddAfterEffects("23.0", "Adobe After Effects 2023");
    AddAfterEffects("24.0", "Adobe After Effects 2024");
    AddPremierePro("Adobe Premiere Pro 2023");
    AddPremierePro("Adobe Premiere Pro 2024");
    // Only the 2024 folder is named here, because detection derives the other generations' folders
    // as siblings of this one.
    qnwin::SetString(qnwin::View::Bits64,
                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Adobe Premiere Pro.exe", "Path",
                     kPr2024Folder);
    qnwin::MakeFolder(kMediaCore);
    AddInstaller();
}

}  // namespace demo
