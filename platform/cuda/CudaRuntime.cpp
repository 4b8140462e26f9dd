// The runtime calls of the GPU stand-in: device state, memory, arrays,
// textures, symbols, registration and the launch sequence. Kernel execution
// itself is in Grid.cpp.
#include "CudaState.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qn_cuda {

namespace {

// Returns fallback for null or empty text, or when anything trails the number. Base 0 lets
// strtoull take decimal, 0x hex or leading-0 octal, so "0x1000" gives 4096 while "12MB" gives
// fallback.
std::size_t ParseSize(const char* text, std::size_t fallback) {
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    return (end && *end == '\0') ? static_cast<std::size_t>(v) : fallback;
}

}  // namespace

// Created on first use from whichever thread gets there first, through the one-time initialisation
// of a function-local static.
State& TheState() {
    static State* state = new State;  // never destroyed: static destructors of plug-ins still call in
    return *state;
}

// Without QN_CUDA_DEVICE_COUNT the count is 0, so every call that needs a device fails with
// cudaErrorNoDevice. Total memory defaults to 4 << 30 bytes, and free memory defaults to the
// total. Every armed failure and thrower is cleared before QN_CUDA_FAIL is read.
void State::LoadEnvironment() {
    config = DeviceConfig{};
    config.count = static_cast<int>(ParseSize(std::getenv("QN_CUDA_DEVICE_COUNT"), 0));
    config.totalMemory = ParseSize(std::getenv("QN_CUDA_TOTAL_MEMORY"), std::size_t{4} << 30);
    config.freeMemory = ParseSize(std::getenv("QN_CUDA_FREE_MEMORY"), config.totalMemory);
    for (auto& f : failAt) f = 0;
    for (auto& c : sinceArmed) c = 0;
    for (auto& t : thrower) t = nullptr;
    // QN_CUDA_FAIL is a comma-separated list of name:n items, such as "malloc:3,launch:1", each
    // arming the nth call of that kind. Items without a colon or with an unknown name are skipped.
    // atoi gives 0 for a non-number, which arms nothing.
    if (const char* spec = std::getenv("QN_CUDA_FAIL")) {
        std::string s(spec);
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::size_t comma = s.find(',', pos);
            if (comma == std::string::npos) comma = s.size();
            const std::string item = s.substr(pos, comma - pos);
            const std::size_t colon = item.find(':');
            if (colon != std::string::npos) {
                const std::string name = item.substr(0, colon);
                const int n = std::atoi(item.c_str() + colon + 1);
                // Names are compared with CallName, so they must use its lower-case spelling.
                for (int k = 0; k < static_cast<int>(Call::Count_); ++k)
                    if (name == CallName(static_cast<Call>(k))) failAt[k] = n;
            }
            pos = comma + 1;
        }
    }
    // Set only after parsing, so a later EnsureLoaded does not parse again and overwrite settings
    // made through SetDevice or FailNthCall.
    environmentLoaded = true;
}

void State::EnsureLoaded() {
    if (!environmentLoaded) LoadEnvironment();
}

// Counts the call and tells whether an injected failure hits it.
bool State::Inject(Call kind) {
    EnsureLoaded();
    const int k = static_cast<int>(kind);
    ++calls[k];
    NoteCaller();
    // sinceArmed counts only from the arming, so FailNthCall(kind, 2) hits the second call after
    // it, whatever came before. failAt drops back to 0, so the failure fires once.
    if (failAt[k] > 0 && ++sinceArmed[k] == failAt[k]) {
        failAt[k] = 0;
        // The thrower is cleared before it runs, so it cannot fire twice. The caller holds the
        // state mutex in a lock_guard, which releases it as the exception unwinds; true is then
        // never returned.
        if (void (*t)() = thrower[k]) {
            thrower[k] = nullptr;
            t();
        }
        return true;
    }
    return false;
}

// Counts this call as overlapping when any live allocation or array was made by another thread.
// The scan stops at the first such owner, so one call adds at most one.
void State::NoteCaller() {
    const std::thread::id me = std::this_thread::get_id();
    for (const auto& [memory, owner] : owners)
        if (owner != me) {
            ++overlappingCalls;
            return;
        }
}

// Records e as the last error unless it is cudaSuccess, then hands it back so callers can write
// return s.Fail(...).
cudaError_t State::Fail(cudaError_t e) {
    if (e != cudaSuccess) lastError = e;
    return e;
}

