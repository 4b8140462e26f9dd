// The AEGP suites the effects use, by name and version.
#pragma once
#include "AE_Drawbot.h"
#include "AE_Effect.h"
#include "AE_EffectUI.h"

using AEGP_PluginID = A_long;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion7 7
struct AEGP_UtilitySuite7 {
    // Registers an effect with the host's plug-in registry and gives its id.
    A_Err (*AEGP_RegisterWithAEGP)(void* global_refcon, const A_char* plugin_name, AEGP_PluginID* plugin_id);
};

// Names and versions of the suites of layers, streams, masks and keyframes.
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion2 2
#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion7 7
#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion2 2

// Host objects an AEGP call hands out; each handle is disposed of by the caller.
struct _AEGP_EffectRef;
using AEGP_EffectRefH = _AEGP_EffectRef*;
struct _AEGP_StreamRef;
using AEGP_StreamRefH = _AEGP_StreamRef*;

// Effect flags: the effect is switched on.
using AEGP_EffectFlags = A_long;
enum : AEGP_EffectFlags { AEGP_EffectFlags_ACTIVE = 1 };

// Dynamic stream flags: the stream (a parameter's control) is hidden.
using AEGP_DynStreamFlags = A_long;
enum : AEGP_DynStreamFlags { AEGP_DynStreamFlag_HIDDEN = 2 };

struct _AEGP_Layer;
using AEGP_LayerH = _AEGP_Layer*;
struct _AEGP_Mask;
using AEGP_MaskRefH = _AEGP_Mask*;
struct _AEGP_MaskOutline;
using AEGP_MaskOutlineValH = _AEGP_MaskOutline*;

// A time as a value in units of 1/scale seconds.
struct A_Time {
    A_long value;
    A_u_long scale;
};
// Times of the AEGP calls are layer times.
enum : A_long { AEGP_LTimeMode_LayerTime = 0 };

using AEGP_MaskMode = A_long;
enum : AEGP_MaskMode { AEGP_MaskMode_NONE = 0, AEGP_MaskMode_ADD = 1 };
// The stream of a mask that holds its outline.
enum : A_long { AEGP_MaskStream_OUTLINE = 400 };

// One vertex of a mask outline, in layer pixels; tangents relative to it.
struct AEGP_MaskVertex {
    A_FpLong x, y;
    A_FpLong tan_in_x, tan_in_y;
    A_FpLong tan_out_x, tan_out_y;
};

// A value of a stream at a time: for a mask's outline stream, an outline handle.
struct AEGP_StreamValue2 {
    AEGP_StreamRefH streamH;
    struct {
        AEGP_MaskOutlineValH mask;
    } val;
};
using AEGP_KeyframeIndex = A_long;

struct AEGP_PFInterfaceSuite1 {
    // The effect of an effect reference, as an AEGP effect handle.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
    // The layer the effect is applied to (owned by the host: not disposed of).
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
};
struct AEGP_EffectSuite2 {
    A_Err (*AEGP_GetEffectFlags)(AEGP_EffectRefH effect, AEGP_EffectFlags* flags);
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};
struct AEGP_StreamSuite7 {
    // The stream of parameter `index` of the effect.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect, A_long index,
                                            AEGP_StreamRefH* stream);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    // The stream `which` (AEGP_MaskStream_OUTLINE) of a mask.
    A_Err (*AEGP_GetNewMaskStream)(AEGP_PluginID plugin_id, AEGP_MaskRefH mask, A_long which,
                                   AEGP_StreamRefH* stream);
    // The stream's value at a time (AEGP_LTimeMode_LayerTime), before expressions when asked.
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, A_long time_mode,
                                    const A_Time* time, A_Boolean pre_expression, AEGP_StreamValue2* value);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* value);
    // Sets the value of a stream without keyframes.
    A_Err (*AEGP_SetStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_StreamValue2* value);
};

struct AEGP_KeyframeSuite3 {
    A_Err (*AEGP_GetStreamNumKFs)(AEGP_StreamRefH stream, A_long* count);
    A_Err (*AEGP_GetKeyframeTime)(AEGP_StreamRefH stream, AEGP_KeyframeIndex index, A_long time_mode, A_Time* time);
    // A keyframe at the time (one already there is kept and its index given).
    A_Err (*AEGP_InsertKeyframe)(AEGP_StreamRefH stream, A_long time_mode, const A_Time* time,
                                 AEGP_KeyframeIndex* index);
    A_Err (*AEGP_GetNewKeyframeValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_KeyframeIndex index,
                                      AEGP_StreamValue2* value);
    A_Err (*AEGP_SetKeyframeValue)(AEGP_StreamRefH stream, AEGP_KeyframeIndex index, const AEGP_StreamValue2* value);
};

