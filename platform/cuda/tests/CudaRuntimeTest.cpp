/*
 * Tests the simulated CUDA runtime by driving it through the normal runtime calls and checking
 * results and accounts through the qn_cuda host interface. Kernels, textures and a constant table
 * defined here are registered once into a single module by TestModule, which SetUp calls before
 * each test. SetUp then resets the device and configures one device with 1 GiB total and free, and
 * TearDown fails the test if any allocation is still live or any fault was left untaken. A typical
 * test allocates, copies in, launches with qnLaunch, synchronises, copies back and compares;
 * others inject failures, use the environment or a second thread.
 */
#include "cuda_runtime.h"
#include "qn_cuda_device.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

using qn_cuda::Call;

namespace {

// ---- device code under test ----
__global__ void reverse_in_block_kernel(int* data, int n) {
    // Sized by the third launch argument. The first test passes block * sizeof(int), which is 512
    // bytes for 128 threads, one slot per thread.
    QN_DYNAMIC_SHARED(int, slots);
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    // Threads with i >= n skip the load but still reach the barrier, so their slots stay
    // unwritten.
    if (i < n) slots[threadIdx.x] = data[i];
    __syncthreads();
    // Every thread reads a slot another thread wrote before the barrier.
    const int from = blockDim.x - 1 - threadIdx.x;
    const int src = blockIdx.x * blockDim.x + from;
    // The src < n guard keeps a thread from reading a slot nobody filled. In the 1000-element test
    // the last block covers 896..1023: thread 0 (i = 896) mirrors to 1023 and keeps its value,
    // while thread 24 (i = 920) mirrors to 999 and takes it.
    if (i < n && src < n) data[i] = slots[from];
}

__global__ void rotate_static_shared_kernel(int* data) {
    // 64 ints, one per thread of the 8 x 8 blocks launched below; count must not exceed 64.
    __shared__ int tile[64];
    // Row-major flattening of the 2-D thread index: with blockDim (8, 8), thread x = 3, y = 2 gets
    // t = 19.
    const unsigned t = threadIdx.y * blockDim.x + threadIdx.x;
    const unsigned count = blockDim.x * blockDim.y;
    const unsigned base = blockIdx.x * count;
    tile[t] = data[base + t];
    __syncthreads();
    // Each thread reads its right neighbour, wrapping: with count 64, thread 63 reads tile[0].
    const int v = tile[(t + 1) % count];
    __syncthreads();  // nobody overwrites a slot another thread still has to read
    tile[t] = v * 2;
    __syncthreads();
    data[base + t] = tile[t];
}

// Calls __syncthreads but is registered below without the barrier flag, so its launch is reported
// as a fault.
__global__ void sync_without_registration_kernel(int* data) {
    data[threadIdx.x] = 1;
    __syncthreads();
}

__global__ void write_index_kernel(int* data, int n) {
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i < n) data[i] = i;
}

__global__ void write_past_end_kernel(int* data, int n) {
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    // Thread n writes one int past the end: with n = 100 that is byte 400 of a 400-byte
    // allocation.
    if (i <= n) data[i] = i;  // one element too far
}

// The one-byte tag ahead of the float2 leaves padding inside the record, so passing it by value
// checks that the argument layout keeps member offsets.
struct Record {
    unsigned char tag;
    float2 v;
    int n;
};
// With the test's arguments out becomes 200, 7, 15, -25, 123456, -3, 25; the floats are scaled
// before truncation so fractional values survive as integers.
__global__ void arguments_kernel(unsigned char c, Record r, short s, double d, int* out) {
    out[0] = c;
    out[1] = r.tag;
    out[2] = static_cast<int>(r.v.x * 10);
    out[3] = static_cast<int>(r.v.y * 10);
    out[4] = r.n;
    out[5] = s;
    out[6] = static_cast<int>(d * 100);
}

texture<uchar4, 2, cudaReadModeElementType> texPoint;
texture<uchar4, 2, cudaReadModeNormalizedFloat> texLinear;
// Never registered with the module, so binding it is refused as an invalid texture.
texture<uchar4, 2, cudaReadModeElementType> texUnregistered;
__constant__ float constTable[4];

