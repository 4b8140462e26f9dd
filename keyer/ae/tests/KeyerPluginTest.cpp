// The two keyer plug-ins as built, loaded and driven by the effect host.
#include "KeyerReference.h"
#include "testing/ExpectPiPL.h"

#include <atomic>
#include <barrier>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// GCC announces a thread-sanitizer build through __SANITIZE_THREAD__, so that macro is checked
// first and alone.
#define QN_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang reports the sanitizer only through __has_feature. The nested #if runs only where that
// macro exists, because an undefined function-like macro inside #if does not preprocess.
#define QN_TSAN_BUILD 1
#endif
#endif
#ifndef QN_TSAN_BUILD
// Every other build gets 0, so the plain #if in the thread test always sees a defined value.
#define QN_TSAN_BUILD 0
#endif

namespace keyer_test {
namespace {

// Runs nm on the shared library and keeps the third whitespace-separated field of each output
// line, which is the symbol name after address and type. If popen fails, the set comes back empty,
// and the export test then fails on comparison rather than crashing.
std::set<std::string> DefinedExports(const char* path) {
    std::set<std::string> names;
    const std::string cmd = std::string("nm -D --defined-only ") + path;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof(line), p)) {
        char addr[64], type[8], name[400];
        // The widths 63, 7 and 399 keep each field inside its buffer. A line with fewer than three
        // fields is not counted.
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
    }
    // pclose waits for nm to finish before the collected names are returned.
    pclose(p);
    return names;
}

// The set must equal exactly these two names for each build, so any extra defined dynamic symbol
// fails the comparison.
TEST(KeyerPlugins, ExportOnlyTheEntryPointAndThePiPL) {
    for (const Build* b : {&kGreen, &kBlue})
        EXPECT_EQ(DefinedExports(b->path), (std::set<std::string>{"EntryPointFunc", "PiPLResource"})) << b->path;
}

