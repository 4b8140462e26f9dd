// The sequence names of the hosts' front ends (--in, --out), as a user or a
// script may write them. The first byte picks the front end ('e': edius_host,
// which also takes ####; anything else: aehost), the rest is the path. The
// rules: nothing throws; a refused name gives one line and leaves the caller's
// pattern; a name holding %d (or, for edius_host, '#') is a sequence or is
// refused; a sequence names each frame apart, the number's text replaced by the
// frame's digits, within what a file name (255 bytes) and a path (4095) hold at
// its width; one picture is named by the path itself.
#include "FuzzCheck.h"
#include "SequencePattern.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const SequenceSyntax syntax = data[0] == 'e' ? SequenceSyntax::PrintfOrHashes : SequenceSyntax::Printf;
    const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);

    SequencePattern pattern;
    pattern.head = "caller's";
    std::string error;
    if (!ParseSequencePattern(path, syntax, pattern, &error)) {
        QN_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "a refused name gives one line");
        QN_FUZZ_CHECK(pattern.head == "caller's" && !pattern.numbered, "a refused name leaves the caller's pattern");
        return 0;
    }
    const bool mustBeNumbered = path.find("%d") != std::string::npos ||
                                (syntax == SequenceSyntax::PrintfOrHashes && path.find('#') != std::string::npos);
    if (!pattern.numbered) {
        QN_FUZZ_CHECK(!mustBeNumbered, "a name holding %d (or # for edius_host) is a sequence");
        QN_FUZZ_CHECK(pattern.Name(0) == path && pattern.Name(7) == path, "one picture is named by its path");
        return 0;
    }

    // The number's text between head and tail: %d, %<digits>d, or a run of '#'.
    QN_FUZZ_CHECK(pattern.head.size() + pattern.tail.size() < path.size() && path.starts_with(pattern.head) &&
                      path.ends_with(pattern.tail),
                  "head and tail are the path around the number");
    const std::string number = path.substr(pattern.head.size(), path.size() - pattern.head.size() - pattern.tail.size());
    const bool hashes = std::all_of(number.begin(), number.end(), [](char c) { return c == '#'; });
    const bool conversion = number.size() >= 2 && number.front() == '%' && number.back() == 'd' &&
                        std::all_of(number.begin() + 1, number.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
    QN_FUZZ_CHECK(conversion || (hashes && syntax == SequenceSyntax::PrintfOrHashes), "the number is %0Nd or ####");
    QN_FUZZ_CHECK(!hashes || pattern.width == number.size(), "a run of '#' is one digit each");

    std::set<std::string> names;
    for (const int n : {0, 1, 9, 10, 12345, INT_MAX}) {
        const std::string name = pattern.Name(n);
        QN_FUZZ_CHECK(name.starts_with(pattern.head) && name.ends_with(pattern.tail), "a frame's name keeps the path");
        const std::string digits = name.substr(pattern.head.size(), name.size() - pattern.head.size() - pattern.tail.size());
        const std::string plain = std::to_string(n);
        QN_FUZZ_CHECK(digits.size() == std::max(pattern.width, plain.size()) && digits.ends_with(plain) &&
                          std::all_of(digits.begin(), digits.end() - static_cast<std::ptrdiff_t>(plain.size()),
                                      [](char c) { return c == '0'; }),
                      "the frame's number at the width, zero-padded");
        if (plain.size() <= pattern.width || n == 1) {
            const std::size_t slash = pattern.head.rfind('/');
            const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            const std::size_t end = std::min(name.find('/', pattern.head.size()), name.size());
            QN_FUZZ_CHECK(end - start <= 255 && name.size() <= 4095, "a name the system can hold");
        }
        names.insert(name);
    }
    QN_FUZZ_CHECK(names.size() == 6, "every frame has a name of its own");
    return 0;
}