__global__ void sample_point_kernel(uchar4* out, int w, int h, int margin) {
    const int x = blockIdx.x * blockDim.x + threadIdx.x, y = blockIdx.y * blockDim.y + threadIdx.y;
    const int ow = w + 2 * margin;
    if (x >= ow || y >= h + 2 * margin) return;
    // The 0.5 offsets address texel centres; subtracting margin makes coordinates run below 0 and
    // past the image edge, so clamping decides those samples.
    out[y * ow + x] = tex2D(texPoint, static_cast<float>(x - margin) + 0.5f, static_cast<float>(y - margin) + 0.5f);
}

__global__ void sample_linear_kernel(float4* out, float x, float y) { *out = tex2D(texLinear, x, y); }

__global__ void read_constant_kernel(float* out) {
    const unsigned i = threadIdx.x;
    out[i] = constTable[i] + 1.0f;
}

// The function-local static runs the lambda only on the first call, so registration happens once
// per process however many tests call this.
void** TestModule() {
    static const qnFatBinary binary{"runtime tests"};
    static void** module = [] {
        void** m = cudaRegisterFatBinary(&binary);
        // The true flag is given exactly to the two kernels that call __syncthreads.
        qnRegisterKernel<&reverse_in_block_kernel>(m, "reverse_in_block_kernel", true);
        qnRegisterKernel<&rotate_static_shared_kernel>(m, "rotate_static_shared_kernel", true);
        qnRegisterKernel<&sync_without_registration_kernel>(m, "sync_without_registration_kernel");
        qnRegisterKernel<&write_index_kernel>(m, "write_index_kernel");
        qnRegisterKernel<&write_past_end_kernel>(m, "write_past_end_kernel");
        qnRegisterKernel<&arguments_kernel>(m, "arguments_kernel");
        qnRegisterKernel<&sample_point_kernel>(m, "sample_point_kernel");
        qnRegisterKernel<&sample_linear_kernel>(m, "sample_linear_kernel");
        qnRegisterKernel<&read_constant_kernel>(m, "read_constant_kernel");
        cudaRegisterTexture(m, &texPoint, "texPoint", 2, 0, 0);
        cudaRegisterTexture(m, &texLinear, "texLinear", 2, 1, 0);
        cudaRegisterVar(m, constTable, "constTable", sizeof constTable, 1);
        return m;
    }();
    return module;
}

class CudaRuntime : public ::testing::Test {
protected:
    // ResetDevice clears failures, counts and faults left by earlier tests; SetDevice is needed
    // because, unconfigured, there is no device.
    void SetUp() override {
        TestModule();
        qn_cuda::ResetDevice();
        qn_cuda::SetDevice({1, std::size_t{1} << 30, std::size_t{1} << 30});
    }
    void TearDown() override {
        // A test that expects faults must take them itself, or this check fails it.
        EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << "device memory left behind";
        EXPECT_TRUE(qn_cuda::TakeFaults().empty());
        qn_cuda::ResetDevice();
    }
    template <class T>
    T* DeviceAlloc(std::size_t count) {
        void* p = nullptr;
        EXPECT_EQ(cudaMalloc(&p, count * sizeof(T)), cudaSuccess);
        return static_cast<T*>(p);
    }
};

TEST_F(CudaRuntime, ThreadsExchangeValuesThroughDynamicSharedMemoryAcrossABarrier) {
    // 1000 values in blocks of 128: the last block is partly outside, and its
    // threads beyond the end return before the barrier.
    const int n = 1000, block = 128, blocks = (n + block - 1) / block;
    std::vector<int> host(n);
    std::iota(host.begin(), host.end(), 0);
    int* dev = DeviceAlloc<int>(n);
    ASSERT_EQ(cudaMemcpy(dev, host.data(), n * sizeof(int), cudaMemcpyHostToDevice), cudaSuccess);
    qnLaunch<&reverse_in_block_kernel>(dim3(blocks), dim3(block), block * sizeof(int), dev, n);
    ASSERT_EQ(cudaThreadSynchronize(), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(host.data(), dev, n * sizeof(int), cudaMemcpyDeviceToHost), cudaSuccess);
    for (int i = 0; i < n; ++i) {
        // Each element is replaced by the one mirrored within its block, unless the mirror lies at
        // or beyond n, in which case it is unchanged.
        const int b = i / block, t = i % block, src = b * block + (block - 1 - t);
        ASSERT_EQ(host[i], src < n ? src : i) << "element " << i;
    }
    cudaFree(dev);
}

