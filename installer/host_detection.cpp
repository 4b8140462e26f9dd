#include "host_detection.h"

#include "registry_text.h"
#include "win_api.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kAfterEffectsKey = "SOFTWARE\\Adobe\\After Effects";
constexpr const char* kPremiereAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Adobe Premiere Pro.exe";
constexpr const char* kPremiereProKey = "SOFTWARE\\Adobe\\Premiere Pro\\";
constexpr const char* kPremiereExe = "Adobe Premiere Pro.exe";
constexpr const char* kSupportFilesExe = "Support Files\\AfterFX.exe";
// Enumeration stops here even if the registry never reports the end.
constexpr DWORD kMaxEnumeration = 65536;
constexpr DWORD kNameSize = 260;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What is before the last backslash; a text without one gives the empty string.
std::string CutAtLastBackslash(const std::string& text) {
    const auto at = text.rfind('\\');
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool HasParentSegment(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (path.compare(start, i - start, "..") == 0 && i - start == 2) return true;
            start = i + 1;
        }
    }
    return false;
}

// Registry data taken as a path: string types only, bounded by the length the registry returned.
std::optional<std::string> PathValue(DWORD type, const BYTE* data, DWORD size) {
    return RegistryString(type, data, size, false);
}

// Finds the value of this exact name among a key's values (260-byte name and data).
std::optional<std::string> FindPathValue(HKEY key, const char* wanted) {
    BYTE data[kNameSize] = {};
    for (DWORD index = 0; index < kMaxEnumeration; ++index) {
        char name[kNameSize];
        DWORD nameSize = kNameSize;
        DWORD dataSize = kNameSize;
        DWORD type = REG_NONE;
        const LONG r = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || std::strcmp(name, wanted) != 0) continue;
        if (auto text = PathValue(type, data, dataSize)) return text;
    }
    return std::nullopt;
}

}  // namespace

bool FindFileExists(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

void HostDetection::FillHostVersionTable() {
    for (int g = 0; g < kAfterEffectsGenerations; ++g) {
        m_aeVersionKey[g] = HostVersionTable[g].aeVersionKey;
        m_aeFolder[g] = HostVersionTable[g].aeFolder;
    }
    for (int k = 0; k < kPremiereProGenerations; ++k) {
        m_prVersionKey[k] = HostVersionTable[k + 2].prVersionKey;
        m_prFolder[k] = HostVersionTable[k + 2].prFolder;
    }
}

void HostDetection::DetectAfterEffects() {
    m_aeExePath.fill("");
    // The 64-bit view is read last, so that it wins for a generation found in both.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY hosts = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAfterEffectsKey, 0, KEY_READ | view, &hosts) != ERROR_SUCCESS) continue;
        for (DWORD index = 0; index < kMaxEnumeration; ++index) {
            char version[kNameSize];
            DWORD versionSize = kNameSize;
            const LONG r = RegEnumKeyExA(hosts, index, version, &versionSize, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS) continue;
            HKEY host = nullptr;
            const std::string subKey = std::string(kAfterEffectsKey) + "\\" + version;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | view, &host) != ERROR_SUCCESS) continue;
            if (auto installPath = FindPathValue(host, "InstallPath")) {
                for (int g = 0; g < kAfterEffectsGenerations; ++g) {
                    if (m_aeVersionKey[g] == version) {
                        // The value ends in a backslash; no separator is added.
                        m_aeExePath[g] = *installPath + "AfterFX.exe";
                        break;
                    }
                }
            }
            RegCloseKey(host);
        }
        RegCloseKey(hosts);
    }
}

bool HostDetection::ProbeMediaCoreFolder(int k, const std::string& drive, std::string& path) {
    // Only the folder under "Program Files" is looked at, never one under "Program Files (x86)".
    path = drive + "\\" + "Program Files" + "\\" + "Adobe\\Common\\Plug-ins" + "\\" + MediaCoreVersionName(k) + "\\" +
           "MediaCore";
    return FindFileExists(path);
}

