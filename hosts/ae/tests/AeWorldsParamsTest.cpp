/*
 * Tests the host's world and parameter services. The first test builds worlds in three pixel
 * formats and checks their row bytes, origin and deep flag, then reads the formats back through
 * the world suite. It also copies between worlds through the utils callback and the transform
 * suite, counting calls and injecting a copy failure; once the services object is gone, the world
 * suite can no longer be acquired. The second test keys a float slider, reads it on both sides of
 * the key, and checks it out and in through the interact callbacks, covering a bad index and an
 * injected failure. It also converts an 8-bit colour to float through the colour parameter suite.
 */
#include "AeHost.h"
#include "AeParams.h"
#include "AeWorlds.h"

#include <gtest/gtest.h>

namespace {

// Records a test failure naming the suite when the acquire returns nonzero; the caller releases
// the suite.
template <class Suite>
const Suite* Get(AeHost& host, const char* name, A_long version) {
    const void* s = nullptr;
    EXPECT_EQ(host.InData().pica_basicP->AcquireSuite(name, version, &s), 0) << name;
    return static_cast<const Suite*>(s);
}

TEST(AeWorlds, FormatsPaddingAndCopies) {
    AeHost host;
    {
        AeWorldServices services(host);
        AeWorld a(AeWorld::Format::Argb32, 3, 2, 5, {7, 9}), b(AeWorld::Format::Argb32, 2, 2);
        AeWorld deep(AeWorld::Format::Argb64, 3, 2), flt(AeWorld::Format::Argb128, 1, 1);
        // Three pixels at 4 bytes each make 12 bytes, and the 5 extra bytes of row padding bring
        // this to 17.
        EXPECT_EQ(a.World().rowbytes, 17);
        EXPECT_EQ(a.World().origin.h, 7);
        EXPECT_EQ(deep.World().world_flags & PF_WorldFlag_DEEP, PF_WorldFlag_DEEP);

        auto* ws = Get<PF_WorldSuite2>(host, kPFWorldSuite, kPFWorldSuiteVersion2);
        PF_PixelFormat f{};
        ws->PF_GetPixelFormat(&a.World(), &f);
        EXPECT_EQ(f, PF_PixelFormat_ARGB32);
        ws->PF_GetPixelFormat(&deep.World(), &f);
        EXPECT_EQ(f, PF_PixelFormat_ARGB64);
        ws->PF_GetPixelFormat(&flt.World(), &f);
        EXPECT_EQ(f, PF_PixelFormat_ARGB128);

        a.P8(1, 1) = {1, 2, 3, 4};
        PF_UtilCallbacks* u = host.InData().utils;
        EXPECT_EQ(u->copy(nullptr, &a.World(), &b.World(), nullptr, nullptr), PF_Err_NONE);
        // PF_Pixel runs alpha, red, green, blue, so the 4 written into pixel (1,1) is its blue.
        EXPECT_EQ(b.P8(1, 1).blue, 4);  // clipped to the smaller world, padding not copied
        // Copying from an 8-bit world into a 16-bit one is refused.
        EXPECT_EQ(u->copy(nullptr, &a.World(), &deep.World(), nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
        services.FailUtilsCopy(PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(u->copy(nullptr, &a.World(), &b.World(), nullptr, nullptr), PF_Err_OUT_OF_MEMORY);
        auto* ts = Get<PF_WorldTransformSuite1>(host, kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
        EXPECT_EQ(ts->copy(nullptr, &a.World(), &b.World(), nullptr, nullptr), PF_Err_NONE);
        // All three utils calls are counted: the success, the format mismatch and the injected
        // failure.
        EXPECT_EQ(services.UtilsCopies(), 3);
        EXPECT_EQ(services.TransformCopies(), 1);
        host.InData().pica_basicP->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
        host.InData().pica_basicP->ReleaseSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    }
    const void* s = nullptr;
    // The services object has left scope, so the world suite is no longer offered.
    EXPECT_NE(host.InData().pica_basicP->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &s), 0);
}

TEST(AeParams, KeyframesCheckoutAndColour) {
    AeHost host;
    AeParams params(host);
    PF_ParamDef slider;
    slider.param_type = PF_Param_FLOAT_SLIDER;
    slider.u.fs_d.value = 1;
    params.Add(slider);
    slider.u.fs_d.value = 5;
    params.SetKey(0, 10, slider);
    // Before the key at time 10 the added value 1 holds; from time 10 on, including time 30, the
    // value is 5.
    EXPECT_EQ(params.ValueAt(0, 9).u.fs_d.value, 1);
    EXPECT_EQ(params.ValueAt(0, 10).u.fs_d.value, 5);
    EXPECT_EQ(params.Array(30)[0]->u.fs_d.value, 5);

    PF_ParamDef out;
    PF_InteractCallbacks& cb = host.InData().inter;
    // Checking out at time 12 gives the keyed value and leaves one checkout outstanding until it
    // is checked in.
    EXPECT_EQ(cb.checkout_param(nullptr, 0, 12, 1, 1, &out), PF_Err_NONE);
    EXPECT_EQ(out.u.fs_d.value, 5);
    EXPECT_EQ(params.Outstanding(), 1);
    cb.checkin_param(nullptr, &out);
    EXPECT_EQ(params.Outstanding(), 0);
    // Only index 0 exists, so index 3 is invalid.
    EXPECT_EQ(cb.checkout_param(nullptr, 3, 0, 1, 1, &out), PF_Err_INVALID_INDEX);
    params.FailCheckout(0, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(cb.checkout_param(nullptr, 0, 0, 1, 1, &out), PF_Err_OUT_OF_MEMORY);

    PF_ParamDef colour;
    colour.u.cd.value = {255, 0, 51, 255};
    auto* cs = Get<PF_ColorParamSuite1>(host, kPFColorParamSuite, kPFColorParamSuiteVersion1);
    PF_PixelFloat f{};
    EXPECT_EQ(cs->PF_GetFloatingPointColorFromColorDef(nullptr, &colour, &f), PF_Err_NONE);
    // The colour is alpha 255, red 0, green 51, blue 255, so green is 51/255 = 0.2 and blue is
    // 1.0.
    EXPECT_FLOAT_EQ(f.green, 0.2f);
    EXPECT_FLOAT_EQ(f.blue, 1.0f);
    host.InData().pica_basicP->ReleaseSuite(kPFColorParamSuite, kPFColorParamSuiteVersion1);
}

}  // namespace
