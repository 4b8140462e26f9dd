/*
 * Feeds the effect's parameter array, built with AeHost and AeParams, to CMortavineParams and
 * checks the values it reads. AddMatteParams gives each parameter a value a test can recognise.
 * ExpectRecognisedValues checks how those values arrive: popups as they are, colours as 0..1
 * floats, counts rounded and percentages divided by 100. ReadFromParams reads from the array it is
 * given. Checkout checks each parameter out at a given time, holds it until the next Checkout or
 * destruction, and returns the first error. The tests also check that no suite or checkout is left
 * outstanding, including after failures.
 */
#include "AeHost.h"
#include "AeParams.h"
#include "MatteParams.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Popup, Slider and Color each build one PF_ParamDef of their type, holding only the value the
// reader takes from it.
PF_ParamDef Popup(A_long v) {
    PF_ParamDef d;
    d.param_type = PF_Param_POPUP;
    d.u.pd.value = v;
    return d;
}
PF_ParamDef Slider(double v) {
    PF_ParamDef d;
    d.param_type = PF_Param_FLOAT_SLIDER;
    d.u.fs_d.value = v;
    return d;
}
PF_ParamDef Color(PF_Pixel p) {
    PF_ParamDef d;
    d.param_type = PF_Param_COLOR;
    d.u.cd.value = p;
    return d;
}

// The effect's 35 parameters with values a test can recognise.
void AddMatteParams(AeParams& p) {
    for (A_long i = 0; i < kMatteParamCount; ++i) {
        PF_ParamDef d;  // groups and checkboxes: nothing read
        switch (i) {
        // The layer carries only a width, so a test can tell whether it was read.
        case kParamLayer: d.param_type = PF_Param_LAYER; d.u.ld.width = 33; break;
        case kParamLanguage: d = Popup(2); break;
        case kParamSelect: d = Popup(1); break;
        case kParamView: d = Popup(3); break;
        case kParamMatting: d = Popup(1); break;
        case kParamMmView: d = Popup(2); break;
        case kParamMakeKeyframe: d = Popup(1); break;
        // PF_Pixel order is alpha, red, green, blue, so this is an opaque green key.
        case kParamKeyColor: d = Color({255, 0, 255, 0}); break;
        case kParamMmKeyColor: d = Color({255, 0, 0, 255}); break;
        case kParamScreenArea: d = Slider(90); break;
        case kParamKeyingThreshold: d = Slider(127); break;
        case kParamExpandMask: d = Slider(50); break;
        case kParamFgObjectCount: d = Slider(2.5); break;
        case kParamBlockSize: d = Slider(16); break;
        case kParamMmScreenArea: d = Slider(80); break;
        case kParamMmKeyingThreshold: d = Slider(100); break;
        case kParamMmExpandMask: d = Slider(10); break;
        case kParamMmFgObjectCount: d = Slider(2.4); break;
        case kParamMmBlockSize: d = Slider(32); break;
        case kParamVertexCount: d = Slider(20); break;
        // Start and Stop are percentages, read as 0.25 and 0.5.
        case kParamStart: d = Slider(25); break;
        case kParamStop: d = Slider(50); break;
        // 59.5 rounds to a frame step of 60.
        case kParamFrameStep: d = Slider(59.5); break;
        default: break;
        }
        p.Add(d);
    }
}

void ExpectRecognisedValues(const MatteParamValues& v) {
    EXPECT_EQ(v.language, 2);
    EXPECT_EQ(v.select, 1);
    EXPECT_EQ(v.view, 3);
    EXPECT_EQ(v.mmView, 2);
    EXPECT_FLOAT_EQ(v.keyColor.green, 1.0f);
    EXPECT_FLOAT_EQ(v.keyColor.alpha, 1.0f);
    EXPECT_FLOAT_EQ(v.mmKeyColor.blue, 1.0f);
    EXPECT_EQ(v.fgObjectCount, 3);    // 2.5 + 0.5
    EXPECT_EQ(v.mmFgObjectCount, 2);  // 2.4 + 0.5
    EXPECT_EQ(v.frameStep, 60);
    EXPECT_DOUBLE_EQ(v.start, 0.25);
    EXPECT_DOUBLE_EQ(v.stop, 0.5);
    EXPECT_DOUBLE_EQ(v.mmBlockSize, 32);
    EXPECT_DOUBLE_EQ(v.screenArea, 90);
    EXPECT_EQ(v.vertexCount, 20);
}

TEST(MatteParams, ReadFromTheCommandsArray) {
    AeHost host;
    AeParams params(host);
    AddMatteParams(params);
    {
        CMortavineParams p(&host.InData());
        // Reads straight from the array, layer included, with no checkout.
        p.ReadFromParams(params.Array(0));
        ExpectRecognisedValues(p.values);
        EXPECT_EQ(p.values.inputLayer.width, 33);
        EXPECT_EQ(params.Checkouts(), 0);
    }
    EXPECT_EQ(host.SuitesHeld(), 0);
}

