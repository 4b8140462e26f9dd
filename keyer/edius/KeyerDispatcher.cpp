#include "KeyerDispatcher.h"

#include "EdiusRenderContext.h"
#include "KeyDriver.h"
#include "win_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Passed to both drivers; neither reads it.
constexpr std::int32_t kDriverReserved = 0;

std::int32_t NoDeviceReady(std::int32_t* status) {
    if (status) *status = 2;  // no device
    return 0;
}
std::int32_t NoDeviceMemory(std::int32_t* status) {
    if (status) *status = 2;
    return 1;
}
std::int32_t NoDeviceBuffers(edius_gpu::CUDA_BUFFER_Param*) { return edius_gpu::kFrontFailed; }
std::int32_t NoDeviceKey(COMPOSE_GREEN_Param*, std::int32_t*, std::int32_t, edius_gpu::CUDA_BUFFER_Param*, double*) {
    return edius_gpu::kFrontFailed;
}

// B, G, R, A ↔ A, R, G, B: the four bytes of every pixel reversed.
void ReverseBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        const std::uint8_t b0 = src[i], b1 = src[i + 1], b2 = src[i + 2], b3 = src[i + 3];
        dst[i] = b3;
        dst[i + 1] = b2;
        dst[i + 2] = b1;
        dst[i + 3] = b0;
    }
}

// The lock of a frame that chose the GPU, held until MakeMask returns.
class GpuLockScope {
public:
    explicit GpuLockScope(CRITICAL_SECTION* lock) : lock_(lock) {
        if (lock_) EnterCriticalSection(lock_);
    }
    ~GpuLockScope() {
        if (lock_) LeaveCriticalSection(lock_);
    }
    GpuLockScope(const GpuLockScope&) = delete;
    GpuLockScope& operator=(const GpuLockScope&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

// A value of the key block: the conversion's result truncated toward zero and
// held to what the key accepts. Settings inside their dialog ranges convert to
// values inside these bounds; a stored setting outside its range keys as the
// nearest value the key accepts.
std::uint16_t Field(double v, double lo, double hi) { return static_cast<std::uint16_t>(std::clamp(std::trunc(v), lo, hi)); }

// Bounds of the sizes for a frame whose larger side is `side` pixels. A box blur
// whose radius reaches across the frame averages the whole frame whatever the
// radius, and a contraction has spread as far as it can after twice the larger
// side in passes (a step each pass, the diagonal ones on every other pass), so
// a stored size beyond these gives the same matte as the bound, without the
// time. The bounds never fall below the dialog's maximum, and all fit the block's
// 16-bit fields.
double RadiusBound(double side, double dialogMax) { return std::min(std::max(side, dialogMax), 65535.0); }
}  // namespace

namespace edius_gpu {
const Library& NoDevice() {
    static const Library library{&NoDeviceReady, &NoDeviceMemory, &NoDeviceBuffers, &NoDeviceBuffers, &NoDeviceKey};
    return library;
}
}  // namespace edius_gpu

bool BgraBuffer::Allocate(std::int32_t width, std::int32_t height) {
    Release();
    if (width <= 0 || height <= 0) return false;
    pixels = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<std::size_t>(width) * height * 4));
    if (!pixels) return false;
    rowBytes = width * 4;
    return true;
}

void BgraBuffer::Release() {
    if (pixels) HeapFree(GetProcessHeap(), 0, pixels);
    pixels = nullptr;
    rowBytes = 0;
}

KeyerDispatcher::KeyerDispatcher(const edius_gpu::Library& gpu) : m_gpu(gpu) {}

KeyerDispatcher::~KeyerDispatcher() {
    if (m_bInitialized) DeleteCriticalSection(&m_lock);
}

KeyerDispatcher& KeyerDispatcher::Instance() {
    static KeyerDispatcher instance(edius_gpu::DeviceLibrary());
    return instance;
}

int KeyerDispatcher::Init() {
    std::call_once(m_init, [this] {
        m_bInitialized = true;
        m_bCudaReady = false;
        InitializeCriticalSection(&m_lock);
        std::int32_t status = 4;
        std::int32_t result = 1;
        try {
            result = m_gpu.IsCudaReady(&status);
        } catch (...) {
            result = 1;
        }
        m_bCudaReady = result == 0 && status == edius_gpu::kReady;
    });
    return 1;
}

