// The image passes of the GPU key path on a 1920 x 1080 frame, on the
// emulated device.
#include "ImagingQnvCudaDepth.h"
#include "cuda_runtime.h"
#include "qn_cuda_device.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

template <class Px>
class Frame {
public:
    // Configures the emulated device before any allocation and fills a host frame with seeded
    // random pixels. It uploads that frame to the device buffer data and allocates two
    // uninitialised device arrays with the same size and channel format for the passes that take
    // them. The destructor frees all three.
    Frame() {
        qn_cuda::SetDevice({1, std::size_t{8} << 30, std::size_t{8} << 30});
        std::vector<Px> host(static_cast<std::size_t>(kW) * kH);
        std::mt19937 rng(1);
        for (Px& p : host) {
            p.x = static_cast<decltype(p.x)>(rng());
            p.y = static_cast<decltype(p.y)>(rng());
            p.z = static_cast<decltype(p.z)>(rng());
            // ~0u truncated to the channel type gives 255 for uchar4 and 65535 for ushort4. About
            // a quarter of the pixels get alpha 0.
            p.w = static_cast<decltype(p.w)>(rng() % 4 == 0 ? 0 : ~0u);  // a ragged matte
        }
        void* d = nullptr;
        cudaMalloc(&d, host.size() * sizeof(Px));
        data = static_cast<Px*>(d);
        cudaMemcpy(data, host.data(), host.size() * sizeof(Px), cudaMemcpyHostToDevice);
        // The channel description is derived from Px, so both arrays match the buffer's pixel
        // type.
        const cudaChannelFormatDesc desc = cudaCreateChannelDesc<Px>();
        cudaMallocArray(&array, &desc, kW, kH);
        cudaMallocArray(&array2, &desc, kW, kH);
    }
    ~Frame() {
        cudaFree(data);
        cudaFreeArray(array);
        cudaFreeArray(array2);
    }
    Px* data = nullptr;
    cudaArray* array = nullptr;
    cudaArray* array2 = nullptr;
};

template <class Px>
void BM_ByteOrder(benchmark::State& state) {
    Frame<Px> f;
    ImagingQNVCuda im;
    // Each iteration times a round trip on the same device buffer: ToDevice, then ToHost.
    for (auto _ : state) {
        gpu_pass::ToDevice(im, f.data, kW, kH);
        gpu_pass::ToHost(im, f.data, kW, kH);
    }
}

template <class Px>
void BM_ChromaBlur(benchmark::State& state) {
    Frame<Px> f;
    ImagingQNVCuda im;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) gpu_pass::ChromaBlur(im, f.data, f.array, kW, kH, r);
}

template <class Px>
void BM_ContractMask(benchmark::State& state) {
    Frame<Px> f;
    ImagingQNVCuda im;
    const int passes = static_cast<int>(state.range(0));
    // Three passes, taken from the argument, with threshold 10 for both pixel types. The frame is
    // not restored between iterations.
    for (auto _ : state) gpu_pass::ContractMask(im, f.data, f.array, kW, kH, passes, 10);
}

template <class Px>
void BM_MaskBlur(benchmark::State& state) {
    Frame<Px> f;
    ImagingQNVCuda im;
    const int r = static_cast<int>(state.range(0));
    // This is the only pass that is given both arrays. The radius, 5, comes from the argument and
    // is followed by 80 and 10.
    for (auto _ : state) gpu_pass::MaskBlur(im, f.data, f.array, f.array2, kW, kH, r, 80, 10);
}

// Emulated passes are wall-clock work spread over the worker threads.
BENCHMARK(BM_ByteOrder<uchar4>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ByteOrder<ushort4>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChromaBlur<uchar4>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChromaBlur<ushort4>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContractMask<uchar4>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContractMask<ushort4>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskBlur<uchar4>)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskBlur<ushort4>)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
