// The host side of the dialog framework: what runs a modal dialog, answers the
// file-open dialog, and shows a dialog as text. Programs written against the
// framework never include this; tests and front ends do.
#pragma once

#include "afx_dialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnmfc {

// Runs an open modal dialog: it sends the user's actions (CDialog::Click, PressEscape)
// until the dialog ends. A dialog still open when the driver returns ends as cancelled.
// Without a driver a modal dialog ends as cancelled at once.
void SetModalDriver(std::function<void(CDialog&)> driver);

struct FileDialogRequest {
    bool open;
    HWND owner;
    std::string title;
    std::string initialFolder;
    std::string defaultExtension;
    std::string fileName;
    std::vector<std::pair<std::string, std::string>> filters;  // display text, pattern
    DWORD flags;
    bool vistaStyle;
    std::optional<std::string> answer;  // the path the user gave, if any
    bool refused = false;  // a path that must exist did not: the dialog stayed and was cancelled
};
// The user's answer to a file dialog: the chosen path, or nothing for Cancel.
using FileDialogAnswer = std::optional<std::string>;
void QueueFileDialogAnswer(FileDialogAnswer answer);
// Asked when nothing is queued; without a handler the dialog is cancelled.
void SetFileDialogHandler(std::function<FileDialogAnswer(const FileDialogRequest&)> handler);
const std::vector<FileDialogRequest>& FileDialogRequests();

// Forgets the driver, the handlers, the queued answers and the recorded requests.
void ResetFramework();

// The visible state of a dialog as lines of text, in the order of its layout: group
// boxes as "== caption ==", edits as "[text]", buttons as "<caption>", radio buttons
// as "(*) caption" or "( ) caption", disabled controls followed by " (disabled)".
std::vector<std::string> DescribeDialog(const CDialog& dialog);

}  // namespace qnmfc
