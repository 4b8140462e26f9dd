// QuendrelManager in a terminal: the installer dialog, run on the Windows and dialog
// stand-ins over a machine kept under a root folder. It shows the dialog as text after
// every action, and message boxes as they appear, and takes its commands (and the
// answers to boxes and file dialogs) from standard input, typed or scripted.
#include "QuendrelManager.h"
#include "afx_driver.h"
#include "demo_machine.h"
#include "resource.h"
#include "win_standin.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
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

const char* kCommands =
    "commands:\n"
    "  pick GENERATION      click a host generation (\"2024\", \"CC 2018\", or the full caption)\n"
    "  browse ae|pr [PATH]  click a Browse button; the file dialog takes PATH, or asks for it\n"
    "  install | uninstall  click Install or Uninstall\n"
    "  quit                 click Quit (end of input does the same)\n"
    "  show | help\n"
    "message boxes are answered with ok, cancel, yes or no (an empty line takes the first button)\n";

class Terminal {
public:
    Terminal() : m_echo(!isatty(STDIN_FILENO)) {}

    std::optional<std::string> ReadLine(const char* prompt) {
        std::cout << prompt << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::cout << "(end of input)\n";
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (m_echo) std::cout << line << '\n';
        return line;
    }

    int AnswerBox(const qnwin::MessageBoxRecord& box) {
        const auto buttons = qnwin::MessageBoxButtons(box.type);
        std::cout << "+-- message box: " << box.caption << (box.type & MB_ICONERROR ? " (error icon)" : "") << '\n';
        std::istringstream text(box.text);
        for (std::string line; std::getline(text, line);) std::cout << "| " << line << '\n';
        std::string offered;
        for (int b : buttons) offered += std::string(offered.empty() ? "" : " ") + "[" + ButtonName(b) + "]";
        std::cout << "| " << offered << '\n';
        for (;;) {
            auto line = ReadLine("answer> ");
            // Without input the box is closed the safe way: Cancel where there is one.
            if (!line) return buttons.size() > 1 ? buttons.back() : buttons.front();
            if (line->empty()) return buttons.front();
            for (int b : buttons)
                if (*line == Lower(ButtonName(b))) return b;
            std::cout << "answer with one of: " << offered << '\n';
        }
    }

    qnmfc::FileDialogAnswer AnswerFileDialog(const qnmfc::FileDialogRequest& request) {
        std::cout << "+-- file dialog: " << request.title << '\n';
        if (m_pendingPath) {
            auto path = *m_pendingPath;
            m_pendingPath.reset();
            std::cout << "| chosen: " << path << '\n';
            return path;
        }
        auto line = ReadLine("path (empty to cancel)> ");
        if (!line || line->empty()) return std::nullopt;
        return *line;
    }

    void Run(CDialog& dialog) {
        Show(dialog);
        while (!dialog.HasEnded()) {
            auto line = ReadLine("> ");
            if (!line) {
                dialog.Click(IDCANCEL);
                break;
            }
            if (Execute(dialog, *line)) Show(dialog);
        }
        std::cout << "(dialog closed)\n";
    }

private:
    static std::string ButtonName(int button) {
        switch (button) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "?";
        }
    }
    static std::string Lower(std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    static void Show(const CDialog& dialog) {
        for (const auto& line : qnmfc::DescribeDialog(dialog)) std::cout << line << '\n';
    }

    static void Refused(const char* what) { std::cout << what << " cannot be clicked now.\n"; }

    // Returns whether the dialog should be shown again.
    bool Execute(CDialog& dialog, const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (command.empty()) return false;
        if (command == "pick") return Pick(dialog, rest);
        if (command == "browse") {
            std::istringstream args(rest);
            std::string which;
            args >> which;
            std::string path;
            std::getline(args >> std::ws, path);
            const int button = which == "ae" ? IDC_BROWSE_AFTER_EFFECTS : which == "pr" ? IDC_BROWSE_PREMIERE_PRO : 0;
            if (!button) {
                std::cout << "browse ae|pr [PATH]\n";
                return false;
            }
            if (!path.empty()) m_pendingPath = path;
            if (!dialog.Click(button)) Refused("Browse...");
            m_pendingPath.reset();
            return true;
        }
        if (command == "install") return dialog.Click(IDC_INSTALL) || (Refused("Install"), false);
        if (command == "uninstall") return dialog.Click(IDC_UNINSTALL) || (Refused("Uninstall"), false);
        if (command == "quit") return dialog.Click(IDCANCEL), false;
        if (command == "show") return true;
        if (command == "ok" || command == "cancel" || command == "yes" || command == "no") {
            std::cout << "No message box is open.\n";
            return false;
        }
        std::cout << kCommands;
        return false;
    }

    static bool Pick(CDialog& dialog, const std::string& what) {
        for (const auto& control : dialog.Controls()) {
            const auto& c = *control;
            if (c.source.kind != ControlKind::AutoRadioButton || !c.visible || what.empty()) continue;
            const bool matches = c.text == what || (c.text.size() > what.size() &&
                                                    c.text.compare(c.text.size() - what.size(), what.size(), what) == 0 &&
                                                    c.text[c.text.size() - what.size() - 1] == ' ');
            if (matches) return dialog.Click(c.source.id) || (Refused(c.text.c_str()), false);
        }
        std::cout << "No host generation \"" << what << "\" is offered.\n";
        return false;
    }

    bool m_echo;
    std::optional<std::string> m_pendingPath;
};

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

        Terminal terminal;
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
