// The GPU key path on a simulated device whose calls fail or throw: the buffer
// fronts make the device buffers for a frame, the key entry keys it, the
// buffers are given back. Each input picks the screen and depth, a frame, a
// few bytes of the key block changed from everyday settings, the row lengths,
// buffers made for this frame or another, and one device call that fails or
// throws (the n-th of its kind), while the buffers are made or while the frame
// is keyed. The rules: the entry's result is one it names; a frame that is not
// keyed leaves the destination as it was and the source always is; a valid
// frame on a working device with buffers that fit is keyed, a 16-bit result
// on the host's scale; the device reports no access fault; and once the
// buffers are given back no device byte and no host handle is left.
#include "AETemp.h"
#include "AeHost.h"
#include "BlueKeyDriver.h"
#include "CudaFront.h"
#include "FuzzCheck.h"
#include "GpuKeyEntry.h"
#include "KeyBlocks.h"
#include "KeyDriver.h"
#include "QUENDREL_M_CUDA.h"
#include "afx_exceptions.h"
#include "qn_cuda_device.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

using qn_cuda::Call;

enum class Fault { None, Fail, ThrowMemory, ThrowOther, kCount };

void ThrowMemory() { AfxThrowMemoryException(); }
void ThrowOther() { throw std::bad_alloc(); }

void Inject(Fault fault, Call kind, int n) {
    switch (fault) {
    case Fault::Fail: qn_cuda::FailNthCall(kind, n); break;
    case Fault::ThrowMemory: qn_cuda::ThrowOnNthCall(kind, n, &ThrowMemory); break;
    case Fault::ThrowOther: qn_cuda::ThrowOnNthCall(kind, n, &ThrowOther); break;
    default: break;
    }
}

