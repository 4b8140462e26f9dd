/*
 * Loads an effect plug-in as a shared library and reads its PiPL, a little-endian stream of a
 * header, a property count and properties. Each property holds a vendor code, a key code, an
 * unused word, a length and a payload padded by Pad4. Load opens the library, finds the exported
 * resource record, parses it with ParsePiPL and refuses any kind but eFKT. It then looks up the
 * entry point named by the "8664" text. Each failure returns null with a reason, and the library
 * is closed by the destructor once the plug-in object owns it.
 */
#include "AePlugin.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// A cursor over a byte range. U reads 1 to 4 bytes least significant first, so bytes 01 02 give
// 0x0201 from U(2). Neither U nor Skip checks bounds, so callers test Has first.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Written as n <= size_ - at_ so that at_ + n cannot overflow; this holds while at_ stays
    // within size_.
    bool Has(std::size_t n) const { return n <= size_ - at_; }
    uint32_t U(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t{data_[at_++]} << (8 * i);
        return v;
    }
    const uint8_t* Here() const { return data_ + at_; }
    void Skip(std::size_t n) { at_ += n; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string CodeText(uint32_t code) {
    std::string s;
    // Spells a four-character code from its most significant byte down, so 0x41424344 gives
    // "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(code >> shift);
    return s;
}

bool ReadString(uint32_t key, pipl::Kind kind, const uint8_t* p, uint32_t len, std::string& out, std::string* error) {
    if (kind == pipl::Kind::PString) {
        // A Pascal string is a length byte followed by that many bytes, which must fit in the
        // remaining len - 1 bytes; len 5 allows at most 4 characters. The len < 1 test comes first
        // so that len - 1 cannot wrap.
        if (len < 1 || p[0] > len - 1) return Fail(error, "PiPL property " + CodeText(key) + ": Pascal string overruns it");
        out.assign(reinterpret_cast<const char*>(p + 1), p[0]);
        return true;
    }
    // The text ends at the first zero inside the property, and any bytes after it are ignored;
    // with no zero the property is refused.
    const void* nul = std::memchr(p, 0, len);
    if (!nul) return Fail(error, "PiPL property " + CodeText(key) + ": string not terminated");
    out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    return true;
}

}  // namespace

std::optional<int32_t> PiPLInfo::Long(const char (&key)[5]) const {
    const std::string vendor = CodeText(pipl::kVendor);
    for (const PiPLProperty& p : properties)
        if (p.vendor == vendor && p.key == key && p.number) return p.number;
    return std::nullopt;
}

std::optional<PiPLInfo> ParsePiPL(const uint8_t* data, std::size_t size, std::string* error) {
    // The whole header must be present before the first reads, which the Reader does not check.
    if (!data || size < pipl::kHeaderBytes) {
        Fail(error, "PiPL too short");
        return std::nullopt;
    }
    Reader r(data, size);
    // The header is a two-byte kind, then a four-byte zero, then the four-byte property count.
    if (r.U(2) != pipl::kHeaderKind || r.U(4) != 0) {
        Fail(error, "PiPL header not recognised");
        return std::nullopt;
    }
    const uint32_t count = r.U(4);
    PiPLInfo info;
    // The count comes from the data, so the Has checks inside the loop, not the count, keep every
    // read within the buffer.
    for (uint32_t i = 0; i < count; ++i) {
        if (!r.Has(pipl::kPropertyHeaderBytes)) {
            Fail(error, "PiPL ends inside property " + std::to_string(i));
            return std::nullopt;
        }
        const uint32_t vendor = r.U(4), key = r.U(4);
        // This word is read and not used.
        r.U(4);
        const uint32_t len = r.U(4);
        // The length is checked and skipped as Pad4(len), so the next property starts where the
        // check assumed.
        if (len > size || !r.Has(pipl::Pad4(len))) {
            Fail(error, "PiPL property " + CodeText(key) + " overruns the resource");
            return std::nullopt;
        }
        const uint8_t* p = r.Here();
        r.Skip(pipl::Pad4(len));
        // The property is recorded before its vendor is tested, so properties lists every vendor's
        // entries in stored order.
        PiPLProperty& prop = info.properties.emplace_back();
        prop.vendor = CodeText(vendor);
        prop.key = CodeText(key);
        if (vendor != pipl::kVendor) continue;  // another vendor's property: not ours to read
        std::string* text = nullptr;
        pipl::Kind kind = pipl::Kind::PString;
        // Four keys are read as text: three as Pascal strings and the entry point as a C string.
        if (key == pipl::Code("name")) text = &info.name;
        else if (key == pipl::Code("catg")) text = &info.category;
        else if (key == pipl::Code("eMNA")) text = &info.matchName;
        else if (key == pipl::Code("8664")) text = &info.entryPoint, kind = pipl::Kind::CString;
        if (text) {
            // A malformed string fails the whole parse, not only this property.
            if (!ReadString(key, kind, p, len, *text, error)) return std::nullopt;
            prop.text = *text;
        } else if (len == 4) {
            int32_t v;
            std::memcpy(&v, p, 4);
            prop.number = v;
            // kind stays 0 when the property is absent, and Load then refuses it as not an effect.
            if (key == pipl::Code("kind")) info.kind = static_cast<uint32_t>(v);
        }
    }
    return info;
}

std::unique_ptr<AePlugin> AePlugin::Load(const std::string& path, std::string* error) {
    // The object owns the handle from here on, so every early return below closes the library
    // through the destructor.
    std::unique_ptr<AePlugin> plugin(new AePlugin);
    plugin->path_ = path;
    // Local binding: two plug-ins in one process never see each other's symbols.
    plugin->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin->handle_) {
        const char* why = dlerror();
        if (error) *error = "cannot load plug-in " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    // The record is found under a fixed exported symbol, and its type and id must match before its
    // bytes are parsed.
    const auto* res = static_cast<const PiPLResourceRecord*>(dlsym(plugin->handle_, QN_PIPL_SYMBOL));
    if (!res || std::memcmp(res->type, "PIPL", 4) != 0 || res->id != pipl::kResourceId) {
        if (error) *error = path + " has no PiPL resource " + std::to_string(pipl::kResourceId);
        return nullptr;
    }
    std::string why;
    // The reason goes to a local string first so that Load can prefix the path.
    auto info = ParsePiPL(res->data, res->size, &why);
    if (!info) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    if (info->kind != pipl::Code("eFKT")) {
        if (error) *error = path + " is not an effect (PiPL kind " + CodeText(info->kind) + ")";
        return nullptr;
    }
    plugin->pipl_ = std::move(*info);
    plugin->language_ = res->language;
    // The symbol name is the PiPL's "8664" text; an empty name and an unexported symbol both fail
    // below.
    plugin->entry_ = reinterpret_cast<EntryPointFuncPtr>(dlsym(plugin->handle_, plugin->pipl_.entryPoint.c_str()));
    if (plugin->pipl_.entryPoint.empty() || !plugin->entry_) {
        if (error) *error = path + " does not export its entry point \"" + plugin->pipl_.entryPoint + "\"";
        return nullptr;
    }
    return plugin;
}

AePlugin::~AePlugin() {
    if (handle_) dlclose(handle_);
}
