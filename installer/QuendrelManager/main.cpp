// QuendrelManager in a terminal: the installer dialog, run on the Windows and dialog
// stand-ins over a machine kept under a root folder, driven from standard input
// (see Terminal.h).
#include "Terminal.h"
#include "demo_machine.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

CQuendrelManagerApp theApp;

namespace {

const char* kUsage =
    "usage: QuendrelManager --root DIR [--not-admin]\n"
    "       QuendrelManager --help\n"
    "  --root DIR    the machine: drive C: is DIR/C, the registry DIR/registry.hklm;\n"
    "                a root without a registry is seeded with a demonstration machine\n"
    "                (files already under it are kept)\n"
    "  --not-admin   run as a user outside the Administrators group\n"
    "  --help        this text\n";

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> root;
    bool administrator = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!std::strcmp(argv[i], "--not-admin")) {
            administrator = false;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (!root) {
        std::cerr << kUsage;
        return 2;
    }

    // A root that is no folder, or a registry file that cannot be read or written, ends
    // the program with a message.
    try {
        const bool fresh = !std::filesystem::exists(*root / "registry.hklm");
        qnwin::SetRoot(*root);
        if (fresh) {
            demo::SeedDemonstrationMachine();
            std::cout << "Seeded a demonstration machine under " << root->string() << "\n";
        }
        qnwin::GetSettings().modulePath = demo::kInstallerExe;
        qnwin::GetSettings().isAdministrator = administrator;

        Terminal terminal(std::cin, std::cout, !isatty(STDIN_FILENO));
        qnwin::SetMessageBoxHandler([&](const qnwin::MessageBoxRecord& box) { return terminal.AnswerBox(box); });
        qnmfc::SetFileDialogHandler([&](const qnmfc::FileDialogRequest& r) { return terminal.AnswerFileDialog(r); });
        qnmfc::SetModalDriver([&](CDialog& dialog) { terminal.Run(dialog); });
        return AfxWinMain();
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "QuendrelManager: " << error.what() << '\n';
        return 1;
    }
}