COMPOSE_GREEN_Param KeyerDispatcher::FillBlock(const KeyerJob& job) {
    COMPOSE_GREEN_Param p{};
    p.nW = static_cast<std::uint16_t>(job.nW);
    p.nH = static_cast<std::uint16_t>(job.nH);
    p.R1 = p.R2 = job.R;
    p.G1 = p.G2 = job.G;
    p.B1 = p.B2 = job.B;
    // In double throughout, as the conversions are given: no setting overflows.
    p.nBGRange1 = p.nBGRange2 = Field(job.nScreenGain * 30.0 / 100 + 0.5, 0, 30);
    p.nShadow1 = p.nShadow2 = Field(job.nShadow * 100.0 / 100 + 0.5, 0, 100);
    p.nHueSkin1 = p.nHueSkin2 = Field((job.nHueSkin + 50.0) * 0.5 + 120.5, 120, 170);
    p.nHueBlue1 = p.nHueBlue2 = Field((job.nHueBlue + 50.0) * 0.8 + 250.5, 250, 330);
    p.nDespillGray1 = p.nDespillGray2 = Field(job.nDespillGray * 100.0 / 100 + 0.5, 0, 100);
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = Field(job.nDespillSkin * 50.0 / 100 + 0.5, 0, 50);
    p.nDespillHueBlue1 = p.nDespillHueBlue2 = Field(job.nDespillBlue * 50.0 / 100 + 0.5, 0, 50);
    const double side = std::max(job.nW, job.nH);
    if (job.bDeBlocking) p.nChromaBlur = Field(job.nDeBlockValue / job.dScale + 0.5, 0, RadiusBound(side, 10));
    if (job.bEdgeContract) {
        p.nContractMask = Field(job.nContractMask + 0.5, 0, RadiusBound(2 * side, 10));
        p.nContractThreshold = Field(job.nContractThreshold + 0.5, 0, 255);
    }
    p.bDeleteIrregular = job.bSmoothBG ? 1 : 0;
    if (job.bEdgeBlur) {
        p.nMaskBlurRadius = Field(job.nMaskBlurRadius / job.dScale + 0.5, 0, RadiusBound(side, 100));
        p.nMaskBlurValue = Field(job.nMaskBlurValue + 0.5, 0, 100);
    }
    return p;
}

bool KeyerDispatcher::PrepareCuda(edius_gpu::CUDA_BUFFER_Param& buffers, const KeyerJob& job) {
    if (!m_bCudaReady) return false;
    std::int32_t status = edius_gpu::kMemoryShort;
    std::int32_t result;
    try {
        result = m_gpu.IsCudaGlobalMemorySufficient(&status);
    } catch (...) {
        result = 1;
    }
    if (result != 0) {
        m_bCudaReady = false;
        return false;
    }
    if (status == edius_gpu::kMemoryShort) return false;  // this frame on the CPU; the next asks again
    if (status != edius_gpu::kMemoryEnough) {
        m_bCudaReady = false;
        return false;
    }
    buffers.nW = job.nW;
    buffers.nH = job.nH;
    buffers.nNextLineIn = buffers.nNextLineOut = -1;
    try {
        result = m_gpu.InitializeCuda(&buffers);
    } catch (...) {
        result = edius_gpu::kFrontFailed;
    }
    if (result == edius_gpu::kFrontDone) return true;
    m_bCudaReady = false;
    // What was made before the failure goes back to the device.
    try {
        m_gpu.FinalizeCuda(&buffers);
    } catch (...) {
    }
    return false;
}

