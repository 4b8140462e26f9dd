// Small helpers over the host for tests and the front end: an instance held by one
// reference, blobs made from bytes and read back.
#pragma once
#include "EdiusHost.h"
#include "win_standin.h"
#include "win_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

// A filter instance made through the host, released when the holder ends.
class FilterInstance {
public:
    FilterInstance() = default;
    // hr: the result of CreateFilterInstance. blob: null for the defaults.
    FilterInstance(EdiusHost& host, ICtsParameterBuffer* blob, std::uintptr_t hostData = 0x5EED)
        : host_(&host) {
        hr_ = host.CreateFilterInstance(blob, hostData, &renderer_);
    }
    ~FilterInstance() { Reset(); }
    FilterInstance(FilterInstance&& o) noexcept : host_(o.host_), renderer_(o.renderer_), hr_(o.hr_) { o.renderer_ = nullptr; }
    FilterInstance& operator=(FilterInstance&& o) noexcept {
        if (this != &o) {
            Reset();
            host_ = o.host_;
            renderer_ = o.renderer_;
            hr_ = o.hr_;
            o.renderer_ = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (renderer_) renderer_->Release();
        renderer_ = nullptr;
    }

    HRESULT Result() const { return hr_; }
    ICtsPlugInRenderer* operator->() const { return renderer_; }
    ICtsPlugInRenderer* Get() const { return renderer_; }
    explicit operator bool() const { return renderer_ != nullptr; }

    // The bytes SaveParameters hands back (empty when it fails; *hr gets its result).
    std::vector<std::uint8_t> Save(HRESULT* hr = nullptr) const {
        ICtsParameterBuffer* buffer = nullptr;
        const HRESULT r = renderer_->SaveParameters(&buffer);
        if (hr) *hr = r;
        if (FAILED(r) || !buffer) return {};
        auto* bytes = static_cast<const std::uint8_t*>(buffer->GetDataPointer());
        std::vector<std::uint8_t> out(bytes, bytes + buffer->GetDataSize());
        buffer->Release();
        return out;
    }

    HRESULT Render(HostVideoFrame* source, HostVideoFrame* destination, const CtsRect& rect, CtsLineRange range = {0, 1}) {
        return host_->RenderFrame(renderer_, source, destination, rect, range);
    }

private:
    EdiusHost* host_ = nullptr;
    ICtsPlugInRenderer* renderer_ = nullptr;
    HRESULT hr_ = E_FAIL;
};

// A stored blob as the host hands it back to a new instance.
inline HostParameterBuffer* MakeBlob(EdiusHost& host, const std::vector<std::uint8_t>& bytes) {
    return HostParameterBuffer::Create(&host, bytes);
}

// A record laid out as bytes, and bytes as a record.
template <class Record>
std::vector<std::uint8_t> BytesOf(const Record& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return std::vector<std::uint8_t>(p, p + sizeof r);
}
template <class Record>
Record RecordOf(const std::vector<std::uint8_t>& bytes) {
    Record r{};
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// Whether an object answers a query for `iid`.
inline bool Offers(IUnknown* object, const IID& iid) {
    void* p = nullptr;
    if (FAILED(object->QueryInterface(iid, &p))) return false;
    static_cast<IUnknown*>(p)->Release();
    return true;
}

// In-process only: the plug-in's own filter object behind a renderer it handed
// out, found by the filter's class id (the object answers that query with
// itself, which `Filter::FromOwnId` turns back into the object).
template <class Filter, class Traits>
Filter* FilterObjectOf(ICtsPlugInRenderer* renderer) {
    void* self = nullptr;
    renderer->QueryInterface(Traits::kClassId, &self);
    static_cast<IUnknown*>(self)->Release();
    return Filter::FromOwnId(self);
}

// `size` bytes headed by `version` (as much of it as fits), the rest 0x07.
inline std::vector<std::uint8_t> BlobWithVersion(std::uint32_t version, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0x07);
    std::memcpy(bytes.data(), &version, std::min<std::size_t>(4, size));
    return bytes;
}

// The texts of the message boxes shown so far; a box that is not the filters'
// error box (caption "QNV plug-in", stop icon, system modal) shows its caption and type too.
inline std::vector<std::string> PluginErrorTexts() {
    std::vector<std::string> texts;
    for (const auto& b : qnwin::MessageBoxes()) {
        const bool errorBox = b.caption == "QNV plug-in" && b.type == (MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
        texts.push_back(errorBox ? b.text : b.caption + " (" + std::to_string(b.type) + "): " + b.text);
    }
    return texts;
}
