// The blue-screen build of the keyer effect: its parameter list, string ids,
// render record, key block and key calls. Only the blue string table is used.
#pragma once
#include "AE_PiPL.h"
#include "BlueKeyDriver.h"
#include "GpuKeyEntry.h"
#include "KeyerBuild.h"
#include "KeyerRenderParamsBlue.h"
#include "KeyerStrings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

// Gathers what the shared keyer code needs for the blue-screen effect: the string lookups and text
// ids, the parameter table with its renames and dependencies, the render record's layout, and the
// conversion of one frame's values into the key block along with the CPU and GPU key calls.
struct KeyerBlueBuild : KeyerBuildBase {
    using RenderParams = KeyerRenderParamsBlue;
    using Block = COMPOSE_BLUE_Param;
    using Block64 = COMPOSE_BLUE_Param64;

    // The resource's name and match strings; the effect's source file turns them into the PiPL
    // bytes.
    static constexpr auto kPiPL = PiPL("QuendrelMovieBlue GPU v1.2 ", "ADBE QNVQdlBGPU12");

    // ---- texts ----
    static const char* String(int32_t id) { return qn_blue::GetString(id); }
    static const char* Japanese(int32_t id) { return qn_blue::GetJapaneseString(id); }
    // Ids into the blue string table for the suite, error and out-of-memory texts.
    static constexpr int32_t kAcquireSuiteTextId = 34;
    static constexpr int32_t kFreeSuiteTextId = 35;
    static constexpr int32_t kErrorTextId = 36;
    static constexpr int32_t kNoMemoryTextId = 37;
    static constexpr int32_t kRegisterNameId = 38;
    // The about box uses three ids, and the first is the same id as the registered name.
    static constexpr int32_t kAboutIds[3] = {38, 39, 40};
    static constexpr int32_t kLanguageChoicesId = 42;

    // ---- parameters, index 1 onwards ----
    static constexpr A_long kParamCount = 34;
    // These are the GPU checkbox at entry 31 and the language popup at entry 33 of kParams; array
    // slot n-1 holds parameter n.
    static constexpr A_long kGpuIndex = 31;
    static constexpr A_long kLanguageIndex = 33;
    // Group markers take their own parameter index as their first argument, while the other
    // entries number the controls 1 to 21. The second argument of every entry except a group end
    // is the string id that kRenames pairs with that index.
    static constexpr KeyerParamSpec kParams[] = {
        GroupStart(1, 18),                     // 1 Basic
        Popup(1, 2, ParamRole::View),          // 2 View
        Color(2, 19),                          // 3 Key Color
        Checkbox(3, 20, 21, true),             // 4 Smooth BG
        Percent(4, 22, 100),                   // 5 Shadow
        Percent(5, 6, 0),                      // 6 Clip Black
        Percent(6, 7, 100),                    // 7 Clip White
        GroupStart(8, 27),                     // 8 DeBlocking
        Checkbox(7, 28, 29, false),            // 9 DeBlocking
        Slider(8, 30, 1, 10, 1),               // 10 DeBlock Value (pixel)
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
        GroupEnd(22),                          // 22 (Basic)
        GroupStart(23, 31),                    // 23 Advanced
        GroupStart(24, 23),                    // 24 Despill
        Percent(15, 24, 10),                   // 25 skin, hair color
        Percent(16, 25, 50),                   // 26 white
        Percent(17, 26, 50),                   // 27 black
        GroupEnd(28),                          // 28 (Despill)
        Percent(18, 32, 10),                   // 29 Screen Gain
        Percent(19, 33, 20),                   // 30 Transparency
        Checkbox(20, 4, 5, false, ParamRole::Gpu),  // 31 GPU On(if available)
        GroupEnd(32),                          // 32 (Advanced)
        Popup(21, 41, ParamRole::Language),    // 33 Language
    };
    // Parameter 0 is not listed, so the array is one entry short of kParamCount; adding a control
    // means raising kParamCount as well.
    static_assert(std::size(kParams) == kParamCount - 1);

    // Pairs a parameter index with a string id. Group ends and the language popup have no entry
    // here.
    static constexpr Rename kRenames[] = {
        {1, 18},  {2, 2},   {3, 19},  {4, 20},  {5, 22},  {6, 6},   {7, 7},   {12, 8},  {13, 9},
        {14, 11}, {15, 12}, {17, 13}, {18, 14}, {19, 16}, {20, 17}, {8, 27},  {9, 28},  {10, 30},
        {23, 31}, {24, 23}, {25, 24}, {26, 25}, {27, 26}, {29, 32}, {30, 33}, {31, 4},
    };
    // Pairs each dependent control with the checkbox of its group: sliders 14 and 15 with checkbox
    // 13, sliders 19 and 20 with 18, and slider 10 with 9.
    static constexpr DisabledUnless kDisabled[] = {{14, 13}, {15, 13}, {19, 18}, {20, 18}, {10, 9}};