// Every row is checked in order. Only the name and match name vary between the two builds, and
// they are read from the Build.
TEST(KeyerPlugins, ThePiPLHoldsEveryPropertyInOrder) {
    for (const Build* b : {&kGreen, &kBlue}) {
        SCOPED_TRACE(b->name);
        const std::vector<PiPLRow> rows = {
            {"kind", 0x6546'4B54, nullptr},  // "eFKT"
            {"name", 0, b->name},
            {"catg", 0, "QNV"},
            {"8664", 0, "EntryPointFunc"},
            {"ePVR", 2, nullptr},
            {"eSVR", 13, nullptr},
            {"eVER", 0x00190000, nullptr},
            {"eINF", 3, nullptr},
            {"eGLO", 0x06000000, nullptr},
            {"eGL2", 0x00008488, nullptr},
            {"eMNA", 0, b->matchName},
            {"aeFL", 8, nullptr},
        };
        std::string error;
        // The plug-in is loaded only to read its resource. A failed load ends the whole test
        // through ASSERT, so Blue is skipped when Green does not load.
        auto plugin = AePlugin::Load(b->path, &error);
        ASSERT_TRUE(plugin) << error;
        ExpectPiPL(*plugin, rows);
    }
}

// One lifecycle combination: which build, which host, and whether the simulated device is present.
struct LifeCase {
    const Build* build;
    AeHost::App app;
    bool device;
};

class Lifecycle : public ::testing::TestWithParam<LifeCase> {};

// Runs About, global, parameter and sequence set-up, a UI update, one render and shutdown,
// checking host-specific state at each step.
TEST_P(Lifecycle, SetUpParamsUiRenderSetDownLeaveNothingBehind) {
    const LifeCase c = GetParam();
    // The device is declared before the effect, so it is destroyed after it: the plug-in's setdown
    // still sees the device, and the reset comes last.
    Device device(c.device);
    auto e = Load(*c.build, c.app);
    ASSERT_TRUE(e);
    const bool premiere = c.app == AeHost::App::Premiere;
    EXPECT_EQ(e->About(), 0);
    ASSERT_EQ(e->Messages().size(), 1u);
    // rfind with position 0 is a prefix test: About's single message must start with the
    // registered name.
    EXPECT_EQ(e->Messages()[0].text.rfind(c.build->registerName, 0), 0u);

    ASSERT_EQ(e->GlobalSetup(), 0);
    EXPECT_EQ(e->Out().my_version, 0x00190000u);
    EXPECT_EQ(e->Out().out_flags, 0x06000000);
    EXPECT_EQ(e->Out().out_flags2, 0x00008488);
    const KeyerGlobalData g = Globals(*e);
    // bCudaReady and the device buffer pointer both follow whether a device exists.
    EXPECT_EQ(g.bCudaReady, c.device ? 1 : 0);
    EXPECT_EQ(g.pCudaBuffer != nullptr, c.device);
    // After Effects makes the 64 x 64 buffers at once; Premiere Pro not before a GPU frame.
    EXPECT_EQ(qn_cuda::LiveDeviceBytes() > 0, c.device && !premiere);
    // Premiere gets plug-in id 0, no registered name and one no-cache-on-load call; After Effects
    // gets id 1, the name and no such call.
    EXPECT_EQ(g.nPluginId, premiere ? 0 : 1);
    EXPECT_EQ(e->RegisteredName(), premiere ? "" : c.build->registerName);
    EXPECT_EQ(e->NoCacheOnLoadCalls(), premiere ? 1 : 0);

    ASSERT_EQ(e->ParamsSetup(), 0);
    // The host-reported and declared counts both equal the build's count, 37 for Green and 34 for
    // Blue.
    EXPECT_EQ(e->ReportedCount(), c.build->count);
    EXPECT_EQ(e->DeclaredCount(), c.build->count);
    // The GPU checkbox defaults to on exactly when a device exists.
    EXPECT_EQ(e->Declared(c.build->gpuIndex).u.bd.value, c.device ? 1 : 0);
    ASSERT_EQ(e->SequenceSetup(), 0);
    ASSERT_EQ(e->UpdateParamsUI(), 0);
    // The GPU checkbox greys only in After Effects without a device; Premiere never greys it.
    EXPECT_EQ(e->Disabled(c.build->gpuIndex), !c.device && !premiere);

    UseScreenKey(*e, c.build->screen);
    AeWorld in(AeWorld::Format::Argb32, 12, 9), out(AeWorld::Format::Argb32, 12, 9);
    FillFrame(in, c.build->screen);
    // The launch count is sampled first, so the later comparison counts only this frame's kernels.
    const std::size_t launches = qn_cuda::CallCount(qn_cuda::Call::Launch);
    EXPECT_EQ(e->Render(in, out), 0);
    if (!c.device) {
        // Without a device the output must equal the plain CPU reference; FirstDifference yields
        // -1 when every pixel matches.
        EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), Reference<PF_Pixel>(*e, c.build->screen, in, DefaultKey(c.build->screen), {})), -1);
    } else {
        // Keyed on the device (by the GPU's own rules, which differ from the
        // CPU's against a plate), and the GPU stays on. Premiere Pro keeps no
        // device memory between frames, After Effects keeps its buffers.
        EXPECT_GT(qn_cuda::CallCount(qn_cuda::Call::Launch), launches);
        EXPECT_EQ(qn_cuda::LiveDeviceBytes() > 0, !premiere);
    }
    // The render leaves the ready flag as set-up left it.
    EXPECT_EQ(Globals(*e).bCudaReady, c.device ? 1 : 0);
    ShutDown(*e);
    // Still only About's message, so no error text was posted during the whole run.
    EXPECT_TRUE(e->Messages().size() == 1u);
}

// A device call failing inside the GPU frame: the render keys the same
// frame on the CPU, turns the GPU off for the rest of the load (the checkbox
// greys in After Effects) and the device keeps no memory of the frame, under
// either host.
TEST(GpuRender, AFailingDeviceCallKeysTheSameFrameOnTheCpu) {
    // Two builds times two hosts times three call kinds gives twelve fresh loads, each with its
    // own device.
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
        for (qn_cuda::Call kind : {qn_cuda::Call::Memcpy, qn_cuda::Call::Launch, qn_cuda::Call::Synchronize}) {
            SCOPED_TRACE(qn_cuda::CallName(kind));
            Device device(true);
            auto e = Load(*b, app);
            ASSERT_TRUE(e);
            ASSERT_EQ(e->GlobalSetup(), 0);
            ASSERT_EQ(e->ParamsSetup(), 0);
            ASSERT_EQ(e->SequenceSetup(), 0);
            UseScreenKey(*e, b->screen);
            AeWorld in(AeWorld::Format::Argb32, 12, 9), out(AeWorld::Format::Argb32, 12, 9);
            FillFrame(in, b->screen);
            // The failure is armed after set-up, so the failing call falls inside the render's GPU
            // frame.
            qn_cuda::FailNthCall(kind, 1);
            EXPECT_EQ(e->Render(in, out), 0);
            // Despite the failure, the returned frame equals the CPU reference pixel for pixel.
            EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), Reference<PF_Pixel>(*e, b->screen, in, DefaultKey(b->screen), {})), -1);
            EXPECT_EQ(Globals(*e).bCudaReady, 0);
            EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u);
            // The UI update runs after the render, so the checkbox state reflects the GPU the
            // failure turned off.
            ASSERT_EQ(e->UpdateParamsUI(), 0);
            EXPECT_EQ(e->Disabled(b->gpuIndex), app == AeHost::App::AfterEffects);
            ShutDown(*e);
        }
}