bool KeyerDispatcher::KeyOnGpu(const KeyerJob& job, const COMPOSE_GREEN_Param& block, BgraBuffer& work) {
    edius_gpu::CUDA_BUFFER_Param buffers{};
    if (!PrepareCuda(buffers, job)) return false;
    const std::size_t pixels = static_cast<std::size_t>(job.nW) * job.nH;
    ReverseBytes(job.pSrc, work.pixels, pixels);  // the GPU library reads A, R, G, B
    COMPOSE_GREEN_Param gpuBlock = block;
    gpuBlock.pOrg = work.pixels;
    gpuBlock.pDst = job.pDst;
    std::int32_t rowLengths[2] = {-1, -1};
    double context = -1.0;
    std::int32_t result;
    try {
        result = m_gpu.MakeMaskGreenBack32bit_for_CUDA(&gpuBlock, rowLengths, kDriverReserved, &buffers, &context);
    } catch (...) {
        result = MakeMask_Failed;
    }
    if (result != MakeMask_Done) {
        m_bCudaReady = false;  // silent: the CPU keys this frame and every later one
        try {
            m_gpu.FinalizeCuda(&buffers);
        } catch (...) {
        }
        return false;
    }
    ReverseBytes(job.pDst, job.pDst, pixels);
    try {
        if (m_gpu.FinalizeCuda(&buffers) != edius_gpu::kFrontDone) m_bCudaReady = false;
    } catch (...) {
        m_bCudaReady = false;
    }
    return true;  // the frame keeps the GPU result
}

bool KeyerDispatcher::RunCpu(const KeyerJob& job, COMPOSE_GREEN_Param block) {
    const std::size_t bytes = static_cast<std::size_t>(block.nW) * block.nH * 4;
    auto atMostOne = [](std::uint8_t v) { return v / 255.0 * 255.0 <= 1.0; };
    if (job.nView == 2 || (atMostOne(job.R) && atMostOne(job.G) && atMostOne(job.B))) {
        std::memcpy(block.pDst, block.pOrg, bytes);
        return true;
    }
    COMPOSE_Options options{0};
    return QUENDREL_MakeMaskGreenBack32bit(&block, &options, kDriverReserved) == MakeMask_Done;
}

bool KeyerDispatcher::MakeMask(const KeyerJob& job) {
    BgraBuffer work;
    if (!work.Allocate(job.nW, job.nH)) {
        ShowPluginError(u"There is not enough free memory.");
        return false;
    }
    const bool gpu = job.bGpuOn && m_bCudaReady && (job.R > 1 || job.G > 1 || job.B > 1);
    GpuLockScope lock(gpu ? &m_lock : nullptr);
    COMPOSE_GREEN_Param block = FillBlock(job);
    const std::size_t pixels = static_cast<std::size_t>(job.nW) * job.nH;

    if (!gpu || !KeyOnGpu(job, block, work)) {
        std::memcpy(work.pixels, job.pSrc, pixels * 4);
        block.pOrg = work.pixels;
        block.pDst = job.pDst;
        if (!RunCpu(job, block)) {
            ShowPluginError(u"QUENDREL failed. There is not enough free memory.");
            return false;
        }
    }
    MergeSourceAlpha(job.pSrc, job.pDst, pixels);
    ClipAlpha(job.pDst, pixels, job.nClipBlack, job.nClipWhite);
    if (job.nView == 1) ShowMatte(job.pDst, pixels);
    return true;
}

void MergeSourceAlpha(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        if (src[i + 3] == 0)
            std::memcpy(dst + i, src + i, 4);  // transparent in the source: the source pixel as it is
        else
            dst[i + 3] = std::min(src[i + 3], dst[i + 3]);
    }
}

void ClipAlpha(std::uint8_t* dst, std::size_t pixels, std::int32_t clipBlack, std::int32_t clipWhite) {
    if (!(clipBlack >= 0.01 || clipWhite <= 99.9)) return;
    // 64 bits: a stored percentage far outside 0..100 maps by the same rule.
    std::int64_t lo = static_cast<std::int64_t>(clipBlack * 255.0 / 100 + 0.5);
    const std::int64_t hi = static_cast<std::int64_t>(clipWhite * 255.0 / 100 + 0.5);
    if (lo == hi) ++lo;
    const float scale = 255.0f / static_cast<float>(hi - lo);
    for (std::size_t i = 3; i < pixels * 4; i += 4) {
        const std::int64_t a = dst[i];
        std::int32_t v;
        if (a <= lo)
            v = 0;
        else if (a >= hi)
            v = 255;
        else
            v = static_cast<std::int32_t>(scale * static_cast<float>(a - lo));
        dst[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

void ShowMatte(std::uint8_t* dst, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        dst[i] = dst[i + 1] = dst[i + 2] = dst[i + 3];
        dst[i + 3] = 255;
    }
}
