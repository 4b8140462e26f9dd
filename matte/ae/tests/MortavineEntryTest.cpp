// Entry point, error mapping, global data and sequence data.
#include "MortavineFixture.h"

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
        m.host.InData().inter.checkout_param = &Thrown::Checkout;
        m.host.OutData() = PF_OutData{};
        EXPECT_EQ(m.Render(), c.result) << c.code;
        if (c.text) {
            EXPECT_EQ(m.host.OutData().out_flags & kShowMessage, kShowMessage) << c.code;
            EXPECT_STREQ(m.host.OutData().return_msg, c.text);
        } else {
            EXPECT_EQ(m.host.OutData().out_flags & kShowMessage, 0);
            EXPECT_STREQ(m.host.OutData().return_msg, "");
        }
        m.host.InData().inter.checkout_param = nullptr;
        m.host.OutData().sequence_data = m.host.InData().sequence_data;
    }
}

TEST(MortavineEntry, CommandsWithoutWorkAnswerZeroAndTouchNothing) {
    MortavineInstance m;
    for (PF_Cmd cmd : {PF_Cmd_RENDER, PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_QUERY_DYNAMIC_FLAGS}) {
        const std::size_t handles = m.host.HandlesMade();
        m.host.OutData().out_flags = 0;
        EXPECT_EQ(EntryPointFunc(cmd, &m.host.InData(), &m.host.OutData(), nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(m.host.OutData().out_flags, 0);
        EXPECT_EQ(m.host.HandlesMade(), handles);
        EXPECT_EQ(m.host.SuitesHeld(), 0);
    }
    // Without input or output data a command that needs them fails instead of crashing.
    EXPECT_EQ(EntryPointFunc(PF_Cmd_SEQUENCE_SETUP, nullptr, nullptr, nullptr, nullptr, nullptr), 516);
}

TEST(MortavineEntry, AboutText) {
    MortavineInstance m;
    ASSERT_EQ(m.Call(PF_Cmd_ABOUT), 0);
    EXPECT_STREQ(m.host.OutData().return_msg, "Mortavine v1.4 \r\rCopyright (C) QNV. All rights reserved.");
}

TEST(MortavineEntry, GlobalSetupRegistersAndKeepsThePluginId) {
    MortavineInstance m(AeHost::App::AfterEffects, false);
    m.plugin_id = 4242;
    ASSERT_EQ(m.GlobalSetup(), 0);
    const PF_OutData& out = m.host.OutData();
    EXPECT_EQ(out.my_version, 0x00080001u);
    EXPECT_EQ(out.out_flags, 0x02008440);
    EXPECT_EQ(out.out_flags2, 0x00000449);
    ASSERT_NE(out.global_data, nullptr);
    auto* g = static_cast<qn_mortavine::MatteGlobalData*>(m.host.InData().utils->host_lock_handle(out.global_data));
    EXPECT_EQ(g->bReady, 1);
    EXPECT_EQ(g->nPluginId, 4242);
    m.host.InData().utils->host_unlock_handle(out.global_data);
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
        switch (c.fault) {
        case kNoHandle: m.host.FailNthNewHandle(1); break;
        case kNoLock: m.host.FailNthLock(1); break;
        case kRegisterFails: m.register_error = 7; break;
        case kNoUtilitySuite: m.host.RemoveSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7); break;
        }
        EXPECT_EQ(m.GlobalSetup(), c.result) << c.fault;
        EXPECT_EQ(m.host.OutData().global_data, nullptr);
        EXPECT_EQ(m.host.LiveHandles(), 0u) << c.fault;

        ASSERT_EQ(m.ParamsSetup(), 0);
        ASSERT_EQ(m.SequenceSetup(), 0);
        m.SetPopup(kParamSelect, kSelectMaskMaker);
        EXPECT_EQ(m.Call(PF_Cmd_UPDATE_PARAMS_UI), 0);  // hiding needs the id: nothing is hidden
        EXPECT_FALSE(m.effects.Hidden(3));
        m.SetCheckbox(25, 1);
        PF_UserChangedParamExtra changed{25};
        m.host.OutData() = PF_OutData{};
        m.host.OutData().sequence_data = m.host.InData().sequence_data;
        EXPECT_EQ(m.Call(PF_Cmd_USER_CHANGED_PARAM, &changed), 512);
        EXPECT_STREQ(m.host.OutData().return_msg, "An error occurred.");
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
    EXPECT_EQ(m.host.OutData().flat_sdata_size, static_cast<A_long>(sizeof(MatteSequenceData)));
}

TEST(MortavineEntry, SequenceSetupWithoutMemory) {
    for (int fault = 0; fault < 2; ++fault) {
        MortavineInstance m(AeHost::App::AfterEffects, false);
        ASSERT_EQ(m.GlobalSetup(), 0);
        if (fault == 0)
            m.host.FailNthNewHandle(1);
        else
            m.host.FailNthLock(1);
        EXPECT_EQ(m.SequenceSetup(), 512);
        EXPECT_EQ(m.host.OutData().out_flags & kShowMessage, kShowMessage);
        EXPECT_STREQ(m.host.OutData().return_msg, "Couldn't load suite.");
        EXPECT_EQ(m.host.InData().sequence_data, nullptr);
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
    const std::vector<uint8_t> saved = AeEffectServices::SaveSequenceData(m.host, m.host.InData().sequence_data);
    ASSERT_EQ(saved.size(), sizeof(MatteSequenceData));
    EXPECT_EQ(m.Call(PF_Cmd_SEQUENCE_FLATTEN), 0);  // the host saves the bytes as they are
    ASSERT_EQ(m.Call(PF_Cmd_SEQUENCE_SETDOWN), 0);  // the project closes: the outlines are freed

    m.host.InData().sequence_data = AeEffectServices::LoadSequenceData(m.host, saved);
    ASSERT_EQ(m.Call(PF_Cmd_SEQUENCE_RESETUP), 0);
    m.host.InData().sequence_data = m.host.OutData().sequence_data;
    const MatteSequenceData& seq = m.Seq();
    EXPECT_EQ(seq.previewA.outlines, nullptr);
    EXPECT_EQ(seq.previewB.outlines, nullptr);
    EXPECT_EQ(seq.previewA.time, -1);
    EXPECT_EQ(seq.nRequestType, 0);
    EXPECT_EQ(seq.nRequestTime, -1);
    EXPECT_EQ(seq.bRequestPending, 0);
    EXPECT_EQ(seq.buttons.bPressed, 0);
    EXPECT_EQ(m.host.LiveHandles(), 2u);  // the global data and the new record only
}

}  // namespace