// A launch error is also kept for the next cudaThreadSynchronize, but only the first one: a later
// error does not replace one already pending.
cudaError_t State::FailLaunch(cudaError_t e) {
    if (pendingError == cudaSuccess) pendingError = e;
    return Fail(e);
}

// Faults have their own mutex, so ReportUnboundTexture and TakeFaults reach the list without
// taking the state mutex.
void State::AddFault(const std::string& text) {
    std::lock_guard<std::mutex> lock(faultMutex);
    faults.push_back(text);
}

// Sums the requested sizes of allocations and arrays. Red zones are not counted, so they never
// reduce the free memory reported.
std::size_t State::UsedBytes() const {
    std::size_t used = 0;
    for (const auto& [base, a] : allocations) used += a.size;
    for (const auto& [array, bytes] : arrays) used += bytes;
    return used;
}

// Clamped at 0, because SetFreeMemory can lower the limit below what is already in use, and the
// subtraction would then wrap.
std::size_t State::FreeBytes() const {
    const std::size_t used = UsedBytes();
    return config.freeMemory > used ? config.freeMemory - used : 0;
}

// Finds the allocation holding all of [p, p + count). upper_bound gives the first base above p, so
// the entry before it is the only candidate. For a 100-byte allocation at base B, (B + 90, 10)
// succeeds, (B + 90, 11) fails, and (B + 100, 0) succeeds, since the offset may equal the size.
const Allocation* State::Find(const void* p, std::size_t count) const {
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    auto it = allocations.upper_bound(addr);
    if (it == allocations.begin()) return nullptr;
    --it;
    const Allocation& a = it->second;
    if (addr < it->first || addr - it->first > a.size || count > a.size - (addr - it->first)) return nullptr;
    return &a;
}

// Looser than Find: any address from the nearest base at or below p up to the end of that
// allocation's trailing red zone counts. A pointer just past an allocation is therefore still
// device memory here.
bool State::IsDevice(const void* p) const {
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    auto it = allocations.upper_bound(addr);
    if (it == allocations.begin()) return false;
    --it;
    return addr - it->first < it->second.size + kRedZoneSize;
}

void State::CheckRedZones(const char* after) {
    // Every zone is compared with an intact one in a single call: this runs after
    // every launch and free, over every live allocation.
    static const auto intact = [] {
        // Built once, on the first call, from kRedZoneByte, the byte cudaMalloc fills both zones
        // with.
        std::array<unsigned char, kRedZoneSize> zone;
        zone.fill(kRedZoneByte);
        return zone;
    }();
    for (auto& entry : allocations) {
        const std::uintptr_t base = entry.first;
        Allocation& a = entry.second;
        // A damaged zone is reported once and then refilled, so the next check does not report the
        // same write again. kernelFault is read by cudaLaunch after its own check to make the
        // error sticky.
        auto check = [&](unsigned char* zone, const char* where) {
            if (std::memcmp(zone, intact.data(), kRedZoneSize) == 0) return;
            char text[256];
            std::snprintf(text, sizeof text,
                          "out-of-bounds write %s the %zu-byte device allocation at 0x%" PRIxPTR " (%s)", where,
                          a.size, base, after);
            AddFault(text);
            std::memset(zone, kRedZoneByte, kRedZoneSize);
            pendingError = cudaErrorLaunchFailure;
            kernelFault = true;
        };
        // raw starts the leading zone; the trailing zone begins kRedZoneSize + size bytes later,
        // right after the user bytes.
        check(a.raw, "before");
        check(a.raw + kRedZoneSize + a.size, "after");
    }
}

// These spellings are the names QN_CUDA_FAIL accepts; Count_ matches no call.
const char* CallName(Call kind) {
    switch (kind) {
        case Call::DeviceCount: return "devicecount";
        case Call::MemGetInfo: return "memgetinfo";
        case Call::Malloc: return "malloc";
        case Call::Free: return "free";
        case Call::Memset: return "memset";
        case Call::Memcpy: return "memcpy";
        case Call::MallocArray: return "mallocarray";
        case Call::FreeArray: return "freearray";
        case Call::MemcpyToArray: return "memcpytoarray";
        case Call::MemcpyToSymbol: return "memcpytosymbol";
        case Call::BindTexture: return "bindtexture";
        case Call::UnbindTexture: return "unbindtexture";
        case Call::Launch: return "launch";
        case Call::Synchronize: return "synchronize";
        case Call::Count_: break;
    }
    return "";
}

