// Internal state of the Windows stand-in, shared by its source files.
#pragma once

#include "win_standin.h"
#include "win_registry.h"

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace qnwin::detail {

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
bool SameName(const std::string& a, const std::string& b);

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
    std::vector<std::string> path;
    REGSAM sam;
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
