// The stand-in's internal state: device configuration, live device memory,
// registered code, the launch being set up and the faults found. Private to
// platform/cuda.
#pragma once
#include "cuda_runtime.h"
#include "qn_cuda_device.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qn_cuda {

constexpr std::size_t kRedZoneSize = 4096;  // guard bytes either side of a linear allocation
constexpr unsigned char kRedZoneByte = 0xFD;
constexpr unsigned char kFreshByte = 0xCD;  // device memory is not cleared by cudaMalloc
constexpr std::size_t kMaxArgumentBytes = 4096;

struct Allocation {
    unsigned char* raw;  // red zone, the allocation, red zone
    std::size_t size;
};

struct Module {
    RegisteredModule info;
    void* handle = nullptr;  // the address of this field is the module handle
};

struct FunctionRecord {
    Module* module;
    std::string name;
    KernelEntry entry;
    bool usesBarriers;
};
struct TextureRecord {
    Module* module;
    std::string name;
};
struct VariableRecord {
    Module* module;
    std::string name;
    std::size_t size;
};

struct PendingLaunch {
    bool configured = false;
    dim3 grid, block;
    std::size_t sharedBytes = 0;
    std::vector<unsigned char> args;
};

struct RunningLaunch {
    const FunctionRecord* function = nullptr;
    dim3 grid, block;
    std::size_t sharedBytes = 0;
    unsigned workerThreads = 0;
};

struct State {
    std::mutex mutex;  // every runtime call; held for the whole of a launch
    bool environmentLoaded = false;
    DeviceConfig config;
    std::size_t calls[static_cast<int>(Call::Count_)] = {};
    int failAt[static_cast<int>(Call::Count_)] = {};
    int sinceArmed[static_cast<int>(Call::Count_)] = {};
    void (*thrower[static_cast<int>(Call::Count_)])() = {};

    std::map<std::uintptr_t, Allocation> allocations;  // by user address
    std::map<cudaArray*, std::size_t> arrays;          // bytes of each
    // The thread that made each live allocation and array, and the calls made
    // by one thread while another's device memory was live.
    std::map<const void*, std::thread::id> owners;
    std::size_t overlappingCalls = 0;

    std::vector<std::unique_ptr<Module>> modules;
    std::unordered_map<const void*, FunctionRecord> functions;  // by host stub
    std::map<const textureReference*, TextureRecord> textures;
    std::map<const void*, VariableRecord> variables;

    PendingLaunch pending;
    RunningLaunch running;
    unsigned workerThreads = 0;  // 0 = the hardware's

    cudaError_t lastError = cudaSuccess;
    cudaError_t pendingError = cudaSuccess;  // found during a launch, reported by the next synchronisation
    // A fault inside a kernel leaves the context unusable: every later call
    // that needs the device reports it until cudaDeviceReset.
    cudaError_t stickyError = cudaSuccess;
    std::atomic<bool> kernelFault{false};

    std::mutex faultMutex;
    std::vector<std::string> faults;

    void LoadEnvironment();
    void EnsureLoaded();
    bool Inject(Call kind);
    void NoteCaller();
    cudaError_t Fail(cudaError_t e);
    // A launch that did not run: returned now and, like a fault inside a
    // kernel, reported by the next synchronisation.
    cudaError_t FailLaunch(cudaError_t e);
    void AddFault(const std::string& text);
    std::size_t UsedBytes() const;
    std::size_t FreeBytes() const;
    const Allocation* Find(const void* p, std::size_t count) const;
    bool IsDevice(const void* p) const;
    void CheckRedZones(const char* after);
};

State& TheState();

}  // namespace qn_cuda
