// The GPU runtime as the plug-ins see it: device queries, device memory,
// arrays and 2-D texture references, constant symbols, copies, module
// registration and the configure / set-up-argument / launch sequence - plus
// the built-ins that device code is written with (__global__, threadIdx,
// tex2D, shared memory, __syncthreads).
//
// Everything runs on the host CPU: kernels are ordinary C++ functions that the
// stand-in calls once for every thread of every block of a launch. What the
// host side of the stand-in offers tests (device configuration, fault
// injection, accounting) is in qn_cuda_device.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// ---- errors ----
enum cudaError {
    cudaSuccess = 0,
    cudaErrorMissingConfiguration,
    cudaErrorMemoryAllocation,
    cudaErrorInitializationError,
    cudaErrorLaunchFailure,
    cudaErrorInvalidConfiguration,
    cudaErrorInvalidDeviceFunction,
    cudaErrorInvalidValue,
    cudaErrorInvalidSymbol,
    cudaErrorInvalidDevicePointer,
    cudaErrorInvalidTexture,
    cudaErrorInvalidChannelDescriptor,
    cudaErrorInvalidMemcpyDirection,
    cudaErrorNoDevice,
    cudaErrorUnknown,
};
using cudaError_t = cudaError;

// ---- vector types ----
struct alignas(4) uchar4 { unsigned char x, y, z, w; };
struct alignas(8) ushort4 { unsigned short x, y, z, w; };
struct alignas(8) float2 { float x, y; };
struct alignas(16) float4 { float x, y, z, w; };
struct alignas(8) int2 { int x, y; };
struct uint3 { unsigned int x, y, z; };
struct dim3 {
    unsigned int x = 1, y = 1, z = 1;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
};

// Set by the runtime for the thread it runs; the runtime library is loaded
// with the program or its plug-ins, so its thread-local data is static, and
// it is constant-initialised, so device code reads it with no init check.
#define QN_CUDA_TLS constinit thread_local __attribute__((tls_model("initial-exec")))
extern QN_CUDA_TLS uint3 threadIdx;
extern QN_CUDA_TLS uint3 blockIdx;
extern QN_CUDA_TLS dim3 blockDim;
extern QN_CUDA_TLS dim3 gridDim;
static_assert(sizeof(uchar4) == 4 && sizeof(ushort4) == 8 && sizeof(float2) == 8 && sizeof(float4) == 16);

inline uchar4 make_uchar4(unsigned char x, unsigned char y, unsigned char z, unsigned char w) { return {x, y, z, w}; }
inline ushort4 make_ushort4(unsigned short x, unsigned short y, unsigned short z, unsigned short w) { return {x, y, z, w}; }
inline float2 make_float2(float x, float y) { return {x, y}; }
inline float4 make_float4(float x, float y, float z, float w) { return {x, y, z, w}; }

// ---- channel formats, arrays, textures ----
enum cudaChannelFormatKind {
    cudaChannelFormatKindSigned,
    cudaChannelFormatKindUnsigned,
    cudaChannelFormatKindFloat,
    cudaChannelFormatKindNone,
};
struct cudaChannelFormatDesc {
    int x, y, z, w;  // bits per component
    cudaChannelFormatKind f;
};
cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind f);

template <class T>
constexpr cudaChannelFormatDesc qnChannelDescOf();
template <>
constexpr cudaChannelFormatDesc qnChannelDescOf<uchar4>() { return {8, 8, 8, 8, cudaChannelFormatKindUnsigned}; }
template <>
constexpr cudaChannelFormatDesc qnChannelDescOf<ushort4>() { return {16, 16, 16, 16, cudaChannelFormatKindUnsigned}; }
template <>
constexpr cudaChannelFormatDesc qnChannelDescOf<float4>() { return {32, 32, 32, 32, cudaChannelFormatKindFloat}; }
template <>
constexpr cudaChannelFormatDesc qnChannelDescOf<float>() { return {32, 0, 0, 0, cudaChannelFormatKindFloat}; }
template <class T>
cudaChannelFormatDesc cudaCreateChannelDesc() { return qnChannelDescOf<T>(); }

// A 2-D array of elements, read by kernels only through textures. The fields
// belong to the stand-in; plug-ins treat the type as opaque.
struct cudaArray {
    cudaChannelFormatDesc desc;
    std::size_t width, height, elementBytes;
    unsigned char* data;
};

enum cudaTextureAddressMode { cudaAddressModeWrap, cudaAddressModeClamp, cudaAddressModeMirror, cudaAddressModeBorder };
enum cudaTextureFilterMode { cudaFilterModePoint, cudaFilterModeLinear };
enum cudaTextureReadMode { cudaReadModeElementType, cudaReadModeNormalizedFloat };

