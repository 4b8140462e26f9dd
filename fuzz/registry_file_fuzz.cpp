// The registry file as a broken disk or a hand edit leaves it. The stand-in
// loads it whole or refuses it whole: a refused file leaves nothing in memory
// and is not written; a loaded one saves every key and value it holds (what a
// save writes loads back to the same registry) and no key stays open.
#include "FuzzCheck.h"
#include "win_api.h"
#include "win_standin.h"
#include "win_state.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    static const fs::path root = qnfuzz::ScratchFolder("registry");
    return root;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every key and value of one view, read through the registry calls, one line
// each in the order the calls give them.
void Dump(HKEY key, const std::string& path, std::string& out, std::vector<char>& buffer, std::vector<BYTE>& data) {
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(buffer.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        const LONG r = RegEnumValueA(key, i, buffer.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        QN_FUZZ_CHECK(r == ERROR_SUCCESS, "a value can be read back");
        out += "value " + path + " | " + std::string(buffer.data(), nameSize) + " " + std::to_string(type) + " " +
               std::string(reinterpret_cast<char*>(data.data()), dataSize) + "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(buffer.size());
        const LONG r = RegEnumKeyExA(key, i, buffer.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        QN_FUZZ_CHECK(r == ERROR_SUCCESS, "a key name can be read back");
        const std::string name(buffer.data(), nameSize);
        out += "key " + path + "\\" + name + "\n";
        HKEY child;
        // A name holding a zero byte cannot be passed to the calls; it is listed all the same.
        if (name.find('\0') != std::string::npos) continue;
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) {
            out += "unopened\n";
            continue;
        }
        Dump(child, path + "\\" + name, out, buffer, data);
        RegCloseKey(child);
    }
}

std::string DumpRegistry(std::size_t longest) {
    std::string out;
    std::vector<char> buffer(longest + 64);
    std::vector<BYTE> data(buffer.size());
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY root;
        QN_FUZZ_CHECK(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ | view, &root) == ERROR_SUCCESS,
                      "the root of a view opens");
        out += view == KEY_WOW64_32KEY ? "view 32\n" : "view 64\n";
        Dump(root, "", out, buffer, data);
        RegCloseKey(root);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = Root() / "registry.hklm";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    qnwin::Reset();
    // What the run loaded is let go at its end, so that a run frees what it takes.
    struct Clear {
        ~Clear() { qnwin::Reset(); }
    } clear;
    bool loaded = true;
    try {
        qnwin::SetRoot(Root());
    } catch (const std::exception&) {
        loaded = false;
    }
    const std::string memory = DumpRegistry(size);
    if (!loaded) {
        QN_FUZZ_CHECK(memory == "view 32\nview 64\n", "a refused file leaves nothing in memory");
        QN_FUZZ_CHECK(ReadAll(file) == text, "a refused file is not written");
        QN_FUZZ_CHECK(qnwin::OpenKeyCount() == 0, "no key stays open");
        return 0;
    }
    // Save what was loaded and load it back: the same registry.
    qnwin::detail::SaveRegistry();
    const std::string saved = ReadAll(file);
    try {
        qnwin::RestartRegistry();
    } catch (const std::exception&) {
        QN_FUZZ_CHECK(false, "a saved registry loads");
    }
    QN_FUZZ_CHECK(DumpRegistry(size) == memory, "a save keeps every key and value");
    qnwin::detail::SaveRegistry();
    QN_FUZZ_CHECK(ReadAll(file) == saved, "saving a loaded registry again writes the same bytes");
    QN_FUZZ_CHECK(!fs::exists(Root() / "registry.hklm.tmp"), "no temporary file is left");
    QN_FUZZ_CHECK(qnwin::OpenKeyCount() == 0, "no key stays open");
    return 0;
}
