#include "SequencePattern.h"

#include <algorithm>
#include <climits>

// The system's limits: bytes in a file name, and in a path with its ending zero.
#ifndef NAME_MAX
#define NAME_MAX 255
#endif
#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

namespace {

// A width of more digits than any path can hold stays at kHuge, so that it is
// refused without overflowing.
constexpr std::size_t kHuge = std::size_t{PATH_MAX} + 1;

// The length of the number's text at `at` and its width; 0 when nothing
// starting there is a number.
std::size_t NumberAt(const std::string& s, std::size_t at, SequenceSyntax syntax, std::size_t& width) {
    if (s[at] == '#' && syntax == SequenceSyntax::PrintfOrHashes) {
        std::size_t end = at;
        while (end < s.size() && s[end] == '#') ++end;
        width = end - at;
        return end - at;
    }
    if (s[at] != '%') return 0;
    std::size_t end = at + 1;
    width = 0;
    for (; end < s.size() && s[end] >= '0' && s[end] <= '9'; ++end)
        width = width >= kHuge ? kHuge : width * 10 + static_cast<std::size_t>(s[end] - '0');
    if (end >= s.size() || s[end] != 'd') return 0;
    return end + 1 - at;
}

}  // namespace

std::string SequencePattern::Name(int n) const {
    if (!numbered) return head;
    std::string digits = std::to_string(n);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return head + digits + tail;
}

bool ParseSequencePattern(const std::string& path, SequenceSyntax syntax, SequencePattern& pattern,
                          std::string* error) {
    SequencePattern parsed;
    std::size_t at = 0, length = 0;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t width = 0;
        const std::size_t found = NumberAt(path, i, syntax, width);
        if (found == 0) {
            ++i;
            continue;
        }
        if (parsed.numbered) {
            *error = "a sequence name takes one number, as %d or %04d" +
                     std::string(syntax == SequenceSyntax::PrintfOrHashes ? " or ####" : "");
            return false;
        }
        parsed.numbered = true;
        parsed.width = width;
        at = i;
        length = found;
        i += found;
    }
    if (!parsed.numbered) {
        parsed.head = path;
        pattern = parsed;
        return true;
    }
    parsed.head = path.substr(0, at);
    parsed.tail = path.substr(at + length);
    // The file name holding the number, at its width, and the whole path.
    const std::size_t slash = parsed.head.rfind('/');
    const std::size_t before = slash == std::string::npos ? parsed.head.size() : parsed.head.size() - slash - 1;
    const std::size_t after = std::min(parsed.tail.find('/'), parsed.tail.size());
    const std::size_t digits = std::max<std::size_t>(parsed.width, 1);
    if (before + digits + after > NAME_MAX || parsed.head.size() + digits + parsed.tail.size() >= PATH_MAX) {
        const std::string wide = path[at] == '%' && length > 2 ? path.substr(at + 1, length - 2) : std::to_string(digits);
        *error = "a number " + wide + " digits wide makes a name longer than the system allows (" +
                 std::to_string(NAME_MAX) + " bytes a file name, " + std::to_string(PATH_MAX - 1) + " a path)";
        return false;
    }
    pattern = parsed;
    return true;
}
