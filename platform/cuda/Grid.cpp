// Kernel execution: every thread of every block of a launch.
//
// Blocks are spread over worker threads, kept from one launch to the next. A block of a kernel registered
// without barriers runs its threads one after another on the worker's own
// stack. A block of a kernel that uses __syncthreads runs each of its threads
// as a fibre: the worker resumes every live fibre in turn until it reaches the
// barrier or ends, and only when all have done so starts the next round - so no
// thread passes a barrier before every live thread of its block has reached it.
// A thread that has returned no longer takes part in barriers.
#include "CudaState.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <exception>
#include <string>
#include <thread>

// GCC announces the address sanitizer with __SANITIZE_ADDRESS__, clang only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QN_CUDA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_CUDA_ASAN 1
#endif
#endif
#ifndef QN_CUDA_ASAN
#define QN_CUDA_ASAN 0
#endif
#if QN_CUDA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

QN_CUDA_TLS uint3 threadIdx{};
QN_CUDA_TLS uint3 blockIdx{};
QN_CUDA_TLS dim3 blockDim;
QN_CUDA_TLS dim3 gridDim;
QN_CUDA_TLS void* qn_cuda::dynamicShared = nullptr;

#if !defined(__x86_64__)
#error "the fibre switch of the GPU stand-in is written for x86-64"
#endif

// Saves the callee-saved registers on the current stack, stores the stack
// pointer in *save and continues on the stack `load` (System V x86-64). The
// floating-point control words are not switched: device code never changes them.
extern "C" void qn_cuda_switch(void** save, void* load);
// First code a new fibre runs: calls r13(r12) and never returns.
extern "C" void qn_cuda_fiber_start();
asm(R"(
    .pushsection .text
    .globl qn_cuda_switch
    .hidden qn_cuda_switch
    .type qn_cuda_switch, @function
qn_cuda_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size qn_cuda_switch, .-qn_cuda_switch

    .globl qn_cuda_fiber_start
    .hidden qn_cuda_fiber_start
    .type qn_cuda_fiber_start, @function
qn_cuda_fiber_start:
    movq %r12, %rdi
    callq *%r13
    ud2
    .size qn_cuda_fiber_start, .-qn_cuda_fiber_start
    .popsection
)");

namespace qn_cuda {
namespace {

constexpr std::size_t kFiberStack = QN_CUDA_ASAN ? 256 * 1024 : 64 * 1024;
// Bytes after a launch's dynamic shared memory that a kernel must not touch;
// checked after every block, as the red zones of device memory are after a launch.
constexpr std::size_t kSharedGuard = 1024;
constexpr unsigned char kSharedGuardByte = 0xFD;

struct BarrierMisuse {};

struct Fiber {
    enum State { NotStarted, Running, AtBarrier, Done };
    unsigned char* stack = nullptr;  // held from the thread's start to its end
    void* sp = nullptr;
    State state = Done;
    void* asanFake = nullptr;
};

struct Worker {
    const RunningLaunch* launch = nullptr;
    void (*body)(const void*) = nullptr;
    void (*block)(const void*, dim3) = nullptr;
    const void* ctx = nullptr;
    std::vector<std::max_align_t> shared;  // the launch's bytes, then the guard
    std::size_t sharedBytes = 0;
    bool sharedOverrunReported = false;

    std::vector<Fiber> fibers;
    // Stacks of the threads that have ended, ready for the next ones: a thread
    // that returns without reaching a barrier hands its stack straight on.
    std::vector<std::unique_ptr<unsigned char[]>> stacks;
    std::vector<unsigned char*> freeStacks;
    std::size_t current = 0;
    void* mainSp = nullptr;
    const void* mainBottom = nullptr;
    std::size_t mainSize = 0;

