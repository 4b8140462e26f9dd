// Internal state of the Windows stand-in, shared by its source files.
#pragma once

#include "win_standin.h"
#include "win_registry.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace qnwin::detail {

// Names compared without regard to ASCII case; a key's subkeys are found by any view of a name.
struct CaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
bool SameName(std::string_view a, std::string_view b);

struct RegValue {
    std::string name;
    DWORD type;
    std::string data;
};
struct RegNode {
    std::map<std::string, std::unique_ptr<RegNode>, CaseLess> subkeys;
    std::vector<RegValue> values;
};
struct KeyHandle {
    int view;  // 0: 32-bit, 1: 64-bit
    std::string path;  // names joined by backslashes
    REGSAM sam;
    // The key's node as last found, and the registry generation it was found in.
    mutable RegNode* node = nullptr;
    mutable std::uint64_t generation = 0;
};
struct FaultState {
    Fault fault;
    int seen = 0;
    int given = 0;
};

struct State {
    Settings settings;
    std::filesystem::path root;
    RegNode views[2];
    std::uint64_t registryGeneration = 0;  // counts replacements of the trees
    std::set<KeyHandle*> handles;
    std::vector<FaultState> faults;
    std::vector<MessageBoxRecord> boxes;
    std::deque<int> answers;
    std::function<int(const MessageBoxRecord&)> boxHandler;
    DWORD lastError = 0;
};
State& TheState();

void SaveRegistry();
void LoadRegistry();
// Puts new trees (empty by default) in place of both views; handles find their keys again.
void ReplaceRegistryTrees(RegNode bits32 = {}, RegNode bits64 = {});

// Failing calls set the thread's last error; these keep that in one place.
inline BOOL Fail(DWORD error) {
    TheState().lastError = error;
    return FALSE;
}
inline BOOL Succeed() {
    TheState().lastError = ERROR_SUCCESS;
    return TRUE;
}

}  // namespace qnwin::detail
