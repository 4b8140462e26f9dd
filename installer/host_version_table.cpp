/*
 * Lists the 18 host generations, indexed by g, and maps row numbers to MediaCore folder names,
 * install-path record indices and radio ids. Premiere Pro row k is table row k + 2, so CS3 and CS4
 * carry empty Premiere Pro strings and prRecord -1. The aeRecord and prRecord columns hold the
 * same numbers that AfterEffectsRecordIndex and PremiereProRecordIndex compute, for example g = 8
 * (CC 2015.3) gives 16 and 30.
 */
#include "host_version_table.h"

// clang-format off
const std::array<HostGeneration, kAfterEffectsGenerations> HostVersionTable = {{
    {1021, "After Effects CS3", false, "8.0", "\\Adobe After Effects CS3", 8, "", "", -1},
    {1022, "After Effects CS4", false, "9.0", "\\Adobe After Effects CS4", 9, "", "", -1},
    {1023, "After Effects/Premiere Pro CS5", false, "10.0", "\\Adobe After Effects CS5", 10, "5.0", "\\Adobe Premiere Pro CS5", 2},
    {1032, "After Effects/Premiere Pro CS5.5", false, "10.5", "\\Adobe After Effects CS5.5", 11, "5.5", "\\Adobe Premiere Pro CS5.5", 3},
    {1034, "After Effects/Premiere Pro CS6", false, "11", "\\Adobe After Effects CS6", 12, "6.0", "\\Adobe Premiere Pro CS6", 4},
    {1036, "After Effects/Premiere Pro CC", false, "12", "\\Adobe After Effects CC", 13, "7.0", "\\Adobe Premiere Pro CC", 5},
    {1040, "After Effects/Premiere Pro CC 2014", false, "13", "\\Adobe After Effects CC 2014", 14, "8.0", "\\Adobe Premiere Pro CC 2014", 6},
    {1041, "After Effects/Premiere Pro CC 2015", false, "13.5", "\\Adobe After Effects CC 2015", 15, "9.0", "\\Adobe Premiere Pro CC 2015", 7},
    {1042, "After Effects/Premiere Pro CC 2015.3", false, "13.8", "\\Adobe After Effects CC 2015.3", 16, "10.0", "\\Adobe Premiere Pro CC 2015.3", 30},
    {1043, "After Effects/Premiere Pro CC 2017", false, "14.0", "\\Adobe After Effects CC 2017", 17, "11.0", "\\Adobe Premiere Pro CC 2017", 31},
    {1044, "After Effects/Premiere Pro CC 2018", true, "15.0", "\\Adobe After Effects CC 2018", 18, "12.0", "\\Adobe Premiere Pro CC 2018", 32},
    {1045, "After Effects/Premiere Pro CC 2019", true, "16.0", "\\Adobe After Effects CC 2019", 19, "13.0", "\\Adobe Premiere Pro CC 2019", 33},
    {1046, "After Effects/Premiere Pro 2020", true, "17.0", "\\Adobe After Effects 2020", 20, "14.0", "\\Adobe Premiere Pro 2020", 34},
    {1047, "After Effects/Premiere Pro 2021", true, "18.0", "\\Adobe After Effects 2021", 21, "15.0", "\\Adobe Premiere Pro 2021", 35},
    {1048, "After Effects/Premiere Pro 2022", true, "22.0", "\\Adobe After Effects 2022", 22, "22.0", "\\Adobe Premiere Pro 2022", 36},
    {1049, "After Effects/Premiere Pro 2023", true, "23.0", "\\Adobe After Effects 2023", 23, "23.0", "\\Adobe Premiere Pro 2023", 37},
    {1050, "After Effects/Premiere Pro 2024", true, "24.0", "\\Adobe After Effects 2024", 24, "24.0", "\\Adobe Premiere Pro 2024", 38},
    {1051, "After Effects/Premiere Pro 2025", true, "25.0", "\\Adobe After Effects 2025", 25, "25.0", "\\Adobe Premiere Pro 2025", 39},
}};
// clang-format on

std::string MediaCoreVersionName(int k) {
    // Rows k 0 to 2 are CS5, CS5.5 and CS6, and each has its own MediaCore folder.
    if (k == 0) return "CS5";
    if (k == 1) return "CS5.5";
    if (k == 2) return "CS6";
    // From CC on every generation shares one MediaCore folder.
    if (k >= 3 && k < kPremiereProGenerations) return "7.0";
    // A negative k, or one past the last Premiere Pro row, gives the empty string.
    return "";
}

// The backslash is added unconditionally, so a text already ending in one gets a second, and the
// empty string gives "\".
std::string AppendBackslash(const std::string& text) { return text + "\\"; }

// For example, g = 0 (CS3) gives 8 and g = 17 (2025) gives 25, which are the first and last After
// Effects names in the install-path name table.
std::int32_t AfterEffectsRecordIndex(int g) { return 8 + g; }

// For example, k = 5 (CC 2015) gives 7 and k = 6 (CC 2015.3) gives 30, skipping the indices 8 to
// 25 used by After Effects and the empty 26 to 29. Then k = 15 gives 39, the last table entry.
std::int32_t PremiereProRecordIndex(int k) { return k <= 5 ? 2 + k : 24 + k; }

// Radio ids in the table are distinct, so the first match is the only one.
int GenerationOfRadio(int radioId) {
    for (int g = 0; g < kAfterEffectsGenerations; ++g)
        if (HostVersionTable[g].radioId == radioId) return g;
    return -1;
}
