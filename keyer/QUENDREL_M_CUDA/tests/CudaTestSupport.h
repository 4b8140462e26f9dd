// Shared fixture of the GPU key path tests: a simulated device that every
// test starts with and must leave without device memory or access faults.
#pragma once
#include "cuda_runtime.h"
#include "qn_cuda_device.h"

#include <gtest/gtest.h>

#include <vector>

// Steps a stored value may move in the build of the kernels with fused
// multiply-adds: one rounding of a * b + c in place of two. That build's
// kernels cannot run on a processor without them: its tests skip themselves.
#ifdef QN_FUSED_KERNELS
inline constexpr int kFusedRoundingSteps = 1;
inline bool KernelsRunHere() { return __builtin_cpu_supports("fma"); }
#else
inline constexpr int kFusedRoundingSteps = 0;
inline bool KernelsRunHere() { return true; }
#endif

class SimulatedDevice : public ::testing::Test {
protected:
    static constexpr std::size_t kTotal = std::size_t{4} << 30;
    void SetUp() override {
        if (!KernelsRunHere()) GTEST_SKIP() << "this processor has no fused multiply-add";
        qn_cuda::ResetDevice();
        qn_cuda::SetDevice({1, kTotal, kTotal});
    }
    void TearDown() override {
        EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << "device memory left behind";
        const auto faults = qn_cuda::TakeFaults();
        EXPECT_TRUE(faults.empty()) << faults.front();
        qn_cuda::ResetDevice();
    }
};

// A device copy of a host image, freed with the object.
template <class Px>
class DeviceImage {
public:
    DeviceImage(const std::vector<Px>& host, int w, int h) : w_(w), h_(h) {
        void* p = nullptr;
        EXPECT_EQ(cudaMalloc(&p, host.size() * sizeof(Px)), cudaSuccess);
        data_ = static_cast<Px*>(p);
        EXPECT_EQ(cudaMemcpy(data_, host.data(), host.size() * sizeof(Px), cudaMemcpyHostToDevice), cudaSuccess);
        const cudaChannelFormatDesc desc = cudaCreateChannelDesc<Px>();
        EXPECT_EQ(cudaMallocArray(&array_, &desc, w, h), cudaSuccess);
        EXPECT_EQ(cudaMallocArray(&array2_, &desc, w, h), cudaSuccess);
    }
    ~DeviceImage() {
        cudaFree(data_);
        cudaFreeArray(array_);
        cudaFreeArray(array2_);
    }
    DeviceImage(const DeviceImage&) = delete;
    DeviceImage& operator=(const DeviceImage&) = delete;
    Px* data() const { return data_; }
    cudaArray* array() const { return array_; }
    cudaArray* array2() const { return array2_; }
    std::vector<Px> Download() const {
        std::vector<Px> out(static_cast<std::size_t>(w_) * h_);
        EXPECT_EQ(cudaMemcpy(out.data(), data_, out.size() * sizeof(Px), cudaMemcpyDeviceToHost), cudaSuccess);
        return out;
    }

private:
    int w_, h_;
    Px* data_ = nullptr;
    cudaArray* array_ = nullptr;
    cudaArray* array2_ = nullptr;
};
