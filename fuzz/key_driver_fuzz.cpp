// The key drivers as a host that fills their parameter block badly, hands them
// odd frame sizes and lets its memory calls fail. Each input picks the screen
// and depth, a frame size, a few bytes of the block changed from everyday
// settings, the frame's pixels and one host fault. The rules: the result is
// one of the four the drivers name; no host handle is left or disposed of
// twice and no suite stays held; an invalid block touches neither image; an
// 8-bit source without the pre-blur is never written; a valid block on a
// working host is keyed, a 16-bit result on the host's scale.
#include "AETemp.h"
#include "AeHost.h"
#include "BlueKeyDriver.h"
#include "FuzzCheck.h"
#include "KeyBlocks.h"
#include "KeyDriver.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qnfuzz::BlueBase;
using qnfuzz::GreenBase;

enum class Fault { None, NthNewHandle, NthLock, MemoryLimit, NoHandleSuite, NoSuites, NoInData, kCount };

template <class T, class Block, class Drive, class InRange>
void KeyOnce(FuzzedDataProvider& in, Block p, Drive drive, InRange inRange) {
    // The frame: mostly small, sometimes a long strip.
    int w = in.ConsumeIntegralInRange(0, 40), h = in.ConsumeIntegralInRange(0, 40);
    if (in.ConsumeBool()) {
        w = in.ConsumeIntegralInRange(0, 700);
        h = in.ConsumeIntegralInRange(0, 3);
    }
    qnfuzz::EditBlock(in, p);
    p.nW = static_cast<uint16_t>(w);  // the buffers below are of this size
    p.nH = static_cast<uint16_t>(h);
    COMPOSE_Options options{in.ConsumeIntegralInRange(0, 2) == 0 ? 1 : 0};
    const int missing = in.ConsumeIntegralInRange(0, 15);  // 1..3: a null pointer
    const auto fault = static_cast<Fault>(in.ConsumeIntegralInRange(0, static_cast<int>(Fault::kCount) - 1));
    const int nth = in.ConsumeIntegralInRange(1, 12);

    const size_t values = static_cast<size_t>(w) * h * 4;
    std::unique_ptr<T[]> src(new T[values]), dst(new T[values]);
    const auto bytes = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < values; ++i) {
        const unsigned b = bytes.empty() ? static_cast<unsigned>(i * 37) : bytes[i % bytes.size()];
        // 16-bit: the host's 0..32768, now and then beyond it.
        src[i] = static_cast<T>(sizeof(T) == 1 ? b : (b == 255 ? 40000u + i : b * 32768u / 254u));
        dst[i] = static_cast<T>(0xA5);
    }
    const std::vector<T> srcBefore(src.get(), src.get() + values), dstBefore(dst.get(), dst.get() + values);
    p.pOrg = missing == 1 ? nullptr : src.get();
    p.pDst = missing == 2 ? nullptr : dst.get();
    p.pReserved = nullptr;

    AeHost host;
    s_pCurrentInData = &host.InData();
    switch (fault) {
    case Fault::None: break;
    case Fault::NthNewHandle: host.FailNthNewHandle(nth); break;
    case Fault::NthLock: host.FailNthLock(nth); break;
    case Fault::MemoryLimit: host.SetMemoryLimit(static_cast<size_t>(nth) * 4096); break;
    case Fault::NoHandleSuite: host.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2); break;
    case Fault::NoSuites: host.RemoveSuiteAccess(); break;
    case Fault::NoInData: s_pCurrentInData = nullptr; break;
    case Fault::kCount: break;
    }
    const int result = drive(&p, missing == 3 ? nullptr : &options);
    s_pCurrentInData = nullptr;

    QN_FUZZ_CHECK(result >= MakeMask_Done && result <= MakeMask_OutOfMemory, "the result is one the drivers name");
    QN_FUZZ_CHECK(host.LiveHandles() == 0, "no host handle is left");
    QN_FUZZ_CHECK(host.DoubleDisposals() == 0 && host.UnknownHandles() == 0, "handles are disposed of once");
    QN_FUZZ_CHECK(host.SuitesHeld() == 0, "no suite stays held");
    const bool srcSame = std::equal(srcBefore.begin(), srcBefore.end(), src.get());
    const bool dstSame = std::equal(dstBefore.begin(), dstBefore.end(), dst.get());
    if (result == MakeMask_InvalidParam) QN_FUZZ_CHECK(srcSame && dstSame, "an invalid block touches nothing");
    if (sizeof(T) == 1 && p.nChromaBlur == 0) QN_FUZZ_CHECK(srcSame, "the source is written by the pre-blur only");
    const bool valid = missing == 0 && inRange(p);
    if (valid && fault == Fault::None && values > 0) QN_FUZZ_CHECK(result == MakeMask_Done, "a valid frame is keyed");
    if (sizeof(T) == 2 && result == MakeMask_Done)
        QN_FUZZ_CHECK(std::all_of(dst.get(), dst.get() + values, [](T v) { return v <= 32768; }),
                      "a 16-bit result is on the host's scale");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        KeyOnce<uint8_t>(in, GreenBase<COMPOSE_GREEN_Param>(1),
                         [](COMPOSE_GREEN_Param* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskGreenBack32bit(p, o, 0); },
                         [](const COMPOSE_GREEN_Param& p) { return GreenParamInRange(p); });
        break;
    case 1:
        KeyOnce<uint16_t>(in, GreenBase<COMPOSE_GREEN_Param64>(257),
                          [](COMPOSE_GREEN_Param64* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskGreenBack32bit(p, o, 0); },
                          [](const COMPOSE_GREEN_Param64& p) { return GreenParamInRange(p); });
        break;
    case 2:
        KeyOnce<uint8_t>(in, BlueBase<COMPOSE_BLUE_Param>(1),
                         [](COMPOSE_BLUE_Param* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskBlueBack32bit(p, o, 0); },
                         [](const COMPOSE_BLUE_Param& p) { return BlueParamInRange(p); });
        break;
    default:
        KeyOnce<uint16_t>(in, BlueBase<COMPOSE_BLUE_Param64>(257),
                          [](COMPOSE_BLUE_Param64* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskBlueBack32bit(p, o, 0); },
                          [](const COMPOSE_BLUE_Param64& p) { return BlueParamInRange(p); });
        break;
    }
    return 0;
}