    void RunBlock(std::size_t linear);
    void CheckSharedGuard();
    void RunDirect();
    void RunFibres(unsigned threads);
    void Start(Fiber& f, unsigned t);
};

QN_CUDA_TLS Worker* tlsWorker = nullptr;

// Walks the thread indices of a block in order, x fastest, without divisions.
struct ThreadWalk {
    dim3 block;
    uint3 idx{0, 0, 0};
    void Next() {
        if (++idx.x < block.x) return;
        idx.x = 0;
        if (++idx.y < block.y) return;
        idx.y = 0;
        ++idx.z;
    }
};

void StartSwitch(void** fake, const void* bottom, std::size_t size) {
#if QN_CUDA_ASAN
    __sanitizer_start_switch_fiber(fake, bottom, size);
#else
    (void)fake, (void)bottom, (void)size;
#endif
}
void FinishSwitch(void* fake, const void** bottom, std::size_t* size) {
#if QN_CUDA_ASAN
    __sanitizer_finish_switch_fiber(fake, bottom, size);
#else
    (void)fake, (void)bottom, (void)size;
#endif
}

void FiberMain(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    FinishSwitch(nullptr, &w->mainBottom, &w->mainSize);
    try {
        w->body(w->ctx);
    } catch (...) {
        TheState().AddFault("kernel " + w->launch->function->name + " threw an exception");
        TheState().kernelFault = true;
    }
    Fiber& f = w->fibers[w->current];
    f.state = Fiber::Done;
    StartSwitch(nullptr, w->mainBottom, w->mainSize);
    qn_cuda_switch(&f.sp, w->mainSp);
    __builtin_unreachable();
}

void Worker::RunDirect() {
    const dim3 b = launch->block;
    if (block) {
        block(ctx, b);
        return;
    }
    const std::size_t threads = 1ull * b.x * b.y * b.z;
    ThreadWalk walk{b};
    for (std::size_t t = 0; t < threads; ++t, walk.Next()) {
        threadIdx = walk.idx;
        body(ctx);
    }
}

void Worker::Start(Fiber& f, unsigned t) {
    if (freeStacks.empty()) {
        stacks.emplace_back(new unsigned char[kFiberStack]);
        freeStacks.push_back(stacks.back().get());
    }
    f.stack = freeStacks.back();
    freeStacks.pop_back();
#if QN_CUDA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(f.stack, kFiberStack);
#endif
    // Initial frame as qn_cuda_switch leaves it: r15..r12, rbx, rbp, then the
    // return address; the stack is 16-aligned after the return. Tops are
    // staggered so that live fibres do not all share cache sets.
    const std::uintptr_t stagger = (t % 32) * 128;
    auto top = (reinterpret_cast<std::uintptr_t>(f.stack + kFiberStack) - stagger) & ~std::uintptr_t{15};
    auto* frame = reinterpret_cast<std::uint64_t*>(top - 56);
    frame[0] = 0;                                            // r15
    frame[1] = 0;                                            // r14
    frame[2] = reinterpret_cast<std::uint64_t>(&FiberMain);  // r13: the function
    frame[3] = reinterpret_cast<std::uint64_t>(this);        // r12: its argument
    frame[4] = 0;                                            // rbx
    frame[5] = 0;                                            // rbp
    frame[6] = reinterpret_cast<std::uint64_t>(&qn_cuda_fiber_start);
    f.sp = frame;
}

void Worker::RunFibres(unsigned threads) {
    if (fibers.size() < threads) fibers.resize(threads);
    for (unsigned t = 0; t < threads; ++t) fibers[t].state = Fiber::NotStarted;
    for (bool live = true; live;) {
        live = false;
        ThreadWalk walk{launch->block};
        for (unsigned t = 0; t < threads; ++t, walk.Next()) {
            Fiber& f = fibers[t];
            if (f.state == Fiber::Done) continue;
            if (f.state == Fiber::NotStarted) Start(f, t);
            f.state = Fiber::Running;
            threadIdx = walk.idx;
            current = t;
            void* fake = nullptr;
            StartSwitch(&fake, f.stack, kFiberStack);
            qn_cuda_switch(&mainSp, f.sp);
            FinishSwitch(fake, nullptr, nullptr);
            if (f.state == Fiber::Done)
                freeStacks.push_back(f.stack);
            else
                live = true;
        }
    }
}

void Worker::RunBlock(std::size_t linear) {
    const dim3 g = launch->grid;
    blockIdx = {static_cast<unsigned>(linear % g.x), static_cast<unsigned>(linear / g.x % g.y),
                static_cast<unsigned>(linear / (1ull * g.x * g.y))};
    blockDim = launch->block;
    gridDim = g;
    const unsigned threads = launch->block.x * launch->block.y * launch->block.z;
    if (launch->function->usesBarriers && threads > 1)
        RunFibres(threads);
    else
        RunDirect();
    CheckSharedGuard();
}

void Worker::CheckSharedGuard() {
    static const auto intact = [] {
        std::array<unsigned char, kSharedGuard> a;
        a.fill(kSharedGuardByte);
        return a;
    }();
    unsigned char* guard = reinterpret_cast<unsigned char*>(shared.data()) + sharedBytes;
    if (std::memcmp(guard, intact.data(), kSharedGuard) == 0) return;
    if (!sharedOverrunReported) {
        TheState().AddFault("kernel " + launch->function->name + " wrote past its " + std::to_string(sharedBytes) +
                            " bytes of dynamic shared memory");
        sharedOverrunReported = true;
    }
    TheState().kernelFault = true;
    std::memset(guard, kSharedGuardByte, kSharedGuard);
}

// Threads that help the launching thread run a launch's blocks. Made when a
// launch first needs them and kept for the life of the process (the object is
// never destroyed: plug-ins still launch from their static destructors).
class Helpers {
public:
    static Helpers& Get() {
        static Helpers* helpers = new Helpers;
        return *helpers;
    }

