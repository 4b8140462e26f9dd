// Files and folders of the Windows stand-in, below the root folder.
#include "win_files.h"
#include "win_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qnwin;
using namespace qnwin::detail;

namespace {

// Both kinds of slash are accepted, so "C:/x" and "C:\\x" map to the same host path.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether the first `end` characters of a host path name something on the disk.
bool OnDisk(std::string& path, std::size_t end) {
    struct stat st;
    // The path is cut with a NUL so that stat sees only the prefix without a copy being made, and
    // the saved character is put back afterwards. When `end` equals the size, the character
    // written over and restored is the string's own terminator.
    const char cut = path[end];
    path[end] = '\0';
    const bool there = ::stat(path.c_str(), &st) == 0;
    path[end] = cut;
    return there;
}

// This is the result of mapping a Windows path. `parts` holds the names after "." and ".." are
// resolved and empty names are dropped. `trailingSeparator` records a path that ends in a slash.
struct Mapped {
    fs::path host;
    std::vector<std::string> parts;  // below the drive
    bool trailingSeparator = false;
};

// This returns nullopt when no root is set, when the path does not start with a letter, a colon
// and a separator, or when any name holds a control character or one of <>:"|?*. This also means
// wildcard patterns are rejected.
std::optional<Mapped> Map(const std::string& path) {
    const auto& root = TheState().root;
    if (root.empty() || path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        !IsSeparator(path[2]))
        return std::nullopt;
    Mapped m;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            // A ".." at drive level is dropped, so "C:\\..\\a" maps to the single name "a".
            if (!m.parts.empty()) m.parts.pop_back();
        } else if (!part.empty() && part != ".") {
            m.parts.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = 3; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsSeparator(static_cast<char>(c))) {
            flush();
        } else if (c < 0x20 || std::strchr("<>:\"|?*", c)) {
            return std::nullopt;
        } else {
            part += static_cast<char>(c);
        }
    }
    flush();
    m.trailingSeparator = IsSeparator(path.back());
    // Names are found without regard to ASCII case, as on Windows; a name that exists in
    // no case is kept as written. Most paths exist as written, or lack only their last
    // names: the longest prefix that exists as written is looked for from the whole path
    // back, and only the names after it are looked up one by one. Every call that takes
    // a path comes here, so the host path is built as plain text.
    const std::string drive =
        (root / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))))).string();
    std::string host = drive;
    std::vector<std::size_t> ends;  // of each name in the host path written as given
    for (const auto& p : m.parts) {
        host += '/';
        host += p;
        ends.push_back(host.size());
    }
    std::size_t exact = m.parts.size();
    while (exact > 0 && !OnDisk(host, ends[exact - 1])) --exact;
    host.resize(exact > 0 ? ends[exact - 1] : drive.size());
    bool found = true;  // whether `host` is on the disk; below a name found in no case, nothing is
    for (std::size_t i = exact; i < m.parts.size(); ++i) {
        const std::string& p = m.parts[i];
        const std::size_t folder = host.size();
        host += '/';
        host += p;
        // The name at `exact` is known not to exist as written, so it goes straight to the folder
        // scan. Later names skip the scan when an earlier name was found in no case, or when they
        // exist as written.
        if (!found || (i > exact && OnDisk(host, host.size()))) continue;
        found = false;
        host.resize(folder);
        std::string name = p;
        // The first entry that matches without regard to case supplies the spelling. If the folder
        // cannot be opened or nothing matches, the name is kept as written and `found` stays
        // false.
        if (DIR* dir = ::opendir(host.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (SameName(entry->d_name, p)) {
                    name = entry->d_name;
                    found = true;
                    break;
                }
            }
            ::closedir(dir);
        }
        host += '/';
        host += name;
    }
    m.host = std::move(host);
    return m;
}

// Folders only an administrator may write to.
bool Protected(const Mapped& m) {
    // Only the first name below the drive counts, on any drive letter, and the drive root itself
    // is never protected.
    if (m.parts.empty()) return false;
    for (const char* name : {"Program Files", "Program Files (x86)", "Windows"})
        if (SameName(m.parts.front(), name)) return true;
    return false;
}

bool MayWrite(const Mapped& m) { return TheState().settings.isAdministrator || !Protected(m); }

