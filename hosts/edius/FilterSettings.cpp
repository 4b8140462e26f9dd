/*
 * Keeps a fixed table of the two filters' blob layouts and uses it to turn text settings into
 * bytes and bytes back into text. FindLayout picks a layout by unique name. ApplySetting writes
 * one setting at its offset in a caller's blob, and DescribeSettings reads every setting back as a
 * line. Both refuse a blob shorter than the layout's size before touching any offset. Setting
 * names and choice labels match whatever their case.
 */
#include "FilterSettings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
// Shared by both View settings; a label's index is the stored value, so "Matte" stores 1.
const std::vector<std::string> kViews = {"Result", "Matte", "Source"};

// Offsets are bytes into the blob, one 4-byte slot each, and each layout's last slot ends exactly
// at its blob size (84+4=88, 32+4=36), so the size check keeps every access in bounds. Colour
// settings use only three bytes of their slot and leave min and max at 0.
const FilterLayout kLayouts[] = {
    {u"QUENDREL Green GPU v1.0",
     88,
     {
         {"View", 4, FilterSetting::Choice, 0, 2, kViews},
         {"Key Color", 8, FilterSetting::Colour, 0, 0, {}},
         {"Smooth BG", 12, FilterSetting::Switch, 0, 1, {}},
         {"Shadow", 16, FilterSetting::Int, 0, 100, {}},
         {"Clip Black", 20, FilterSetting::Int, 0, 100, {}},
         {"Clip White", 24, FilterSetting::Int, 0, 100, {}},
         {"DeBlocking", 28, FilterSetting::Switch, 0, 1, {}},
         {"DeBlock Value", 32, FilterSetting::Int, 1, 10, {}},
         {"Edge Contract", 36, FilterSetting::Switch, 0, 1, {}},
         {"Contract Mask", 40, FilterSetting::Int, 1, 10, {}},
         {"Contract Threshold", 44, FilterSetting::Int, 0, 50, {}},
         {"Edge Blur", 48, FilterSetting::Switch, 0, 1, {}},
         {"Mask Blur Radius", 52, FilterSetting::Int, 1, 100, {}},
         {"Mask Blur Value", 56, FilterSetting::Int, 0, 100, {}},
         {"Hue skin, hair color", 60, FilterSetting::Int, -50, 50, {}},
         {"Hue blue", 64, FilterSetting::Int, -50, 50, {}},
         {"Despill white, gray", 68, FilterSetting::Int, 0, 100, {}},
         {"Despill skin, hair color", 72, FilterSetting::Int, 0, 100, {}},
         {"Despill blue", 76, FilterSetting::Int, 0, 100, {}},
         {"Screen Gain", 80, FilterSetting::Int, 0, 100, {}},
         {"GPU On (if available)", 84, FilterSetting::Switch, 0, 1, {}},
     }},
    {u"Mortavine v1.2",
     36,
     {
         {"View", 4, FilterSetting::Choice, 0, 2, kViews},
         {"Matting", 8, FilterSetting::Choice, 0, 1, {"from RGB", "from Alpha"}},
         {"Key Color", 12, FilterSetting::Colour, 0, 0, {}},
         {"Screen Area", 16, FilterSetting::Int, 0, 100, {}},
         {"Keying Threshold", 20, FilterSetting::Int, 0, 255, {}},
         {"Expand Mask", 24, FilterSetting::Int, 0, 200, {}},
         {"FG Object Count", 28, FilterSetting::Int, 1, 10, {}},
         {"Block Size", 32, FilterSetting::Int, 1, 64, {}},
     }},
};

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only an optional sign followed by digits. Nine characters at most keeps std::stoi below
// int overflow, so "1234567890" gives none instead of throwing. An empty string, a lone sign or
// any space also gives none.
std::optional<int> ParseInt(const std::string& s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (std::size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return std::nullopt;
    return std::stoi(s);
}

// Copies four bytes in host order through memcpy, so offsets need no alignment; callers must
// already have checked the blob length.
void Put32(std::vector<std::uint8_t>& blob, int offset, std::int32_t v) { std::memcpy(blob.data() + offset, &v, 4); }
std::int32_t Get32(const std::vector<std::uint8_t>& blob, int offset) {
    std::int32_t v;
    std::memcpy(&v, blob.data() + offset, 4);
    return v;
}
}  // namespace

const FilterLayout* FindLayout(const std::u16string& uniqueName) {
    for (const FilterLayout& l : kLayouts)
        if (l.uniqueName == uniqueName) return &l;
    return nullptr;
}