// Two Premiere Pro hosts render GPU frames on two threads at once, round for
// round in step. The render lock makes them take turns on the device: no call
// of one lands while the other's frame holds device memory; every frame that
// may use the GPU enters the lock once (the one whose launch fails and that
// falls back to the CPU too); no device memory outlives a round; and each frame
// is the GPU's, or after the failure the CPU's, frame.
TEST(PremiereGpuThreads, TwoHostThreadsTakeTurnsOnTheDevice) {
    for (const Build* b : {&kGreen, &kBlue}) {
        SCOPED_TRACE(b->name);
        Device device(true);
        constexpr int kRounds = 6, kFailingRound = 3;
        // Three parties meet at the barrier: both host threads and the main thread, which opens
        // and closes every round.
        std::barrier sync(3);
        // Counts frames whose host still had the ready flag set just before rendering.
        std::atomic<long> gpuFrames{0};

        std::mutex setUp;  // a plug-in is set up once at a time, as a host does it
#if QN_TSAN_BUILD
        // The thread sanitizer runs the plug-in's exit handlers at the end of
        // the process: the library stays loaded until then.
        std::string error;
        // release() gives up ownership, so this extra load is never closed.
        ASSERT_TRUE(AePlugin::Load(b->path, &error).release()) << error;
#endif

        // Each host thread does set-up and a baseline render under the mutex, then joins every
        // round through the barrier.
        auto host = [&](uint32_t seed) {
            // The lock spans load, start-up and the first render, so the two set-ups and baseline
            // frames never interleave.
            std::unique_lock<std::mutex> turn(setUp);
            auto e = Load(*b, AeHost::App::Premiere);
            if (e) StartUp(*e);
            AeWorld in(AeWorld::Format::Argb32, 40, 24), out(AeWorld::Format::Argb32, 40, 24);
            FillFrame(in, b->screen, seed);
            std::vector<PF_Pixel> onGpu, onCpu;
            if (e) {
                UseScreenKey(*e, b->screen);
                // The baseline GPU frame and the CPU reference are both made before the main
                // thread samples its counters, so neither is counted.
                EXPECT_EQ(e->Render(in, out), 0);
                onGpu = Pixels<PF_Pixel>(out);
                onCpu = Reference<PF_Pixel>(*e, b->screen, in, DefaultKey(b->screen), {});
            }
            turn.unlock();
            // Matches the main thread's wait before it reads the critical-section and overlap
            // counters.
            sync.arrive_and_wait();  // both hosts are set up
            for (int round = 0; round < kRounds; ++round) {
                sync.arrive_and_wait();  // the round starts
                if (e) {
                    // Read before the render: only a frame whose host was still ready may enter
                    // the device path.
                    const bool gpu = Globals(*e).bCudaReady != 0;
                    gpuFrames += gpu;
                    EXPECT_EQ(e->Render(in, out), 0);
                    // Read after the render to pick the expected frame: a launch failure turns
                    // CUDA off, and that same frame must then equal the CPU reference.
                    const bool keptGpu = Globals(*e).bCudaReady != 0;
                    EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), keptGpu ? onGpu : onCpu), -1) << round;
                }
                sync.arrive_and_wait();  // the round is over
            }
            if (e) ShutDown(*e);
        };
        // Seeds 1 and 2 give the two hosts different frames.
        std::thread first(host, 1), second(host, 2);
        sync.arrive_and_wait();
        const long entries = qnwin::CriticalSectionEntries();
        const std::size_t overlapping = qn_cuda::OverlappingCalls();
        for (int round = 0; round < kRounds; ++round) {
            // Armed before the round's start barrier, so one launch of round 3 fails, whichever
            // thread launches first.
            if (round == kFailingRound) qn_cuda::FailNthCall(qn_cuda::Call::Launch, 1);
            sync.arrive_and_wait();
            // After the end barrier both frames of the round are finished, and no device memory
            // may remain.
            sync.arrive_and_wait();
            EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u) << round;
        }
        first.join();
        second.join();
        // No device call of one thread overlapped the other's during the rounds.
        EXPECT_EQ(qn_cuda::OverlappingCalls(), overlapping);
        // Each GPU-eligible frame entered the critical section exactly once, including the one
        // that fell back.
        EXPECT_EQ(qnwin::CriticalSectionEntries() - entries, gpuFrames.load());
        // Six rounds of two frames is 12. The failing host is off for rounds 4 and 5, that is 6 -
        // 3 - 1 = 2 frames, which leaves 10.
        EXPECT_EQ(gpuFrames.load(), 2 * kRounds - (kRounds - kFailingRound - 1));
    }
}

