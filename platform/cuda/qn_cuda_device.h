// The host side of the GPU stand-in: what tests and host front ends use to set
// the simulated device up, to make its calls fail, and to look at its accounts.
//
// Unset, there is no device. The environment configures one at first use:
//   QN_CUDA_DEVICE_COUNT   number of devices (0 = none)
//   QN_CUDA_TOTAL_MEMORY   bytes (decimal or 0x...; default 4 GiB)
//   QN_CUDA_FREE_MEMORY    bytes free before anything is allocated (default: the total)
//   QN_CUDA_FAIL           calls to fail, "kind:n[,kind:n...]", e.g. "malloc:3,memgetinfo:1"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qn_cuda {

struct DeviceConfig {
    int count = 0;
    std::size_t totalMemory = 0;
    std::size_t freeMemory = 0;  // free while nothing of ours is allocated
};

// Runtime calls by kind, for counting and fault injection.
enum class Call {
    DeviceCount,
    MemGetInfo,
    Malloc,
    Free,
    Memset,
    Memcpy,
    MallocArray,
    FreeArray,
    MemcpyToArray,
    MemcpyToSymbol,
    BindTexture,
    UnbindTexture,
    Launch,
    Synchronize,
    Count_
};
const char* CallName(Call kind);  // the name QN_CUDA_FAIL uses

// Replaces the device configuration. Allocations stay as they are.
void SetDevice(const DeviceConfig& config);
// Free memory as other users of the device leave it (ours is subtracted).
void SetFreeMemory(std::size_t bytes);
// Back to the environment's configuration; clears failures, counts and faults.
void ResetDevice();

// The n-th call of this kind from now (1 = the next) fails.
void FailNthCall(Call kind, int n);
// The n-th call of this kind from now calls `thrower` instead, which is to
// throw: an allocation of the host failing inside the runtime.
void ThrowOnNthCall(Call kind, int n, void (*thrower)());
void ClearFailures();
std::size_t CallCount(Call kind);  // calls made since the last ResetDevice
// Calls (of the kinds above) that one thread made while device memory that
// another thread had allocated was live: two threads driving the device at
// once. Counted since the last ResetDevice.
std::size_t OverlappingCalls();

// Device memory of ours: linear allocations and arrays.
std::size_t LiveAllocations();
std::size_t LiveDeviceBytes();
// Bytes of the live linear allocation that starts at devPtr; 0 when none does.
std::size_t AllocationSize(const void* devPtr);

// Access errors found so far (out-of-bounds writes, copies outside an
// allocation, unbound textures, misuse of barriers), oldest first; taking them clears them.
std::vector<std::string> TakeFaults();

// Registered device code, in registration order.
struct RegisteredModule {
    std::string name;
    bool registered = true;  // false once unregistered
    std::vector<std::string> functions, textures, variables;
};
std::vector<RegisteredModule> Modules();

// Number of OS threads a launch may spread its blocks over (default: the hardware's).
void SetWorkerThreads(unsigned count);

}  // namespace qn_cuda
