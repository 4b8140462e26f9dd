// A built effect plug-in, loaded as a host loads it: the shared library opened
// with dlopen, its PiPL resource read, and the entry point it names looked up.
// Nothing of the plug-in runs before the host's first command.
#pragma once
#include "AE_Effect.h"
#include "AE_PiPL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One property of a PiPL as stored: vendor and key as their four characters,
// then a number (a 4-byte value of a key that holds no string) or a text.
struct PiPLProperty {
    std::string vendor;
    std::string key;
    std::optional<int32_t> number;
    std::string text;
};

// What a host reads from a PiPL resource.
struct PiPLInfo {
    uint32_t kind = 0;            // "eFKT" for an effect
    std::string name;             // "name"
    std::string category;         // "catg"
    std::string entryPoint;       // "8664", the 64-bit entry point
    std::string matchName;        // "eMNA"
    std::vector<PiPLProperty> properties;  // every property, any vendor's, in the stored order
    // Our vendor's number-valued property `key`, if there is one.
    std::optional<int32_t> Long(const char (&key)[5]) const;
};

// Reads a PiPL; nothing and a reason when the bytes are not a well-formed one.
std::optional<PiPLInfo> ParsePiPL(const uint8_t* data, std::size_t size, std::string* error);

class AePlugin {
public:
    // The plug-in at `path`, or null with a reason in `error` (a missing file,
    // no or a damaged PiPL, a PiPL that is no effect, a missing entry point).
    static std::unique_ptr<AePlugin> Load(const std::string& path, std::string* error);
    ~AePlugin();  // dlclose
    AePlugin(const AePlugin&) = delete;
    AePlugin& operator=(const AePlugin&) = delete;

    const PiPLInfo& PiPL() const { return pipl_; }
    // The resource's language (1033 for English, United States).
    int32_t ResourceLanguage() const { return language_; }
    const std::string& Path() const { return path_; }
    EntryPointFuncPtr Entry() const { return entry_; }

private:
    AePlugin() = default;
    void* handle_ = nullptr;
    std::string path_;
    PiPLInfo pipl_;
    int32_t language_ = 0;
    EntryPointFuncPtr entry_ = nullptr;
};
