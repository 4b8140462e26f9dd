// The file names of a numbered picture sequence, as the hosts' front ends take
// them: one number in a path, written as printf writes an int ("shot_%d.png",
// "shot_%04d.png": at least four digits, zero-padded) or, where a front end
// takes it, as a run of '#', one digit each ("frame.####.png").
#pragma once

#include <cstddef>
#include <string>

struct SequencePattern {
    std::string head;        // the path before the number (all of it when there is none)
    std::string tail;        // the path after the number
    std::size_t width = 0;   // digits at least, zero-padded in front
    bool numbered = false;   // false: one picture, the path itself

    // The name of frame `n` (0 or more): head, n at `width` digits or more,
    // tail; the path itself when there is no number.
    std::string Name(int n) const;
};

enum class SequenceSyntax {
    Printf,          // %d, %04d
    PrintfOrHashes,  // those, or a run of '#'
};

// Parses a path given for a picture or a sequence. A '%' that does not start
// %d or %0Nd (a digit run then 'd') is a character of the name, as is '#' in
// the printf syntax; a path without a number is one picture. Refused, with one
// line in `error` that does not repeat the path: a second number, and a width
// that makes the file name or the path longer than the system allows.
bool ParseSequencePattern(const std::string& path, SequenceSyntax syntax, SequencePattern& pattern,
                          std::string* error);