TEST(MatteParams, FailedColourCallLeavesBothColours) {
    AeHost host;
    AeParams params(host);
    AddMatteParams(params);
    // The colour call fails: ReadFromParams keeps both colours as they were but still reads the
    // other values.
    params.FailColor(PF_Err_INTERNAL_STRUCT_DAMAGED);
    CMortavineParams p(&host.InData());
    p.values.keyColor = {0.5f, 0.5f, 0.5f, 0.5f};
    p.values.mmKeyColor = {0.25f, 0.25f, 0.25f, 0.25f};
    p.ReadFromParams(params.Array(0));
    EXPECT_FLOAT_EQ(p.values.keyColor.red, 0.5f);
    EXPECT_FLOAT_EQ(p.values.mmKeyColor.red, 0.25f);
    EXPECT_EQ(p.values.fgObjectCount, 3);

    // Without the colour suite, the read throws instead.
    host.RemoveSuite(kPFColorParamSuite, kPFColorParamSuiteVersion1);
    EXPECT_THROW(p.ReadFromParams(params.Array(0)), A_long);
}

TEST(MatteParams, CheckoutAtATimeAndCheckinBalance) {
    AeHost host;
    AeParams params(host);
    AddMatteParams(params);
    // Block Size stays 16 before time 10 and is 24 from time 10 on.
    params.SetKey(kParamBlockSize, 10, Slider(24));  // animated from time 10 on
    {
        CMortavineParams p(&host.InData());
        bool missing = false;
        p.Checkout(missing, 12, false);
        EXPECT_FALSE(missing);
        ExpectRecognisedValues(p.values);
        EXPECT_DOUBLE_EQ(p.values.blockSize, 24);
        EXPECT_EQ(p.values.inputLayer.width, 0);  // the layer was not asked for
        // 22 parameters are held without the layer, and 23 with it.
        EXPECT_EQ(params.Outstanding(), 22);
        EXPECT_EQ(p.Checkout(missing, 5, true), PF_Err_NONE);  // the layer stand-in has no pixels
        EXPECT_TRUE(missing);
        EXPECT_EQ(p.values.inputLayer.width, 33);
        EXPECT_EQ(params.Outstanding(), 23);
        EXPECT_DOUBLE_EQ(p.values.blockSize, 16);
    }
    EXPECT_EQ(params.Outstanding(), 0);  // a second checkout checks the first one in

    AeHost host2;
    AeParams params2(host2);
    AddMatteParams(params2);
    // Checkout stops at the failing parameter, so only the parameters checked out before it hold
    // values.
    params2.FailCheckout(kParamExpandMask, PF_Err_INVALID_INDEX);
    {
        CMortavineParams p(&host2.InData());
        bool missing = false;
        EXPECT_EQ(p.Checkout(missing, 0, false), PF_Err_INVALID_INDEX);  // reported, not hidden
        EXPECT_EQ(p.values.fgObjectCount, 3);     // checked out before the failure
        EXPECT_DOUBLE_EQ(p.values.expandMask, 0);  // the failing one and every later one stay clear
        EXPECT_EQ(p.values.language, 0);
        EXPECT_FLOAT_EQ(p.values.keyColor.green, 0.0f);  // no colour after a failure
    }
    EXPECT_EQ(params2.Outstanding(), 0);

    // A key colour the host cannot give fails the checkout too.
    AeHost host3;
    AeParams params3(host3);
    AddMatteParams(params3);
    params3.FailColor(PF_Err_INTERNAL_STRUCT_DAMAGED);
    {
        CMortavineParams p(&host3.InData());
        bool missing = false;
        // A failing colour call also makes Checkout return that error.
        EXPECT_EQ(p.Checkout(missing, 0, false), PF_Err_INTERNAL_STRUCT_DAMAGED);
    }
    // Everything checked out before the failure is checked in again.
    EXPECT_EQ(params3.Outstanding(), 0);
}

// Saved projects and scripts reach the counts the mask maker loops over with
// any number: each is brought into its slider's range (Vertex Count 6..100,
// FG Object Count 1..10), NaN to the default, then rounded.
TEST(MatteParams, MaskMakerCountsStayInTheirSliderRanges) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double stored;
        int32_t vertices, objects;
    };
    const Case cases[] = {
        {2000000, 100, 10}, {1e300, 100, 10}, {inf, 100, 10}, {-inf, 6, 1}, {nan, 20, 1},
        {-5, 6, 1},         {0, 6, 1},        {5.4, 6, 5},    {5.6, 6, 6},  {7.5, 8, 8},
        {9.4, 9, 9},        {10.6, 11, 10},   {100.4, 100, 10}, {100.6, 100, 10},
    };
    // The same stored number goes into both counts, and each case gets a fresh host.
    for (const Case& c : cases) {
        AeHost host;
        AeParams params(host);
        AddMatteParams(params);
        params.At(kParamVertexCount).u.fs_d.value = c.stored;
        params.At(kParamMmFgObjectCount).u.fs_d.value = c.stored;
        CMortavineParams p(&host.InData());
        p.ReadFromParams(params.Array(0));
        EXPECT_EQ(p.values.vertexCount, c.vertices) << c.stored;
        EXPECT_EQ(p.values.mmFgObjectCount, c.objects) << c.stored;
        bool missing = false;
        // Checkout must clamp and round the counts the same way as ReadFromParams.
        ASSERT_EQ(p.Checkout(missing, 0, false), PF_Err_NONE);
        EXPECT_EQ(p.values.vertexCount, c.vertices) << c.stored;
        EXPECT_EQ(p.values.mmFgObjectCount, c.objects) << c.stored;
    }
}

}  // namespace
