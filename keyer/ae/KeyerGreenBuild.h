// The green-screen build of the keyer effect: its parameter list, string ids,
// render record, key block and key calls.
#pragma once
#include "AE_PiPL.h"
#include "GpuKeyEntry.h"
#include "KeyDriver.h"
#include "KeyerBuild.h"
#include "KeyerRenderParams.h"
#include "KeyerStrings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

// KeyerRender<KeyerGreenBuild> reads this table's static members. It uses kFields to check out
// parameters into RenderParams, FillBlock and Widen to build the key block, CpuKey or GpuKey to
// key the frame, and String with the text ids for host messages.
struct KeyerGreenBuild : KeyerBuildBase {
    using RenderParams = KeyerRenderParams;
    using Block = COMPOSE_GREEN_Param;
    using Block64 = COMPOSE_GREEN_Param64;

    static constexpr auto kPiPL = PiPL("QuendrelMovieGreen GPU v1.2 ", "ADBE QNVQdlGGPU12");

    // ---- texts ----
    static const char* String(int32_t id) { return qn_green::GetString(id); }
    static const char* Japanese(int32_t id) { return qn_green::GetJapaneseString(id); }
    // SmartRender shows kAcquireSuiteTextId when the World suite cannot be acquired, and
    // kFreeSuiteTextId when releasing the suites fails on an otherwise clean render.
    static constexpr int32_t kAcquireSuiteTextId = 36;
    static constexpr int32_t kFreeSuiteTextId = 37;
    static constexpr int32_t kErrorTextId = 38;
    static constexpr int32_t kNoMemoryTextId = 39;
    static constexpr int32_t kRegisterNameId = 40;
    static constexpr int32_t kAboutIds[3] = {40, 41, 42};
    static constexpr int32_t kLanguageChoicesId = 44;

    // ---- parameters, index 1 onwards ----
    static constexpr A_long kParamCount = 37;
    // These must equal the positions of the Gpu-role checkbox (34) and the Language popup (36) in
    // kParams, as numbered in the trailing comments.
    static constexpr A_long kGpuIndex = 34;
    static constexpr A_long kLanguageIndex = 36;
    // The trailing comment of each entry gives its parameter index, starting at 1 because index 0
    // is the input layer (SmartRender reads params[0] as the input). kRenames, kDisabled and
    // kFields all refer to parameters by these indices.
    static constexpr KeyerParamSpec kParams[] = {
        GroupStart(1, 18),                     // 1 Basic
        Popup(1, 2, ParamRole::View),          // 2 View
        Color(2, 19),                          // 3 Key Color
        Checkbox(3, 20, 21, true),             // 4 Smooth BG
        Percent(4, 22, 100),                   // 5 Shadow
        Percent(5, 6, 0),                      // 6 Clip Black
        Percent(6, 7, 100),                    // 7 Clip White
        GroupStart(8, 26),                     // 8 DeBlocking
        Checkbox(7, 27, 28, false),            // 9 DeBlocking
        Slider(8, 29, 1, 10, 1),               // 10 DeBlock Value (pixel)
        GroupEnd(11),                          // 11
        GroupStart(12, 8),                     // 12 Edge Contract
        Checkbox(9, 9, 10, false),             // 13 Edge Contract
        Slider(10, 11, 1, 10, 2),              // 14 Contract Mask
        Slider(11, 12, 0, 50, 10),             // 15 Contract Threshold
        GroupEnd(16),                          // 16
        GroupStart(17, 13),                    // 17 Edge Blur
        Checkbox(12, 14, 15, false),           // 18 Edge Blur
        Slider(13, 16, 1, 100, 2),             // 19 Mask Blur Radius (pixel)
        Slider(14, 17, 0, 100, 50),            // 20 Mask Blur Value
        GroupEnd(21),                          // 21
        GroupStart(22, 23),                    // 22 Hue
        Slider(15, 24, -50, 50, 0),            // 23 skin, hair color
        Slider(16, 25, -50, 50, 0),            // 24 blue
        GroupEnd(25),                          // 25 (Hue)
        GroupEnd(26),                          // 26 (Basic)
        GroupStart(27, 30),                    // 27 Advanced
        GroupStart(28, 31),                    // 28 Despill
        Percent(17, 32, 20),                   // 29 white, gray
        Percent(18, 33, 20),                   // 30 skin, hair color
        Percent(19, 34, 0),                    // 31 blue
        GroupEnd(32),                          // 32 (Despill)
        Percent(20, 35, 33),                   // 33 Screen Gain
        Checkbox(21, 4, 5, false, ParamRole::Gpu),  // 34 GPU On(if available)
        GroupEnd(35),                          // 35 (Advanced)
        Popup(22, 43, ParamRole::Language),    // 36 Language
    };
    // Because index 0 is not listed, adding or removing an entry means changing kParamCount too,
    // or this fails to compile.
    static_assert(std::size(kParams) == kParamCount - 1);