TEST_F(CudaRuntime, StaticSharedMemoryIsPerBlockWithSeveralBarriersOnManyWorkers) {
    // With four workers, blocks run on several OS threads at once, so each block's tile must be
    // its own.
    qn_cuda::SetWorkerThreads(4);
    const int blocks = 200, count = 64;
    std::vector<int> host(blocks * count);
    std::iota(host.begin(), host.end(), 0);
    int* dev = DeviceAlloc<int>(host.size());
    cudaMemcpy(dev, host.data(), host.size() * sizeof(int), cudaMemcpyHostToDevice);
    // dim3(8, 8) gives 64 threads per block, matching count and the tile size.
    qnLaunch<&rotate_static_shared_kernel>(dim3(blocks), dim3(8, 8), 0, dev);
    ASSERT_EQ(cudaThreadSynchronize(), cudaSuccess);
    std::vector<int> out(host.size());
    cudaMemcpy(out.data(), dev, out.size() * sizeof(int), cudaMemcpyDeviceToHost);
    for (int b = 0; b < blocks; ++b)
        for (int t = 0; t < count; ++t) ASSERT_EQ(out[b * count + t], 2 * host[b * count + (t + 1) % count]);
    cudaFree(dev);
    qn_cuda::SetWorkerThreads(0);
}

TEST_F(CudaRuntime, BarrierInAKernelRegisteredWithoutBarriersIsReported) {
    int* dev = DeviceAlloc<int>(32);
    qnLaunch<&sync_without_registration_kernel>(dim3(1), dim3(32), 0, dev);
    // The barrier misuse shows up as a launch failure at synchronisation, with exactly one fault
    // naming the kernel.
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    const auto faults = qn_cuda::TakeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("sync_without_registration_kernel"), std::string::npos);
    cudaFree(dev);
}

TEST_F(CudaRuntime, EveryThreadOfEveryBlockRunsIn2DGrids) {
    // n = 3077 needs 13 blocks of 256, leaving 251 threads idle in the last block.
    const int n = 16 * 16 * 12 + 5;
    int* dev = DeviceAlloc<int>(n);
    // Filling with 0xFF bytes makes every int -1, so an element no thread wrote cannot equal its
    // index.
    cudaMemset(dev, 0xFF, n * sizeof(int));
    qnLaunch<&write_index_kernel>(dim3((n + 255) / 256), dim3(256), 0, dev, n);
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
    std::vector<int> host(n);
    cudaMemcpy(host.data(), dev, n * sizeof(int), cudaMemcpyDeviceToHost);
    for (int i = 0; i < n; ++i) ASSERT_EQ(host[i], i);
    cudaFree(dev);
}

TEST_F(CudaRuntime, OutOfBoundsWriteOfAKernelIsReported) {
    const int n = 100;
    int* dev = DeviceAlloc<int>(n);
    qnLaunch<&write_past_end_kernel>(dim3(1), dim3(128), 0, dev, n);
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    const auto faults = qn_cuda::TakeFaults();
    ASSERT_EQ(faults.size(), 1u);
    // 400 bytes is the 100 ints allocated above.
    EXPECT_NE(faults[0].find("out-of-bounds write after the 400-byte"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("write_past_end_kernel"), std::string::npos) << faults[0];
    // The context is lost: every later call that needs the device fails,
    // the last-error query included, until the device is reset.
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, 16), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    // The reset releases every allocation, including dev, which is why this test has no
    // cudaFree(dev).
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << "a reset releases everything";
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&p, 16), cudaSuccess);
    cudaFree(p);
}

