// The filter in-process: its settings-dialog operations, and frames rendered on
// several threads at once.
#include "EdiusInstance.h"
#include "QuendrelFilter.h"
#include "TestFrames.h"
#include "win_standin.h"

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

CQuendrelVideoFilter* FilterOf(ICtsPlugInRenderer* renderer) {
    void* self = nullptr;
    renderer->QueryInterface(QuendrelTraits::kClassId, &self);
    static_cast<IUnknown*>(self)->Release();
    return CQuendrelVideoFilter::FromOwnId(self);
}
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
