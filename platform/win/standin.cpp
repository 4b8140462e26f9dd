// Settings, root folder, faults and message boxes of the Windows stand-in.
#include "win_state.h"
#include "win_system.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace qnwin {
namespace detail {

bool CaseLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Two names are the same when their lengths match and neither sorts before the other under
// CaseLess, so "Adobe" and "ADOBE" are the same name.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !CaseLess{}(a, b) && !CaseLess{}(b, a);
}

State& TheState() {
    static State state;
    return state;
}

}  // namespace detail

using detail::TheState;

Settings& GetSettings() { return TheState().settings; }

// The folder is created first so that absolute() resolves a path that exists. Restarting the
// registry afterwards drops every open key handle.
void SetRoot(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    TheState().root = std::filesystem::absolute(root);
    RestartRegistry();
}

const std::filesystem::path& Root() { return TheState().root; }

// Faults are injected by a test and checked by calls that plug-ins make from
// several render threads at once.
static std::mutex& FaultsLock() {
    static std::mutex lock;
    return lock;
}

void Reset() {
    auto& s = TheState();
    // Every handle in the list is owned here and is deleted exactly once before the list is
    // cleared.
    for (auto* handle : s.handles) delete handle;
    s.handles.clear();
    detail::ReplaceRegistryTrees();
    s.settings = Settings{};
    ClearFaults();
    s.boxes.clear();
    s.answers.clear();
    s.boxHandler = nullptr;
    s.root.clear();
    s.lastError = 0;
    ResetDesktop();
}

// Unlike Reset, this loads the registry again after replacing the trees, and it leaves settings,
// faults and boxes untouched.
void RestartRegistry() {
    auto& s = TheState();
    for (auto* handle : s.handles) delete handle;
    s.handles.clear();
    detail::ReplaceRegistryTrees();
    detail::LoadRegistry();
}

std::size_t OpenKeyCount() { return TheState().handles.size(); }

// Faults are tried in the order they were injected.
void InjectFault(Fault fault) {
    const std::lock_guard<std::mutex> lock(FaultsLock());
    TheState().faults.push_back({std::move(fault)});
}
void ClearFaults() {
    const std::lock_guard<std::mutex> lock(FaultsLock());
    TheState().faults.clear();
}

// Returns the first fault whose call matches, whose match text (if any) occurs in subject, whose
// skip count has passed and whose times limit is not used up; a negative times means no limit. For
// example, with skip 1 and times 1, the first matching call passes, the second fails and the third
// passes again. seen counts only calls that match on call and subject, so faults for other calls
// do not use up a skip.
std::optional<DWORD> CheckFault(Call call, const std::string& subject) {
    const std::lock_guard<std::mutex> lock(FaultsLock());
    for (auto& f : TheState().faults) {
        if (f.fault.call != call) continue;
        if (!f.fault.match.empty() && subject.find(f.fault.match) == std::string::npos) continue;
        if (f.seen++ < f.fault.skip) continue;
        if (f.fault.times >= 0 && f.given >= f.fault.times) continue;
        ++f.given;
        return f.fault.error;
    }
    return std::nullopt;
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return TheState().boxes; }
void ClearMessageBoxes() { TheState().boxes.clear(); }
void QueueMessageBoxAnswer(int answer) { TheState().answers.push_back(answer); }
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
    TheState().boxHandler = std::move(handler);
}

// Only the button group bits of type are read, so icon flags such as MB_ICONERROR do not change
// the buttons; any group not listed offers OK alone.
std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
    }
}

}  // namespace qnwin

using namespace qnwin;

DWORD GetLastError() { return TheState().lastError; }
void SetLastError(DWORD error) { TheState().lastError = error; }

// When a fault hits, the box is not recorded and 0 is returned with the fault's error as last
// error. Otherwise the answer is the next queued one, or failing that the handler's result, or
// failing that the first button. An answer the box does not offer becomes the first button. The
// handler runs while the box lock is held.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // Plug-ins report from the host's render threads: boxes may come from several at once.
    static std::mutex boxes;
    std::lock_guard<std::mutex> lock(boxes);
    auto& s = TheState();
    // A null caption is recorded as "Error" and a null text as an empty string, so the record
    // never holds a null.
    MessageBoxRecord box{caption ? caption : "Error", text ? text : "", type};
    if (auto error = CheckFault(Call::MessageBox, box.text)) {
        s.lastError = *error;
        return 0;
    }
    const auto buttons = MessageBoxButtons(type);
    int answer = buttons.front();
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    } else if (s.boxHandler) {
        answer = s.boxHandler(box);
    }
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) answer = buttons.front();
    box.answer = answer;
    s.boxes.push_back(box);
    return answer;
}

