// The keyer filter's one process-wide key object: picks the GPU or the CPU for a
// frame, serialises all GPU work, falls back to the CPU (and leaves the GPU off for
// good) when the GPU fails, and finishes the keyed image: the source-alpha merge,
// Clip Black / Clip White and the Matte view.
#pragma once
#include "EdiusGpu.h"
#include "KeyParams.h"
#include "win_sync.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// A working image: packed rows of 4 bytes a pixel, B, G, R, A, from the heap.
struct BgraBuffer {
    std::uint8_t* pixels = nullptr;
    std::int32_t rowBytes = 0;

    BgraBuffer() = default;
    ~BgraBuffer() { Release(); }
    BgraBuffer(const BgraBuffer&) = delete;
    BgraBuffer& operator=(const BgraBuffer&) = delete;

    // Frees the old pixels and takes width × height pixels (not cleared); false (both
    // fields 0) when the heap has none.
    bool Allocate(std::int32_t width, std::int32_t height);
    void Release();
};

// One frame to key; built by the render, only read by the dispatcher.
struct KeyerJob {
    bool bGpuOn;
    double dScale;
    std::uint8_t* pDst;       // nW × nH packed B, G, R, A pixels
    const std::uint8_t* pSrc; // the same; must not overlap pDst
    std::int32_t nW, nH;
    std::int32_t nView;       // 0 Result, 1 Matte, 2 Source
    std::uint8_t R, G, B;
    bool bSmoothBG;
    std::int32_t nShadow;
    std::int32_t nClipBlack, nClipWhite;
    bool bDeBlocking;
    std::int32_t nDeBlockValue;
    bool bEdgeContract;
    std::int32_t nContractMask, nContractThreshold;
    bool bEdgeBlur;
    std::int32_t nMaskBlurRadius, nMaskBlurValue;
    std::int32_t nHueSkin, nHueBlue;
    std::int32_t nDespillGray, nDespillSkin, nDespillBlue;
    std::int32_t nScreenGain;
};

class KeyerDispatcher {
public:
    explicit KeyerDispatcher(const edius_gpu::Library& gpu = edius_gpu::NoDevice());
    // The lock goes when the filter file is unloaded, after the host has released
    // every object of it (and so has no frame in flight).
    ~KeyerDispatcher();
    KeyerDispatcher(const KeyerDispatcher&) = delete;
    KeyerDispatcher& operator=(const KeyerDispatcher&) = delete;

    // The process-wide dispatcher of the filter file.
    static KeyerDispatcher& Instance();

    // One-time set-up: the lock and the device check; later calls do nothing. Returns 1.
    int Init();
    // Keys job.pSrc into job.pDst; false (after an error box) when nothing could be keyed.
    bool MakeMask(const KeyerJob& job);
    // The CPU key of one frame.
    bool RunCpu(const KeyerJob& job, COMPOSE_GREEN_Param block);
    // Memory check and device buffers for one GPU frame.
    bool PrepareCuda(edius_gpu::CUDA_BUFFER_Param& buffers, const KeyerJob& job);

    bool CudaReady() const { return m_bCudaReady.load(); }

    // The key parameter block of a job (the buffers left for the caller).
    static COMPOSE_GREEN_Param FillBlock(const KeyerJob& job);

private:
    bool KeyOnGpu(const KeyerJob& job, const COMPOSE_GREEN_Param& block, BgraBuffer& work);

    const edius_gpu::Library& m_gpu;
    std::once_flag m_init;
    bool m_bInitialized = false;
    CRITICAL_SECTION m_lock{};
    // Read without the lock when a frame chooses; only ever goes from true to false.
    std::atomic<bool> m_bCudaReady{false};
};

// The three finishing steps, in this order, on nW × nH packed pixels.
void MergeSourceAlpha(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels);
void ClipAlpha(std::uint8_t* dst, std::size_t pixels, std::int32_t clipBlack, std::int32_t clipWhite);
void ShowMatte(std::uint8_t* dst, std::size_t pixels);
