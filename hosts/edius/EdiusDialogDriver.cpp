/*
 * Drives a plugin's settings dialog from script lines. Open finds the dialog as the top-level
 * window that appeared during OpenSettingsDialog and stores it in window_, which every action and
 * query then uses through GetDlgItem. The actions send button, text and trackbar messages to its
 * controls, or move the mouse, wheel and keys through qnwin. Describe reads the visible child
 * windows back as text tokens grouped into rows. Run parses and performs one command, then prints
 * the host events not yet reported (tracked by eventsSeen_) and the dialog's description.
 */
#include "EdiusDialogDriver.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

// Windows that existed before the open are excluded. If several new windows appear, the last one
// listed wins; if none appear, window_ keeps its old value. ShowSettingsDialog(1) is called only
// after a successful open.
HRESULT EdiusDialogDriver::Open(CTS_HWND parent) {
    const auto before = qnwin::TopLevelWindows();
    const HRESULT hr = instance_->OpenSettingsDialog(parent);
    if (FAILED(hr)) return hr;
    for (HWND w : qnwin::TopLevelWindows())
        if (std::find(before.begin(), before.end(), w) == before.end()) window_ = w;
    instance_->ShowSettingsDialog(1);
    return hr;
}

void EdiusDialogDriver::Click(int id) {
    // Does nothing when no child has this id, for example the -1 that IdOf returns for an unknown
    // caption.
    if (HWND c = Control(id)) SendMessageA(c, BM_CLICK, 0, 0);
}

void EdiusDialogDriver::Type(int id, const std::string& text) {
    HWND c = Control(id);
    if (!c) return;
    // The edit takes the focus before its whole text is replaced.
    SetFocus(c);
    SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EdiusDialogDriver::Slide(int id, int position) {
    HWND c = Control(id);
    if (!c) return;
    SendMessageA(c, TBM_SETPOS, TRUE, position);
    // The position read back from the trackbar goes into WM_HSCROLL rather than the requested one,
    // so the dialog hears the value the slider actually holds.
    const int at = static_cast<int>(SendMessageA(c, TBM_GETPOS, 0, 0));
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, static_cast<WORD>(at)), reinterpret_cast<LPARAM>(c));
}

void EdiusDialogDriver::Wheel(int id, int steps) {
    if (HWND c = Control(id)) SetFocus(c);
    // Each step is one WHEEL_DELTA notch at the control's centre; for example, -3 sends three
    // negative notches, and 0 only sets the focus.
    for (int i = 0; i < std::abs(steps); ++i) qnwin::TurnWheel(steps > 0 ? WHEEL_DELTA : -WHEEL_DELTA, CentreOf(id));
}

void EdiusDialogDriver::MoveTo(POINT screen) { qnwin::MoveMouse(screen); }
void EdiusDialogDriver::PressAt(POINT screen) { qnwin::ClickMouse(screen); }