    // The render record's fields, in the order the pre-render checks them out.
    static constexpr RenderField kFields[] = {
        {3, FieldKind::Color, offsetof(RenderParams, fKeyColor)},
        {4, FieldKind::Byte, offsetof(RenderParams, bSmoothBG)},
        {5, FieldKind::Double, offsetof(RenderParams, dShadow)},
        {25, FieldKind::Double, offsetof(RenderParams, dDespillSkin)},
        {26, FieldKind::Double, offsetof(RenderParams, dDespillWhite)},
        {27, FieldKind::Double, offsetof(RenderParams, dDespillBlack)},
        {9, FieldKind::Byte, offsetof(RenderParams, bDeBlocking)},
        {10, FieldKind::Double, offsetof(RenderParams, dDeBlockValue)},
        {29, FieldKind::Double, offsetof(RenderParams, dScreenGain)},
        {30, FieldKind::Double, offsetof(RenderParams, dTransparency)},
        {2, FieldKind::Int32, offsetof(RenderParams, nView)},
        {6, FieldKind::Double, offsetof(RenderParams, dClipBlack)},
        {7, FieldKind::Double, offsetof(RenderParams, dClipWhite)},
        {31, FieldKind::Byte, offsetof(RenderParams, bGpuOn)},
        {13, FieldKind::Byte, offsetof(RenderParams, bEdgeContract)},
        {14, FieldKind::Double, offsetof(RenderParams, dContractMask)},
        {15, FieldKind::Double, offsetof(RenderParams, dContractThreshold)},
        {18, FieldKind::Byte, offsetof(RenderParams, bEdgeBlur)},
        {19, FieldKind::Double, offsetof(RenderParams, dMaskBlurRadius)},
        {20, FieldKind::Double, offsetof(RenderParams, dMaskBlurValue)},
        {33, FieldKind::Int32, offsetof(RenderParams, nLanguage)},
    };


    // ---- the key block and the key calls ----
    static void FillBlock(const RenderParams& values, double d, Block& b) {
        using keyer::ToU16;
        // Works on a copy passed through SlidersInRange for this build, never on the caller's
        // record.
        const RenderParams p = keyer::SlidersInRange<KeyerBlueBuild>(values);
        // fKeyColor is A, R, G, B, so indices 1 to 3 give the key's R, G and B; for example, 0.5
        // becomes 127.5 + 0.5 = 128.
        b.R1 = Key8(p.fKeyColor[1]);
        b.G1 = Key8(p.fKeyColor[2]);
        b.B1 = Key8(p.fKeyColor[3]);
        b.nBackRange = ToU16(p.dScreenGain + 0.5);  // not scaled, unlike the green screen range
        b.nSpillSkin = ToU16(p.dDespillSkin + 0.5);
        b.nSpillWhite = ToU16(p.dDespillWhite + 0.5);
        b.nSpillBlack = ToU16(p.dDespillBlack + 0.5);
        // The Transparency control feeds nDespill; there is no despill slider for this field.
        b.nDespill = ToU16(p.dTransparency + 0.5);
        b.nBackShadow = ToU16(p.dShadow + 0.5);
        // Both fields are zeroed, which keeps them inside the limit of 100 that InRange checks.
        b.wReserved0 = 0;
        b.nMaskGamma = 0;
        // Pixel sizes are divided by d and percentages are not; at d = 2 a deblock value of 5
        // gives 2.5 + 0.5 = 3. When a feature's checkbox is off, its fields are 0.
        b.nChromaBlur = p.bDeBlocking ? ToU16(p.dDeBlockValue / d + 0.5) : 0;
        b.nContractMask = p.bEdgeContract ? ToU16(p.dContractMask / d + 0.5) : 0;
        b.nContractThreshold = p.bEdgeContract ? ToU16(p.dContractThreshold + 0.5) : 0;
        // The Smooth BG checkbox switches on keying against the plate.
        b.bDeleteIrregular = p.bSmoothBG;
        b.nMaskBlurRadius = p.bEdgeBlur ? ToU16(p.dMaskBlurRadius / d + 0.5) : 0;
        b.nMaskBlurValue = p.bEdgeBlur ? ToU16(p.dMaskBlurValue + 0.5) : 0;
        // This is always 0 from here; the driver tests show the engine does not range-check it.
        b.nMaskBlurThreshold = 0;
    }

    // Copies the 8-bit block field by field. Only the key colour is rescaled, by 257 so that 255
    // becomes 65535; ranges and pixel sizes are copied unchanged, and the buffer pointers are not
    // copied at all.
    static void Widen(const Block& b, Block64& w) {
        w.nW = b.nW;
        w.nH = b.nH;
        w.R1 = b.R1 * 257, w.G1 = b.G1 * 257, w.B1 = b.B1 * 257;
        w.nBackRange = b.nBackRange;
        w.nSpillSkin = b.nSpillSkin, w.nSpillWhite = b.nSpillWhite, w.nSpillBlack = b.nSpillBlack;
        w.nDespill = b.nDespill;
        w.nBackShadow = b.nBackShadow;
        w.wReserved0 = b.wReserved0;
        w.nMaskGamma = b.nMaskGamma;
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

    // Returns the engine's code; the driver tests show 0 for success, 2 for a rejected block, and
    // 1 or 3 when memory runs out.
    static int CpuKey(Block* b, COMPOSE_Options* o, int reserved) { return QUENDREL_MakeMaskBlueBack32bit(b, o, reserved); }
    static int CpuKey(Block64* b, COMPOSE_Options* o, int reserved) { return QUENDREL_MakeMaskBlueBack32bit(b, o, reserved); }
    // Takes only the 8-bit block, with is16 giving the pixel depth of the buffers.
    static int GpuKey(Block* b, int32_t lines[2], int32_t reserved, CUDA_BUFFER_Param* buffers, void* context, bool is16) {
        return QUENDREL_MakeMaskBlueBack32bit_for_CUDA(b, lines, reserved, buffers, context, is16);
    }

private:
    // Caps the value at 255 before converting, so any colour of 1.0 or more gives 255; for
    // example, 1.2 becomes min(306.5, 255) = 255.
    static uint8_t Key8(float c) { return static_cast<uint8_t>(keyer::ToU16(std::min(c * 255.0f + 0.5, 255.0))); }
};