// The device buffers as the render makes them, through the buffer fronts;
// an exception escaping a front is the render's to catch.
void MakeBuffers(CUDA_BUFFER_Param& b, int w, int h, bool is16) {
    b.nW = w;
    b.nH = h;
    b.nNextLineIn = b.nNextLineOut = -1;
    try {
        (is16 ? InitializeCuda_AE64bit : InitializeCuda)(&b);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

template <class Block, class Entry, class InRange>
void KeyOnce(FuzzedDataProvider& in, Block p, bool is16, Entry entry, InRange inRange) {
    const int w = in.ConsumeIntegralInRange(1, 24), h = in.ConsumeIntegralInRange(1, 16);
    qnfuzz::EditBlock(in, p);
    // The device's box blurs sum every tap of their radius: one wider than
    // the frame runs the same code, only for seconds on the simulated device.
    p.nMaskBlurRadius = static_cast<uint16_t>(p.nMaskBlurRadius % 64);
    p.nChromaBlur = static_cast<uint16_t>(p.nChromaBlur % 64);
    p.nW = static_cast<uint16_t>(w);  // the buffers below are of this size
    p.nH = static_cast<uint16_t>(h);
    int32_t lines[2] = {w, w};
    if (in.ConsumeIntegralInRange(0, 7) == 0) lines[in.ConsumeBool()] = in.ConsumeIntegralInRange(-1, 2 * w);
    // Buffers for this frame, for another size or depth, or none made.
    const int buffers = in.ConsumeIntegralInRange(0, 7);
    const bool buffersIs16 = buffers == 1 ? !is16 : is16;
    const int bufferW = buffers == 2 ? in.ConsumeIntegralInRange(1, 24) : w;
    const auto fault = static_cast<Fault>(in.ConsumeIntegralInRange(0, static_cast<int>(Fault::kCount) - 1));
    const auto kind = static_cast<Call>(in.ConsumeIntegralInRange(0, static_cast<int>(Call::Count_) - 1));
    const int nth = in.ConsumeIntegralInRange(1, 40);
    const bool whileMaking = in.ConsumeBool();

    const size_t values = static_cast<size_t>(w) * h * 4, valueBytes = is16 ? 2 : 1;
    std::vector<uint8_t> src(values * valueBytes), dst(values * valueBytes, 0xA5);
    const auto bytes = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < values; ++i) {
        const unsigned b = bytes.empty() ? static_cast<unsigned>(i * 37) : bytes[i % bytes.size()];
        if (is16) {
            // The host's 0..32768, now and then beyond it.
            const uint16_t v = static_cast<uint16_t>(b == 255 ? 40000u + i : b * 32768u / 254u);
            reinterpret_cast<uint16_t*>(src.data())[i] = v;
        } else {
            src[i] = static_cast<uint8_t>(b);
        }
    }
    const auto srcBefore = src, dstBefore = dst;
    p.pOrg = src.data();
    p.pDst = dst.data();

    qn_cuda::ResetDevice();
    qn_cuda::SetDevice({1, std::size_t{4} << 30, std::size_t{4} << 30});
    AeHost host;
    s_pCurrentInData = &host.InData();

    CUDA_BUFFER_Param b{};
    if (whileMaking) Inject(fault, kind, nth);
    if (buffers != 3) MakeBuffers(b, bufferW, h, buffersIs16);
    if (!whileMaking) Inject(fault, kind, nth);
    const int32_t result = entry(&p, lines, &b, is16);
    qn_cuda::ClearFailures();
    const std::vector<std::string> faults = qn_cuda::TakeFaults();
    g_QuendrelCuda.ReleaseLeftovers(&b);
    g_QuendrelCuda.RetryUnfreed();
    s_pCurrentInData = nullptr;

    QN_FUZZ_CHECK(faults.empty(), "the device reports no access fault");
    QN_FUZZ_CHECK(result == MakeMask_Done || result == MakeMask_Failed || result == MakeMask_InvalidParam ||
                      result == MakeMask_OutOfMemory || result == CUDA_FRONT_FAILED,
                  "the result is one the entry names");
    QN_FUZZ_CHECK(src == srcBefore, "the source is not written");
    if (result != MakeMask_Done) QN_FUZZ_CHECK(dst == dstBefore, "a frame not keyed leaves the destination");
    const bool fits = buffers == 0 || buffers >= 4 || (buffers == 2 && bufferW == w);
    // A 16-bit plate is made only by enlarging both ways, from a frame larger
    // than the plate: a small frame with the plate key goes back to the CPU.
    const bool gpuCanKey = !(is16 && p.bDeleteIrregular);
    if (inRange(p) && fault == Fault::None && fits && gpuCanKey && lines[0] == w && lines[1] == w)
        QN_FUZZ_CHECK(result == MakeMask_Done, "a valid frame on a working device is keyed");
    if (is16 && result == MakeMask_Done) {
        const auto* out = reinterpret_cast<const uint16_t*>(dst.data());
        QN_FUZZ_CHECK(std::all_of(out, out + values, [](uint16_t v) { return v <= 32768; }),
                      "a 16-bit result is on the host's scale");
    }
    QN_FUZZ_CHECK(qn_cuda::LiveAllocations() == 0 && qn_cuda::LiveDeviceBytes() == 0, "no device byte is left");
    QN_FUZZ_CHECK(g_QuendrelCuda.UnfreedCount() == 0, "no failed free is left to retry");
    QN_FUZZ_CHECK(host.LiveHandles() == 0 && host.SuitesHeld() == 0, "no host handle or suite is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool blue = in.ConsumeBool(), is16 = in.ConsumeBool();
    if (blue)
        KeyOnce(in, qnfuzz::BlueBase<COMPOSE_BLUE_Param>(1), is16,
                [](COMPOSE_BLUE_Param* p, int32_t* lines, CUDA_BUFFER_Param* b, bool sixteen) {
                    return QUENDREL_MakeMaskBlueBack32bit_for_CUDA(p, lines, 0, b, nullptr, sixteen);
                },
                [](const COMPOSE_BLUE_Param& p) { return BlueParamInRange(p); });
    else
        KeyOnce(in, qnfuzz::GreenBase<COMPOSE_GREEN_Param>(1), is16,
                [](COMPOSE_GREEN_Param* p, int32_t* lines, CUDA_BUFFER_Param* b, bool sixteen) {
                    return QUENDREL_MakeMaskGreenBack32bit_for_CUDA(p, lines, 0, b, nullptr, sixteen);
                },
                [](const COMPOSE_GREEN_Param& p) { return GreenParamInRange(p); });
    return 0;
}