// Loads the environment first, so that a later first call does not reload it and overwrite this
// configuration.
void SetDevice(const DeviceConfig& config) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.EnsureLoaded();
    s.config = config;
}

void SetFreeMemory(std::size_t bytes) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.EnsureLoaded();
    s.config.freeMemory = bytes;
}

// Rereads the environment, which also disarms every failure and thrower, then zeroes the counters
// and every error. Live allocations, arrays and registrations are kept. The fault mutex is taken
// inside the state mutex, the same order CheckRedZones uses through AddFault.
void ResetDevice() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.LoadEnvironment();
    for (auto& c : s.calls) c = 0;
    s.overlappingCalls = 0;
    s.pendingError = s.lastError = s.stickyError = cudaSuccess;
    std::lock_guard<std::mutex> faultLock(s.faultMutex);
    s.faults.clear();
}

// Arms the nth call of kind from now on: n = 1 fails the very next call, and n <= 0 arms nothing.
void FailNthCall(Call kind, int n) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.EnsureLoaded();
    s.failAt[static_cast<int>(kind)] = n;
    s.sinceArmed[static_cast<int>(kind)] = 0;
}

// As FailNthCall, but the nth call also runs thrower inside Inject, so that call throws instead of
// returning an error.
void ThrowOnNthCall(Call kind, int n, void (*thrower)()) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.EnsureLoaded();
    s.failAt[static_cast<int>(kind)] = n;
    s.sinceArmed[static_cast<int>(kind)] = 0;
    s.thrower[static_cast<int>(kind)] = thrower;
}

// sinceArmed is left as it is; FailNthCall and ThrowOnNthCall reset it when arming again.
void ClearFailures() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& f : s.failAt) f = 0;
    for (auto& t : s.thrower) t = nullptr;
}

// Calls are counted in Inject even when they go on to fail; only ResetDevice zeroes the counts.
std::size_t CallCount(Call kind) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls[static_cast<int>(kind)];
}

std::size_t OverlappingCalls() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.overlappingCalls;
}

// Linear allocations and arrays are counted together.
std::size_t LiveAllocations() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.allocations.size() + s.arrays.size();
}

std::size_t LiveDeviceBytes() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.UsedBytes();
}

// Only an exact base address matches; a pointer inside an allocation gives 0, as does an unknown
// one.
std::size_t AllocationSize(const void* devPtr) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.allocations.find(reinterpret_cast<std::uintptr_t>(devPtr));
    return it == s.allocations.end() ? 0 : it->second.size;
}

// Swaps the list out under the fault mutex, so each fault is handed out once and the list starts
// empty again.
std::vector<std::string> TakeFaults() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.faultMutex);
    std::vector<std::string> out;
    out.swap(s.faults);
    return out;
}

// Unregistered modules are included, since cudaUnregisterFatBinary only clears their registered
// flag.
std::vector<RegisteredModule> Modules() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<RegisteredModule> out;
    for (const auto& m : s.modules) out.push_back(m->info);
    return out;
}

// cudaLaunch copies this count into the RunningLaunch of each later kernel.
void SetWorkerThreads(unsigned count) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.workerThreads = count;
}

void ReportUnboundTexture(const textureReference* tex) {
    State& s = TheState();
    std::string name = "(unregistered)";
    {
        // Registration is finished before kernels run; the table is only read here.
        auto it = s.textures.find(tex);
        if (it != s.textures.end()) name = it->second.name;
    }
    s.AddFault("read of texture " + name + " while no array is bound to it");
    // kernelFault makes cudaLaunch turn the launch error sticky once the kernel returns.
    s.kernelFault = true;
}

}  // namespace qn_cuda

using qn_cuda::Call;
using qn_cuda::State;
using qn_cuda::TheState;

namespace {

// No device: every call that needs one fails.
bool NoDevice(State& s) { return s.config.count <= 0; }

// Why a call that needs the device cannot have it: no device, or a kernel
// fault earlier that no reset has cleared yet. cudaSuccess when it can.
cudaError_t Unusable(State& s) {
    if (NoDevice(s)) return cudaErrorNoDevice;
    return s.stickyError;
}

// Every channel width and the kind must match, so equal total bits in a different layout still
// differ.
bool SameDesc(const cudaChannelFormatDesc& a, const cudaChannelFormatDesc& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.f == b.f;
}

}  // namespace

cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind f) {
    return {x, y, z, w, f};
}

