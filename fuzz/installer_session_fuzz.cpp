// The installer driven by whatever a user types, on a demonstration machine
// whose calls may fail. The first byte sets the scene (administrator or not,
// which kind of call fails and after how many), the rest is the session: the
// commands and the answers to message boxes and file dialogs. Whatever
// happens, the registry file stays loadable, no key or search stays open, the
// shipped files are not changed, and every plug-in file on the machine is a
// whole copy of a shipped one: a copy is complete or absent.
#include "FuzzCheck.h"
#include "QuendrelManager.h"
#include "Terminal.h"
#include "afx_driver.h"
#include "demo_machine.h"
#include "win_api.h"
#include "win_standin.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CQuendrelManagerApp theApp;

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    static const fs::path root = qnfuzz::ScratchFolder("installer");
    return root;
}

std::string ReadAll(const std::string& file) {
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The calls a scene can make fail; the installer meets each of them.
constexpr qnwin::Call kFaultyCalls[] = {
    qnwin::Call::RegOpenKey,       qnwin::Call::RegCreateKey,     qnwin::Call::RegQueryValue,
    qnwin::Call::RegSetValue,      qnwin::Call::RegEnumKey,       qnwin::Call::RegEnumValue,
    qnwin::Call::FindFirstFile,    qnwin::Call::CopyFile,         qnwin::Call::DeleteFile,
    qnwin::Call::GetFileAttributes, qnwin::Call::SetFileAttributes, qnwin::Call::CreateDirectory,
    qnwin::Call::GetModuleFileName, qnwin::Call::AllocateSid,     qnwin::Call::CheckTokenMembership,
};

// What is on the disk under the root: each folder and file by its path from
// the root, a file with its bytes and permissions.
struct Item {
    bool folder = false;
    std::string bytes;
    fs::perms perms = fs::perms::none;
    bool operator==(const Item&) const = default;
};
using Disk = std::map<std::string, Item>;

bool PlugInFile(std::string_view name) {
    for (std::string_view extension : {".aex", ".dll", ".AEX", ".DLL"})
        if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension) return true;
    return false;
}

// Every item under a folder of the root (`path` from the root, "" for the root
// itself). The rules that hold for every file are checked on the way. Every
// folder of the machine is read after each session, so the entries are read
// straight from the system: opendir's buffer costs several times the listing.
void ReadFolder(const std::string& path, const std::set<std::string>& shipped, Disk& disk) {
    const std::string host = path.empty() ? Root().string() : (Root() / path).string();
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QN_FUZZ_CHECK(fd >= 0, "a folder under the root can be read");
    std::vector<std::string> folders;
    alignas(dirent64) char buffer[4096];
    for (ssize_t n; (n = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const std::string_view name = static_cast<const char*>(entry->d_name);
            struct stat st;
            if (name == "." || name == ".." || ::fstatat(fd, entry->d_name, &st, 0) != 0) continue;
            const std::string at = path.empty() ? std::string(name) : path + '/' + entry->d_name;
            Item& item = disk[at];
            item.perms = static_cast<fs::perms>(st.st_mode) & fs::perms::mask;
            item.folder = S_ISDIR(st.st_mode);
            if (item.folder) {
                folders.push_back(at);
                continue;
            }
            item.bytes = ReadAll(host + '/' + entry->d_name);
            QN_FUZZ_CHECK(name.rfind(".qncopy", 0) != 0, "no temporary copy is left");
            if (PlugInFile(name))
                QN_FUZZ_CHECK(shipped.count(item.bytes), "a plug-in file is a whole copy of a shipped one");
        }
    }
    ::close(fd);
    for (const auto& folder : folders) ReadFolder(folder, shipped, disk);
}

// Every item under the root, in path order (a folder before what it holds).
Disk ReadDisk(const std::set<std::string>& shipped) {
    Disk disk;
    ReadFolder("", shipped, disk);
    return disk;
}

