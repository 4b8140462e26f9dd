// Entry point, error mapping, global data and sequence data.
#include "MortavineFixture.h"
#include "testing/ExpectPiPL.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr A_long kShowMessage = PF_OutFlag_DISPLAY_ERROR_MESSAGE;

// A host whose parameter checkout throws: the handlers pass what is thrown
// through to the dispatcher, as they do with their own codes.
struct Thrown {
    static inline int what = 0;  // 0: an A_long code, 1: another exception
    static inline A_long code = 0;
    static PF_Err Checkout(PF_ProgPtr, A_long, A_long, A_long, A_u_long, PF_ParamDef*) {
        if (what == 1) throw std::runtime_error("host failure");
        throw code;
    }
};

// Every property of the resource, in order. Projects find the effect again by
// its match name.
TEST(MortavineEntry, ThePiPLHoldsEveryPropertyInOrder) {
    const std::vector<PiPLRow> rows = {
        {"kind", 0x6546'4B54, nullptr},  // "eFKT"
        {"name", 0, "Mortavine v1.4 "},
        {"catg", 0, "QNV"},
        {"8664", 0, "EntryPointFunc"},
        {"ePVR", 2, nullptr},
        {"eSVR", 13, nullptr},
        {"eVER", 0x00080001, nullptr},
        {"eINF", 0, nullptr},
        {"eGLO", 0x02008440, nullptr},
        {"eGL2", 0x00000449, nullptr},
        {"eMNA", 0, "ADBE Mortavinev1.2"},
        {"aeFL", 8, nullptr},
    };
    auto plugin = LoadMortavine();
    ASSERT_TRUE(plugin);
    ExpectPiPL(*plugin, rows);
}

TEST(MortavineEntry, ThrownCodesAndTheirTexts) {
    struct Case {
        int what;
        A_long code;
        PF_Err result;
        const char* text;  // null: no message, no flag
    };
    const Case cases[] = {
        {0, PF_Interrupt_CANCEL, 517, nullptr},
        {0, PF_Err_UNRECOGNIZED_PARAM_TYPE, 514, "An error occurred."},
        {0, PF_Err_INVALID_CALLBACK, 515, "An error occurred."},
        {0, PF_Err_BAD_CALLBACK_PARAM, 516, "An error occurred."},
        {0, PF_Err_OUT_OF_MEMORY, 4, "There is not enough free memory."},
        {1, 0, 512, "An error occurred."},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        Thrown::what = c.what;
        Thrown::code = c.code;
        auto checkout = m.In().inter.checkout_param;
        m.In().inter.checkout_param = &Thrown::Checkout;
        AeWorld in(AeWorld::Format::Argb32, 4, 4), out(AeWorld::Format::Argb32, 4, 4);
        EXPECT_EQ(m.effect.Render(in, out), c.result) << c.code;
        if (c.text) {
            EXPECT_EQ(m.Out().out_flags & kShowMessage, kShowMessage) << c.code;
            EXPECT_STREQ(m.Out().return_msg, c.text);
        } else {
            EXPECT_EQ(m.Out().out_flags & kShowMessage, 0);
            EXPECT_STREQ(m.Out().return_msg, "");
        }
        m.In().inter.checkout_param = checkout;
    }
}

TEST(MortavineEntry, CommandsWithoutWorkAnswerZeroAndTouchNothing) {
    MortavineInstance m;
    for (PF_Cmd cmd : {PF_Cmd_RENDER, PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_QUERY_DYNAMIC_FLAGS}) {
        const std::size_t handles = m.effect.Host().HandlesMade();
        EXPECT_EQ(m.Call(cmd), 0);
        EXPECT_EQ(m.Out().out_flags, 0);
        EXPECT_EQ(m.effect.Host().HandlesMade(), handles);
        EXPECT_EQ(m.effect.Host().SuitesHeld(), 0);
    }
    // Without input or output data a command that needs them fails instead of crashing.
    EXPECT_EQ(m.effect.Plugin().Entry()(PF_Cmd_SEQUENCE_SETUP, nullptr, nullptr, nullptr, nullptr, nullptr), 516);
}

TEST(MortavineEntry, AboutText) {
    MortavineInstance m;
    ASSERT_EQ(m.effect.About(), 0);
    EXPECT_STREQ(m.Out().return_msg, "Mortavine v1.4 \r\rCopyright (C) QNV. All rights reserved.");
}

TEST(MortavineEntry, GlobalSetupRegistersAndKeepsThePluginId) {
    MortavineInstance m(AeHost::App::AfterEffects, false);
    ASSERT_EQ(m.effect.GlobalSetup(), 0);
    EXPECT_EQ(m.effect.RegisteredName(), "Mortavine v1.4");
    const PF_OutData& out = m.Out();
    EXPECT_EQ(out.my_version, 0x00080001u);
    EXPECT_EQ(out.out_flags, 0x02008440);
    EXPECT_EQ(out.out_flags2, 0x00000449);
    ASSERT_NE(out.global_data, nullptr);
    // The record: bReady, then the plug-in id at offset 4.
    auto* g = static_cast<const uint8_t*>(m.In().utils->host_lock_handle(out.global_data));
    EXPECT_EQ(g[0], 1);
    int32_t id = 0;
    std::memcpy(&id, g + 4, 4);
    EXPECT_EQ(id, m.effect.RegisteredId());
    EXPECT_NE(id, 0);
    m.In().utils->host_unlock_handle(out.global_data);
}

// A set-up that cannot make its record stores no global data and keeps no
// handle; the handlers that need the plug-in id then fail with a message.
TEST(MortavineEntry, FailedGlobalSetupLeavesNoHandleAndNoHandlerReadsIt) {
    enum Fault { kNoHandle, kNoLock, kRegisterFails, kNoUtilitySuite };
    struct Case {
        Fault fault;
        PF_Err result;
    };
    for (const Case c : {Case{kNoHandle, 512}, Case{kNoLock, 512}, Case{kRegisterFails, 7},
                         Case{kNoUtilitySuite, 516}}) {
        MortavineInstance m(AeHost::App::AfterEffects, false);
        AeHost& host = m.effect.Host();
        switch (c.fault) {
        case kNoHandle: host.FailNthNewHandle(1); break;
        case kNoLock: host.FailNthLock(1); break;
        case kRegisterFails: m.effect.FailRegister(7); break;
        case kNoUtilitySuite: host.RemoveSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7); break;
        }
        EXPECT_EQ(m.effect.GlobalSetup(), c.result) << c.fault;
        EXPECT_EQ(m.Out().global_data, nullptr);
        EXPECT_EQ(host.LiveHandles(), 0u) << c.fault;

        ASSERT_EQ(m.effect.ParamsSetup(), 0);
        ASSERT_EQ(m.effect.SequenceSetup(), 0);
        m.SetPopup(kParamSelect, kSelectMaskMaker);
        EXPECT_EQ(m.effect.UpdateParamsUI(), 0);  // hiding needs the id: nothing is hidden
        EXPECT_FALSE(m.services.Hidden(3));
        m.SetCheckbox(25, 1);
        EXPECT_EQ(m.ChangeParam(25), 512);
        EXPECT_STREQ(m.Out().return_msg, "An error occurred.");
    }
}