cudaError_t cudaGetDeviceCount(int* count) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The call is counted, and can hit an injected failure, before the pointer is checked.
    if (s.Inject(Call::DeviceCount)) return s.Fail(cudaErrorInitializationError);
    if (!count) return s.Fail(cudaErrorInvalidValue);
    *count = NoDevice(s) ? 0 : s.config.count;
    // With no device, the count is still written as 0 before the error is returned.
    return NoDevice(s) ? s.Fail(cudaErrorNoDevice) : cudaSuccess;
}

cudaError_t cudaMemGetInfo(std::size_t* freeBytes, std::size_t* totalBytes) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::MemGetInfo)) return s.Fail(cudaErrorInitializationError);
    // The device check comes before the null check, so with no device, null pointers still give
    // cudaErrorNoDevice.
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    if (!freeBytes || !totalBytes) return s.Fail(cudaErrorInvalidValue);
    *freeBytes = s.FreeBytes();
    *totalBytes = s.config.totalMemory;
    return cudaSuccess;
}

cudaError_t cudaMalloc(void** devPtr, std::size_t size) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!devPtr) return s.Fail(cudaErrorInvalidValue);
    *devPtr = nullptr;
    // *devPtr was already cleared, so every failure from here on leaves it null.
    if (s.Inject(Call::Malloc)) return s.Fail(cudaErrorMemoryAllocation);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    // Zero-byte requests fail, as does any request larger than what is left after all live
    // allocations and arrays.
    if (size == 0 || size > s.FreeBytes()) return s.Fail(cudaErrorMemoryAllocation);
    // The block holds a red zone, the user bytes, then another red zone. For size 100 it is 100 +
    // 2 * kRedZoneSize bytes, and the pointer handed out is raw + kRedZoneSize.
    auto* raw = static_cast<unsigned char*>(::operator new(size + 2 * qn_cuda::kRedZoneSize, std::nothrow));
    if (!raw) return s.Fail(cudaErrorMemoryAllocation);
    std::memset(raw, qn_cuda::kRedZoneByte, qn_cuda::kRedZoneSize);
    // User bytes start as kFreshByte rather than whatever operator new left there.
    std::memset(raw + qn_cuda::kRedZoneSize, qn_cuda::kFreshByte, size);
    std::memset(raw + qn_cuda::kRedZoneSize + size, qn_cuda::kRedZoneByte, qn_cuda::kRedZoneSize);
    unsigned char* p = raw + qn_cuda::kRedZoneSize;
    // Keyed by the user pointer, not raw, which Find and AllocationSize depend on. raw is kept for
    // the delete and the zone checks.
    s.allocations[reinterpret_cast<std::uintptr_t>(p)] = qn_cuda::Allocation{raw, size};
    // Records the allocating thread for NoteCaller's overlap count.
    s.owners[p] = std::this_thread::get_id();
    *devPtr = p;
    return cudaSuccess;
}

cudaError_t cudaFree(void* devPtr) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::Free)) return s.Fail(cudaErrorUnknown);
    // A null pointer succeeds, but only after the call was counted and could hit an injected
    // failure. There is no device check, so memory can be released with no device or after a
    // kernel fault.
    if (!devPtr) return cudaSuccess;
    auto it = s.allocations.find(reinterpret_cast<std::uintptr_t>(devPtr));
    if (it == s.allocations.end()) {
        s.AddFault("cudaFree of a pointer that is not a live device allocation");
        return s.Fail(cudaErrorInvalidDevicePointer);
    }
    // Runs before the delete, so this block's own zones are still checked while their memory is
    // live.
    s.CheckRedZones("found at cudaFree");
    s.owners.erase(devPtr);
    ::operator delete(it->second.raw);
    s.allocations.erase(it);
    return cudaSuccess;
}