struct AEGP_LayerMaskSuite5 {
    A_Err (*AEGP_GetLayerNumMasks)(AEGP_LayerH layer, A_long* count);
    A_Err (*AEGP_GetLayerMaskByIndex)(AEGP_LayerH layer, A_long index, AEGP_MaskRefH* mask);
    A_Err (*AEGP_DisposeMask)(AEGP_MaskRefH mask);
    // The name into 32 bytes (at most 31 characters and the end mark).
    A_Err (*AEGP_GetMaskName)(AEGP_MaskRefH mask, A_char name[32]);
    A_Err (*AEGP_SetMaskName)(AEGP_MaskRefH mask, const A_char* name);
    A_Err (*AEGP_SetMaskInvert)(AEGP_MaskRefH mask, A_Boolean invert);
    A_Err (*AEGP_SetMaskMode)(AEGP_MaskRefH mask, AEGP_MaskMode mode);
    A_Err (*AEGP_SetMaskIsRotoBezier)(AEGP_MaskRefH mask, A_Boolean roto);
    // A new mask after the layer's others; its index comes back.
    A_Err (*AEGP_CreateNewMask)(AEGP_LayerH layer, AEGP_MaskRefH* mask, A_long* index);
    A_Err (*AEGP_DeleteMaskFromLayer)(AEGP_MaskRefH mask);
};

struct AEGP_MaskOutlineSuite3 {
    A_Err (*AEGP_CreateVertex)(AEGP_MaskOutlineValH outline, A_long index);
    A_Err (*AEGP_SetMaskOutlineOpen)(AEGP_MaskOutlineValH outline, A_Boolean open);
    A_Err (*AEGP_GetMaskOutlineVertexInfo)(AEGP_MaskOutlineValH outline, A_long index, AEGP_MaskVertex* vertex);
    A_Err (*AEGP_SetMaskOutlineVertexInfo)(AEGP_MaskOutlineValH outline, A_long index, const AEGP_MaskVertex* vertex);
    // Segments of the outline: its vertex count when closed, one less when open.
    A_Err (*AEGP_GetMaskOutlineNumSegments)(AEGP_MaskOutlineValH outline, A_long* count);
};
struct AEGP_DynamicStreamSuite2 {
    A_Err (*AEGP_GetDynamicStreamFlags)(AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags);
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                                       A_Boolean set);
};
#define kAEGPKeyframeSuite "AEGP Keyframe Suite"
#define kAEGPKeyframeSuiteVersion3 3
#define kAEGPLayerMaskSuite "AEGP Layer Mask Suite"
#define kAEGPLayerMaskSuiteVersion5 5
#define kAEGPMaskOutlineSuite "AEGP Mask Outline Suite"
#define kAEGPMaskOutlineSuiteVersion3 3

#define kAEPluginHelperSuite2 "AE Plugin Helper Suite2"
#define kAEPluginHelperSuite2Version2 2
struct AEGP_PluginHelperSuite2_2 {
    A_Err (*AEGP_Reserved)();
    // Asks the host to render the effect's frame again (`render` 1).
    A_Err (*AEGP_RequestRender)(PF_ProgPtr effect_ref, A_long render);
};
#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion6 6
struct PFAppSuite6 {
    A_Err (*PF_Reserved1)();
    A_Err (*PF_Reserved2)();
    A_Err (*PF_Reserved3)();
    A_Err (*PF_Reserved4)();
    // The mouse cursor of the host's windows, by type (4: busy).
    A_Err (*PF_SetCursor)(A_long cursor);
};
#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
#define kPFEffectCustomUIOverlayThemeSuite "PF Effect Custom UI Overlay Theme Suite"
#define kPFEffectCustomUIOverlayThemeSuiteVersion1 1
struct PF_EffectCustomUISuite1 {
    // The drawing reference of an event's window.
    PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* draw);
};
struct PF_EffectCustomUIOverlayThemeSuite1 {
    // Strokes a path in the host's overlay style.
    PF_Err (*PF_StrokePath)(DRAWBOT_DrawRef draw, DRAWBOT_PathRef path, A_Boolean draw_shadow);
};
