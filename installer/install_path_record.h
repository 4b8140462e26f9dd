// Install-path records: per host generation, the folder the installer copied plug-in
// files into, kept as one string value under
// HKEY_LOCAL_MACHINE\SOFTWARE\QNV\QUENDREL\MoviePlugin\Retail_1.1 in the 64-bit view.
// An empty value means nothing is installed for that host.
#pragma once

#include <cstdint>
#include <string>

struct InstallPathRecord {
    std::int32_t hostIndex;  // see InstallPathValueName
    std::string folder;      // with its trailing backslash; empty when clearing
};

inline constexpr const char* kInstallPathKey = "SOFTWARE\\QNV\\QUENDREL\\MoviePlugin\\Retail_1.1\\";
// A stored folder reads back only up to this many bytes with its terminating zero, so
// the longest folder that can be recorded has one character less.
inline constexpr std::size_t kInstallPathReadSize = 999;
inline constexpr std::size_t kLongestRecordableFolder = kInstallPathReadSize - 1;

// The value name of a host index, or null for an index that names none
// (0, 1, 26 to 29, negative ones and above 39).
const char* InstallPathValueName(std::int32_t hostIndex);

bool WriteInstallPathRecord(InstallPathRecord record);
bool ClearInstallPathRecord(InstallPathRecord record);
std::string ReadInstallPathRecord(std::int32_t hostIndex);