// ---- the GPU's free-memory checks ----

// Free device memory must exceed 224 MiB for 8-bit frames and 448 MiB for
// 16-bit frames; exactly the threshold is not enough.
constexpr std::size_t k8bitThreshold = 234881024, k16bitThreshold = 469762048;

// Global set-up checks for 8-bit frames: a device short of memory stays ready
// (the checkbox defaults on) but unusable, and gets no buffers.
TEST(GpuMemory, GlobalSetupChecksTheEightBitThreshold) {
    // A free-memory amount and whether global set-up should mark the GPU usable.
    struct Case {
        std::size_t free;
        bool usable;
    };
    // These are boundaries around both thresholds; 224 MiB is 224 × 1048576 = 234881024 bytes.
    // Global set-up weighs only the 8-bit threshold, so all three 16-bit boundaries come out
    // usable.
    const Case cases[] = {{k8bitThreshold - 1, false},  {k8bitThreshold, false},  {k8bitThreshold + 1, true},
                          {k16bitThreshold - 1, true},  {k16bitThreshold, true},  {k16bitThreshold + 1, true}};
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << b->name << HostName(app) << " free " << c.free);
                Device device(true);
                // Set before loading, so global set-up's query sees this amount.
                qn_cuda::SetFreeMemory(c.free);
                auto e = Load(*b, app);
                ASSERT_TRUE(e);
                ASSERT_EQ(e->GlobalSetup(), 0);
                const KeyerGlobalData g = Globals(*e);
                EXPECT_EQ(g.bCudaReady, 1);
                EXPECT_EQ(g.bGpuUsable, c.usable ? 1 : 0);
                // The buffer pointer is set even when the GPU is unusable.
                EXPECT_NE(g.pCudaBuffer, nullptr);
                // Device memory is allocated at set-up only when usable, and only in After
                // Effects.
                EXPECT_EQ(qn_cuda::LiveDeviceBytes() > 0, c.usable && app == AeHost::App::AfterEffects);
                ASSERT_EQ(e->ParamsSetup(), 0);
                EXPECT_EQ(e->Declared(b->gpuIndex).u.bd.value, 1);
                // With no sequence set-up, global setdown alone must free everything.
                EXPECT_EQ(e->GlobalSetdown(), 0);
                EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u);
            }
}

// The render checks the threshold of the frame's depth. A frame short of
// memory is decided there: keyed on the CPU, the device asked once, CUDA left
// on for the next frame.
TEST(GpuMemory, TheRenderChecksTheThresholdOfTheFramesDepth) {
    struct Case {
        bool deep;
        std::size_t free;
        bool gpu;
    };
    // A 16-bit frame with 8-bit-sufficient memory (k8bitThreshold + 1) must fall to the CPU, which
    // shows the render uses the frame depth's threshold.
    const Case cases[] = {{false, k8bitThreshold - 1, false}, {false, k8bitThreshold, false},
                          {false, k8bitThreshold + 1, true},  {true, k8bitThreshold + 1, false},
                          {true, k16bitThreshold - 1, false}, {true, k16bitThreshold, false},
                          {true, k16bitThreshold + 1, true}};
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << b->name << HostName(app) << (c.deep ? " 16" : " 8")
                                                  << "-bit, free " << c.free);
                Device device(true);
                auto e = Load(*b, app);
                ASSERT_TRUE(e);
                StartUp(*e);
                UseScreenKey(*e, b->screen);
                // Smooth BG off: the GPU makes a 16-bit plate only for frames wider or taller than 320.
                SetCheckbox(*e, 4, false);
                KeySettings key = DefaultKey(b->screen);
                key.deleteIrregular = 0;
                const auto format = c.deep ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32;
                AeWorld in(format, 12, 9), out(format, 12, 9);
                FillFrame(in, b->screen);
                // The bytes already live are added: After Effects' set-up buffers, none in
                // Premiere.
                qn_cuda::SetFreeMemory(c.free + qn_cuda::LiveDeviceBytes());
                const std::size_t launches = qn_cuda::CallCount(qn_cuda::Call::Launch);
                // Sampled so a short frame can be shown to query free memory exactly once.
                const std::size_t queries = qn_cuda::CallCount(qn_cuda::Call::MemGetInfo);
                EXPECT_EQ(e->Render(in, out), 0);
                const KeyerGlobalData g = Globals(*e);
                EXPECT_EQ(g.bCudaReady, 1);
                EXPECT_EQ(g.bGpuUsable, c.gpu ? 1 : 0);
                EXPECT_EQ(qn_cuda::CallCount(qn_cuda::Call::Launch) > launches, c.gpu);
                if (!c.gpu) {
                    EXPECT_EQ(qn_cuda::CallCount(qn_cuda::Call::MemGetInfo) - queries, 1u);
                    // Compared at the frame's own pixel type, 8 or 16 bits.
                    const long diff = c.deep ? FirstDifference(Pixels<PF_Pixel16>(out),
                                                               Reference<PF_Pixel16>(*e, b->screen, in, key, {}))
                                             : FirstDifference(Pixels<PF_Pixel>(out),
                                                               Reference<PF_Pixel>(*e, b->screen, in, key, {}));
                    EXPECT_EQ(diff, -1);
                }
                ShutDown(*e);
            }
}