cudaError_t cudaMemset(void* devPtr, int value, std::size_t count) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::Memset)) return s.Fail(cudaErrorUnknown);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    // The whole range must lie inside one allocation, so a range that spills into a red zone fails
    // instead of writing over it.
    if (!s.Find(devPtr, count)) {
        s.AddFault("cudaMemset outside a device allocation");
        return s.Fail(cudaErrorInvalidValue);
    }
    std::memset(devPtr, value, count);
    return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::Memcpy)) return s.Fail(cudaErrorUnknown);
    // A zero-byte copy succeeds before any pointer or device check.
    if (count == 0) return cudaSuccess;
    if (!dst || !src) return s.Fail(cudaErrorInvalidValue);
    // For cudaMemcpyHostToHost or any other kind, both sides count as host, so only the direction
    // check below applies.
    const bool dstDevice = kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice;
    const bool srcDevice = kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice;
    // The no-device and sticky errors stop only copies that touch device memory; a host-to-host
    // copy still runs.
    if (const cudaError_t e = Unusable(s); e && (dstDevice || srcDevice)) return s.Fail(e);
    if ((dstDevice && !s.Find(dst, count)) || (srcDevice && !s.Find(src, count))) {
        s.AddFault("cudaMemcpy outside a device allocation");
        return s.Fail(cudaErrorInvalidValue);
    }
    // A side declared as host must not point into or just past an allocation, as IsDevice judges
    // it.
    if ((!dstDevice && s.IsDevice(dst)) || (!srcDevice && s.IsDevice(src))) {
        s.AddFault("cudaMemcpy with a device pointer given as host memory");
        return s.Fail(cudaErrorInvalidMemcpyDirection);
    }
    // memmove, because a device-to-device copy may overlap within one allocation.
    std::memmove(dst, src, count);
    return cudaSuccess;
}

cudaError_t cudaMallocArray(cudaArray** array, const cudaChannelFormatDesc* desc, std::size_t width,
                            std::size_t height, unsigned int /*flags*/) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!array) return s.Fail(cudaErrorInvalidValue);
    *array = nullptr;
    if (s.Inject(Call::MallocArray)) return s.Fail(cudaErrorMemoryAllocation);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    if (!desc || width == 0) return s.Fail(cudaErrorInvalidValue);
    // The element size comes from the channel bit widths: 8,8,8,8 is 32 bits, or 4 bytes. Widths
    // that do not add up to whole bytes are refused.
    const int bits = desc->x + desc->y + desc->z + desc->w;
    if (bits <= 0 || bits % 8 != 0) return s.Fail(cudaErrorInvalidChannelDescriptor);
    // A height of 0 means one row, so a width of 256 in a 4-byte format takes 1024 bytes.
    if (height == 0) height = 1;
    const std::size_t element = static_cast<std::size_t>(bits / 8);
    const std::size_t bytes = width * height * element;
    if (bytes > s.FreeBytes()) return s.Fail(cudaErrorMemoryAllocation);
    // Released by cudaFreeArray or cudaDeviceReset, each of which frees data and then the array.
    auto* a = new (std::nothrow) cudaArray{*desc, width, height, element, nullptr};
    if (a) a->data = static_cast<unsigned char*>(::operator new(bytes, std::nothrow));
    if (!a || !a->data) {
        delete a;
        return s.Fail(cudaErrorMemoryAllocation);
    }
    std::memset(a->data, qn_cuda::kFreshByte, bytes);
    // UsedBytes sums this byte count, and cudaMemcpyToArray checks its bounds against it.
    s.arrays[a] = bytes;
    s.owners[a] = std::this_thread::get_id();
    *array = a;
    return cudaSuccess;
}

cudaError_t cudaFreeArray(cudaArray* array) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::FreeArray)) return s.Fail(cudaErrorUnknown);
    // Null succeeds after the call is counted, as in cudaFree.
    if (!array) return cudaSuccess;
    auto it = s.arrays.find(array);
    if (it == s.arrays.end()) {
        s.AddFault("cudaFreeArray of an array that is not live");
        return s.Fail(cudaErrorInvalidValue);
    }
    // A texture still bound to the array would read freed memory.
    for (auto& [ref, tex] : s.textures)
        if (ref->qnBound == array) const_cast<textureReference*>(ref)->qnBound = nullptr;
    s.owners.erase(array);
    ::operator delete(array->data);
    delete array;
    s.arrays.erase(it);
    return cudaSuccess;
}

