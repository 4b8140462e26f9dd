// The plug-in property list (PiPL): the resource through which a host finds an
// effect's kind, name, category, entry point and match name without running it.
//
// Layout, little-endian, as the host reads it:
//   header    uint16 1, uint32 0, uint32 number of properties
//   property  uint32 vendor, uint32 key, uint32 0, uint32 data length, data
//             padded with zeros to a multiple of 4 bytes
// Four-character codes are stored as the uint32 of their characters, first
// character in the high byte. Names, categories and match names are Pascal
// strings (a length byte, then the characters); the entry point's name is a
// NUL-terminated string; numbers are int32.
//
// A plug-in exports the resource as one record (below) under the symbol
// "PiPLResource"; it is built at compile time from a list of properties.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pipl {

constexpr uint32_t Code(const char (&c)[5]) {
    return (uint32_t{static_cast<uint8_t>(c[0])} << 24) | (uint32_t{static_cast<uint8_t>(c[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(c[2])} << 8) | uint32_t{static_cast<uint8_t>(c[3])};
}

constexpr uint32_t kVendor = Code("8BIM");
constexpr uint16_t kHeaderKind = 1;
constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kPropertyHeaderBytes = 16;
constexpr int32_t kResourceId = 16000;
constexpr int32_t kLanguage = 1033;  // English (United States)

enum class Kind { Long, PString, CString };

struct Prop {
    uint32_t key;
    Kind kind;
    int32_t value;          // Long
    std::string_view text;  // PString, CString
};

constexpr Prop Long(const char (&key)[5], int32_t value) { return {Code(key), Kind::Long, value, {}}; }
constexpr Prop Code4(const char (&key)[5], const char (&value)[5]) {
    return {Code(key), Kind::Long, static_cast<int32_t>(Code(value)), {}};
}
constexpr Prop PString(const char (&key)[5], std::string_view text) { return {Code(key), Kind::PString, 0, text}; }
constexpr Prop CString(const char (&key)[5], std::string_view text) { return {Code(key), Kind::CString, 0, text}; }

constexpr std::size_t Pad4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

constexpr std::size_t DataLength(const Prop& p) {
    switch (p.kind) {
    case Kind::Long: return 4;
    case Kind::PString: return 1 + p.text.size();
    case Kind::CString: return p.text.size() + 1;
    }
    return 0;
}

template <std::size_t P>
constexpr std::size_t Size(const std::array<Prop, P>& props) {
    std::size_t n = kHeaderBytes;
    for (const Prop& p : props) n += kPropertyHeaderBytes + Pad4(DataLength(p));
    return n;
}

template <std::size_t N>
struct Bytes {
    uint8_t b[N] = {};
};

// The resource bytes of `props`, in the order given; N is Size(props).
template <std::size_t N, std::size_t P>
constexpr Bytes<N> Build(const std::array<Prop, P>& props) {
    static_assert(P > 0);
    Bytes<N> out{};
    std::size_t at = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.b[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(kHeaderKind, 2);
    put(0, 4);
    put(static_cast<uint32_t>(P), 4);
    for (const Prop& p : props) {
        const std::size_t len = DataLength(p);
        put(kVendor, 4);
        put(p.key, 4);
        put(0, 4);
        put(static_cast<uint32_t>(len), 4);
        const std::size_t start = at;
        switch (p.kind) {
        case Kind::Long: put(static_cast<uint32_t>(p.value), 4); break;
        case Kind::PString:
            out.b[at++] = static_cast<uint8_t>(p.text.size());
            for (char c : p.text) out.b[at++] = static_cast<uint8_t>(c);
            break;
        case Kind::CString:
            for (char c : p.text) out.b[at++] = static_cast<uint8_t>(c);
            out.b[at++] = 0;
            break;
        }
        at = start + Pad4(len);
    }
    return out;
}

}  // namespace pipl

// The exported resource record: type "PIPL", id 16000, language 1033.
struct PiPLResourceRecord {
    char type[4];
    int32_t id;
    int32_t language;
    uint32_t size;
    const uint8_t* data;
};
#define QN_PIPL_SYMBOL "PiPLResource"