// 2 builds × 2 hosts × device on or off gives 8 cases.
std::vector<LifeCase> LifeCases() {
    std::vector<LifeCase> v;
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (bool device : {false, true}) v.push_back({b, app, device});
    return v;
}

// Builds unique alphanumeric test names such as GreenAfterEffectsWithDevice.
INSTANTIATE_TEST_SUITE_P(Keyers, Lifecycle, ::testing::ValuesIn(LifeCases()), [](const auto& info) {
    const LifeCase& c = info.param;
    return std::string(c.build->screen == Screen::Green ? "Green" : "Blue") + HostName(c.app) +
           (c.device ? "WithDevice" : "NoDevice");
});


// ---- the parameter list ----

struct ParamRow {
    A_long id;
    PF_ParamType type;
};

TEST(KeyerParams, IdsAndTypesOfBothLists) {
    // Short aliases keep the two tables readable.
    constexpr PF_ParamType G = PF_Param_GROUP_START, E = PF_Param_GROUP_END, P = PF_Param_POPUP,
                           C = PF_Param_COLOR, B = PF_Param_CHECKBOX, F = PF_Param_FLOAT_SLIDER;
    // Rows follow declaration order from index 1, because index 0 is the layer input. Ids are not
    // monotonic, and group ends carry ids of their own.
    const std::vector<ParamRow> green = {
        {1, G},  {1, P},  {2, C},  {3, B},  {4, F},  {5, F},  {6, F},  {8, G},  {7, B},  {8, F},  {11, E}, {12, G},
        {9, B},  {10, F}, {11, F}, {16, E}, {17, G}, {12, B}, {13, F}, {14, F}, {21, E}, {22, G}, {15, F}, {16, F},
        {25, E}, {26, E}, {27, G}, {28, G}, {17, F}, {18, F}, {19, F}, {32, E}, {20, F}, {21, B}, {35, E}, {22, P}};
    const std::vector<ParamRow> blue = {
        {1, G},  {1, P},  {2, C},  {3, B},  {4, F},  {5, F},  {6, F},  {8, G},  {7, B},  {8, F},  {11, E},
        {12, G}, {9, B},  {10, F}, {11, F}, {16, E}, {17, G}, {12, B}, {13, F}, {14, F}, {21, E}, {22, E},
        {23, G}, {24, G}, {15, F}, {16, F}, {17, F}, {28, E}, {18, F}, {19, F}, {20, B}, {32, E}, {21, P}};
    for (const auto& [build, rows] : {std::pair{&kGreen, green}, std::pair{&kBlue, blue}}) {
        auto e = Load(*build, AeHost::App::AfterEffects);
        ASSERT_TRUE(e);
        ASSERT_EQ(e->GlobalSetup(), 0);
        ASSERT_EQ(e->ParamsSetup(), 0);
        // The count includes the layer: 36 rows + 1 = 37 for Green, 33 + 1 = 34 for Blue.
        ASSERT_EQ(e->DeclaredCount(), static_cast<A_long>(rows.size()) + 1);
        for (A_long i = 1; i < e->DeclaredCount(); ++i) {
            // Declared index i is checked against row i - 1.
            EXPECT_EQ(e->Declared(i).uu_id, rows[static_cast<size_t>(i - 1)].id) << build->name << " index " << i;
            EXPECT_EQ(e->Declared(i).param_type, rows[static_cast<size_t>(i - 1)].type) << build->name << " index " << i;
        }
        ASSERT_EQ(e->GlobalSetdown(), 0);
    }
}