struct textureReference {
    int normalized;                              // coordinates in 0..1 instead of texels
    cudaTextureFilterMode filterMode;
    cudaTextureAddressMode addressMode[3];
    cudaChannelFormatDesc channelDesc;
    const cudaArray* qnBound;                    // set by the runtime while bound
};

template <class T, int dim = 1, cudaTextureReadMode mode = cudaReadModeElementType>
struct texture : textureReference {
    constexpr texture(int norm = 0, cudaTextureFilterMode filter = cudaFilterModePoint,
                      cudaTextureAddressMode address = cudaAddressModeClamp)
        : textureReference{norm, filter, {address, address, address}, qnChannelDescOf<T>(), nullptr} {}
};

// ---- memory ----
enum cudaMemcpyKind { cudaMemcpyHostToHost, cudaMemcpyHostToDevice, cudaMemcpyDeviceToHost, cudaMemcpyDeviceToDevice };
using cudaStream_t = struct qnCudaStream*;

cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaMemGetInfo(std::size_t* freeBytes, std::size_t* totalBytes);
cudaError_t cudaMalloc(void** devPtr, std::size_t size);
cudaError_t cudaFree(void* devPtr);
cudaError_t cudaMemset(void* devPtr, int value, std::size_t count);
cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind);
cudaError_t cudaMallocArray(cudaArray** array, const cudaChannelFormatDesc* desc, std::size_t width,
                            std::size_t height = 0, unsigned int flags = 0);
cudaError_t cudaFreeArray(cudaArray* array);
// Copies count bytes into the array, starting at byte wOffset of row hOffset and
// running on through the following rows.
cudaError_t cudaMemcpyToArray(cudaArray* dst, std::size_t wOffset, std::size_t hOffset, const void* src,
                              std::size_t count, cudaMemcpyKind kind);
cudaError_t cudaBindTextureToArray(const textureReference* tex, const cudaArray* array,
                                   const cudaChannelFormatDesc* desc);
cudaError_t cudaUnbindTexture(const textureReference* tex);
cudaError_t qnCudaMemcpyToSymbol(const void* symbol, const void* src, std::size_t count, std::size_t offset,
                                 cudaMemcpyKind kind);
template <class T>
cudaError_t cudaMemcpyToSymbol(const T& symbol, const void* src, std::size_t count, std::size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
    return qnCudaMemcpyToSymbol(&symbol, src, count, offset, kind);
}
template <class T, int dim, cudaTextureReadMode mode>
cudaError_t cudaBindTextureToArray(const texture<T, dim, mode>& tex, const cudaArray* array,
                                   const cudaChannelFormatDesc& desc) {
    return cudaBindTextureToArray(&tex, array, &desc);
}
template <class T, int dim, cudaTextureReadMode mode>
cudaError_t cudaUnbindTexture(const texture<T, dim, mode>& tex) {
    return cudaUnbindTexture(static_cast<const textureReference*>(&tex));
}

cudaError_t cudaThreadSynchronize();
cudaError_t cudaGetLastError();
cudaError_t cudaDeviceReset();
const char* cudaGetErrorString(cudaError_t error);

// ---- launch ----
cudaError_t cudaConfigureCall(dim3 gridDim, dim3 blockDim, std::size_t sharedMem = 0, cudaStream_t stream = nullptr);
cudaError_t cudaSetupArgument(const void* arg, std::size_t size, std::size_t offset);
cudaError_t cudaLaunch(const void* hostStub);

namespace qn_cuda {

// What the runtime calls to run a registered kernel: it unpacks the argument
// block once and hands RunGrid the per-thread body.
using KernelEntry = void (*)(const unsigned char* args);
// `block`, when given, runs every thread of a block without barriers in one
// call (threadIdx set for each), so the kernel body is called directly.
void RunGrid(void (*body)(const void* ctx), const void* ctx, void (*block)(const void* ctx, dim3 size) = nullptr);

constexpr std::size_t AlignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

template <auto Kernel>
struct KernelStub;

// Host stub and device entry of one kernel. The stub sets every argument up at
// its aligned offset (records by value) and launches itself, as compiled
// `kernel<<<...>>>(args)` calls do; the entry reads them back from the same offsets.
template <class... A, void (*K)(A...)>
struct KernelStub<K> {
    using Args = std::tuple<std::remove_cvref_t<A>...>;
    static_assert((std::is_trivially_copyable_v<std::remove_cvref_t<A>> && ...),
                  "kernel arguments are copied byte for byte");

