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
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

CQuendrelManagerApp theApp;

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    static const fs::path root = qnfuzz::ScratchFolder("installer");
    return root;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The calls a scene can make fail; the installer meets each of them.
constexpr qnwin::Call kFaultyCalls[] = {
    qnwin::Call::RegOpenKey,       qnwin::Call::RegCreateKey,     qnwin::Call::RegQueryValue,
    qnwin::Call::RegSetValue,      qnwin::Call::RegEnumKey,       qnwin::Call::RegEnumValue,
    qnwin::Call::FindFirstFile,    qnwin::Call::CopyFile,         qnwin::Call::DeleteFile,
    qnwin::Call::GetFileAttributes, qnwin::Call::SetFileAttributes, qnwin::Call::CreateDirectory,
    qnwin::Call::GetModuleFileName, qnwin::Call::AllocateSid,     qnwin::Call::CheckTokenMembership,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t scene = data[0];
    const std::string session(reinterpret_cast<const char*>(data) + 1, size - 1);

    // A fresh machine for every session.
    qnwin::Reset();
    qnmfc::ResetFramework();
    fs::remove_all(Root());
    fs::create_directories(Root());
    qnwin::SetRoot(Root());
    demo::SeedDemonstrationMachine();
    qnwin::GetSettings().isAdministrator = (scene & 1) == 0;
    // Scenes 0..15 (of the upper bits) make no call fail; the others make one
    // kind fail from its (scene & 6)-th call on.
    const int kind = scene >> 3;
    if (kind >= 16) {
        const auto call = kFaultyCalls[(kind - 16) % std::size(kFaultyCalls)];
        qnwin::InjectFault({call, "", (scene >> 1) & 3, -1, ERROR_ACCESS_DENIED});
    }

    std::istringstream in(session);
    std::ostringstream out;
    Terminal terminal(in, out, false);
    qnwin::SetMessageBoxHandler([&](const qnwin::MessageBoxRecord& box) { return terminal.AnswerBox(box); });
    qnmfc::SetFileDialogHandler([&](const qnmfc::FileDialogRequest& r) { return terminal.AnswerFileDialog(r); });
    qnmfc::SetModalDriver([&](CDialog& dialog) { terminal.Run(dialog); });
    AfxWinMain();

    QN_FUZZ_CHECK(qnwin::OpenKeyCount() == 0, "no registry key stays open");
    qnwin::ClearFaults();
    try {
        qnwin::RestartRegistry();
    } catch (const std::exception&) {
        QN_FUZZ_CHECK(false, "the registry file stays loadable");
    }
    std::set<std::string> shipped;
    for (const auto& file : demo::ShippedFiles()) {
        const auto bytes = qnwin::ReadFile(demo::kInstallerFolder + file);
        QN_FUZZ_CHECK(bytes && *bytes == demo::ShippedContents(file), "the shipped files are not changed");
        shipped.insert(*bytes);
    }
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        QN_FUZZ_CHECK(name.rfind(".qncopy", 0) != 0, "no temporary copy is left");
        const auto extension = entry.path().extension().string();
        if (extension == ".aex" || extension == ".dll" || extension == ".AEX" || extension == ".DLL")
            QN_FUZZ_CHECK(shipped.count(ReadAll(entry.path())), "a plug-in file is a whole copy of a shipped one");
    }
    return 0;
}