bool ApplySetting(const FilterLayout& layout, std::vector<std::uint8_t>& blob, const std::string& name,
                  const std::string& value, std::string& error) {
    // A longer blob is accepted, and bytes past the layout are left as they are.
    if (blob.size() < layout.blobSize) {
        error = "the settings blob is too short";
        return false;
    }
    // Compares the lowered forms, and the first setting whose name matches wins.
    const auto it = std::find_if(layout.settings.begin(), layout.settings.end(),
                                 [&](const FilterSetting& s) { return Lower(s.name) == Lower(name); });
    if (it == layout.settings.end()) {
        error = "unknown setting \"" + name + "\"";
        return false;
    }
    const FilterSetting& s = *it;
    switch (s.kind) {
        case FilterSetting::Int:
        case FilterSetting::Switch: {
            std::optional<int> v = ParseInt(value);
            // Words override the parse for switches ("ON" gives 1), and the range check then still
            // refuses "2".
            if (s.kind == FilterSetting::Switch) {
                const std::string l = Lower(value);
                if (l == "on" || l == "true") v = 1;
                if (l == "off" || l == "false") v = 0;
            }
            if (!v || *v < s.min || *v > s.max) {
                error = s.name + ": \"" + value + "\" is not a value from " + std::to_string(s.min) + " to " +
                        std::to_string(s.max);
                return false;
            }
            Put32(blob, s.offset, *v);
            return true;
        }
        case FilterSetting::Choice: {
            // Matches a label in any case or the exact decimal index: "matte" and "1" both store
            // 1, but "01" matches nothing.
            for (std::size_t i = 0; i < s.choices.size(); ++i)
                if (Lower(s.choices[i]) == Lower(value) || value == std::to_string(i)) {
                    Put32(blob, s.offset, static_cast<std::int32_t>(i));
                    return true;
                }
            std::string list;
            for (const auto& c : s.choices) list += (list.empty() ? "" : ", ") + c;
            error = s.name + ": \"" + value + "\" is none of " + list;
            return false;
        }
        case FilterSetting::Colour: {
            // "R,G,B" or "#RRGGBB"
            int rgb[3];
            bool ok = false;
            // "#00FF40" gives 0,255,64. Both digits are checked before stoi, so it cannot throw.
            if (value.size() == 7 && value[0] == '#') {
                ok = true;
                for (int i = 0; i < 3 && ok; ++i) {
                    const std::string part = value.substr(1 + 2 * i, 2);
                    ok = std::isxdigit(static_cast<unsigned char>(part[0])) && std::isxdigit(static_cast<unsigned char>(part[1]));
                    if (ok) rgb[i] = std::stoi(part, nullptr, 16);
                }
            } else {
                std::size_t start = 0;
                ok = true;
                for (int i = 0; i < 3 && ok; ++i) {
                    const std::size_t comma = value.find(',', start);
                    // The first two parts must end in a comma and the third must not: "1,2" fails
                    // at the third part, and "1,2,3,4" fails because a comma follows the third.
                    if ((i < 2) != (comma != std::string::npos)) {
                        ok = false;
                        break;
                    }
                    const auto v = ParseInt(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    ok = v && *v >= 0 && *v <= 255;
                    if (ok) rgb[i] = *v;
                    start = comma + 1;
                }
            }
            if (!ok) {
                error = s.name + ": \"" + value + "\" is not a colour (R,G,B from 0 to 255, or #RRGGBB)";
                return false;
            }
            // Writes R, G and B as single bytes and leaves the fourth byte of the slot untouched.
            for (int i = 0; i < 3; ++i) blob[s.offset + i] = static_cast<std::uint8_t>(rgb[i]);
            return true;
        }
    }
    // Reached only for a kind value outside the enum.
    return false;
}

std::vector<std::string> DescribeSettings(const FilterLayout& layout, const std::vector<std::uint8_t>& blob) {
    std::vector<std::string> lines;
    // A short blob gives no lines at all rather than a partial list.
    if (blob.size() < layout.blobSize) return lines;
    for (const FilterSetting& s : layout.settings) {
        std::string v;
        if (s.kind == FilterSetting::Colour) {
            v = std::to_string(blob[s.offset]) + "," + std::to_string(blob[s.offset + 1]) + "," + std::to_string(blob[s.offset + 2]);
        } else {
            const std::int32_t n = Get32(blob, s.offset);
            // A choice index outside the labels is shown as its number, so View holding 5 reads
            // "View = 5".
            v = s.kind == FilterSetting::Choice && n >= 0 && n < static_cast<int>(s.choices.size()) ? s.choices[n]
                                                                                                    : std::to_string(n);
        }
        lines.push_back(s.name + " = " + v);
    }
    return lines;
}