    // Each pair is a parameter index and the same text id as the second argument of its spec, e.g.
    // {34, 4} for Checkbox(21, 4, 5, …). Group ends and Language (36) have no entry.
    static constexpr Rename kRenames[] = {
        {1, 18}, {2, 2},   {3, 19},  {4, 20},  {5, 22},  {6, 6},   {7, 7},   {12, 8},  {13, 9},  {14, 11},
        {15, 12}, {17, 13}, {18, 14}, {19, 16}, {20, 17}, {22, 23}, {23, 24}, {24, 25}, {8, 26},  {9, 27},
        {10, 29}, {27, 30}, {28, 31}, {29, 32}, {30, 33}, {31, 34}, {33, 35}, {34, 4},
    };
    // Each pair is a dependent parameter and the checkbox it follows: Contract Mask and Threshold
    // (14, 15) on Edge Contract (13), the Mask Blur pair (19, 20) on Edge Blur (18), and DeBlock
    // Value (10) on DeBlocking (9).
    static constexpr DisabledUnless kDisabled[] = {{14, 13}, {15, 13}, {19, 18}, {20, 18}, {10, 9}};

    // The render record's fields, in the order the pre-render checks them out.
    static constexpr RenderField kFields[] = {
        {3, FieldKind::Color, offsetof(RenderParams, fKeyColor)},
        {4, FieldKind::Byte, offsetof(RenderParams, bSmoothBG)},
        {5, FieldKind::Double, offsetof(RenderParams, dShadow)},
        {23, FieldKind::Double, offsetof(RenderParams, dHueSkin)},
        {24, FieldKind::Double, offsetof(RenderParams, dHueBlue)},
        {9, FieldKind::Byte, offsetof(RenderParams, bDeBlocking)},
        {10, FieldKind::Double, offsetof(RenderParams, dDeBlockValue)},
        {29, FieldKind::Double, offsetof(RenderParams, dDespillGray)},
        {30, FieldKind::Double, offsetof(RenderParams, dDespillSkin)},
        {31, FieldKind::Double, offsetof(RenderParams, dDespillBlue)},
        {33, FieldKind::Double, offsetof(RenderParams, dScreenGain)},
        {2, FieldKind::Int32, offsetof(RenderParams, nView)},
        {6, FieldKind::Double, offsetof(RenderParams, dClipBlack)},
        {7, FieldKind::Double, offsetof(RenderParams, dClipWhite)},
        {34, FieldKind::Byte, offsetof(RenderParams, bGpuOn)},
        {13, FieldKind::Byte, offsetof(RenderParams, bEdgeContract)},
        {14, FieldKind::Double, offsetof(RenderParams, dContractMask)},
        {15, FieldKind::Double, offsetof(RenderParams, dContractThreshold)},
        {18, FieldKind::Byte, offsetof(RenderParams, bEdgeBlur)},
        {19, FieldKind::Double, offsetof(RenderParams, dMaskBlurRadius)},
        {20, FieldKind::Double, offsetof(RenderParams, dMaskBlurValue)},
        {36, FieldKind::Int32, offsetof(RenderParams, nLanguage)},
    };


    // ---- the key block and the key calls ----
    static void FillBlock(const RenderParams& values, double d, Block& b) {
        // The block is built from a copy passed through SlidersInRange, so the caller's record
        // stays as it was.
        const RenderParams p = keyer::SlidersInRange<KeyerGreenBuild>(values);
        // fKeyColor is stored alpha, red, green, blue, so elements 1 to 3 are R, G, B. Key8 turns
        // 1.0 into 255.5, capped at 255.0, and 0.5 into 128.0.
        const uint8_t r = Key8(p.fKeyColor[1]), g = Key8(p.fKeyColor[2]), bl = Key8(p.fKeyColor[3]);
        // Each setting fills both of its paired fields with the same value, and Widen carries both
        // across.
        b.R1 = b.R2 = r;
        b.G1 = b.G2 = g;
        b.B1 = b.B2 = bl;
        // Screen Gain percent is scaled to 30 before rounding: the default 33 gives 10.4 before
        // ToU16.
        b.nBGRange1 = b.nBGRange2 = ToU16(p.dScreenGain * 30 / 100 + 0.5);
        b.nShadow1 = b.nShadow2 = ToU16(p.dShadow + 0.5);
        // The slider's -50..50 becomes 120.5..170.5 before ToU16, with 0 giving 145.5.
        b.nHueSkin1 = b.nHueSkin2 = ToU16((p.dHueSkin + 50) * 0.5 + 120 + 0.5);
        // Here -50..50 becomes 250.5..330.5, with 0 giving 290.5.
        b.nHueBlue1 = b.nHueBlue2 = ToU16((p.dHueBlue + 50) * 0.8 + 250 + 0.5);
        b.nDespillGray1 = b.nDespillGray2 = ToU16(p.dDespillGray + 0.5);
        // Despill percentages are halved: the default 20 gives 10.5.
        b.nDespillHueSkin1 = b.nDespillHueSkin2 = ToU16(p.dDespillSkin * 50 / 100 + 0.5);
        b.nDespillHueBlue1 = b.nDespillHueBlue2 = ToU16(p.dDespillBlue * 50 / 100 + 0.5);
        b.nParamHigh = b.nParamLow = 0;
        // Pixel radii are divided by the downsample divisor d, so DeBlock Value 4 at half
        // resolution (d = 2) gives 2.5. A cleared checkbox gives 0 whatever the slider holds.
        b.nChromaBlur = p.bDeBlocking ? ToU16(p.dDeBlockValue / d + 0.5) : 0;
        b.nContractMask = p.bEdgeContract ? ToU16(p.dContractMask / d + 0.5) : 0;
        // The threshold is not a distance, so it is not divided by d.
        b.nContractThreshold = p.bEdgeContract ? ToU16(p.dContractThreshold + 0.5) : 0;
        b.bDeleteIrregular = p.bSmoothBG;
        // pOrg, pDst, pReserved, nW and nH are not set here; SmartRender fills them after this
        // call.
        b.nReserved1 = b.nReserved2 = 0;
        b.wReserved1 = b.wReserved2 = b.wReserved3 = b.wReserved4 = 0;
        // Only the radius scales with resolution. The blur value is used as it stands.
        b.nMaskBlurRadius = p.bEdgeBlur ? ToU16(p.dMaskBlurRadius / d + 0.5) : 0;
        b.nMaskBlurValue = p.bEdgeBlur ? ToU16(p.dMaskBlurValue + 0.5) : 0;
        b.nMaskBlurThreshold = 0;
    }