// A launch that cannot start says so itself, as the error query right after
// a real launch does, and synchronisation reports it too; asking for the last
// error does not take it from the synchronisation.
TEST_F(CudaRuntime, ARefusedLaunchIsReportedByTheLaunchAndByTheNextSynchronisation) {
    int* dev = DeviceAlloc<int>(4);
    // A block of 2048 threads is refused: the launch returns the error, the error query returns it
    // once, and synchronisation reports it once on its own.
    EXPECT_EQ(qnLaunch<&write_index_kernel>(dim3(1), dim3(2048), 0, dev, 4), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess) << "not a fault of the context";
    // An injected launch failure is reported by the launch and the next synchronisation, but,
    // unlike the kernel fault above, the next launch works again.
    qn_cuda::FailNthCall(qn_cuda::Call::Launch, 1);
    EXPECT_EQ(qnLaunch<&write_index_kernel>(dim3(1), dim3(4), 0, dev, 4), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    EXPECT_EQ(qnLaunch<&write_index_kernel>(dim3(1), dim3(4), 0, dev, 4), cudaSuccess);
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
    cudaFree(dev);
}

// Device code converts floats to integers toward zero and saturates, NaN
// giving 0, as the hardware's conversions do.
TEST(DeviceConversions, FloatToIntegerSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 3e9 saturates to the int maximum yet fits unsigned; negatives give unsigned 0. The minimum
    // is written as -2147483647 - 1 because 2147483648 does not fit in int.
    const struct { float v; int i; unsigned u; } cases[] = {
        {-1.7f, -1, 0u},           {1.7f, 1, 1u},        {nan, 0, 0u},
        {3e9f, 2147483647, 3000000000u}, {-3e9f, -2147483647 - 1, 0u}, {1e10f, 2147483647, 4294967295u},
        {inf, 2147483647, 4294967295u},  {-inf, -2147483647 - 1, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(__float2int_rz(c.v), c.i) << c.v;
        EXPECT_EQ(__float2uint_rz(c.v), c.u) << c.v;
    }
}

TEST_F(CudaRuntime, WriteBeyondTheDynamicSharedMemoryIsReported) {
    // 128 threads a block, each staging one int, given room for only 64.
    const int n = 256, block = 128;
    int* dev = DeviceAlloc<int>(n);
    cudaMemset(dev, 0, n * sizeof(int));
    qnLaunch<&reverse_in_block_kernel>(dim3(n / block), dim3(block), 64 * sizeof(int), dev, n);
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    const auto faults = qn_cuda::TakeFaults();
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("reverse_in_block_kernel wrote past its 256 bytes of dynamic shared memory"),
              std::string::npos)
        << faults[0];
    cudaFree(dev);
}

TEST_F(CudaRuntime, CopiesOutsideAnAllocationAreRefusedAndReported) {
    unsigned char* dev = DeviceAlloc<unsigned char>(64);
    std::vector<unsigned char> host(128);
    // 65 bytes into a 64-byte allocation; the next two end at byte 65 too (8 + 57 and 1 + 64).
    EXPECT_EQ(cudaMemcpy(dev, host.data(), 65, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy(host.data(), dev + 8, 57, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(dev + 1, 0, 64), cudaErrorInvalidValue);
    // Host memory given as the device source of a device-to-host copy.
    EXPECT_EQ(cudaMemcpy(host.data(), host.data() + 64, 8, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy(host.data(), dev, 8, cudaMemcpyHostToHost), cudaErrorInvalidMemcpyDirection);
    // One fault per refused call above, five in all.
    EXPECT_EQ(qn_cuda::TakeFaults().size(), 5u);
    // 60 + 4 ends exactly at byte 64, the last byte allowed.
    EXPECT_EQ(cudaMemcpy(dev + 60, host.data(), 4, cudaMemcpyHostToDevice), cudaSuccess);
    // Freeing an interior pointer is refused and adds one fault.
    EXPECT_EQ(cudaFree(dev + 1), cudaErrorInvalidDevicePointer);
    EXPECT_EQ(qn_cuda::TakeFaults().size(), 1u);
    cudaFree(dev);
}

TEST_F(CudaRuntime, MemoryIsAccountedAndLeaksCounted) {
    // One device, 1000000 bytes total, 100000 free.
    qn_cuda::SetDevice({1, 1000000, 100000});
    void* a = nullptr;
    cudaArray* arr = nullptr;
    ASSERT_EQ(cudaMalloc(&a, 60000), cudaSuccess);
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<ushort4>();
    // ushort4 is 8 bytes, so 100 x 20 elements take 16000 bytes.
    ASSERT_EQ(cudaMallocArray(&arr, &desc, 100, 20), cudaSuccess);  // 16000 bytes
    std::size_t freeBytes = 0, total = 0;
    ASSERT_EQ(cudaMemGetInfo(&freeBytes, &total), cudaSuccess);
    EXPECT_EQ(freeBytes, 100000u - 60000u - 16000u);
    EXPECT_EQ(total, 1000000u);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 2u);
    void* tooBig = nullptr;
    // 100000 - 60000 - 16000 leaves 24000 free; asking one byte more fails and leaves the pointer
    // null.
    EXPECT_EQ(cudaMalloc(&tooBig, 24001), cudaErrorMemoryAllocation);
    EXPECT_EQ(tooBig, nullptr);
    cudaFree(a);
    cudaFreeArray(arr);
    EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u);
}

// A call counts as overlapping while device memory of another thread is
// live, whichever kind of memory and whoever calls.
TEST_F(CudaRuntime, CallsWhileAnotherThreadsMemoryIsLiveAreCounted) {
    void* mine = nullptr;
    cudaArray* theirs = nullptr;
    std::size_t freeBytes = 0, total = 0;
    ASSERT_EQ(cudaMalloc(&mine, 64), cudaSuccess);
    // Only this thread's memory is live, so the call is not counted.
    ASSERT_EQ(cudaMemGetInfo(&freeBytes, &total), cudaSuccess);  // our own memory only
    EXPECT_EQ(qn_cuda::OverlappingCalls(), 0u);
    std::thread([&] {
        // Both calls of the other thread run while mine is live, counting 2.
        EXPECT_EQ(cudaMemGetInfo(&freeBytes, &total), cudaSuccess);
        const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
        EXPECT_EQ(cudaMallocArray(&theirs, &desc, 4, 4), cudaSuccess);
    }).join();
    EXPECT_EQ(qn_cuda::OverlappingCalls(), 2u);
    // The free runs while the other thread's array is live, making 3.
    ASSERT_EQ(cudaFree(mine), cudaSuccess);  // the other thread's array is live
    EXPECT_EQ(qn_cuda::OverlappingCalls(), 3u);
    // By now mine is freed, so freeing the array counts nothing, nor does the query after it.
    std::thread([&] { EXPECT_EQ(cudaFreeArray(theirs), cudaSuccess); }).join();
    ASSERT_EQ(cudaMemGetInfo(&freeBytes, &total), cudaSuccess);
    EXPECT_EQ(qn_cuda::OverlappingCalls(), 3u);
}

TEST_F(CudaRuntime, WithoutConfigurationThereIsNoDevice) {
    // An empty configuration means a count of 0: no device.
    qn_cuda::SetDevice({});
    int count = -1;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
    EXPECT_EQ(count, 0);
    void* p = nullptr;
    EXPECT_NE(cudaMalloc(&p, 16), cudaSuccess);
    std::size_t f = 0, t = 0;
    EXPECT_EQ(cudaMemGetInfo(&f, &t), cudaErrorNoDevice);
}

TEST_F(CudaRuntime, EnvironmentConfiguresTheDeviceAndItsFailures) {
    // ResetDevice reads these; they are removed right after so later resets in SetUp and TearDown
    // do not pick them up.
    setenv("QN_CUDA_DEVICE_COUNT", "2", 1);
    setenv("QN_CUDA_TOTAL_MEMORY", "0x10000000", 1);
    setenv("QN_CUDA_FREE_MEMORY", "5000", 1);
    setenv("QN_CUDA_FAIL", "malloc:2,memgetinfo:1", 1);
    qn_cuda::ResetDevice();
    unsetenv("QN_CUDA_DEVICE_COUNT");
    unsetenv("QN_CUDA_TOTAL_MEMORY");
    unsetenv("QN_CUDA_FREE_MEMORY");
    unsetenv("QN_CUDA_FAIL");
    int count = 0;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 2);
    std::size_t f = 0, t = 0;
    // memgetinfo:1 fails the first query; the second reports the configured free and total.
    EXPECT_NE(cudaMemGetInfo(&f, &t), cudaSuccess);
    EXPECT_EQ(cudaMemGetInfo(&f, &t), cudaSuccess);
    EXPECT_EQ(f, 5000u);
    EXPECT_EQ(t, 0x10000000u);
    void *a = nullptr, *b = nullptr;
    EXPECT_EQ(cudaMalloc(&a, 16), cudaSuccess);
    // malloc:2 fails only the second allocation; the third succeeds.
    EXPECT_EQ(cudaMalloc(&b, 16), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaMalloc(&b, 16), cudaSuccess);
    cudaFree(a);
    cudaFree(b);
}

TEST_F(CudaRuntime, NthCallOfAKindFails) {
    qn_cuda::FailNthCall(Call::MallocArray, 2);
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
    cudaArray *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(cudaMallocArray(&a, &desc, 4, 4), cudaSuccess);
    EXPECT_EQ(cudaMallocArray(&b, &desc, 4, 4), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaMallocArray(&c, &desc, 4, 4), cudaSuccess);
    // The failed call is counted too, giving 3.
    EXPECT_EQ(qn_cuda::CallCount(Call::MallocArray), 3u);
    EXPECT_NE(std::string(cudaGetErrorString(cudaErrorMemoryAllocation)), "");
    cudaFreeArray(a);
    cudaFreeArray(c);
}

TEST_F(CudaRuntime, ArgumentsArriveAtTheirAlignedOffsetsWithRecordsByValue) {
    int* out = DeviceAlloc<int>(7);
    const Record r{7, {1.5f, -2.5f}, 123456};
    qnLaunch<&arguments_kernel>(dim3(1), dim3(1), 0, static_cast<unsigned char>(200), r, static_cast<short>(-3),
                                0.25, out);
    ASSERT_EQ(cudaThreadSynchronize(), cudaSuccess);
    int host[7] = {};
    cudaMemcpy(host, out, sizeof host, cudaMemcpyDeviceToHost);
    const int expected[7] = {200, 7, 15, -25, 123456, -3, 25};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(host[i], expected[i]) << i;
    cudaFree(out);
}

TEST_F(CudaRuntime, LaunchOfAnUnregisteredStubFails) {
    EXPECT_EQ(cudaConfigureCall(dim3(1), dim3(1)), cudaSuccess);
    // TestModule is a host function never registered as a kernel. That launch uses up the
    // configuration, so the next reports missing configuration.
    EXPECT_EQ(cudaLaunch(reinterpret_cast<const void*>(&TestModule)), cudaErrorInvalidDeviceFunction);
    EXPECT_EQ(cudaLaunch(reinterpret_cast<const void*>(&TestModule)), cudaErrorMissingConfiguration);
    EXPECT_EQ(cudaConfigureCall(dim3(1), dim3(2048)), cudaErrorInvalidConfiguration);
    // Like a fault inside a kernel, the first of them is reported by the next synchronisation, once.
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorInvalidDeviceFunction);
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
}

