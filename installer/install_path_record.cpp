/*
 * Maps a host record index to a value name under kInstallPathKey in the 64-bit registry view, and
 * writes, clears or reads that value as REG_SZ. A write stores the folder with its terminating
 * zero, a clear stores zero bytes, and a read returns the empty string on any failure.
 */
#include "install_path_record.h"

#include "registry_text.h"
#include "win_api.h"

#include <vector>

// Indices 0, 1 and 26 to 29 have no name, so records at those indices can be neither written nor
// read.
const char* InstallPathValueName(std::int32_t hostIndex) {
    // After CS6 the names go on counting as if the CS series had continued:
    // "CS7" is CC, "CS19" is 2025.
    static const char* const names[40] = {
        nullptr, nullptr,
        "PremierePro_Path", "PremiereProCS5_5_Path", "PremiereProCS6_Path", "PremiereProCS7_Path",
        "PremiereProCS8_Path", "PremiereProCS9_Path",
        "AfterEffectsCS3_Path", "AfterEffectsCS4_Path", "AfterEffectsCS5_Path", "AfterEffectsCS5_5_Path",
        "AfterEffectsCS6_Path", "AfterEffectsCS7_Path", "AfterEffectsCS8_Path", "AfterEffectsCS9_Path",
        "AfterEffectsCS10_Path", "AfterEffectsCS11_Path", "AfterEffectsCS12_Path", "AfterEffectsCS13_Path",
        "AfterEffectsCS14_Path", "AfterEffectsCS15_Path", "AfterEffectsCS16_Path", "AfterEffectsCS17_Path",
        "AfterEffectsCS18_Path", "AfterEffectsCS19_Path",
        nullptr, nullptr, nullptr, nullptr,
        "PremiereProCS10_Path", "PremiereProCS11_Path", "PremiereProCS12_Path", "PremiereProCS13_Path",
        "PremiereProCS14_Path", "PremiereProCS15_Path", "PremiereProCS16_Path", "PremiereProCS17_Path",
        "PremiereProCS18_Path", "PremiereProCS19_Path",
    };
    // A null result makes SetRecord return false and ReadInstallPathRecord return the empty
    // string.
    return hostIndex >= 0 && hostIndex < 40 ? names[hostIndex] : nullptr;
}

namespace {

bool SetRecord(std::int32_t hostIndex, const BYTE* data, DWORD size) {
    HKEY key = nullptr;
    // The key is created if absent, so the first write also succeeds on a machine that never had
    // it.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallPathKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const char* name = InstallPathValueName(hostIndex);
    // For an index without a name, the key is still created or opened but no value is set.
    const bool ok = name && RegSetValueExA(key, name, 0, REG_SZ, data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

bool WriteInstallPathRecord(InstallPathRecord record) {
    // A folder too long to be read back would leave files that nothing can find.
    if (record.folder.size() > kLongestRecordableFolder) return false;
    // The size counts the terminating zero that c_str provides.
    return SetRecord(record.hostIndex, reinterpret_cast<const BYTE*>(record.folder.c_str()),
                     static_cast<DWORD>(record.folder.size() + 1));
}

bool ClearInstallPathRecord(InstallPathRecord record) {
    static const BYTE nothing = 0;
    return SetRecord(record.hostIndex, &nothing, 0);
}

std::string ReadInstallPathRecord(std::int32_t hostIndex) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallPathKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return "";
    std::string result;
    if (const char* name = InstallPathValueName(hostIndex)) {
        // The buffer is one byte larger than the size handed to the registry and starts
        // zero-filled, so even data filling all kInstallPathReadSize bytes is followed by a zero.
        std::vector<BYTE> buffer(kInstallPathReadSize + 1, 0);
        DWORD type = REG_NONE;
        DWORD size = kInstallPathReadSize;
        if (RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &size) == ERROR_SUCCESS)
            result = RegistryString(type, buffer.data(), size, true).value_or("");
    }
    RegCloseKey(key);
    return result;
}