    static cudaError_t HostStub(A... a) {
        std::size_t offset = 0;
        auto setup = [&offset](const auto& v) {
            offset = AlignUp(offset, alignof(decltype(v)));
            cudaSetupArgument(&v, sizeof v, offset);
            offset += sizeof v;
        };
        (setup(a), ...);
        return cudaLaunch(StubAddress());
    }
    static const void* StubAddress() { return reinterpret_cast<const void*>(&HostStub); }

    static void Entry(const unsigned char* args);
    static void Body(const void* t);
    static void Block(const void* t, dim3 size);
};

// Defined apart from the class, so that they are not inline: a kernel file
// that instantiates them (QN_KERNEL_HOST_CODE) compiles the thread loop with
// the kernel's body in view, and every other file takes that one.
template <class... A, void (*K)(A...)>
void KernelStub<K>::Entry(const unsigned char* args) {
    Args t{};
    std::size_t offset = 0;
    std::apply(
        [&](auto&... e) {
            ((offset = AlignUp(offset, alignof(decltype(e))), std::memcpy(&e, args + offset, sizeof e),
              offset += sizeof e),
             ...);
        },
        t);
    RunGrid(&Body, &t, &Block);
}
template <class... A, void (*K)(A...)>
void KernelStub<K>::Body(const void* t) {
    std::apply(K, *static_cast<const Args*>(t));
}
// Every thread of a block without barriers, x fastest. The arguments are
// copied here first: the kernel's own stores cannot reach the copy, so the
// compiler keeps what the body reads of them out of the loop; the body is
// inlined whole.
template <class... A, void (*K)(A...)>
__attribute__((flatten)) void KernelStub<K>::Block(const void* t, dim3 size) {
    const Args a = *static_cast<const Args*>(t);
    for (unsigned z = 0; z < size.z; ++z)
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x) {
                threadIdx = {x, y, z};
                std::apply(K, a);
            }
}

}  // namespace qn_cuda

// `kernel<<<grid, block, shared>>>(args...)`: configure, then call the host
// stub. A launch that cannot start (a refused configuration, no device, an
// unregistered kernel) is reported here, as cudaGetLastError reports it right
// after a real launch; faults inside the kernel come with the next synchronisation.
template <auto K, class... T>
cudaError_t qnLaunch(dim3 grid, dim3 block, std::size_t sharedBytes, T&&... args) {
    const cudaError_t e = cudaConfigureCall(grid, block, sharedBytes);
    if (e != cudaSuccess) return e;
    return qn_cuda::KernelStub<K>::HostStub(std::forward<T>(args)...);
}

// ---- registration of embedded device code ----
// The module descriptor a plug-in hands to cudaRegisterFatBinary.
struct qnFatBinary {
    const char* name;
};
void** cudaRegisterFatBinary(const qnFatBinary* module);
void cudaUnregisterFatBinary(void** module);
// usesBarriers: the kernel calls __syncthreads, so each of its blocks runs its
// threads as cooperating fibres.
void cudaRegisterFunction(void** module, const void* hostStub, const char* deviceName, qn_cuda::KernelEntry entry,
                          int usesBarriers);
void cudaRegisterTexture(void** module, const textureReference* tex, const char* name, int dim, int normalizedRead,
                         int ext);
void cudaRegisterVar(void** module, void* hostVar, const char* name, std::size_t size, int constant);

template <auto K>
void qnRegisterKernel(void** module, const char* name, bool usesBarriers = false) {
    cudaRegisterFunction(module, qn_cuda::KernelStub<K>::StubAddress(), name, &qn_cuda::KernelStub<K>::Entry,
                         usesBarriers ? 1 : 0);
}

// ---- device code built-ins ----
// A kernel is not exported: nothing outside its library can take its place,
// so the stand-in's thread loop may run its body inlined.
#define __global__ __attribute__((visibility("hidden")))
#define __host__
#define __device__
#define __forceinline__ __attribute__((always_inline))
#define __constant__
// One instance per worker thread of the launch; a worker runs its blocks one
// after another, so every block sees its own copy for its whole life.
#define __shared__ static thread_local
// `extern __shared__ T name[]`: the launch's dynamic shared memory.
#define QN_DYNAMIC_SHARED(T, name) T* name = static_cast<T*>(::qn_cuda::dynamicShared)