void HostDetection::FindMediaCoreFolders(PrStrings& found) {
    char windows[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    const std::string directory = length == 0 || length >= sizeof windows ? "C:\\Windows" : windows;
    const std::string drive = directory.substr(0, 2);
    for (int k = 0; k < kPremiereProGenerations; ++k) {
        std::string path;
        found[k] = ProbeMediaCoreFolder(k, drive, path) ? path : "";
    }
}

std::string HostDetection::GetMediaCoreFolder(int k) const {
    if (k < 0 || k >= kPremiereProGenerations || m_mediaCoreFound[k].empty()) return "";
    return AppendBackslash(m_mediaCoreFound[k]);
}

void HostDetection::DetectPremierePro() {
    m_prExePath.fill("");
    m_mediaCoreFolder.fill("");
    FindMediaCoreFolders(m_mediaCoreFound);
    for (int k = 0; k < kPremiereProGenerations; ++k) m_mediaCoreFolder[k] = GetMediaCoreFolder(k);

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPremiereAppPathKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        DetectPremiereProByVersionKeys();
        return;
    }
    // The key without a "Path" value ends detection: the per-version keys are not tried.
    if (auto path = FindPathValue(key, "Path")) {
        // The value is one generation's install folder, ending in a backslash. Each row's
        // candidate is its own folder beside the previous candidate's.
        std::string p = *path;
        for (int k = 0; k < kPremiereProGenerations; ++k) {
            const std::string& folder = m_prFolder[k];
            if (!EndsWith(p, folder + "\\")) {
                p = CutAtLastBackslash(CutAtLastBackslash(p)) + folder + "\\";
                // The program files of a 32-bit system are not where a 64-bit host lives.
                ReplaceAll(p, "Program Files (x86)", "Program Files");
            }
            p += kPremiereExe;
            if (FindFileExists(p)) m_prExePath[k] = p;
        }
    }
    RegCloseKey(key);
}

void HostDetection::DetectPremiereProByVersionKeys() {
    for (int k = 0; k < kPremiereProGenerations; ++k) {
        const std::string subKey = kPremiereProKey + m_prVersionKey[k];
        HKEY key = nullptr;
        std::string candidate;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
            key = nullptr;
            candidate = "C:\\Program Files\\Adobe" + m_prFolder[k] + "\\" + kPremiereExe;
        } else {
            BYTE data[1024] = {};
            DWORD size = sizeof data;
            DWORD type = REG_NONE;
            std::optional<std::string> value;
            if (RegQueryValueExA(key, "PluginInstallPath", nullptr, &type, data, &size) == ERROR_SUCCESS)
                value = PathValue(type, data, size);
            if (!value) {
                RegCloseKey(key);
                continue;
            }
            candidate = CutAtLastBackslash(CutAtLastBackslash(*value)) + "\\" + kPremiereExe;
        }
        if (FindFileExists(candidate)) m_prExePath[k] = candidate;
        if (key) RegCloseKey(key);
    }
}

std::optional<std::string> HostDetection::AfterEffectsHostFolder(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    // Exactly "<host folder>\Support Files\AfterFX.exe": a path that merely contains it,
    // or climbs out of a folder with "..", would put the plug-ins outside any host.
    const std::string tail = std::string("\\") + kSupportFilesExe;
    if (!EndsWith(path, tail) || HasParentSegment(path)) return std::nullopt;
    const std::string base = path.substr(0, path.size() - tail.size());
    bool hostFolder = false;
    for (const auto& folder : m_aeFolder) hostFolder = hostFolder || base.find(folder) != std::string::npos;
    if (!hostFolder) return std::nullopt;
    for (const char* tail : {"\\Support Files", "\\Support Files\\AfterFX.exe", "\\Support Files\\Plug-ins",
                             "\\Support Files\\Plug-ins\\Effects"})
        if (!FindFileExists(base + tail)) return std::nullopt;
    return base;
}

bool HostDetection::IsValidAfterEffectsExe(const std::string& path) const {
    return AfterEffectsHostFolder(path).has_value();
}

bool HostDetection::IsValidPremiereProExe(const std::string& path) const {
    if (path.empty()) return false;
    for (const auto& folder : m_prFolder)
        if (EndsWith(path, folder + "\\" + kPremiereExe)) return FindFileExists(path);
    return false;
}