// Uses Green only, so every index here is in Green's numbering.
TEST(KeyerParams, RangesDefaultsAndFlags) {
    auto e = Load(kGreen, AeHost::App::AfterEffects);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GlobalSetup(), 0);
    ASSERT_EQ(e->ParamsSetup(), 0);
    const PF_ParamDef& view = e->Declared(2);
    EXPECT_STREQ(view.name, "View");
    EXPECT_STREQ(view.u.pd.names, "Source|Matte|Result");
    EXPECT_EQ(view.u.pd.num_choices, 3);
    // The popup default is 1-based, so 3 selects Result.
    EXPECT_EQ(view.u.pd.dephault, 3);
    EXPECT_EQ(view.flags, PF_ParamFlag_CANNOT_TIME_VARY);
    const PF_ParamDef& key = e->Declared(3);
    EXPECT_EQ(key.flags, PF_ParamFlag_SUPERVISE);
    EXPECT_EQ(key.u.cd.dephault.alpha, 255);
    // The default key colour is black at full alpha.
    EXPECT_EQ(key.u.cd.dephault.red + key.u.cd.dephault.green + key.u.cd.dephault.blue, 0);
    const PF_ParamDef& shadow = e->Declared(5);
    EXPECT_EQ(shadow.u.fs_d.display_flags, PF_ValueDisplayFlag_PERCENT);
    EXPECT_EQ(shadow.u.fs_d.dephault, 100);
    const PF_ParamDef& threshold = e->Declared(15);
    EXPECT_STREQ(threshold.name, "Contract Threshold");
    EXPECT_EQ(threshold.flags, PF_ParamFlag_COLLAPSE_TWIRLY);
    EXPECT_EQ(threshold.u.fs_d.valid_min, 0);
    EXPECT_EQ(threshold.u.fs_d.valid_max, 50);
    EXPECT_EQ(threshold.u.fs_d.slider_max, 50);
    EXPECT_EQ(threshold.u.fs_d.value, 10);
    EXPECT_EQ(threshold.u.fs_d.precision, 0);
    EXPECT_FLOAT_EQ(threshold.u.fs_d.curve_tolerance, 0.05f);
    EXPECT_EQ(threshold.u.fs_d.display_flags, 0);
    EXPECT_EQ(e->Declared(23).u.fs_d.valid_min, -50);
    EXPECT_EQ(e->Declared(4).u.bd.value, 1);   // Smooth BG on
    EXPECT_STREQ(e->Declared(4).u.bd.label, "");
    // Index 36 is Green's language index, the last declared parameter.
    const PF_ParamDef& language = e->Declared(36);
    EXPECT_STREQ(language.name, "Language");
    EXPECT_STREQ(language.u.pd.names, "English|Japanese");
    // Under a non-Japanese locale the language popup starts at 1, the first choice.
    EXPECT_EQ(language.u.pd.value, 1);
    EXPECT_EQ(language.flags, PF_ParamFlag_CANNOT_TIME_VARY);
    ASSERT_EQ(e->GlobalSetdown(), 0);
}

// The add at index 2 is made to fail. Set-up keeps adding later parameters, skips the language
// popup and returns the error.
TEST(KeyerParams, FailedViewAddStillAddsTheRestButNotTheLanguage) {
    auto e = Load(kGreen, AeHost::App::AfterEffects);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GlobalSetup(), 0);
    e->FailAddParam(2, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(e->ParamsSetup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(e->DeclaredCount(), 35);  // layer + 34 added; neither View nor Language
    EXPECT_NE(std::string(e->Declared(e->DeclaredCount() - 1).name), "Language");
    ASSERT_EQ(e->GlobalSetdown(), 0);
}

// ---- language ----

const char* kJaView = "\225\134\216\246";                    // 表示
const char* kJaKeyColor = "\203L\201[\203J\203\211\201[";     // キーカラー
const char* kJaTransparency = "\223\247\226\276\223x";       // 透明度

TEST(KeyerLanguage, AJapaneseSystemNamesInJapaneseAndStartsTheLanguageAtJapanese) {
    // The locale is read during parameter set-up. Switching it back right after shows the names
    // stay as declared then.
    qnwin::GetSettings().systemLocale = 0x0411;
    auto e = Load(kGreen, AeHost::App::AfterEffects);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GlobalSetup(), 0);
    ASSERT_EQ(e->ParamsSetup(), 0);
    qnwin::GetSettings().systemLocale = 0x0409;
    // The names are localised but the popup choices stay English.
    EXPECT_STREQ(e->Declared(2).name, kJaView);
    EXPECT_STREQ(e->Declared(2).u.pd.names, "Source|Matte|Result");  // the choices stay English
    EXPECT_STREQ(e->Declared(3).name, kJaKeyColor);
    EXPECT_STREQ(e->Declared(36).name, "Language");
    // A Japanese system starts the language popup at its second choice.
    EXPECT_EQ(e->Declared(36).u.pd.value, 2);
    ASSERT_EQ(e->GlobalSetdown(), 0);
}

