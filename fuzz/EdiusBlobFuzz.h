// An EDIUS filter, linked in, handed a stored parameter blob as a broken disk
// or another version of the filter leaves it, then saved under host faults and
// used for one small frame. Each input picks how the blob comes (none, a
// buffer without data, or bytes: the record's version and then anything), a
// host fault, and a frame with a rectangle inside it. The rules: an instance is
// always made, and the result is the load's (E_OUTOFMEMORY for a blob without
// data or under 4 bytes, whose instance keeps the defaults); its settings are
// the blob's as stored, out-of-range values and the reserved byte included, or
// the defaults when the blob is not one of this version; a save that fails
// hands nothing back, one that works holds the settings byte for byte and loads
// back to itself; a frame renders in bounded time whatever the settings; a frame
// the filter refuses is not written; and at the end every host object, frame and
// reference of the filter is given back.
#pragma once
#include "EdiusInstance.h"
#include "FuzzCheck.h"
#include "win_standin.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>

namespace qnfuzz {

// Filter: the filter object (CVideoFilterT<Traits>). refuses: whether the
// filter refuses a frame pair of these sample depths with these settings.
template <class Filter, class Traits>
class EdiusBlobFuzz {
public:
    using Param = typename Traits::Param;
    using Refuses = bool (*)(const Param&, int sourceBits, int destinationBits);

    EdiusBlobFuzz(CtsStartupFunc startup, CtsShutdownFunc shutdown, Refuses refuses) : m_refuses(refuses) {
        m_host.StartInProcess(startup, shutdown);
        QN_FUZZ_CHECK(m_host.StartupResult() == 1, "the filter starts");
        m_liveObjects = EdiusHost::LiveObjects();
        m_locks = Traits::Module().GetLockCount();
    }

    void Run(const uint8_t* data, size_t size) {
        FuzzedDataProvider in(data, size);
        qnwin::ClearMessageBoxes();
        m_host.ClearEvents();
        m_host.ClearFaults();
        const int blobKind = in.ConsumeIntegralInRange(0, 3);
        const int fault = in.ConsumeIntegralInRange(0, 5);
        const bool render = in.ConsumeBool();
        // Now and then a destination of the other depth.
        const int frameBits = in.ConsumeBool() ? 10 : 8;
        const int destinationBits = in.ConsumeIntegralInRange(0, 7) == 0 ? 18 - frameBits : frameBits;
        const int w = 2 * in.ConsumeIntegralInRange(1, 6), h = in.ConsumeIntegralInRange(1, 6);
        const bool alpha = in.ConsumeBool();
        CtsRect rect{};
        rect.left = in.ConsumeIntegralInRange(0, w);
        rect.right = in.ConsumeIntegralInRange(0, w);
        rect.top = in.ConsumeIntegralInRange(0, h);
        rect.bottom = in.ConsumeIntegralInRange(0, h);
        const uint8_t fill = in.ConsumeIntegral<uint8_t>();

        // The blob: kinds 2 and 3 carry bytes, 3 after the record's own version.
        std::vector<uint8_t> bytes;
        if (blobKind == 3) {
            const uint32_t version = Traits::kVersion;
            bytes.resize(4);
            std::memcpy(bytes.data(), &version, 4);
        }
        const auto rest = in.ConsumeRemainingBytes<uint8_t>();
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        HostParameterBuffer* blob = blobKind == 0   ? nullptr
                                    : blobKind == 1 ? HostParameterBuffer::CreateEmpty(&m_host)
                                                    : MakeBlob(m_host, bytes);

        {
            FilterInstance instance(m_host, blob);
            if (blob) blob->Release();
            QN_FUZZ_CHECK(instance, "an instance is made whatever the blob");
            const bool unreadable = blobKind == 1 || (blobKind >= 2 && bytes.size() < 4);
            QN_FUZZ_CHECK(instance.Result() == (unreadable ? E_OUTOFMEMORY : S_OK),
                          "the result is the load's: E_OUTOFMEMORY for a blob without 4 bytes of data");
            const Param loaded = FilterOf(instance.Get())->Parameters();
            QN_FUZZ_CHECK(Same(loaded, Expected(blobKind >= 2, bytes)), "the settings are the blob's as stored, or the defaults");

            // The save, under a host fault now and then.
            if (fault == 1) m_host.FailCreateBuffer(E_OUTOFMEMORY);
            if (fault == 2) m_host.FailAllocateData();
            ICtsParameterBuffer* saved = nullptr;
            const HRESULT hr = instance->SaveParameters(&saved);
            m_host.ClearFaults();
            if (fault == 1 || fault == 2) {
                QN_FUZZ_CHECK(FAILED(hr) && saved == nullptr, "a failed save hands nothing back");
            } else {
                QN_FUZZ_CHECK(hr == S_OK && saved && saved->GetDataSize() == sizeof(Param), "a save holds the record");
                const auto* out = static_cast<const uint8_t*>(saved->GetDataPointer());
                const std::vector<uint8_t> savedBytes(out, out + sizeof(Param));
                QN_FUZZ_CHECK(std::memcmp(savedBytes.data(), &loaded, sizeof(Param)) == 0,
                              "the save holds the settings byte for byte");
                if (blobKind >= 2 && bytes.size() >= sizeof(Param) && std::memcmp(bytes.data(), &loaded, 4) == 0)
                    QN_FUZZ_CHECK(std::equal(savedBytes.begin(), savedBytes.end(), bytes.begin()),
                                  "a blob of this version and size saves back as it was stored");
                FilterInstance again(m_host, saved);
                QN_FUZZ_CHECK(again.Save() == savedBytes, "a saved blob loads back to itself");
            }
            if (saved) saved->Release();

            if (render) Render(instance, loaded, fault, frameBits, destinationBits, w, h, alpha, rect, fill);
        }
        m_host.ClearFaults();
        QN_FUZZ_CHECK(EdiusHost::LiveObjects() == m_liveObjects, "every host object is given back");
        QN_FUZZ_CHECK(HostVideoFrame::LiveFrames() == 0, "every frame is given back");
        QN_FUZZ_CHECK(Traits::Module().GetLockCount() == m_locks, "no instance of the filter stays alive");
    }

private:
    static Filter* FilterOf(ICtsPlugInRenderer* renderer) { return FilterObjectOf<Filter, Traits>(renderer); }

