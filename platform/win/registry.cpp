// The registry of the Windows stand-in: two trees in memory, kept in a file under the root.
#include "win_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qnwin::detail {
namespace {

// Windows keeps keys at most 512 levels deep.
constexpr std::size_t kMaxKeyDepth = 512;

// A key path is its names joined by backslashes; empty names (doubled, leading or
// trailing backslashes) are no names. The path is walked in place, name by name.
template <class Visit>
void ForEachName(std::string_view path, Visit&& visit) {
    while (!path.empty()) {
        const auto end = std::min(path.find('\\'), path.size());
        if (end > 0) visit(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
}

std::size_t Depth(std::string_view path) {
    std::size_t depth = 0;
    ForEachName(path, [&](std::string_view) { ++depth; });
    return depth;
}

// The path with its empty names dropped, appended to `base` (already in that form).
void AppendKeyPath(std::string& base, std::string_view path) {
    ForEachName(path, [&](std::string_view name) {
        if (!base.empty()) base += '\\';
        base += name;
    });
}

RegNode* Find(RegNode& root, std::string_view path) {
    RegNode* node = &root;
    ForEachName(path, [&](std::string_view name) {
        if (!node) return;
        auto it = node->subkeys.find(name);
        node = it == node->subkeys.end() ? nullptr : it->second.get();
    });
    return node;
}

RegNode& FindOrMake(RegNode& root, std::string_view path, bool* created) {
    RegNode* node = &root;
    ForEachName(path, [&](std::string_view name) {
        auto it = node->subkeys.find(name);
        if (it == node->subkeys.end()) {
            it = node->subkeys.emplace(std::string(name), std::make_unique<RegNode>()).first;
            if (created) *created = true;
        }
        node = it->second.get();
    });
    return *node;
}

RegValue* FindValue(RegNode& node, const std::string& name) {
    for (auto& v : node.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

void Put(RegNode& node, const std::string& name, DWORD type, std::string data) {
    if (auto* v = FindValue(node, name)) {
        v->type = type;
        v->data = std::move(data);
    } else {
        node.values.push_back({name, type, std::move(data)});
    }
}

// --- the registry file ---------------------------------------------------------
// One line per key ("key <view> =<path>") followed by its values
// ("value =<name> <type> =<data>"). Bytes outside printable ASCII, and '%', are
// written as %HH so that any name or data survives.

std::string Encode(const std::string& bytes) {
    std::string out = "=";
    char hex[4];
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

int HexDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool Decode(const std::string& token, std::string& out) {
    if (token.empty() || token[0] != '=') return false;
    out.clear();
    for (std::size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            out += token[i];
            continue;
        }
        if (i + 2 >= token.size() || !std::isxdigit(static_cast<unsigned char>(token[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(token[i + 2])))
            return false;
        out += static_cast<char>(HexDigit(token[i + 1]) * 16 + HexDigit(token[i + 2]));
        i += 2;
    }
    return true;
}

// Writes every key below the view's root, parents before children and
// siblings in name order. The walk keeps its own stack, and the joined path of
// the key being written grows and shrinks with it, so a deep key costs neither
// the call stack nor a join of its whole path per key.
void Write(std::ostream& out, int view, const RegNode& root) {
    struct Level {
        decltype(RegNode::subkeys)::const_iterator next, end;
        std::size_t pathLength;  // of the joined path before this level's name
    };
    std::vector<Level> stack{{root.subkeys.begin(), root.subkeys.end(), 0}};
    std::string path;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.end) {
            stack.pop_back();
            continue;
        }
        const auto& [name, child] = *level.next++;
        path.resize(level.pathLength);
        if (!path.empty()) path += '\\';
        path += name;
        out << "key " << (view ? 64 : 32) << ' ' << Encode(path) << '\n';
        for (const auto& v : child->values) out << "value " << Encode(v.name) << ' ' << v.type << ' ' << Encode(v.data) << '\n';
        stack.push_back({child->subkeys.begin(), child->subkeys.end(), path.size()});
    }
}

std::filesystem::path RegistryFile() { return TheState().root / "registry.hklm"; }

// Applies a change and writes the registry file. When the file cannot be
// written, the registry is taken back from the file, which still holds the last
// saved state (the write goes to a temporary file first), so memory and disk
// agree; the call reports a write fault as Windows would.
template <class Change>
LONG ChangeAndSave(Change&& change) {
    change();
    try {
        SaveRegistry();
    } catch (const std::exception&) {
        ReplaceRegistryTrees();
        LoadRegistry();
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

}  // namespace

void SaveRegistry() {
    auto& s = TheState();
    if (s.root.empty()) return;
    const auto file = RegistryFile();
    const auto temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "QNREG 1\n";
        for (int view = 0; view < 2; ++view) Write(out, view, s.views[view]);
        out.flush();
        if (!out) throw std::runtime_error("cannot write the registry file " + temporary);
    }
    std::filesystem::rename(temporary, file);
}

void LoadRegistry() {
    auto& s = TheState();
    if (s.root.empty()) return;
    std::ifstream in(RegistryFile(), std::ios::binary);
    if (!in) return;
    // A hand edit may leave CRLF line endings and blank lines; neither is data.
    auto next = [&](std::string& line) {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    std::string line;
    if (!next(line) || line != "QNREG 1") throw std::runtime_error("not a registry file: " + RegistryFile().string());
    // Read whole or not at all: a refused file leaves nothing of it in memory.
    RegNode views[2];
    RegNode* current = nullptr;
    // A key line most often names a subkey of the key before it (that is how a
    // save writes them): then only the names after the earlier path are walked.
    std::string currentPath;
    RegNode* currentView = nullptr;
    while (next(line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string kind, a, b, c;
        fields >> kind >> a >> b >> c;
        std::string name, data;
        DWORD type = 0;
        const auto parsed = std::from_chars(b.data(), b.data() + b.size(), type);
        const bool typed = !b.empty() && parsed.ec == std::errc() && parsed.ptr == b.data() + b.size();
        std::size_t depth = 0;
        // The root itself holds no values (they could never be saved), and keys
        // are as deep as Windows allows at most.
        if (kind == "key" && (a == "32" || a == "64") && Decode(b, name) && (depth = Depth(name)) > 0 &&
            depth <= kMaxKeyDepth) {
            RegNode& view = views[a == "64" ? 1 : 0];
            const std::size_t at = currentPath.size();
            const bool below = current && currentView == &view && name.size() > at && name[at] == '\\' &&
                               name.compare(0, at, currentPath) == 0;
            current = below ? &FindOrMake(*current, std::string_view(name).substr(at), nullptr)
                            : &FindOrMake(view, name, nullptr);
            currentPath = std::move(name);
            currentView = &view;
        } else if (kind == "value" && current && typed && Decode(a, name) && Decode(c, data)) {
            Put(*current, name, type, data);
        } else {
            throw std::runtime_error("bad line in the registry file: " + line);
        }
    }
    ReplaceRegistryTrees(std::move(views[0]), std::move(views[1]));
}

void ReplaceRegistryTrees(RegNode bits32, RegNode bits64) {
    auto& s = TheState();
    s.views[0] = std::move(bits32);
    s.views[1] = std::move(bits64);
    ++s.registryGeneration;
}

}  // namespace qnwin::detail

// ----------------------------------------------------------------------------------

using namespace qnwin;
using namespace qnwin::detail;

namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

int ViewOf(REGSAM sam) {
    if (sam & KEY_WOW64_64KEY) return 1;
    if (sam & KEY_WOW64_32KEY) return 0;
    return TheState().settings.processIs64Bit ? 1 : 0;
}

// A handle keeps the node it found until the trees are replaced: keys are never
// removed otherwise, so a key found stays where it is.
RegNode* NodeOf(const KeyHandle& handle) {
    const auto generation = TheState().registryGeneration;
    if (!handle.node || handle.generation != generation) {
        handle.node = Find(TheState().views[handle.view], handle.path);
        handle.generation = generation;
    }
    return handle.node;
}

// The view, path and key (null when it is gone) a handle stands for; false for
// a handle that is not one.
bool Resolve(HKEY key, REGSAM sam, int& view, std::string& path, RegNode*& node) {
    if (key == HKEY_LOCAL_MACHINE) {
        view = ViewOf(sam);
        path.clear();
        node = &TheState().views[view];
        return true;
    }
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    if (!TheState().handles.count(handle)) return false;
    view = handle->view;
    path = handle->path;
    node = NodeOf(*handle);
    return true;
}

KeyHandle* Handle(HKEY key) {
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    return TheState().handles.count(handle) ? handle : nullptr;
}

HKEY NewHandle(int view, std::string path, REGSAM sam, RegNode* node) {
    auto* handle = new KeyHandle{view, std::move(path), sam, node, TheState().registryGeneration};
    TheState().handles.insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

// A fault whose subject is costly to name: named only when some fault is set.
template <class Subject>
std::optional<DWORD> CheckFaultOn(Call call, Subject&& subject) {
    if (TheState().faults.empty()) return std::nullopt;
    return CheckFault(call, subject());
}

// Copies a name into a caller's buffer of *size characters, Windows-style.
LONG CopyName(const std::string& name, LPSTR buffer, DWORD* size) {
    if (!buffer || !size) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *size) return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LONG CopyData(const RegValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type) *type = value.type;
    if (data) {
        if (!dataSize) return ERROR_INVALID_PARAMETER;
        if (value.data.size() > *dataSize) {
            *dataSize = static_cast<DWORD>(value.data.size());
            return ERROR_MORE_DATA;
        }
        std::copy(value.data.begin(), value.data.end(), data);
    }
    if (dataSize) *dataSize = static_cast<DWORD>(value.data.size());
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM sam, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    int view;
    std::string path;
    RegNode* base;
    if (!Resolve(key, sam, view, path, base)) return ERROR_INVALID_HANDLE;
    AppendKeyPath(path, subKey ? subKey : "");
    if (auto error = CheckFault(Call::RegOpenKey, path)) return static_cast<LONG>(*error);
    RegNode* node = base ? Find(*base, subKey ? subKey : "") : nullptr;
    if (!node) return ERROR_FILE_NOT_FOUND;
    if ((sam & kWriteRights) && !TheState().settings.isAdministrator) return ERROR_ACCESS_DENIED;
    *result = NewHandle(view, std::move(path), sam, node);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM sam, const SECURITY_ATTRIBUTES*,
                     HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    int view;
    std::string path;
    RegNode* base;
    if (!Resolve(key, sam, view, path, base)) return ERROR_INVALID_HANDLE;
    AppendKeyPath(path, subKey ? subKey : "");
    if (auto error = CheckFault(Call::RegCreateKey, path)) return static_cast<LONG>(*error);
    auto& root = TheState().views[view];
    const bool exists = Find(root, path) != nullptr;
    if ((!exists || (sam & kWriteRights)) && !TheState().settings.isAdministrator) return ERROR_ACCESS_DENIED;
    bool created = false;
    if (!Find(root, path)) {
        if (LONG r = ChangeAndSave([&] { FindOrMake(root, path, &created); }); r != ERROR_SUCCESS)
            return r;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(view, std::move(path), sam, nullptr);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    auto* handle = Handle(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    TheState().handles.erase(handle);
    delete handle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    auto* handle = Handle(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!(handle->sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string name = valueName ? valueName : "";
    if (auto error = CheckFault(Call::RegQueryValue, name)) return static_cast<LONG>(*error);
    auto* node = NodeOf(*handle);
    auto* value = node ? FindValue(*node, name) : nullptr;
    if (!value) return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, type, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    auto* handle = Handle(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!(handle->sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    const std::string name = valueName ? valueName : "";
    if (auto error = CheckFault(Call::RegSetValue, name)) return static_cast<LONG>(*error);
    if (!NodeOf(*handle)) return ERROR_FILE_NOT_FOUND;
    return ChangeAndSave([&] {
        Put(*NodeOf(*handle), name, type, std::string(reinterpret_cast<const char*>(data), dataSize));
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR, DWORD*, FILETIME*) {
    auto* handle = Handle(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!(handle->sam & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    auto* node = NodeOf(*handle);
    if (!node || index >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(node->subkeys.begin(), index);
    if (auto error = CheckFaultOn(Call::RegEnumKey, [&] { return handle->path + "\\" + it->first; }))
        return static_cast<LONG>(*error);
    return CopyName(it->first, name, nameSize);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
    auto* handle = Handle(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!(handle->sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    auto* node = NodeOf(*handle);
    if (!node || index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    const auto& value = node->values[index];
    if (auto error = CheckFault(Call::RegEnumValue, value.name)) return static_cast<LONG>(*error);
    if (LONG r = CopyName(value.name, name, nameSize); r != ERROR_SUCCESS) return r;
    return CopyData(value, type, data, dataSize);
}

// --- seeding -------------------------------------------------------------------------

namespace qnwin {

void MakeKey(View view, const std::string& keyPath) {
    FindOrMake(TheState().views[view == View::Bits64 ? 1 : 0], keyPath, nullptr);
    SaveRegistry();
}

void SetValue(View view, const std::string& keyPath, const std::string& name, DWORD type, const std::string& data) {
    auto& node = FindOrMake(TheState().views[view == View::Bits64 ? 1 : 0], keyPath, nullptr);
    Put(node, name, type, data);
    SaveRegistry();
}

void SetString(View view, const std::string& keyPath, const std::string& name, const std::string& text) {
    SetValue(view, keyPath, name, REG_SZ, text + std::string(1, '\0'));
}

std::optional<StoredValue> GetValue(View view, const std::string& keyPath, const std::string& name) {
    auto* node = Find(TheState().views[view == View::Bits64 ? 1 : 0], keyPath);
    if (!node) return std::nullopt;
    auto* value = FindValue(*node, name);
    if (!value) return std::nullopt;
    return StoredValue{value->type, value->data};
}

}  // namespace qnwin