// A file counts as read-only when its owner lacks write permission. A status error counts as
// writable.
bool ReadOnly(const fs::path& p) {
    std::error_code ec;
    const auto perms = fs::status(p, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

// Marking read-only removes write permission for everyone, while clearing it adds back only the
// owner's write permission.
void MarkReadOnly(const fs::path& p, bool readOnly) {
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(p, readOnly ? write : fs::perms::owner_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

DWORD Attributes(const fs::path& p) {
    // Files always carry FILE_ATTRIBUTE_ARCHIVE, and the read-only flag is the only other bit ever
    // set.
    if (fs::is_directory(p)) return FILE_ATTRIBUTE_DIRECTORY | (ReadOnly(p) ? FILE_ATTRIBUTE_READONLY : 0);
    return FILE_ATTRIBUTE_ARCHIVE | (ReadOnly(p) ? FILE_ATTRIBUTE_READONLY : 0);
}

// This set holds the live find handles, so FindClose deletes only handles issued here and a second
// close fails.
std::set<void*>& Finds() {
    static std::set<void*> finds;
    return finds;
}

}  // namespace

// An injected fault is checked before the path is mapped, so a fault applies even to a malformed
// path. The search finds at most the one named entry.
HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* findData) {
    const std::string path = fileName ? fileName : "";
    if (auto error = CheckFault(Call::FindFirstFile, path)) return Fail(*error), INVALID_HANDLE_VALUE;
    auto m = Map(path);
    if (!m) return Fail(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
    std::error_code ec;
    // A path ending in a slash, or the bare drive, finds nothing.
    if (m->trailingSeparator || m->parts.empty() || !fs::exists(m->host, ec))
        return Fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
    if (findData) {
        *findData = WIN32_FIND_DATAA{};
        findData->dwFileAttributes = Attributes(m->host);
        if (fs::is_regular_file(m->host)) {
            const auto size = fs::file_size(m->host);
            findData->nFileSizeLow = static_cast<DWORD>(size);
            findData->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        }
        const auto& name = m->parts.back();
        // Long names are cut to MAX_PATH - 1 characters so the terminator still fits.
        const auto n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(findData->cFileName, name.data(), n);
        findData->cFileName[n] = '\0';
    }
    // The one-byte allocation serves only as a unique handle value, and FindClose frees it.
    void* handle = new char;
    Finds().insert(handle);
    Succeed();
    return handle;
}

BOOL FindClose(HANDLE find) {
    if (!Finds().erase(find)) return Fail(ERROR_INVALID_HANDLE);
    delete static_cast<char*>(find);
    return Succeed();
}

// The fault is looked up by the target path. The checks then run in this order: a valid name, an
// existing source that is a file, an existing target folder, write rights on the target, and
// finally how to treat a file already at the target.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    const std::string target = newFileName ? newFileName : "";
    if (auto error = CheckFault(Call::CopyFile, target)) return Fail(*error);
    auto from = Map(existingFileName ? existingFileName : "");
    auto to = Map(target);
    if (!from || !to || to->trailingSeparator || to->parts.empty()) return Fail(ERROR_INVALID_NAME);
    std::error_code ec;
    if (!fs::exists(from->host, ec)) return Fail(ERROR_FILE_NOT_FOUND);
    if (!fs::is_regular_file(from->host)) return Fail(ERROR_ACCESS_DENIED);
    if (!fs::is_directory(to->host.parent_path(), ec)) return Fail(ERROR_PATH_NOT_FOUND);
    if (!MayWrite(*to)) return Fail(ERROR_ACCESS_DENIED);
    if (fs::exists(to->host, ec)) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (!fs::is_regular_file(to->host) || ReadOnly(to->host)) return Fail(ERROR_ACCESS_DENIED);
    }
    // Whole file or nothing: the copy lands under a temporary name first, one
    // made for it alone, so that no file already in the folder is touched.
    std::string name = (to->host.parent_path() / ".qncopy-XXXXXX").string();
    // mkstemp replaces the X characters of `name` in place. Because the temporary file lies in the
    // target folder, the rename stays on one file system.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return Fail(ERROR_WRITE_FAULT);
    ::close(fd);
    const fs::path temporary = name;
    fs::copy_file(from->host, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return Fail(ERROR_WRITE_FAULT);
    }
    // The copy takes on the source's read-only state before it replaces the target.
    MarkReadOnly(temporary, ReadOnly(from->host));
    fs::rename(temporary, to->host, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return Fail(ERROR_WRITE_FAULT);
    }
    return Succeed();
}

// Folders, read-only files and files in protected folders are all refused with
// ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR fileName) {
    const std::string path = fileName ? fileName : "";
    if (auto error = CheckFault(Call::DeleteFile, path)) return Fail(*error);
    auto m = Map(path);
    if (!m || m->parts.empty()) return Fail(ERROR_INVALID_NAME);
    std::error_code ec;
    if (!fs::exists(m->host, ec)) return Fail(ERROR_FILE_NOT_FOUND);
    if (!fs::is_regular_file(m->host) || ReadOnly(m->host) || !MayWrite(*m)) return Fail(ERROR_ACCESS_DENIED);
    if (!fs::remove(m->host, ec)) return Fail(ERROR_ACCESS_DENIED);
    return Succeed();
}