TEST_F(CudaRuntime, PointTexturesClampAtTheEdges) {
    // The output is 7 x 6, all within one 16 x 16 block.
    const int w = 3, h = 2, margin = 2, ow = w + 2 * margin, oh = h + 2 * margin;
    std::vector<uchar4> img(w * h);
    // The x channel holds each texel's index, 0..5, so a sample identifies the texel it came from.
    for (int i = 0; i < w * h; ++i) img[i] = make_uchar4(static_cast<unsigned char>(i), 0, 0, 255);
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
    cudaArray* arr = nullptr;
    ASSERT_EQ(cudaMallocArray(&arr, &desc, w, h), cudaSuccess);
    ASSERT_EQ(cudaMemcpyToArray(arr, 0, 0, img.data(), img.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaBindTextureToArray(texPoint, arr, desc), cudaSuccess);
    uchar4* out = DeviceAlloc<uchar4>(ow * oh);
    qnLaunch<&sample_point_kernel>(dim3(1, 1), dim3(16, 16), 0, out, w, h, margin);
    ASSERT_EQ(cudaThreadSynchronize(), cudaSuccess);
    std::vector<uchar4> host(ow * oh);
    cudaMemcpy(host.data(), out, host.size() * 4, cudaMemcpyDeviceToHost);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // Expected: the output coordinate shifted by margin and clamped into the image, e.g. x
            // = 0, y = 5 gives texel (0, 1), value 3.
            const int sx = std::min(std::max(x - margin, 0), w - 1), sy = std::min(std::max(y - margin, 0), h - 1);
            ASSERT_EQ(host[y * ow + x].x, sy * w + sx) << x << "," << y;
        }
    cudaUnbindTexture(texPoint);
    cudaFree(out);
    cudaFreeArray(arr);
}