cudaError_t cudaMemcpyToArray(cudaArray* dst, std::size_t wOffset, std::size_t hOffset, const void* src,
                              std::size_t count, cudaMemcpyKind kind) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::MemcpyToArray)) return s.Fail(cudaErrorUnknown);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    auto it = s.arrays.find(dst);
    if (it == s.arrays.end() || !src) return s.Fail(cudaErrorInvalidValue);
    // hOffset counts rows of width * elementBytes bytes, while wOffset is added as bytes. Row 2,
    // byte 8 of an array 64 elements wide with 4-byte elements starts at 2 * 256 + 8 = 520.
    const std::size_t start = hOffset * dst->width * dst->elementBytes + wOffset;
    // Checks start first and then compares count with the room left, so no sum can wrap.
    if (start > it->second || count > it->second - start) {
        s.AddFault("cudaMemcpyToArray beyond the end of the array");
        return s.Fail(cudaErrorInvalidValue);
    }
    if (kind == cudaMemcpyDeviceToDevice && !s.Find(src, count)) {
        s.AddFault("cudaMemcpyToArray from outside a device allocation");
        return s.Fail(cudaErrorInvalidValue);
    }
    if (kind == cudaMemcpyHostToDevice && s.IsDevice(src)) return s.Fail(cudaErrorInvalidMemcpyDirection);
    // Only host-to-device and device-to-device copies are accepted; any other kind is refused
    // after the source checks above.
    if (kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyHostToDevice)
        return s.Fail(cudaErrorInvalidMemcpyDirection);
    std::memcpy(dst->data + start, src, count);
    return cudaSuccess;
}

cudaError_t cudaBindTextureToArray(const textureReference* tex, const cudaArray* array,
                                   const cudaChannelFormatDesc* desc) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::BindTexture)) return s.Fail(cudaErrorUnknown);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    // Only references registered through cudaRegisterTexture can be bound.
    if (!tex || !s.textures.count(tex)) return s.Fail(cudaErrorInvalidTexture);
    if (!array || !s.arrays.count(const_cast<cudaArray*>(array)) || !desc) return s.Fail(cudaErrorInvalidValue);
    // The format passed in, the array's format and the reference's own channelDesc must all agree.
    if (!SameDesc(*desc, array->desc) || !SameDesc(tex->channelDesc, array->desc))
        return s.Fail(cudaErrorInvalidChannelDescriptor);
    // Only clamp addressing is offered.
    if (tex->addressMode[0] != cudaAddressModeClamp || tex->addressMode[1] != cudaAddressModeClamp)
        return s.Fail(cudaErrorInvalidValue);
    // The binding is stored in the reference itself; cudaUnbindTexture, cudaFreeArray and
    // cudaDeviceReset clear it.
    const_cast<textureReference*>(tex)->qnBound = array;
    return cudaSuccess;
}

cudaError_t cudaUnbindTexture(const textureReference* tex) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::UnbindTexture)) return s.Fail(cudaErrorUnknown);
    // There is no device check, so a texture can be unbound with no device or after a kernel
    // fault.
    if (!tex || !s.textures.count(tex)) return s.Fail(cudaErrorInvalidTexture);
    const_cast<textureReference*>(tex)->qnBound = nullptr;
    return cudaSuccess;
}

cudaError_t qnCudaMemcpyToSymbol(const void* symbol, const void* src, std::size_t count, std::size_t offset,
                                 cudaMemcpyKind kind) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::MemcpyToSymbol)) return s.Fail(cudaErrorUnknown);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    // symbol must be the host address given to cudaRegisterVar, and the copy writes into that
    // variable's own bytes.
    auto it = s.variables.find(symbol);
    if (it == s.variables.end()) return s.Fail(cudaErrorInvalidSymbol);
    // offset + count must fit within the registered size, checked without adding so the sum cannot
    // wrap.
    if (offset > it->second.size || count > it->second.size - offset || !src) return s.Fail(cudaErrorInvalidValue);
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice)
        return s.Fail(cudaErrorInvalidMemcpyDirection);
    if (kind == cudaMemcpyDeviceToDevice && !s.Find(src, count)) return s.Fail(cudaErrorInvalidValue);
    std::memcpy(static_cast<unsigned char*>(const_cast<void*>(symbol)) + offset, src, count);
    return cudaSuccess;
}

cudaError_t cudaThreadSynchronize() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.Inject(Call::Synchronize)) return s.Fail(cudaErrorUnknown);
    if (const cudaError_t e = Unusable(s)) return s.Fail(e);
    // Hands out the pending launch error once, so the next synchronisation succeeds unless another
    // launch fails. While a sticky error is set, Unusable returns it above and the pending error
    // stays.
    const cudaError_t e = s.pendingError;
    s.pendingError = cudaSuccess;
    return s.Fail(e);
}

// The last error of a call, cleared by the query; a fault still to be
// reported by the next synchronisation stays for it, and a kernel fault stays
// until the device is reset.
cudaError_t cudaGetLastError() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A sticky error is returned without clearing lastError.
    if (s.stickyError != cudaSuccess) return s.stickyError;
    const cudaError_t e = s.lastError;
    s.lastError = cudaSuccess;
    return e;
}