    // Runs `job` on `count` helper threads and on the calling thread; returns
    // when every one of them has finished it.
    void Run(unsigned count, const std::function<void()>& job) {
        std::lock_guard<std::mutex> one(runMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = threads_; i < count; ++i, ++threads_) std::thread([this] { Serve(); }).detach();
            job_ = &job;
            toStart_ = count;
            running_ = count;
        }
        wake_.notify_all();
        job();
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return running_ == 0; });
        job_ = nullptr;
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return toStart_ > 0; });
            --toStart_;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--running_ == 0) finished_.notify_all();
        }
    }

    std::mutex runMutex_;  // one launch at a time
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::size_t threads_ = 0;
    const std::function<void()>* job_ = nullptr;
    unsigned toStart_ = 0, running_ = 0;
};

}  // namespace

void RunGrid(void (*body)(const void* ctx), const void* ctx, void (*block)(const void* ctx, dim3 size)) {
    State& s = TheState();
    const RunningLaunch& launch = s.running;
    if (!launch.function) return;
    const std::size_t blocks = 1ull * launch.grid.x * launch.grid.y * launch.grid.z;
    unsigned hw = launch.workerThreads ? launch.workerThreads : std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(hw, blocks / 16)));
    const std::size_t chunk = std::max<std::size_t>(1, blocks / (std::size_t{workers} * 8));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abort{false};

    auto work = [&] {
        Worker w;
        w.launch = &launch;
        w.body = body;
        w.block = block;
        w.ctx = ctx;
        w.sharedBytes = launch.sharedBytes;
        w.shared.resize(AlignUp(w.sharedBytes + kSharedGuard, sizeof(std::max_align_t)) / sizeof(std::max_align_t));
        std::memset(reinterpret_cast<unsigned char*>(w.shared.data()) + w.sharedBytes, kSharedGuardByte, kSharedGuard);
        Worker* saved = tlsWorker;
        void* savedShared = dynamicShared;
        tlsWorker = &w;
        dynamicShared = w.shared.data();
        try {
            for (;;) {
                const std::size_t first = next.fetch_add(chunk);
                if (first >= blocks || abort) break;
                for (std::size_t b = first; b < std::min(blocks, first + chunk); ++b) w.RunBlock(b);
            }
        } catch (const BarrierMisuse&) {
            abort = true;
        } catch (...) {
            s.AddFault("kernel " + launch.function->name + " threw an exception");
            s.kernelFault = true;
            abort = true;
        }
        tlsWorker = saved;
        dynamicShared = savedShared;
    };
    Helpers::Get().Run(workers - 1, work);
}

void SyncThreads() {
    Worker* w = tlsWorker;
    if (!w) return;
    const dim3 b = w->launch->block;
    if (b.x * b.y * b.z == 1) return;
    if (!w->launch->function->usesBarriers) {
        TheState().AddFault("kernel " + w->launch->function->name +
                            " calls __syncthreads but was registered without barriers");
        TheState().kernelFault = true;
        throw BarrierMisuse{};
    }
    Fiber& f = w->fibers[w->current];
    f.state = Fiber::AtBarrier;
    StartSwitch(&f.asanFake, w->mainBottom, w->mainSize);
    qn_cuda_switch(&f.sp, w->mainSp);
    FinishSwitch(f.asanFake, &w->mainBottom, &w->mainSize);
}

void* DynamicShared() { return dynamicShared; }

}  // namespace qn_cuda