TEST_F(CudaRuntime, NormalisedFloatTexturesFilterLinearly) {
    // Both rows are 0, 255, so sampling at y = 1.0 between rows leaves only the x weight.
    const uchar4 img[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}};  // 2 x 2
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
    cudaArray* arr = nullptr;
    ASSERT_EQ(cudaMallocArray(&arr, &desc, 2, 2), cudaSuccess);
    cudaMemcpyToArray(arr, 0, 0, img, sizeof img, cudaMemcpyHostToDevice);
    // texLinear is shared by every test, so the filter mode is set back to point at the end.
    texLinear.filterMode = cudaFilterModeLinear;
    ASSERT_EQ(cudaBindTextureToArray(texLinear, arr, desc), cudaSuccess);
    float4* out = DeviceAlloc<float4>(1);
    float4 host{};
    // The weights have 8 fraction bits: a third of the way is 85 / 256.
    const struct { float x, expected; } cases[] = {{0.5f, 0.0f},  {1.0f, 0.5f},          {1.25f, 0.75f},
                                                   {1.5f, 1.0f},  {9.0f, 1.0f},          {0.5f + 1.0f / 3.0f, 85.0f / 256.0f},
                                                   {0.5f + 0.001f, 0.0f}};
    for (const auto& c : cases) {
        qnLaunch<&sample_linear_kernel>(dim3(1), dim3(1), 0, out, c.x, 1.0f);
        cudaMemcpy(&host, out, sizeof host, cudaMemcpyDeviceToHost);
        EXPECT_NEAR(host.x, c.expected, 1e-6) << "x = " << c.x;
    }
    texLinear.filterMode = cudaFilterModePoint;
    cudaUnbindTexture(texLinear);
    cudaFree(out);
    cudaFreeArray(arr);
}

