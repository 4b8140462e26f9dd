// Install: copies the chosen generation's plug-ins from the folder tree beside the
// installer into the hosts' folders, places the CUDA runtime beside the host
// executables, and records each destination.
#include "QuendrelManagerDlg.h"

#include "plugin_files.h"
#include "win_api.h"

#include <optional>
#include <vector>

using namespace InstallerText;

namespace {

using namespace PluginFile;
constexpr DWORD kModulePathSize = 1000;  // the path of up to 999 characters and its zero

// Up to and including the last backslash.
std::string FolderOf(const std::string& path) {
    const auto at = path.rfind('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// One record, written as soon as the first file reaches its folder, so that a copy
// stopped part-way leaves nothing uninstall cannot find; later writes are no-ops.
struct PendingRecord {
    InstallPathRecord record;
    bool written = false;
    bool Write() {
        if (!written) written = WriteInstallPathRecord(record);
        return written;
    }
};

}  // namespace

bool CopyPluginFile(const std::string& destinationFolder, const std::string& fileName,
                    const std::string& sourceFolder, bool replace) {
    const std::string destination = destinationFolder + fileName;
    const std::string source = sourceFolder + fileName;
    if (!replace) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(destination.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            if (found.nFileSizeHigh != 0 || found.nFileSizeLow != 0) return true;
        }
    }
    const DWORD existing = GetFileAttributesA(destination.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(destination.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
    if (!CopyFileA(source.c_str(), destination.c_str(), FALSE)) return false;
    // The copy takes the source's attributes; a read-only plug-in could not be replaced later.
    const DWORD copied = GetFileAttributesA(destination.c_str());
    if (copied == INVALID_FILE_ATTRIBUTES) return false;
    return SetFileAttributesA(destination.c_str(), copied & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

void CQuendrelManagerDlg::OnBnClickedInstall() {
    InstallPlugins();
    RefreshStatus();
}

void CQuendrelManagerDlg::InstallPlugins() {
    std::string afterEffectsPath, premiereProPath;
    m_editAfterEffectsPath.GetWindowText(afterEffectsPath);
    m_editPremiereProPath.GetWindowText(premiereProPath);
    const std::optional<std::string> hostFolder = AfterEffectsHostFolder(afterEffectsPath);
    const bool afterEffectsValid = hostFolder.has_value();
    const bool premiereProValid = IsValidPremiereProExe(premiereProPath);
    if (!afterEffectsValid && !premiereProValid) return ShowError(kInvalidDestination);

    std::string aeFolder, effectsFolder, prFolder;
    if (afterEffectsValid) {
        aeFolder = *hostFolder + "\\Support Files\\";
        effectsFolder = aeFolder + "Plug-ins\\Effects\\";
    }
    if (premiereProValid) prFolder = FolderOf(premiereProPath);

    char self[kModulePathSize] = {};
    const DWORD selfLength = GetModuleFileNameA(nullptr, self, kModulePathSize);
    if (selfLength == 0 || selfLength >= kModulePathSize) return ShowError(kUnexpected);
    const std::string plugins = FolderOf(self) + "plugin\\";

    int g = -1;
    for (int i = 0; i < kAfterEffectsGenerations && g < 0; ++i)
        if (IsDlgButtonChecked(HostVersionTable[i].radioId) == BST_CHECKED) g = i;
    if (g < 0) return ShowError(kUnexpected);

    const int k = g - 2;
    PendingRecord aeRecord{{AfterEffectsRecordIndex(g), effectsFolder}};
    PendingRecord prRecord{{k >= 0 ? PremiereProRecordIndex(k) : -1, k >= 0 ? m_mediaCoreFolder[k] : ""}};

    // A destination whose record could not be read back would leave files behind that
    // uninstall never finds.
    if (((afterEffectsValid && effectsFolder.size() > kLongestRecordableFolder) ||
         prRecord.record.folder.size() > kLongestRecordableFolder))
        return ShowError(kInvalidDestination);

    // Copies a plug-in into a recorded folder; the record follows the first file there.
    auto copyRecorded = [&](PendingRecord& record, const char* file, const std::string& from) -> const char* {
        if (!CopyPluginFile(record.record.folder, file, from, true)) return kCopyFailed;
        if (!record.Write()) return kUnexpected;
        return nullptr;
    };

    if (g < 2) {
        // CS3 and CS4: After Effects only.
        if (!afterEffectsValid) return ShowError(kInvalidAfterEffects);
        const std::string bin = plugins + (g == 0 ? "AE_CS3\\bin\\" : "AE_CS4\\bin\\");
        const std::vector<const char*> files = g == 0
            ? std::vector<const char*>{kGreen, kBlue, kMortavine}
            : std::vector<const char*>{kGreenGpu, kBlueGpu, kMortavine};
        for (const char* file : files)
            if (const char* error = copyRecorded(aeRecord, file, bin)) return ShowError(error);
        if (g == 1 && !CopyPluginFile(aeFolder, kCuda30, plugins + "AE_CS4\\lib\\", true)) return ShowError(kCudaFailed);
    } else {
        const std::string bin = plugins + "AE_CS5\\bin\\";
        const std::string lib = plugins + "AE_CS5\\lib\\";
        if (prRecord.record.folder.empty()) {
            ShowError(kNoMediaCore);
        } else {
            for (const char* file : {kGreenGpu, kBlueGpu})
                if (const char* error = copyRecorded(prRecord, file, bin)) return ShowError(error);
        }
        if (afterEffectsValid) {
            if (const char* error = copyRecorded(aeRecord, kMortavine, bin)) return ShowError(error);
            // An existing runtime of any version is left in place.
            if (!CopyPluginFile(aeFolder, kCuda40, lib, false)) return ShowError(kCudaFailed);
        } else if (!afterEffectsPath.empty()) {
            ShowError(kInvalidAfterEffects);
        }
        if (premiereProValid) {
            if (!CopyPluginFile(prFolder, kCuda40, lib, false)) return ShowError(kCudaFailed);
        } else if (!premiereProPath.empty()) {
            ShowError(kInvalidPremierePro);
        }
    }

    if (afterEffectsValid && !aeRecord.Write()) return ShowError(kUnexpected);
    if (!prRecord.record.folder.empty() && !prRecord.Write()) return ShowError(kUnexpected);
    MessageBox(kInstalledOk, kCaption, MB_OK);
}