// With no names after the drive, this reports on the drive folder itself, and a trailing slash is
// accepted.
DWORD GetFileAttributesA(LPCSTR fileName) {
    const std::string path = fileName ? fileName : "";
    if (auto error = CheckFault(Call::GetFileAttributes, path)) return Fail(*error), INVALID_FILE_ATTRIBUTES;
    auto m = Map(path);
    if (!m) return Fail(ERROR_INVALID_NAME), INVALID_FILE_ATTRIBUTES;
    std::error_code ec;
    if (!fs::exists(m->host, ec)) return Fail(ERROR_FILE_NOT_FOUND), INVALID_FILE_ATTRIBUTES;
    Succeed();
    return Attributes(m->host);
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
    const std::string path = fileName ? fileName : "";
    if (auto error = CheckFault(Call::SetFileAttributes, path)) return Fail(*error);
    auto m = Map(path);
    if (!m || m->parts.empty()) return Fail(ERROR_INVALID_NAME);
    std::error_code ec;
    if (!fs::exists(m->host, ec)) return Fail(ERROR_FILE_NOT_FOUND);
    // A folder passes these checks and gets success, but nothing about it changes.
    if (!MayWrite(*m)) return Fail(ERROR_ACCESS_DENIED);
    // Only the read-only attribute is kept; the others are accepted and dropped.
    if (fs::is_regular_file(m->host)) MarkReadOnly(m->host, attributes & FILE_ATTRIBUTE_READONLY);
    return Succeed();
}

BOOL CreateDirectoryA(LPCSTR pathName, const SECURITY_ATTRIBUTES*) {
    const std::string path = pathName ? pathName : "";
    if (auto error = CheckFault(Call::CreateDirectory, path)) return Fail(*error);
    auto m = Map(path);
    if (!m || m->parts.empty()) return Fail(ERROR_INVALID_NAME);
    std::error_code ec;
    if (fs::exists(m->host, ec)) return Fail(ERROR_ALREADY_EXISTS);
    // Only one level is made, so the parent folder must already exist.
    if (!fs::is_directory(m->host.parent_path(), ec)) return Fail(ERROR_PATH_NOT_FOUND);
    if (!MayWrite(*m)) return Fail(ERROR_ACCESS_DENIED);
    fs::create_directory(m->host, ec);
    return ec ? Fail(ERROR_ACCESS_DENIED) : Succeed();
}

// --- seeding -------------------------------------------------------------------------

namespace qnwin {

// The seeding helpers share the same mapping, so names seeded here are found in the same way that
// the calls above find them.
std::optional<fs::path> HostPath(const std::string& windowsPath) {
    auto m = Map(windowsPath);
    if (!m) return std::nullopt;
    return m->host;
}

namespace {
fs::path Require(const std::string& windowsPath) {
    auto host = HostPath(windowsPath);
    if (!host) throw std::invalid_argument("not a Windows path under the root: " + windowsPath);
    return *host;
}
}  // namespace

void MakeFolder(const std::string& windowsPath) { fs::create_directories(Require(windowsPath)); }

// Read-only is cleared first so that the truncating open can succeed on an existing file.
void MakeFile(const std::string& windowsPath, const std::string& contents) {
    const auto host = Require(windowsPath);
    fs::create_directories(host.parent_path());
    if (fs::exists(host)) MarkReadOnly(host, false);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << contents;
}

// This returns nullopt when the file cannot be opened.
std::optional<std::string> ReadFile(const std::string& windowsPath) {
    std::ifstream in(Require(windowsPath), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetReadOnly(const std::string& windowsPath, bool readOnly) { MarkReadOnly(Require(windowsPath), readOnly); }

bool IsReadOnly(const std::string& windowsPath) { return ReadOnly(Require(windowsPath)); }

}  // namespace qnwin
