// The filter in-process: its settings-dialog operations, and frames rendered on
// several threads at once.
#include "EdiusInstance.h"
#include "FailingNew.h"
#include "QuendrelFilter.h"
#include "TestFrames.h"
#include "win_standin.h"
#include "win_system.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
extern "C" int StartQuendrel(ICtsPlugInServiceFactory* f) { return CQuendrelVideoFilter::Startup(f); }
extern "C" int StopQuendrel() { return 1; }

class QuendrelInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        qnwin::ClearMessageBoxes();
        host.StartInProcess(&StartQuendrel, &StopQuendrel);
        ASSERT_EQ(host.StartupResult(), 1);
    }
    void TearDown() override {
        host.Unload();
        EXPECT_EQ(QuendrelModule().GetLockCount(), 0);
    }
    EdiusHost host;
};

CQuendrelVideoFilter* FilterOf(ICtsPlugInRenderer* renderer) { return FilterObjectOf<CQuendrelVideoFilter, QuendrelTraits>(renderer); }
}  // namespace

TEST_F(QuendrelInProcess, SettingsDialogOperations) {
    FilterInstance instance(host, nullptr);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
    EXPECT_EQ(instance->CloseSettingsDialog(), E_INVALIDARG);

    // Its window cannot be made: a failure, and no dialog is kept.
    qnwin::InjectFault({qnwin::Call::CreateWindow, "#32770"});
    EXPECT_EQ(instance->OpenSettingsDialog(nullptr), E_FAIL);
    qnwin::ClearFaults();
    EXPECT_EQ(FilterOf(instance.Get())->SettingsDialog(), nullptr);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
    EXPECT_EQ(instance->CloseSettingsDialog(), E_INVALIDARG);

    ASSERT_EQ(instance->OpenSettingsDialog(nullptr), S_OK);
    CVideoFilterDialog* first = FilterOf(instance.Get())->SettingsDialog();
    EXPECT_EQ(instance->OpenSettingsDialog(nullptr), S_FALSE);
    EXPECT_EQ(FilterOf(instance.Get())->SettingsDialog(), first);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
    EXPECT_EQ(instance->ShowSettingsDialog(1), S_OK);
    EXPECT_EQ(instance->IsDialogHidden(), 0);

    // Apply copies the working record and still answers E_NOTIMPL.
    first->GetDlgItem(14055)->SetWindowText("42");  // the Shadow edit
    EXPECT_EQ(first->WorkingCopy().nShadow, 42);
    EXPECT_EQ(FilterOf(instance.Get())->Parameters().nShadow, 100);
    EXPECT_EQ(instance->ApplyDialogParameters(), E_NOTIMPL);
    EXPECT_EQ(FilterOf(instance.Get())->Parameters().nShadow, 42);

    EXPECT_EQ(instance->CloseSettingsDialog(), S_OK);
    EXPECT_EQ(instance->ShowSettingsDialog(1), E_FAIL);
    // An instance released with its dialog open frees both.
    ASSERT_EQ(instance->OpenSettingsDialog(nullptr), S_OK);
}