TEST_F(CudaRuntime, TextureBindingIsChecked) {
    const cudaChannelFormatDesc wide = cudaCreateChannelDesc<ushort4>();
    const cudaChannelFormatDesc narrow = cudaCreateChannelDesc<uchar4>();
    cudaArray* arr = nullptr;
    ASSERT_EQ(cudaMallocArray(&arr, &wide, 2, 2), cudaSuccess);
    // An 8-byte ushort4 array cannot back a uchar4 texture.
    EXPECT_EQ(cudaBindTextureToArray(texPoint, arr, wide), cudaErrorInvalidChannelDescriptor);
    EXPECT_EQ(cudaBindTextureToArray(texUnregistered, arr, narrow), cudaErrorInvalidTexture);
    // A kernel reading an unbound texture gets zeros and the launch fails.
    uchar4* out = DeviceAlloc<uchar4>(1);
    // texPoint is unbound here because both binds failed, so the sample counts as a fault.
    qnLaunch<&sample_point_kernel>(dim3(1), dim3(1), 0, out, 1, 1, 0);
    EXPECT_EQ(cudaThreadSynchronize(), cudaErrorLaunchFailure);
    EXPECT_EQ(qn_cuda::TakeFaults().size(), 1u);
    cudaFree(out);
    cudaFreeArray(arr);
}

TEST_F(CudaRuntime, ConstantSymbolsAreWrittenOnlyWhenRegistered) {
    const float values[4] = {1, 2, 3, 4};
    ASSERT_EQ(cudaMemcpyToSymbol(constTable, values, sizeof values), cudaSuccess);
    // Offset 4 plus 16 bytes passes the 16-byte symbol.
    EXPECT_EQ(cudaMemcpyToSymbol(constTable, values, sizeof values, 4), cudaErrorInvalidValue);
    float unregistered[4];
    // A local array is not a registered symbol.
    EXPECT_EQ(cudaMemcpyToSymbol(unregistered, values, sizeof values), cudaErrorInvalidSymbol);
    float* out = DeviceAlloc<float>(4);
    qnLaunch<&read_constant_kernel>(dim3(1), dim3(4), 0, out);
    float host[4];
    cudaMemcpy(host, out, sizeof host, cudaMemcpyDeviceToHost);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(host[i], values[i] + 1);
    cudaFree(out);
}

TEST_F(CudaRuntime, RegistrationIsRecordedInOrder) {
    // Found by the name given to the fat binary; the nine functions match the nine
    // qnRegisterKernel calls, and texUnregistered is absent from the textures.
    const auto modules = qn_cuda::Modules();
    const qn_cuda::RegisteredModule* m = nullptr;
    for (const auto& mod : modules)
        if (mod.name == "runtime tests") m = &mod;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->functions.size(), 9u);
    EXPECT_EQ(m->functions.front(), "reverse_in_block_kernel");
    EXPECT_EQ(m->textures, (std::vector<std::string>{"texPoint", "texLinear"}));
    EXPECT_EQ(m->variables, (std::vector<std::string>{"constTable"}));
}

}  // namespace