// Destroys the context: every allocation of ours is released and every error
// cleared, as after a reset of a real device.
cudaError_t cudaDeviceReset() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Each block is released through raw, the start of its leading red zone, since that is what
    // operator new returned.
    for (auto& [base, a] : s.allocations) ::operator delete(a.raw);
    s.allocations.clear();
    // Bindings are cleared before the arrays are freed, so no reference is left pointing at a
    // freed array.
    for (auto& [ref, tex] : s.textures) const_cast<textureReference*>(ref)->qnBound = nullptr;
    for (auto& [array, bytes] : s.arrays) {
        ::operator delete(array->data);
        delete array;
    }
    s.arrays.clear();
    // Registrations, counters, faults and the configuration are left as they are.
    s.lastError = s.pendingError = s.stickyError = cudaSuccess;
    return cudaSuccess;
}

const char* cudaGetErrorString(cudaError_t error) {
    switch (error) {
        case cudaSuccess: return "no error";
        case cudaErrorMissingConfiguration: return "launch without a configured call";
        case cudaErrorMemoryAllocation: return "out of device memory";
        case cudaErrorInitializationError: return "device initialisation failed";
        case cudaErrorLaunchFailure: return "kernel failed during its launch";
        case cudaErrorInvalidConfiguration: return "invalid launch configuration";
        case cudaErrorInvalidDeviceFunction: return "no registered kernel for this host stub";
        case cudaErrorInvalidValue: return "invalid argument";
        case cudaErrorInvalidSymbol: return "no registered symbol at this address";
        case cudaErrorInvalidDevicePointer: return "not a device pointer";
        case cudaErrorInvalidTexture: return "no registered texture reference";
        case cudaErrorInvalidChannelDescriptor: return "channel format does not match";
        case cudaErrorInvalidMemcpyDirection: return "copy direction does not match the pointers";
        case cudaErrorNoDevice: return "no CUDA-capable device is present";
        case cudaErrorUnknown: return "unknown error";
    }
    return "unrecognised error code";
}

cudaError_t cudaConfigureCall(dim3 gridDim, dim3 blockDim, std::size_t sharedMem, cudaStream_t /*stream*/) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // There is no Inject here, so configuration is neither counted nor failed through
    // QN_CUDA_FAIL.
    s.EnsureLoaded();
    // Computed in 64 bits, so a block of 65536 x 65536 x 1 is refused instead of wrapping to 0
    // threads.
    const unsigned long long threads = 1ull * blockDim.x * blockDim.y * blockDim.z;
    // Accepts 1 to 1024 threads per block, grid x up to 65535 * 32, grid y up to 65535, any
    // nonzero grid z, and at most 48 KiB of shared memory.
    if (threads == 0 || threads > 1024 || gridDim.x == 0 || gridDim.y == 0 || gridDim.z == 0 ||
        gridDim.x > 65535 * 32 || gridDim.y > 65535 || sharedMem > 48 * 1024)
        return s.FailLaunch(cudaErrorInvalidConfiguration);
    // A new configuration discards any arguments set for an earlier one that was never launched.
    s.pending = qn_cuda::PendingLaunch{};
    s.pending.configured = true;
    s.pending.grid = gridDim;
    s.pending.block = blockDim;
    s.pending.sharedBytes = sharedMem;
    return cudaSuccess;
}

cudaError_t cudaSetupArgument(const void* arg, std::size_t size, std::size_t offset) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pending.configured) return s.Fail(cudaErrorMissingConfiguration);
    // Each argument must end within kMaxArgumentBytes; the check subtracts instead of adding, so
    // size + offset cannot wrap.
    if (!arg || offset > qn_cuda::kMaxArgumentBytes || size > qn_cuda::kMaxArgumentBytes - offset)
        return s.Fail(cudaErrorInvalidValue);
    // The buffer only grows, so arguments may be set in any order.
    if (s.pending.args.size() < offset + size) s.pending.args.resize(offset + size);
    std::memcpy(s.pending.args.data() + offset, arg, size);
    return cudaSuccess;
}