namespace qn_cuda {
// The dynamic shared memory of the block the calling thread runs (null
// outside a launch); read by every thread of a kernel, so kept inline.
extern QN_CUDA_TLS void* dynamicShared;
void SyncThreads();
void* DynamicShared();
void ReportUnboundTexture(const textureReference* tex);

inline int TexelIndex(float c, std::size_t size) {
    if (!(c >= 0.0f)) return 0;  // negative or NaN: the first texel (clamp)
    const float last = static_cast<float>(size - 1);
    return c >= last ? static_cast<int>(size - 1) : static_cast<int>(c);
}
template <class T>
inline T Texel(const cudaArray* a, int x, int y) {
    T v;
    std::memcpy(&v, a->data + (static_cast<std::size_t>(y) * a->width + static_cast<std::size_t>(x)) * sizeof(T),
                sizeof(T));
    return v;
}
}  // namespace qn_cuda

// Point sampling with clamp addressing, elements as stored.
template <class T>
inline T tex2D(const texture<T, 2, cudaReadModeElementType>& tex, float x, float y) {
    const cudaArray* a = tex.qnBound;
    if (!a) {
        qn_cuda::ReportUnboundTexture(&tex);
        return T{};
    }
    if (tex.normalized) {
        x *= static_cast<float>(a->width);
        y *= static_cast<float>(a->height);
    }
    return qn_cuda::Texel<T>(a, qn_cuda::TexelIndex(std::floor(x), a->width),
                             qn_cuda::TexelIndex(std::floor(y), a->height));
}

// 8-bit elements read as 0..1 floats; point or linear filtering, clamp addressing.
inline float4 tex2D(const texture<uchar4, 2, cudaReadModeNormalizedFloat>& tex, float x, float y) {
    const cudaArray* a = tex.qnBound;
    if (!a) {
        qn_cuda::ReportUnboundTexture(&tex);
        return {};
    }
    if (tex.normalized) {
        x *= static_cast<float>(a->width);
        y *= static_cast<float>(a->height);
    }
    auto norm = [](uchar4 c) {
        return float4{c.x / 255.0f, c.y / 255.0f, c.z / 255.0f, c.w / 255.0f};
    };
    if (tex.filterMode == cudaFilterModePoint)
        return norm(qn_cuda::Texel<uchar4>(a, qn_cuda::TexelIndex(std::floor(x), a->width),
                                           qn_cuda::TexelIndex(std::floor(y), a->height)));
    // Linear: texel centres sit at i + 0.5. The weights are 9-bit fixed
    // point with 8 fraction bits, as the hardware's filter computes them.
    const float xb = x - 0.5f, yb = y - 0.5f;
    const float fx = std::floor(xb), fy = std::floor(yb);
    const float ax = std::nearbyint((xb - fx) * 256.0f) / 256.0f, ay = std::nearbyint((yb - fy) * 256.0f) / 256.0f;
    const int x0 = qn_cuda::TexelIndex(fx, a->width), x1 = qn_cuda::TexelIndex(fx + 1.0f, a->width);
    const int y0 = qn_cuda::TexelIndex(fy, a->height), y1 = qn_cuda::TexelIndex(fy + 1.0f, a->height);
    const float4 p00 = norm(qn_cuda::Texel<uchar4>(a, x0, y0)), p10 = norm(qn_cuda::Texel<uchar4>(a, x1, y0));
    const float4 p01 = norm(qn_cuda::Texel<uchar4>(a, x0, y1)), p11 = norm(qn_cuda::Texel<uchar4>(a, x1, y1));
    auto mix = [&](float c00, float c10, float c01, float c11) {
        return (1 - ax) * (1 - ay) * c00 + ax * (1 - ay) * c10 + (1 - ax) * ay * c01 + ax * ay * c11;
    };
    return {mix(p00.x, p10.x, p01.x, p11.x), mix(p00.y, p10.y, p01.y, p11.y), mix(p00.z, p10.z, p01.z, p11.z),
            mix(p00.w, p10.w, p01.w, p11.w)};
}

inline void __syncthreads() { qn_cuda::SyncThreads(); }

// The fast hardware forms of the math library, at full precision here.
inline float __fdividef(float a, float b) { return a / b; }
inline float __sinf(float a) { return std::sin(a); }
inline float __cosf(float a) { return std::cos(a); }
inline float __expf(float a) { return std::exp(a); }
inline float __logf(float a) { return std::log(a); }
inline float __log2f(float a) { return std::log2(a); }
inline float __powf(float a, float b) { return std::pow(a, b); }
inline float __saturatef(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }

// Float to integer as the hardware converts in device code: toward zero,
// saturating at the ends of the type, NaN giving 0. (A plain cast of an
// out-of-range float is undefined on the host, so device code uses these.)
inline int __float2int_rz(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}
inline unsigned int __float2uint_rz(float v) {
    if (!(v > 0.0f)) return 0u;  // negative or NaN
    if (v >= 4294967296.0f) return 4294967295u;
    return static_cast<unsigned int>(v);
}