POINT EdiusDialogDriver::CentreOf(int id) const {
    RECT r{0, 0, 0, 0};
    GetWindowRect(Control(id), &r);
    // The midpoint of the control's screen rectangle: left 100, right 180, top 40, bottom 60 gives
    // (140, 50).
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void EdiusDialogDriver::Key(UINT message, WPARAM code) {
    // The key goes to the focused window, or to the dialog when nothing has focus.
    HWND target = GetFocus() ? GetFocus() : window_;
    MSG msg{target, message, code, 0, 0, {0, 0}};
    qnwin::DeliverMessage(msg);
}

namespace {

// Button styles render as a group box heading, (*)/( ) radios, [x]/[ ] check boxes, or <caption>,
// with <pick> used when a button has no caption. Edits are bracketed and trackbars show min,
// position and max, such as |0 .. 25 .. 100|. Any disabled control gets a suffix.
std::string Token(const qnwin::WindowFacts& f) {
    const auto& s = f.state;
    std::string t;
    if (f.className == "Button") {
        switch (f.style & BS_TYPEMASK) {
        case BS_GROUPBOX: t = "== " + s.text + " =="; break;
        case BS_AUTORADIOBUTTON: t = std::string(s.checked ? "(*) " : "( ) ") + s.text; break;
        case BS_AUTOCHECKBOX: t = std::string(s.checked ? "[x] " : "[ ] ") + s.text; break;
        default: t = "<" + (s.text.empty() ? std::string("pick") : s.text) + ">"; break;
        }
    } else if (f.className == "Edit") {
        t = "[" + s.text + "]";
    } else if (f.className == "msctls_trackbar32") {
        t = "|" + std::to_string(s.rangeMin) + " .. " + std::to_string(s.position) + " .. " + std::to_string(s.rangeMax) + "|";
    } else {
        t = s.text;
    }
    if (!s.enabled) t += " (disabled)";
    return t;
}

}  // namespace

std::vector<std::string> EdiusDialogDriver::Describe() const {
    auto dialog = qnwin::DescribeWindow(window_);
    // Without readable facts for window_, the whole description is one placeholder line.
    if (!dialog) return {"(no dialog)"};
    std::vector<std::string> lines{"=== " + dialog->state.text + (dialog->state.visible ? "" : " (hidden)") + " ==="};
    std::vector<qnwin::WindowFacts> shown;
    // Hidden children and captionless Static controls are left out.
    for (HWND c : qnwin::ChildWindows(window_))
        if (auto f = qnwin::DescribeWindow(c); f && f->state.visible && !(f->className == "Static" && f->state.text.empty()))
            shown.push_back(*f);
    // Controls are ordered by top, then by left; the stable sort keeps equal positions in
    // enumeration order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    // Controls whose tops lie within a few pixels share a line.
    constexpr int kSameLine = 7;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t j = i;
        std::vector<const qnwin::WindowFacts*> row;
        while (j < shown.size() && shown[j].rect.top - shown[i].rect.top <= kSameLine) row.push_back(&shown[j++]);
        std::stable_sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->rect.left < b->rect.left; });
        std::string line;
        // Tokens within a row are joined by two spaces.
        for (auto* f : row) line += (line.empty() ? "" : "  ") + Token(*f);
        lines.push_back(line);
        i = j;
    }
    // What the last painting put on the swatch.
    for (const auto& p : dialog->state.paint)
        if (p.rfind("fill ", 0) == 0 || p.rfind("frame ", 0) == 0) lines.push_back("swatch: " + p);
    // Reports any mouse capture, saying when the capture belongs to the dialog.
    if (HWND capture = GetCapture()) lines.push_back(std::string("mouse captured") + (capture == window_ ? " by the dialog" : ""));
    if (qnwin::SystemCursor(OCR_NORMAL)) lines.push_back("system arrow cursor replaced");
    return lines;
}

int EdiusDialogDriver::IdOf(const std::string& word) const {
    // An all-digit word is taken as an id directly. Otherwise the result is the id of the first
    // visible child whose caption equals the word exactly, or -1 if none does.
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::stoi(word);
    for (HWND c : qnwin::ChildWindows(window_))
        if (auto f = qnwin::DescribeWindow(c); f && f->state.visible && f->state.text == word) return f->id;
    return -1;
}

const char* EdiusDialogDriver::Commands() {
    return "commands (ID: a control id or the caption of a visible control):\n"
           "  click ID              click a button, radio button or check box\n"
           "  type ID TEXT          give an edit this text\n"
           "  slide ID POSITION     drag a slider\n"
           "  wheel ID STEPS        turn the wheel over an edit (+ away from you, - toward you)\n"
           "  move X Y | press X Y  move the mouse / press its left button at a screen point\n"
           "  swatch                press on the key colour swatch\n"
           "  picker RRGGBB|cancel  the host colour picker's next answer\n"
           "  screen RRGGBB         the whole screen in one colour\n"
           "  lose-capture          the system takes the mouse capture away\n"
           "  key escape|return|tab|CHAR   a key through the message queue\n"
           "  apply                 the host takes the working record (prints its bytes)\n"
           "  hide | reveal | close | show | help\n";
}