namespace {
// Turns UTF-16 into UTF-8. A null pointer gives an empty string. A high surrogate followed by a
// low one is joined into one code point, so D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600 and four bytes. A surrogate without its partner is encoded by itself as three bytes.
std::string Utf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; p && *p; ++p) {
        char32_t c = *p;
        // p[1] is read only while *p is non-zero, so at worst it is the terminator, which fails
        // the low-surrogate test.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
}  // namespace

// The caption gets the same "Error" default as in MessageBoxA, so the record looks the same
// whichever form was called.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    const std::string text8 = Utf8(text), caption8 = caption ? Utf8(caption) : std::string("Error");
    return MessageBoxA(owner, text8.c_str(), caption8.c_str(), type);
}

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size) {
    const auto& path = TheState().settings.modulePath;
    if (auto error = CheckFault(Call::GetModuleFileName, path)) {
        SetLastError(*error);
        return 0;
    }
    // A zero-sized buffer has no room for the terminator, so nothing is written.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Truncated to the buffer and still terminated; the full size signals the cut.
    if (path.size() >= size) {
        // With the 22-character path "C:\Tools\Installer.exe" and size 8, seven characters
        // "C:\Tool" are copied, a terminator follows, and 8 is returned.
        std::copy_n(path.data(), size - 1, fileName);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

// Reports the settings' Windows directory. On success it returns the length without the terminator
// and leaves last error unchanged.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const auto& path = TheState().settings.windowsDirectory;
    if (auto error = CheckFault(Call::GetWindowsDirectory, path)) {
        SetLastError(*error);
        return 0;
    }
    // Too small a buffer: the size needed, with its zero, and nothing written.
    if (path.size() + 1 > size) return static_cast<UINT>(path.size() + 1);
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = '\0';
    return static_cast<UINT>(path.size());
}

namespace {
// The object a PSID points to: the authority and the sub-authorities that were actually given.
struct Sid {
    SID_IDENTIFIER_AUTHORITY authority;
    std::vector<DWORD> subAuthorities;
};
}  // namespace

// The address of a function-local static is a fixed, non-null handle that no other heap shares.
HANDLE GetProcessHeap() {
    static int heap;
    return &heap;
}

void* HeapAlloc(HANDLE heap, DWORD, std::size_t bytes) {
    // The fault subject is the byte count as decimal text, so a match of "16" also hits 160 bytes.
    if (heap != GetProcessHeap() || CheckFault(Call::HeapAlloc, std::to_string(bytes))) return nullptr;
    // A zero-byte request still gets a distinct non-null block.
    return std::malloc(bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE heap, DWORD, void* memory) {
    if (heap != GetProcessHeap()) return FALSE;
    std::free(memory);
    return TRUE;
}

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
    // Only the first count sub-authorities are kept; the rest of s0..s7 are ignored. The SID is
    // released with FreeSid.
    if (!authority || !sid || count == 0 || count > 8) return detail::Fail(ERROR_INVALID_PARAMETER);
    if (auto error = CheckFault(Call::AllocateSid, "")) return detail::Fail(*error);
    const DWORD all[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    *sid = new Sid{*authority, std::vector<DWORD>(all, all + count)};
    return detail::Succeed();
}

// The token handle is ignored. A SID is a member only when it has the NT authority and exactly the
// two sub-authorities of the built-in Administrators group, and only while
// settings.isAdministrator is set. Any other SID gets FALSE, and the call still succeeds.
BOOL CheckTokenMembership(HANDLE, PSID sid, BOOL* isMember) {
    if (!sid || !isMember) return detail::Fail(ERROR_INVALID_PARAMETER);
    if (auto error = CheckFault(Call::CheckTokenMembership, "")) return detail::Fail(*error);
    const auto* s = static_cast<const Sid*>(sid);
    const bool nt = std::equal(std::begin(s->authority.Value), std::end(s->authority.Value),
                               std::begin(SECURITY_NT_AUTHORITY.Value));
    const bool admins = nt && s->subAuthorities == std::vector<DWORD>{SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS};
    *isMember = admins && TheState().settings.isAdministrator ? TRUE : FALSE;
    return detail::Succeed();
}

void* FreeSid(PSID sid) {
    delete static_cast<Sid*>(sid);
    return nullptr;
}

// Both icon dimensions are 32; every other index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

// The 0x10000 offset keeps even resource id 0 from giving a null handle; subtracting it gives the
// id back.
HICON LoadIconA(HINSTANCE, UINT resourceId) {
    // An icon is known by its resource id; the handle carries it.
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x10000u + resourceId));
}
