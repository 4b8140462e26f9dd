// COM basics of the video-filter API: result codes, interface ids, IUnknown.
//
// Every width is fixed: a Windows `long` (HRESULT, ULONG) is 32 bits here too.
#pragma once

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using WCHAR = char16_t;  // texts are UTF-16
using LPCWSTR = const WCHAR*;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using CTS_HWND = void*;          // a window handle as the host hands it over

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;

namespace cts_detail {
constexpr std::uint32_t Hex(const char* s, int digits) {
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[i];
        const std::uint32_t d = c >= '0' && c <= '9' ? c - '0'
                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : throw "not a hex digit";
        v = v * 16 + d;
    }
    return v;
}
}  // namespace cts_detail

// An id from its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", at compile time.
template <std::size_t N>
constexpr GUID MakeGuid(const char (&s)[N]) {
    static_assert(N == 39, "an id reads {8-4-4-4-12}");
    using cts_detail::Hex;
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}') throw "malformed id";
    GUID g{Hex(s + 1, 8), static_cast<std::uint16_t>(Hex(s + 10, 4)), static_cast<std::uint16_t>(Hex(s + 15, 4)), {}};
    g.Data4[0] = static_cast<std::uint8_t>(Hex(s + 20, 2));
    g.Data4[1] = static_cast<std::uint8_t>(Hex(s + 22, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(Hex(s + 25 + 2 * i, 2));
    return g;
}

inline constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");

// No virtual destructor: objects end through Release, never through delete on an interface.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