TEST(KeyerLanguage, SwitchingToJapaneseRenamesAtTheNextUpdate) {
    // renames is how many parameters must show a name differing from their declared one, 28 for
    // Green and 26 for Blue.
    struct Case { const Build* build; int renames; A_long index; const char* text; };
    for (const Case& c : {Case{&kGreen, 28, 3, kJaKeyColor}, Case{&kBlue, 26, 30, kJaTransparency}}) {
        auto e = Load(*c.build, AeHost::App::AfterEffects);
        ASSERT_TRUE(e);
        StartUp(*e);
        EXPECT_EQ(e->ShownName(2), "View");
        // The popup value alone changes nothing; names change only at the next UI update.
        SetPopup(*e, c.build->languageIndex, 2);
        ASSERT_EQ(e->UpdateParamsUI(), 0);
        int japanese = 0;
        for (A_long i = 1; i < e->DeclaredCount(); ++i)
            if (e->ShownName(i) != std::string(e->Declared(i).name)) ++japanese;
        EXPECT_EQ(japanese, c.renames) << c.build->name;
        EXPECT_EQ(e->ShownName(c.index), c.text);
        EXPECT_EQ(e->ShownName(2), kJaView);
        // The language parameter keeps its English name in either language.
        EXPECT_EQ(e->ShownName(c.build->languageIndex), "Language");
        ShutDown(*e);
    }
}

// Green only. In After Effects the Contract controls 10, 14 and 15 start greyed; Premiere greys
// none.
TEST(KeyerUi, ContractControlsGreyOutInAfterEffectsOnly) {
    for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere}) {
        auto e = Load(kGreen, app);
        ASSERT_TRUE(e);
        StartUp(*e);
        const bool ae = app == AeHost::App::AfterEffects;
        EXPECT_EQ(e->Disabled(14), ae);
        EXPECT_EQ(e->Disabled(15), ae);
        EXPECT_EQ(e->Disabled(10), ae);
        // Turning checkbox 13 on re-enables 14 and 15 at the next update.
        SetCheckbox(*e, 13, true);
        ASSERT_EQ(e->UpdateParamsUI(), 0);
        EXPECT_FALSE(e->Disabled(14));
        EXPECT_FALSE(e->Disabled(15));
        EXPECT_EQ(e->Disabled(19), ae);  // Edge Blur still off
        ShutDown(*e);
    }
}

// ---- errors ----