    static Param Expected(bool hasBytes, const std::vector<uint8_t>& bytes) {
        Param p;
        uint32_t version = 0;
        if (bytes.size() >= 4) std::memcpy(&version, bytes.data(), 4);
        if (hasBytes && version == Traits::kVersion && bytes.size() >= sizeof(Param))
            std::memcpy(&p, bytes.data(), sizeof(Param));
        else
            Traits::SetDefaults(p);
        p.nVersion = Traits::kVersion;
        return p;
    }
    static bool Same(const Param& a, const Param& b) { return std::memcmp(&a, &b, sizeof(Param)) == 0; }

    void Render(FilterInstance& instance, const Param& settings, int fault, int bits, int destinationBits, int w,
                int h, bool alpha, const CtsRect& rect, uint8_t fill) {
        HostVideoFrame* source = HostVideoFrame::Create({w, h, bits, 0, alpha}, fill);
        HostVideoFrame* destination = HostVideoFrame::Create({w, h, destinationBits, 0, alpha}, 0xA5);
        const auto before = destination->Bytes();
        const auto alphaBefore = destination->AlphaBytes();
        if (fault == 3) m_host.FailCopyPixels();
        if (fault == 4) m_host.FailService(IID_ICtsPixCopy);
        if (fault == 5) m_host.FailService(IID_ICtsRenderContextService);
        const HRESULT hr = instance.Render(source, destination, rect);
        m_host.ClearFaults();
        QN_FUZZ_CHECK(SUCCEEDED(hr) || fault == 5, "a frame renders, or its context could not be made");
        const bool untouched = destination->Bytes() == before && destination->AlphaBytes() == alphaBefore;
        // Without the host's render-context service nothing is rendered.
        if (fault == 5) QN_FUZZ_CHECK(untouched, "a frame without its context service is not written");
        if (fault != 5 && m_refuses(settings, bits, destinationBits)) {
            QN_FUZZ_CHECK(untouched, "a frame the filter refuses is not written");
            // This is the instance's first frame: its refusal is reported.
            QN_FUZZ_CHECK(!qnwin::MessageBoxes().empty(), "a refused frame is reported");
        }
        source->Release();
        destination->Release();
    }

    EdiusHost m_host;
    Refuses m_refuses;
    int m_liveObjects = 0;
    std::int32_t m_locks = 0;
};

}  // namespace qnfuzz
