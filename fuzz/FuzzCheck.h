// What every fuzz target shares: a check that stops the run with a message, so
// that libFuzzer keeps the input that broke a rule, not only one that crashed.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#define QN_FUZZ_CHECK(condition, what)                                                   \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: broken rule: %s (%s)\n", __FILE__, __LINE__, what, \
                         #condition);                                                    \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace qnfuzz {
inline std::vector<std::filesystem::path>& ScratchFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// A folder of this process's own for a stand-in machine: in memory where the
// system offers it, else under the temporary folder. It is taken away when the
// process ends normally (a forked campaign starts many processes); one that
// crashed keeps it, to be looked at.
inline std::filesystem::path ScratchFolder(const char* name) {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                            : std::filesystem::temp_directory_path();
    auto folder = base / (std::string("qn-fuzz-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (ScratchFolders().empty()) {
        std::atexit([] {
            std::error_code ec;
            for (const auto& f : ScratchFolders()) std::filesystem::remove_all(f, ec);
        });
    }
    ScratchFolders().push_back(folder);
    return folder;
}
}  // namespace qnfuzz