TEST(KeyerErrors, TextsAndTheSinglePremiereBox) {
    for (const Build* b : {&kGreen, &kBlue}) {
        // Cleared per build, so the count of one box is per build.
        qnwin::ClearMessageBoxes();
        auto e = Load(*b, AeHost::App::Premiere);
        ASSERT_TRUE(e);
        StartUp(*e);
        // Saved so the suite pointer can be restored after it is removed.
        SPBasicSuite* access = e->Host().InData().pica_basicP;
        // A second error while the box is open shows no second box.
        int nested = 0;
        // The handler re-enters SequenceSetup from inside the first box. The nested counter makes
        // only the first call re-enter, and 1 closes the box.
        qnwin::SetMessageBoxHandler([&](const qnwin::MessageBoxRecord&) {
            if (nested++ == 0) {
                EXPECT_EQ(e->SequenceSetup(), PF_Err_BAD_CALLBACK_PARAM);
            }
            return 1;
        });
        // Without suite access, sequence set-up fails with PF_Err_BAD_CALLBACK_PARAM.
        e->Host().RemoveSuiteAccess();
        EXPECT_EQ(e->SequenceSetup(), PF_Err_BAD_CALLBACK_PARAM);
        qnwin::SetMessageBoxHandler(nullptr);
        // Two errors, yet one box was shown; the nested error still set its message text.
        ASSERT_EQ(qnwin::MessageBoxes().size(), 1u);
        EXPECT_EQ(qnwin::MessageBoxes()[0].caption, "Premiere");
        EXPECT_EQ(qnwin::MessageBoxes()[0].text, "An error occurred.");
        EXPECT_EQ(qnwin::MessageBoxes()[0].type, 0x40000u | 0x10000u | 0x2000u);
        EXPECT_EQ(e->Messages().back().text, "An error occurred.");
        // Restored, so the render and shutdown below can use suites again.
        e->Host().InData().pica_basicP = access;

        // Out of memory in a render: its own text, and no box (not a box command).
        UseScreenKey(*e, b->screen);
        AeWorld in(AeWorld::Format::Argb32, 8, 8), out(AeWorld::Format::Argb32, 8, 8);
        FillFrame(in, b->screen);
        // A 64-byte limit makes the render run out of memory; the limit is set back to the maximum
        // right after.
        e->Host().SetMemoryLimit(64);
        EXPECT_EQ(e->Render(in, out), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(e->Messages().back().text, "There is not enough free memory.");
        e->Host().SetMemoryLimit(static_cast<std::size_t>(-1));
        // The out-of-memory error adds no box.
        EXPECT_EQ(qnwin::MessageBoxes().size(), 1u);
        ShutDown(*e);
    }
    // Cleared so later tests start with no recorded boxes.
    qnwin::ClearMessageBoxes();
}

// ---- set-up failing at each step ----

struct SetupFault {
    const char* what;
    AeHost::App app;
    bool device;
    // Arms one failure on the effect host or device before global set-up.
    void (*inject)(AeEffectHost&);
    PF_Err result;
};

class SetupFailure : public ::testing::TestWithParam<SetupFault> {};

// For both builds, the failed global set-up must return the listed code and leave global_data
// null, with no handle, device byte or suite held.
TEST_P(SetupFailure, LeavesNoHandleAndNoDeviceMemory) {
    const SetupFault& f = GetParam();
    for (const Build* b : {&kGreen, &kBlue}) {
        // A fresh device per build, reset at the end of each iteration.
        Device device(f.device);
        auto e = Load(*b, f.app);
        ASSERT_TRUE(e);
        f.inject(*e);
        EXPECT_EQ(e->GlobalSetup(), f.result) << b->name;
        EXPECT_EQ(e->Host().InData().global_data, nullptr);
        EXPECT_EQ(e->Host().LiveHandles(), 0u) << b->name;
        EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u) << b->name;
        EXPECT_EQ(e->Host().SuitesHeld(), 0) << b->name;
    }
}

// The device is on where the fault lies on the device path. DeviceBuffers fails the third
// allocation, partway through making the buffers.
const SetupFault kSetupFaults[] = {
    {"NoHandle", AeHost::App::AfterEffects, false, [](AeEffectHost& e) { e.Host().FailNthNewHandle(1); }, 512},
    {"NoLock", AeHost::App::AfterEffects, true, [](AeEffectHost& e) { e.Host().FailNthLock(1); }, 4},
    {"NoHandleSuite", AeHost::App::AfterEffects, false,
     [](AeEffectHost& e) { e.Host().RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2); }, 516},
    {"DeviceBuffers", AeHost::App::AfterEffects, true, [](AeEffectHost&) { qn_cuda::FailNthCall(qn_cuda::Call::Malloc, 3); }, 4},
    {"Registration", AeHost::App::AfterEffects, true, [](AeEffectHost& e) { e.FailRegister(513); }, 513},
    {"NoUtilitySuite", AeHost::App::AfterEffects, true,
     [](AeEffectHost& e) { e.Host().RemoveSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7); }, 516},
    {"CacheOnLoad", AeHost::App::Premiere, true, [](AeEffectHost& e) { e.FailNoCacheOnLoad(513); }, 513},
    {"NoCacheOnLoadSuite", AeHost::App::Premiere, false,
     [](AeEffectHost& e) { e.Host().RemoveSuite(kPFCacheOnLoadSuite, kPFCacheOnLoadSuiteVersion1); }, 516},
};

// Names join fault and host, such as NoHandleAfterEffects.
INSTANTIATE_TEST_SUITE_P(Keyers, SetupFailure, ::testing::ValuesIn(kSetupFaults),
                         [](const auto& info) { return std::string(info.param.what) + HostName(info.param.app); });

}  // namespace
}  // namespace keyer_test