// The demonstration machine, seeded once; every session starts on it.
struct Machine {
    Disk disk;
    std::set<std::string> shipped;        // the bytes of every shipped file
    std::vector<std::string> shippedAt;   // where the installer's own copies lie
};

const Machine& Demonstration() {
    static const Machine machine = [] {
        Machine m;
        qnwin::Reset();
        qnwin::SetRoot(Root());
        demo::SeedDemonstrationMachine();
        for (const auto& file : demo::ShippedFiles()) {
            m.shipped.insert(demo::ShippedContents(file));
            const auto at = qnwin::HostPath(demo::kInstallerFolder + file);
            QN_FUZZ_CHECK(at, "a shipped file is under the root");
            m.shippedAt.push_back(at->lexically_relative(Root()).generic_string());
        }
        m.disk = ReadDisk(m.shipped);
        for (std::size_t i = 0; i < m.shippedAt.size(); ++i)
            QN_FUZZ_CHECK(m.disk.at(m.shippedAt[i]).bytes == demo::ShippedContents(demo::ShippedFiles()[i]),
                          "the machine holds the shipped files");
        qnwin::Reset();
        return m;
    }();
    return machine;
}

// Puts the disk back as the machine had it, touching only what the session changed.
void Restore(const Disk& now, const Disk& then) {
    std::error_code ec;
    for (const auto& [path, item] : now) {
        const auto was = then.find(path);
        if (was == then.end() || was->second.folder != item.folder) fs::remove_all(Root() / path, ec);
    }
    for (const auto& [path, item] : then) {
        const auto is = now.find(path);
        if (is != now.end() && is->second == item) continue;
        const auto at = Root() / path;
        if (item.folder) {
            fs::create_directory(at, ec);
        } else {
            if (is != now.end() && !is->second.folder)
                fs::permissions(at, fs::perms::owner_write, fs::perm_options::add, ec);
            std::ofstream(at, std::ios::binary | std::ios::trunc) << item.bytes;
        }
        fs::permissions(at, item.perms, ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t scene = data[0];
    const std::string session(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Every session starts on the demonstration machine as seeded (see Restore).
    const Machine& machine = Demonstration();
    qnwin::Reset();
    qnmfc::ResetFramework();
    qnwin::SetRoot(Root());
    qnwin::GetSettings().modulePath = demo::kInstallerExe;
    qnwin::GetSettings().isAdministrator = (scene & 1) == 0;
    // Scenes 0..15 (of the upper bits) make no call fail; the others make one
    // kind fail from its (scene & 6)-th call on.
    const int kind = scene >> 3;
    if (kind >= 16) {
        const auto call = kFaultyCalls[(kind - 16) % std::size(kFaultyCalls)];
        qnwin::InjectFault({call, "", (scene >> 1) & 3, -1, ERROR_ACCESS_DENIED});
    }

    {
        std::istringstream in(session);
        std::ostringstream out;
        Terminal terminal(in, out, false);
        qnwin::SetMessageBoxHandler([&](const qnwin::MessageBoxRecord& box) { return terminal.AnswerBox(box); });
        qnmfc::SetFileDialogHandler([&](const qnmfc::FileDialogRequest& r) { return terminal.AnswerFileDialog(r); });
        qnmfc::SetModalDriver([&](CDialog& dialog) { terminal.Run(dialog); });
        AfxWinMain();
    }

    QN_FUZZ_CHECK(qnwin::OpenKeyCount() == 0, "no registry key stays open");
    qnwin::ClearFaults();
    try {
        qnwin::RestartRegistry();
    } catch (const std::exception&) {
        QN_FUZZ_CHECK(false, "the registry file stays loadable");
    }
    const Disk disk = ReadDisk(machine.shipped);
    for (const auto& at : machine.shippedAt) {
        const auto file = disk.find(at);
        QN_FUZZ_CHECK(file != disk.end() && file->second == machine.disk.at(at), "the shipped files are not changed");
    }
    Restore(disk, machine.disk);
    // Nothing of the session stays in memory either.
    qnwin::Reset();
    qnmfc::ResetFramework();
    return 0;
}
