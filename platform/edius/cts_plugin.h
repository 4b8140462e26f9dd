// The SDK's helper templates for a plug-in's information and renderer interfaces.
//
// TCtsPlugInInfo answers the information interface from the class's constants and
// its string resources; T provides:
//   static constexpr std::int32_t kPlugInType; static constexpr std::uint32_t kVersion;
//   static const WCHAR* UniqueName();
//   static const WCHAR* LoadStringResource(std::uint32_t id);  // null when missing
//   HRESULT CreateFilterInstance(ICtsParameterBuffer*, std::uintptr_t, ICtsPlugInRenderer**);
// TCtsPlugInInfo_ATL adds the info flags of the second interface generation
// (static constexpr std::uint32_t kInfoFlags).
#pragma once

#include "cts_interfaces.h"

#include <mutex>
#include <string>

// The string resources of the information interface.
inline constexpr std::uint32_t IDS_DISPLAY_NAME = 13001;
inline constexpr std::uint32_t IDS_CATEGORY = 13002;
inline constexpr std::uint32_t IDS_DESCRIPTION = 13003;
inline constexpr std::uint32_t IDS_VENDOR_NAME = 13004;

template <class I, class T>
class TCtsPlugInInfo : public I {
public:
    std::int32_t GetPlugInType() override { return T::kPlugInType; }
    LPCWSTR GetUniqueName() override { return T::UniqueName(); }
    LPCWSTR GetDisplayName() override { return Cached(0, IDS_DISPLAY_NAME); }
    LPCWSTR GetCategory() override { return Cached(1, IDS_CATEGORY); }
    LPCWSTR GetDescription() override { return Cached(2, IDS_DESCRIPTION); }
    LPCWSTR GetVendorName() override { return Cached(3, IDS_VENDOR_NAME); }
    std::uint32_t GetVersion() override { return T::kVersion; }
    HRESULT GetOptionalObject(IUnknown** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return S_OK;
    }

private:
    // The text of a string resource, kept for the life of the file once loaded; a
    // resource that is missing is looked for again on the next call.
    static LPCWSTR Cached(int slot, std::uint32_t id) {
        static std::mutex m;
        static std::u16string texts[4];
        std::lock_guard<std::mutex> lock(m);
        if (texts[slot].empty())
            if (const WCHAR* text = T::LoadStringResource(id)) texts[slot] = text;
        return texts[slot].c_str();
    }
};

template <class I, class T>
class TCtsPlugInInfo_ATL : public TCtsPlugInInfo<I, T> {
public:
    std::uint32_t GetInfoFlags() override { return T::kInfoFlags; }
};

// The renderer interface with the class's dialog and parameter record named.
template <class I, class T, class Dialog, class Parameter>
class TCtsPlugInRenderer : public I {
public:
    using DialogType = Dialog;
    using ParameterType = Parameter;
};
template <class I, class T, class Dialog, class Parameter>
using TCtsPlugInRenderer_ATL = TCtsPlugInRenderer<I, T, Dialog, Parameter>;