TEST(MortavineEntry, SequenceSetupMakesAFreshRecord) {
    MortavineInstance m;
    const MatteSequenceData& seq = m.Seq();
    EXPECT_EQ(seq.nRequestType, 0);
    EXPECT_EQ(seq.nRequestTime, -1);
    EXPECT_EQ(seq.bRequestPending, 0);
    EXPECT_EQ(seq.buttons.nCount, 2);
    EXPECT_EQ(seq.buttons.nParamIndex[0], 25);
    EXPECT_EQ(seq.buttons.nParamIndex[1], 31);
    EXPECT_EQ(seq.buttons.bPressed, 0);
    EXPECT_NE(seq.buttons.pNormalImage[0], seq.buttons.pNormalImage[1]);  // each button its own images
    EXPECT_EQ(std::memcmp(seq.buttons.pNormalImage[0], seq.buttons.pNormalImage[1], 6902), 0);
    EXPECT_EQ(seq.buttons.pNormalImage[0][0], 115);
    EXPECT_EQ(seq.buttons.pPressedImage[1][1], 20);
    for (const PreviewCacheEntry* e : {&seq.previewA, &seq.previewB}) {
        EXPECT_EQ(e->time, -1);
        EXPECT_EQ(e->right, -1);
        EXPECT_EQ(e->outlines, nullptr);
    }
    EXPECT_EQ(m.Out().flat_sdata_size, static_cast<A_long>(sizeof(MatteSequenceData)));
}

TEST(MortavineEntry, SequenceSetupWithoutMemory) {
    for (int fault = 0; fault < 2; ++fault) {
        MortavineInstance m(AeHost::App::AfterEffects, false);
        ASSERT_EQ(m.effect.GlobalSetup(), 0);
        if (fault == 0)
            m.effect.Host().FailNthNewHandle(1);
        else
            m.effect.Host().FailNthLock(1);
        EXPECT_EQ(m.effect.SequenceSetup(), 512);
        EXPECT_EQ(m.Out().out_flags & kShowMessage, kShowMessage);
        EXPECT_STREQ(m.Out().return_msg, "Couldn't load suite.");
        EXPECT_EQ(m.In().sequence_data, nullptr);
    }
}

// A reopened project brings the record's saved bytes back; the re-set-up
// replaces them unread, so the outline pointers of the old process are never
// followed (the sanitizer run would see it).
TEST(MortavineEntry, ResetupAfterSavingReplacesTheRecordUnread) {
    MortavineInstance m;
    m.SetVersion(13, 8);
    {
        MatteSequenceData& seq = m.Seq();
        seq.previewA = {5, 1, 2, 3, 4, new ContourList{{{1, 1}, {2, 2}}}};
        seq.previewB = {4, 1, 2, 3, 4, new ContourList{{{3, 3}}}};
        seq.nRequestType = 2;
        seq.nRequestTime = 5;
        seq.bRequestPending = 1;
        seq.buttons.bPressed = 1;
    }
    AeHost& host = m.effect.Host();
    const std::vector<uint8_t> saved = AeEffectServices::SaveSequenceData(host, m.In().sequence_data);
    ASSERT_EQ(saved.size(), sizeof(MatteSequenceData));
    EXPECT_EQ(m.Call(PF_Cmd_SEQUENCE_FLATTEN), 0);  // the host saves the bytes as they are
    ASSERT_EQ(m.effect.SequenceSetdown(), 0);       // the project closes: the outlines are freed

    m.In().sequence_data = m.Out().sequence_data = AeEffectServices::LoadSequenceData(host, saved);
    ASSERT_EQ(m.Call(PF_Cmd_SEQUENCE_RESETUP), 0);
    const MatteSequenceData& seq = m.Seq();
    EXPECT_EQ(seq.previewA.outlines, nullptr);
    EXPECT_EQ(seq.previewB.outlines, nullptr);
    EXPECT_EQ(seq.previewA.time, -1);
    EXPECT_EQ(seq.nRequestType, 0);
    EXPECT_EQ(seq.nRequestTime, -1);
    EXPECT_EQ(seq.bRequestPending, 0);
    EXPECT_EQ(seq.buttons.bPressed, 0);
    EXPECT_EQ(host.LiveHandles(), 2u);  // the global data and the new record only
}

}  // namespace