TEST_F(QuendrelInProcess, FourThreadsRenderAtOnce) {
    constexpr int W = 96, H = 54;
    const std::vector<std::uint8_t> bgra = MakeScreenFrame8(GreenScreenSpec(W, H));
    CVideoFilterParameter p{};
    SetQuendrelDefaults(p);
    p.nVersion = kQuendrelVersion;
    p.nKeyR = 45;
    p.nKeyG = 190;
    p.nKeyB = 75;
    p.bEdgeBlur = 1;
    HostParameterBuffer* blob = MakeBlob(host, BytesOf(p));
    FilterInstance shared(host, blob);
    blob->Release();

    auto frame = [&] {
        HostVideoFrame* f = HostVideoFrame::Create({W, H, 8, 0, true});
        for (int y = 0; y < H; ++y)
            for (int k = 0; k < W / 2; ++k) {
                const std::uint8_t* a = &bgra[(y * W + 2 * k) * 4];
                std::uint8_t pair[4];
                RgbPairToYuyv({a[2], a[1], a[0]}, {a[6], a[5], a[4]}, pair);
                for (int i = 0; i < 4; ++i) f->SetSample(y, k, i, pair[i]);
            }
        return f;
    };
    HostVideoFrame* source = frame();
    HostVideoFrame* reference = HostVideoFrame::Create(source->layout());
    shared.Render(source, reference, {0, 0, W, H});

    // One instance and its render contexts, used from four threads at once, as the host does.
    std::vector<std::thread> threads;
    std::vector<HostVideoFrame*> results(4);
    for (int t = 0; t < 4; ++t) {
        results[t] = HostVideoFrame::Create(source->layout());
        threads.emplace_back([&, t] {
            for (int n = 0; n < 3; ++n) shared.Render(source, results[t], {0, 0, W, H});
        });
    }
    for (auto& t : threads) t.join();
    for (HostVideoFrame* r : results) {
        EXPECT_EQ(r->Bytes(), reference->Bytes());
        EXPECT_EQ(r->AlphaBytes(), reference->AlphaBytes());
        r->Release();
    }
    EXPECT_TRUE(qnwin::MessageBoxes().empty());
    source->Release();
    reference->Release();
}

// Every memory failure of a frame shows its text and leaves the destination as it
// was: the three working images from the process heap (the render's input and
// output, the key's own), and the CPU key's scratch memory.
TEST_F(QuendrelInProcess, OutOfMemoryIsShownAndLeavesTheDestination) {
    constexpr int W = 32, H = 18;
    CVideoFilterParameter p{};
    SetQuendrelDefaults(p);
    p.nVersion = kQuendrelVersion;
    p.nKeyR = 45;
    p.nKeyG = 190;
    p.nKeyB = 75;
    HostParameterBuffer* blob = MakeBlob(host, BytesOf(p));
    FilterInstance instance(host, blob);
    blob->Release();
    HostVideoFrame* source = HostVideoFrame::Create({W, H, 8, 0, true}, 0x60);
    struct Case {
        const char* name;
        int heapAlloc;  // the n-th heap allocation of the frame fails; 0: the key's scratch memory
        const char* text;
    };
    const Case cases[] = {
        {"input image", 1, "There is not enough free memory."},
        {"output image", 2, "There is not enough free memory."},
        {"the key's working image", 3, "There is not enough free memory."},
        {"the CPU key's scratch memory", 0, "QUENDREL failed. There is not enough free memory."},
    };
    for (const Case& c : cases) {
        HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 0, true}, 0x11);
        qnwin::ClearMessageBoxes();
        if (c.heapAlloc) qnwin::InjectFault({qnwin::Call::HeapAlloc, "", c.heapAlloc - 1, 1});
        else failing_new::FailNth(1, W * H);  // the first array of a frame's size
        EXPECT_EQ(instance.Render(source, destination, {0, 0, W, H}), S_OK) << c.name;
        failing_new::Disarm();
        qnwin::ClearFaults();
        EXPECT_EQ(PluginErrorTexts(), std::vector<std::string>{c.text}) << c.name;
        EXPECT_EQ(destination->Bytes(), std::vector<std::uint8_t>(destination->Bytes().size(), 0x11)) << c.name;
        EXPECT_EQ(destination->AlphaBytes(), std::vector<std::uint8_t>(destination->AlphaBytes().size(), 0x11)) << c.name;
        destination->Release();
    }
    // With the memory back, the same instance keys.
    HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 0, true}, 0x11);
    qnwin::ClearMessageBoxes();
    instance.Render(source, destination, {0, 0, W, H});
    EXPECT_TRUE(PluginErrorTexts().empty());
    EXPECT_NE(destination->AlphaBytes(), std::vector<std::uint8_t>(destination->AlphaBytes().size(), 0x11));
    destination->Release();
    source->Release();
}