bool EdiusDialogDriver::Run(const std::string& line, std::ostream& out) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    // Blank lines and lines starting with # succeed and print nothing, not even the event report.
    if (command.empty() || command[0] == '#') return true;
    // id reads one word, while control reads the rest of the line so that captions may hold
    // spaces.
    auto id = [&]() {
        std::string w;
        in >> w;
        return IdOf(w);
    };
    // A caption may hold spaces: the rest of the line.
    auto control = [&]() {
        std::string w;
        std::getline(in >> std::ws, w);
        return IdOf(w);
    };
    auto colour = [](const std::string& hex) -> std::optional<COLORREF> {
        // Exactly six hex digits are required: "ff8000" gives red 0xff, green 0x80, blue 0x00.
        if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        const unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
        return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v & 0xFF));
    };
    if (command == "click") {
        Click(control());
    } else if (command == "type") {
        // The target must be one word (an id or a one-word caption); the rest of the line, minus
        // leading blanks, is the text.
        const int target = id();
        std::string text;
        std::getline(in >> std::ws, text);
        Type(target, text);
    } else if (command == "slide" || command == "wheel") {
        const int target = id();
        int n = 0;
        if (!(in >> n)) {
            out << command << ": give a number\n";
            return false;
        }
        command == "slide" ? Slide(target, n) : Wheel(target, n);
    } else if (command == "move" || command == "press") {
        POINT p{};
        if (!(in >> p.x >> p.y)) {
            out << command << ": give X and Y\n";
            return false;
        }
        command == "move" ? MoveTo(p) : PressAt(p);
    } else if (command == "swatch") {
        // The swatch placeholder is hidden; the press lands on the dialog over it.
        RECT r{0, 0, 0, 0};
        // The last hidden, captionless Static child supplies the rectangle. If there is none, r
        // stays zero and the press lands at (0, 0).
        for (HWND c : qnwin::ChildWindows(window_))
            if (auto f = qnwin::DescribeWindow(c); f && f->className == "Static" && !f->state.visible && f->state.text.empty())
                r = f->rect;
        PressAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    } else if (command == "picker") {
        std::string answer;
        in >> answer;
        if (answer == "cancel") {
            // Scripts the picker's next answer, where an empty optional stands for cancel.
            host_.ScriptPicker({std::nullopt});
        } else if (auto c = colour(answer)) {
            host_.ScriptPicker({c});
        } else {
            out << "picker: give RRGGBB or cancel\n";
            return false;
        }
    } else if (command == "screen") {
        std::string hex;
        in >> hex;
        auto c = colour(hex);
        if (!c) {
            out << "screen: give RRGGBB\n";
            return false;
        }
        constexpr int kW = 1920, kH = 1080;
        // Replaces the whole 1920x1080 screen with one colour.
        qnwin::SetScreen({kW, kH, std::vector<COLORREF>(static_cast<std::size_t>(kW) * kH, *c)});
    } else if (command == "lose-capture") {
        qnwin::LoseCapture();
    } else if (command == "key") {
        std::string k;
        in >> k;
        if (k == "escape") Key(WM_KEYDOWN, VK_ESCAPE);
        else if (k == "return") Key(WM_KEYDOWN, VK_RETURN);
        else if (k == "tab") Key(WM_KEYDOWN, VK_TAB);
        else if (k.size() == 1) Key(WM_CHAR, static_cast<unsigned char>(k[0]));
        else {
            out << "key: escape, return, tab or one character\n";
            return false;
        }
    } else if (command == "apply") {
        // Prints the HRESULT in hex, then switches the stream back to decimal.
        out << "ApplyDialogParameters: 0x" << std::hex << static_cast<std::uint32_t>(instance_->ApplyDialogParameters())
            << std::dec << '\n';
        ICtsParameterBuffer* blob = nullptr;
        if (SUCCEEDED(instance_->SaveParameters(&blob)) && blob) {
            auto* bytes = static_cast<const std::uint8_t*>(blob->GetDataPointer());
            std::ostringstream hex;
            for (std::uint32_t i = 0; i < blob->GetDataSize(); ++i)
                hex << (i && i % 4 == 0 ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << int{bytes[i]};
            out << "record: " << hex.str() << '\n';
            blob->Release();
        }
    } else if (command == "hide" || command == "reveal") {
        instance_->ShowSettingsDialog(command == "reveal" ? 1 : 0);
    } else if (command == "close") {
        out << "CloseSettingsDialog: 0x" << std::hex << static_cast<std::uint32_t>(instance_->CloseSettingsDialog())
            << std::dec << '\n';
        // Once window_ is cleared, the report below skips Describe and the control lookups find
        // nothing.
        window_ = nullptr;
    } else if (command == "help") {
        out << Commands();
        // help and the failing commands return before the event report, so their events show up
        // after the next successful command.
        return true;
    } else if (command != "show") {
        out << "unknown command: " << command << " (try help)\n";
        return false;
    }
    // What the host heard, then the dialog.
    const auto events = host_.Events();
    std::vector<std::string> told;
    // Of the events after eventsSeen_, only four kinds are kept; notify is printed without its
    // detail.
    for (std::size_t i = eventsSeen_; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e.what == "notify" || e.what == "closed" || e.what == "pick" || e.what == "picker colour")
            told.push_back(e.what + (e.what == "notify" ? "" : " " + e.detail));
    }
    // Runs of the same notification as one entry with its count.
    std::string heard;
    // Runs of equal entries collapse with a count: notify, notify, pick 3 becomes "notify x2, pick
    // 3".
    for (std::size_t i = 0; i < told.size();) {
        std::size_t j = i;
        while (j < told.size() && told[j] == told[i]) ++j;
        heard += (heard.empty() ? "" : ", ") + told[i] + (j - i > 1 ? " x" + std::to_string(j - i) : "");
        i = j;
    }
    // Marks every event as reported, so the next command shows only newer ones.
    eventsSeen_ = events.size();
    if (!heard.empty()) out << "host: " << heard << '\n';
    // The dialog is described only while window_ is set.
    if (window_)
        for (const auto& l : Describe()) out << l << '\n';
    return true;
}