    // The 16-bit block from the 8-bit one: every field from its namesake, the
    // key colour × 257 (the buffers are set by the caller).
    static void Widen(const Block& b, Block64& w) {
        // nW and nH come from the 8-bit block, so Widen must run after SmartRender has set them;
        // the 16-bit buffer pointers are set afterwards.
        w.nW = b.nW;
        w.nH = b.nH;
        // Multiplying by 257 stretches 0..255 onto 0..65535: 255 gives 65535 and 128 gives 32896.
        w.R1 = b.R1 * 257, w.R2 = b.R2 * 257;
        w.G1 = b.G1 * 257, w.G2 = b.G2 * 257;
        w.B1 = b.B1 * 257, w.B2 = b.B2 * 257;
        w.nBGRange1 = b.nBGRange1, w.nBGRange2 = b.nBGRange2;
        w.nShadow1 = b.nShadow1, w.nShadow2 = b.nShadow2;
        w.nHueSkin1 = b.nHueSkin1, w.nHueSkin2 = b.nHueSkin2;
        w.nHueBlue1 = b.nHueBlue1, w.nHueBlue2 = b.nHueBlue2;
        w.nDespillGray1 = b.nDespillGray1, w.nDespillGray2 = b.nDespillGray2;
        w.nDespillHueSkin1 = b.nDespillHueSkin1, w.nDespillHueSkin2 = b.nDespillHueSkin2;
        w.nDespillHueBlue1 = b.nDespillHueBlue1, w.nDespillHueBlue2 = b.nDespillHueBlue2;
        w.nParamHigh = b.nParamHigh, w.nParamLow = b.nParamLow;
        w.nChromaBlur = b.nChromaBlur;
        w.nContractMask = b.nContractMask;
        w.nContractThreshold = b.nContractThreshold;
        w.bDeleteIrregular = b.bDeleteIrregular;
        w.nReserved1 = b.nReserved1, w.nReserved2 = b.nReserved2;
        w.wReserved1 = b.wReserved1, w.wReserved2 = b.wReserved2, w.wReserved3 = b.wReserved3, w.wReserved4 = b.wReserved4;
        w.nMaskBlurRadius = b.nMaskBlurRadius;
        w.nMaskBlurValue = b.nMaskBlurValue;
        w.nMaskBlurThreshold = b.nMaskBlurThreshold;
    }

    // The overload is chosen by block type. SmartRender passes the 8-bit block for 8-bit frames
    // and the widened block for deep ones, and turns any nonzero result into
    // PF_Err_INTERNAL_STRUCT_DAMAGED.
    static int CpuKey(Block* b, COMPOSE_Options* o, int reserved) { return QUENDREL_MakeMaskGreenBack32bit(b, o, reserved); }
    static int CpuKey(Block64* b, COMPOSE_Options* o, int reserved) { return QUENDREL_MakeMaskGreenBack32bit(b, o, reserved); }
    // SmartRender passes lines {w, w}, the global device buffers, a null context and is16 for deep
    // frames. A nonzero result clears bCudaReady and bGpuUsable, and the frame is then refilled in
    // B, G, R, A order and keyed on the CPU.
    static int GpuKey(Block* b, int32_t lines[2], int32_t reserved, CUDA_BUFFER_Param* buffers, void* context, bool is16) {
        return QUENDREL_MakeMaskGreenBack32bit_for_CUDA(b, lines, reserved, buffers, context, is16);
    }

private:
    // A key colour component (0..1) as a byte: the single-precision product + 0.5.
    static uint8_t Key8(float c) { return static_cast<uint8_t>(keyer::ToU16(std::min(c * 255.0f + 0.5, 255.0))); }
    // Every block value goes through keyer::ToU16 after its own + 0.5.
    static uint16_t ToU16(double v) { return keyer::ToU16(v); }
};
