// Status and uninstall: what the records say is installed, and removing it again.
#include "QuendrelManagerDlg.h"

#include "plugin_files.h"
#include "resource.h"
#include "win_api.h"

#include <array>
#include <map>
#include <vector>

using namespace InstallerText;

namespace {

using namespace PluginFile;

std::vector<const char*> AfterEffectsFiles(int g) {
    if (g == 0) return {kMortavine, kGreen, kBlue};
    if (g == 1) return {kMortavine, kGreenGpu, kBlueGpu};
    return {kMortavine};
}

}  // namespace

bool DeleteFileIfExists(const std::string& folder, const std::string& fileName) {
    const std::string path = folder + fileName;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Only a file that is not there counts as deleted; one that could not be looked
        // at may still be there, and its record must stay.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    }
    return DeleteFileA(path.c_str()) != FALSE;
}

bool CQuendrelManagerDlg::RefreshStatus() {
    bool installed = false;
    for (int g = 0; g < kAfterEffectsGenerations && !installed; ++g)
        installed = !ReadInstallPathRecord(AfterEffectsRecordIndex(g)).empty();
    for (int k = 0; k < kPremiereProGenerations && !installed; ++k)
        installed = !ReadInstallPathRecord(PremiereProRecordIndex(k)).empty();
    SetDlgItemText(IDC_STATUS_TEXT, installed ? kInstalled : kNotInstalled);
    m_btnUninstall.EnableWindow(installed);
    if (CWnd* notice = GetDlgItem(IDC_UNINSTALL_TEXT)) notice->EnableWindow(installed);
    return installed;
}

void CQuendrelManagerDlg::OnBnClickedUninstall() {
    if (MessageBox(kConfirmUninstall, kCaption, MB_OKCANCEL) != IDOK) return;
    const bool afterEffects = RemoveAfterEffectsPlugins();
    const bool premierePro = RemovePremierePlugins();
    if (afterEffects && premierePro)
        MessageBox(kUninstalled, kCaption, MB_OK);
    else
        ShowError(kRemoveFailed);
    RefreshStatus();
}

bool CQuendrelManagerDlg::RemoveAfterEffectsPlugins() {
    bool result = true;
    std::array<std::string, kAfterEffectsGenerations> recorded, entries;
    for (int g = 0; g < kAfterEffectsGenerations; ++g) recorded[g] = entries[g] = ReadInstallPathRecord(AfterEffectsRecordIndex(g));
    // Each folder is handled once, under the lowest index that names it.
    for (int i = 0; i < kAfterEffectsGenerations; ++i)
        for (int j = 0; j < kAfterEffectsGenerations; ++j)
            if (j != i && entries[j] == entries[i]) entries[j].clear();

    std::map<std::string, bool> folderCleared;  // whether every file of a folder is gone
    for (int g = 0; g < kAfterEffectsGenerations; ++g) {
        if (!entries[g].empty()) {
            bool cleared = true;
            for (const char* file : AfterEffectsFiles(g))
                if (!DeleteFileIfExists(entries[g], file)) cleared = false;
            if (!cleared) result = false;
            folderCleared[entries[g]] = cleared;
        }
        // A record whose files remain is kept, so that a later uninstall finds them.
        if (!recorded[g].empty() && !folderCleared[recorded[g]]) continue;
        if (!ClearInstallPathRecord({AfterEffectsRecordIndex(g), ""})) result = false;
    }
    return result;
}

bool CQuendrelManagerDlg::RemovePremierePlugins() {
    bool result = true;
    bool uncertain = false;
    // Generations from CC on share one MediaCore folder and are each processed: the
    // files are gone after the first, and a missing file counts as deleted.
    for (int k = 0; k < kPremiereProGenerations; ++k) {
        const std::int32_t index = PremiereProRecordIndex(k);
        const std::string folder = ReadInstallPathRecord(index);
        bool cleared = true;
        if (folder == "Uncertainty") {
            // A destination that is not known: nothing to delete, and the result stands.
            uncertain = true;
        } else if (!folder.empty()) {
            for (const char* file : {kGreenGpu, kBlueGpu})
                if (!DeleteFileIfExists(folder, file)) cleared = false;
            if (!cleared) result = false;
        }
        if (!cleared) continue;  // kept while its files remain
        if (!ClearInstallPathRecord({index, ""})) result = false;
    }
    if (uncertain) ShowError(kPremiereUnknown);
    return result;
}
