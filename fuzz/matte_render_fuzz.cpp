// The alpha matte's host-neutral entry as a host that describes its images
// badly, places them anywhere in its layer, sets any parameter values and
// whose allocator may fail. The rules: every block taken from the allocator
// is given back; the input is never written; the output's row padding is
// never written; a refusal leaves the output untouched or a plain copy of the
// input (never a half-made matte); a matte keeps every colour and only clears
// alpha.
#include "FuzzCheck.h"
#include "MatteCoreNeutral.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

class FailingAllocator : public MatteAllocator {
public:
    int failAt = 0, calls = 0, live = 0;
    void* Allocate(uint32_t size, void** handle) override {
        if (++calls == failAt) return nullptr;
        ++live;
        *handle = this;
        return ::operator new(size ? size : 1);
    }
    void Free(void* pixels, void* handle) override {
        QN_FUZZ_CHECK(handle == this, "a block is given back with its own handle");
        --live;
        ::operator delete(pixels);
    }
};

// A setting as a host might send it: usually in its range, sometimes anything.
double Setting(FuzzedDataProvider& in, double lo, double hi) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return in.ConsumeBool() ? HUGE_VAL : -HUGE_VAL;
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeFloatingPointInRange(lo, hi);
    }
}

int32_t Position(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegral<int32_t>();
    case 1: return std::numeric_limits<int32_t>::max() - in.ConsumeIntegralInRange(0, 64);
    case 2: return std::numeric_limits<int32_t>::min() + in.ConsumeIntegralInRange(0, 64);
    default: return in.ConsumeIntegralInRange(-100, 100);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t w = in.ConsumeIntegralInRange(-2, 48), h = in.ConsumeIntegralInRange(-2, 48);
    // Row lengths: usually w pixels and some padding, sometimes too short.
    auto rowBytes = [&] { return std::max(w, 0) * 4 + in.ConsumeIntegralInRange(-8, 12); };
    const int32_t inRow = rowBytes(), outRow = in.ConsumeBool() ? inRow : rowBytes();
    const int32_t inX = Position(in), inY = Position(in);
    const bool samePlace = in.ConsumeIntegralInRange(0, 3) != 0;
    const int32_t outX = samePlace ? inX : Position(in), outY = samePlace ? inY : Position(in);
    const int32_t outW = in.ConsumeIntegralInRange(0, 7) == 0 ? w + 1 : w;

    MatteCoreParams params{};
    params.select = in.ConsumeIntegralInRange(0, 2);
    params.matting = in.ConsumeIntegralInRange(0, 3);
    for (auto& set : params.sets) {
        set.blockSize = Setting(in, 0, 64);
        set.keyingThreshold = Setting(in, 0, 255);
        set.screenArea = Setting(in, 0, 100);
        set.fgObjectCount = in.ConsumeIntegralInRange(-1, 6);
        set.expandMask = Setting(in, 0, 40);
    }
    uint8_t key[4];
    for (auto& k : key) k = in.ConsumeIntegral<uint8_t>();
    const double scale = in.ConsumeBool() ? Setting(in, 0.1, 1) : 1.0;
    FailingAllocator allocator;
    allocator.failAt = in.ConsumeIntegralInRange(0, 12);

    const size_t rows = static_cast<size_t>(std::max(h, 0));
    std::vector<uint8_t> input(std::max<size_t>(rows * std::max(inRow, 0), 1));
    std::vector<uint8_t> output(std::max<size_t>(rows * std::max(outRow, 0), 1), 0x5A);
    const auto pixels = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < input.size(); ++i) input[i] = pixels.empty() ? static_cast<uint8_t>(i) : pixels[i % pixels.size()];
    const std::vector<uint8_t> inputBefore = input, outputBefore = output;

    const MatteImageDesc inD{input.data(), inRow, w, h, inX, inY};
    const MatteImageDesc outD{output.data(), outRow, outW, h, outX, outY};
    MatteRect sheet{};
    const bool done = RenderAutoClip(outD, sheet, inD, params, key, scale, allocator.failAt ? &allocator : nullptr);

    QN_FUZZ_CHECK(allocator.live == 0, "every block from the allocator is given back");
    QN_FUZZ_CHECK(input == inputBefore, "the input is never written");
    const bool described = w > 0 && h > 0 && outW == w && inRow >= w * 4 && outRow >= w * 4;
    if (!described) {
        QN_FUZZ_CHECK(!done && output == outputBefore, "an image that cannot be is refused untouched");
        return 0;
    }
    bool copy = true;
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* o = &output[y * outRow];
        const uint8_t* i = &input[y * inRow];
        for (size_t b = static_cast<size_t>(w) * 4; b < static_cast<size_t>(outRow); ++b)
            QN_FUZZ_CHECK(o[b] == 0x5A, "row padding is never written");
        for (int32_t x = 0; x < w; ++x) {
            QN_FUZZ_CHECK(!done || std::memcmp(o + x * 4, i + x * 4, 3) == 0, "a matte keeps every colour");
            QN_FUZZ_CHECK(!done || o[x * 4 + 3] == i[x * 4 + 3] || o[x * 4 + 3] == 0, "a matte only clears alpha");
            copy = copy && std::memcmp(o + x * 4, i + x * 4, 4) == 0;
        }
    }
    if (!done) QN_FUZZ_CHECK(output == outputBefore || copy, "a refusal leaves no half-made matte");
    return 0;
}
