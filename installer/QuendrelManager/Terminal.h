// The installer dialog driven from a text stream: it shows the dialog as text
// after every action, and message boxes as they appear, and takes its commands
// (and the answers to boxes and file dialogs) from the stream, typed or scripted.
#pragma once
#include "QuendrelManager.h"
#include "afx_driver.h"
#include "resource.h"
#include "win_standin.h"

#include <cctype>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

// Printed after any command that is not understood, so a wrong word also shows the help.
inline constexpr const char* kCommands =
    "commands:\n"
    "  pick GENERATION      click a host generation (\"2024\", \"CC 2018\", or the full caption)\n"
    "  browse ae|pr [PATH]  click a Browse button; the file dialog takes PATH, or asks for it\n"
    "  install | uninstall  click Install or Uninstall\n"
    "  quit                 click Quit (end of input does the same)\n"
    "  show | help\n"
    "message boxes are answered with ok, cancel, yes or no (an empty line takes the first button)\n";

// Run drives one modal dialog. AnswerBox and AnswerFileDialog are called while a click is being
// handled inside Run, and they read from the same stream, so a box's answer is simply the next
// line of input.
class Terminal {
public:
    // Commands and answers come from `in`, everything shown goes to `out`; with
    // `echo`, each line read is shown too (for input that is not typed).
    Terminal(std::istream& in, std::ostream& out, bool echo) : m_in(in), m_out(out), m_echo(echo) {}

    // The prompt is flushed so it shows before reading blocks. A trailing carriage return is
    // dropped so scripts with CRLF endings read the same. nullopt means end of input or a stream
    // error.
    std::optional<std::string> ReadLine(const char* prompt) {
        m_out << prompt << std::flush;
        std::string line;
        if (!std::getline(m_in, line)) {
            m_out << "(end of input)\n";
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (m_echo) m_out << line << '\n';
        return line;
    }

    // Shows the caption, each text line prefixed with "| ", and the buttons such as "[Yes] [No]".
    // It asks again until the line equals a lowered button name: "yes" picks IDYES, but "Yes" or "
    // yes" does not.
    int AnswerBox(const qnwin::MessageBoxRecord& box) {
        const auto buttons = qnwin::MessageBoxButtons(box.type);
        m_out << "+-- message box: " << box.caption << (box.type & MB_ICONERROR ? " (error icon)" : "") << '\n';
        std::istringstream text(box.text);
        for (std::string line; std::getline(text, line);) m_out << "| " << line << '\n';
        std::string offered;
        for (int b : buttons) offered += std::string(offered.empty() ? "" : " ") + "[" + ButtonName(b) + "]";
        m_out << "| " << offered << '\n';
        for (;;) {
            auto line = ReadLine("answer> ");
            // Without input the box is closed the safe way: Cancel where there is one.
            if (!line) return buttons.size() > 1 ? buttons.back() : buttons.front();
            // An empty line takes the first button the box offers.
            if (line->empty()) return buttons.front();
            for (int b : buttons)
                if (*line == Lower(ButtonName(b))) return b;
            m_out << "answer with one of: " << offered << '\n';
        }
    }

    // A path given with browse is used once, without reading a line. Otherwise a path is read, and
    // an empty line or end of input cancels the dialog as nullopt.
    qnmfc::FileDialogAnswer AnswerFileDialog(const qnmfc::FileDialogRequest& request) {
        m_out << "+-- file dialog: " << request.title << '\n';
        if (m_pendingPath) {
            auto path = *m_pendingPath;
            // Cleared here so a second file dialog in the same click asks for its path.
            m_pendingPath.reset();
            m_out << "| chosen: " << path << '\n';
            return path;
        }
        auto line = ReadLine("path (empty to cancel)> ");
        if (!line || line->empty()) return std::nullopt;
        return *line;
    }

    // Shows the dialog, then executes lines until the dialog has ended. End of input clicks Quit
    // and leaves the loop even if the dialog stays open.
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
        m_out << "(dialog closed)\n";
    }

private:
    // These names are both shown and, lowered, accepted as answers; any other button appears as
    // "?".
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

    void Show(const CDialog& dialog) {
        for (const auto& line : qnmfc::DescribeDialog(dialog)) m_out << line << '\n';
    }

    void Refused(const char* what) { m_out << what << " cannot be clicked now.\n"; }

    // Returns whether the dialog should be shown again.
    bool Execute(CDialog& dialog, const std::string& line) {
        // The first word is the command. The rest of the line keeps its inner spaces, so "pick CC
        // 2018" passes "CC 2018".
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words >> std::ws, rest);
        // A blank line does nothing and does not redraw.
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
                m_out << "browse ae|pr [PATH]\n";
                return false;
            }
            // The path is only pending during this click; it is cleared afterwards so a refused
            // click cannot leave it for a later file dialog.
            if (!path.empty()) m_pendingPath = path;
            if (!dialog.Click(button)) Refused("Browse...");
            m_pendingPath.reset();
            // Redrawn even after a refusal, since an answered file dialog may have changed a path
            // field.
            return true;
        }
        // A successful click redraws; a refused one prints the refusal and yields false through
        // the comma expression.
        if (command == "install") return dialog.Click(IDC_INSTALL) || (Refused("Install"), false);
        if (command == "uninstall") return dialog.Click(IDC_UNINSTALL) || (Refused("Uninstall"), false);
        // No redraw: the click ends the dialog, and Run's loop stops on HasEnded.
        if (command == "quit") return dialog.Click(IDCANCEL), false;
        if (command == "show") return true;
        // Answer words typed while no box is open.
        if (command == "ok" || command == "cancel" || command == "yes" || command == "no") {
            m_out << "No message box is open.\n";
            return false;
        }
        m_out << kCommands;
        return false;
    }

    // Looks for a visible generation radio button whose caption equals `what`, or ends with it
    // after a space. For "2018", a caption ending in " CC 2018" matches, while "018" does not,
    // because the character before it is '2'. The first match in control order wins. An empty
    // `what` matches nothing, so it reaches the message below.
    bool Pick(CDialog& dialog, const std::string& what) {
        for (const auto& control : dialog.Controls()) {
            const auto& c = *control;
            if (c.source.kind != ControlKind::AutoRadioButton || !c.visible || what.empty()) continue;
            const bool matches = c.text == what || (c.text.size() > what.size() &&
                                                    c.text.compare(c.text.size() - what.size(), what.size(), what) == 0 &&
                                                    c.text[c.text.size() - what.size() - 1] == ' ');
            if (matches) return dialog.Click(c.source.id) || (Refused(c.text.c_str()), false);
        }
        m_out << "No host generation \"" << what << "\" is offered.\n";
        return false;
    }

    std::istream& m_in;
    std::ostream& m_out;
    bool m_echo;
    std::optional<std::string> m_pendingPath;
};