cudaError_t cudaLaunch(const void* hostStub) {
    State& s = TheState();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.pending.configured) return s.FailLaunch(cudaErrorMissingConfiguration);
    // The configuration is used up before any check, so even a failed launch needs a new
    // cudaConfigureCall.
    qn_cuda::PendingLaunch launch = std::move(s.pending);
    s.pending = qn_cuda::PendingLaunch{};
    if (s.Inject(Call::Launch)) return s.FailLaunch(cudaErrorLaunchFailure);
    // Launch errors go through FailLaunch, so they show both in cudaGetLastError and at the next
    // synchronisation.
    if (const cudaError_t e = Unusable(s)) return s.FailLaunch(e);
    auto it = s.functions.find(hostStub);
    if (it == s.functions.end()) return s.FailLaunch(cudaErrorInvalidDeviceFunction);
    const qn_cuda::FunctionRecord& fn = it->second;
    launch.args.resize(qn_cuda::kMaxArgumentBytes);  // the entry reads up to its own layout's end
    // Set only while entry runs, and cleared right after it returns.
    s.running = qn_cuda::RunningLaunch{&fn, launch.grid, launch.block, launch.sharedBytes,
                                       s.workerThreads};
    // Cleared so that only faults raised during this kernel, or found by the zone check after it,
    // count against it.
    s.kernelFault = false;
    // The kernel runs to completion here with the state mutex held. cudaLaunch returns cudaSuccess
    // even after a fault, which then shows at synchronisation and stays sticky until a reset.
    fn.entry(launch.args.data());
    s.running = qn_cuda::RunningLaunch{};
    s.CheckRedZones(("after kernel " + fn.name).c_str());
    if (s.kernelFault) s.pendingError = s.stickyError = cudaErrorLaunchFailure;
    return cudaSuccess;
}

// Returns the address of the module's own handle field, which identifies the module in every later
// registration call. Modules are held by unique_ptr, so growing the vector does not move that
// field.
void** cudaRegisterFatBinary(const qnFatBinary* module) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto m = std::make_unique<qn_cuda::Module>();
    m->info.name = module && module->name ? module->name : "";
    m->handle = m.get();
    s.modules.push_back(std::move(m));
    return &s.modules.back()->handle;
}

namespace {
// Linear search by handle address; null for any handle that cudaRegisterFatBinary did not return.
qn_cuda::Module* ModuleOf(State& s, void** handle) {
    for (auto& m : s.modules)
        if (&m->handle == handle) return m.get();
    return nullptr;
}
}  // namespace

void cudaUnregisterFatBinary(void** module) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    qn_cuda::Module* m = ModuleOf(s, module);
    // Unregistering twice, or with an unknown handle, does nothing.
    if (!m || !m->info.registered) return;
    m->info.registered = false;
    // Drops every function, texture and variable record of this module; the module and its info
    // stay, so Modules still lists it.
    for (auto it = s.functions.begin(); it != s.functions.end();)
        it = it->second.module == m ? s.functions.erase(it) : std::next(it);
    for (auto it = s.textures.begin(); it != s.textures.end();)
        it = it->second.module == m ? s.textures.erase(it) : std::next(it);
    for (auto it = s.variables.begin(); it != s.variables.end();)
        it = it->second.module == m ? s.variables.erase(it) : std::next(it);
}

void cudaRegisterFunction(void** module, const void* hostStub, const char* deviceName, qn_cuda::KernelEntry entry,
                          int usesBarriers) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    qn_cuda::Module* m = ModuleOf(s, module);
    if (!m || !hostStub || !entry) return;
    m->info.functions.push_back(deviceName ? deviceName : "");
    // Registering the same stub again replaces its record, while the module's list of names keeps
    // both entries.
    s.functions[hostStub] = qn_cuda::FunctionRecord{m, m->info.functions.back(), entry, usesBarriers != 0};
}

void cudaRegisterTexture(void** module, const textureReference* tex, const char* name, int /*dim*/,
                         int /*normalizedRead*/, int /*ext*/) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    qn_cuda::Module* m = ModuleOf(s, module);
    if (!m || !tex) return;
    m->info.textures.push_back(name ? name : "");
    // Registering the same reference again replaces its record and moves it to this module.
    s.textures[tex] = qn_cuda::TextureRecord{m, m->info.textures.back()};
}

void cudaRegisterVar(void** module, void* hostVar, const char* name, std::size_t size, int /*constant*/) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    qn_cuda::Module* m = ModuleOf(s, module);
    if (!m || !hostVar) return;
    m->info.variables.push_back(name ? name : "");
    // size bounds later cudaMemcpyToSymbol copies into hostVar.
    s.variables[hostVar] = qn_cuda::VariableRecord{m, m->info.variables.back(), size};
}
