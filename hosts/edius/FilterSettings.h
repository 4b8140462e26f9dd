// The settings of the two EDIUS filters by their English names, as the front end
// sets them: where each lies in the filter's parameter blob and what it may hold.
// The host treats blobs as opaque; only this front end looks inside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FilterSetting {
    std::string name;
    int offset;           // in the blob
    enum Kind { Int, Switch, Choice, Colour } kind;
    int min, max;         // Int
    std::vector<std::string> choices;  // Choice: index = value
};

struct FilterLayout {
    std::u16string uniqueName;
    std::uint32_t blobSize;
    std::vector<FilterSetting> settings;
};

// The layout of the filter with this unique name, or none.
const FilterLayout* FindLayout(const std::u16string& uniqueName);

// Sets `name` to `value` in the blob; false with a one-line reason for an unknown
// name or a value that is not one the setting can hold.
bool ApplySetting(const FilterLayout& layout, std::vector<std::uint8_t>& blob, const std::string& name,
                  const std::string& value, std::string& error);
// "Name = value" lines of every setting in the blob.
std::vector<std::string> DescribeSettings(const FilterLayout& layout, const std::vector<std::uint8_t>& blob);
