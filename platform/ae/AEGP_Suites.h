// The AEGP suites the effects use, by name and version.
#pragma once
#include "AE_Effect.h"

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

struct AEGP_PFInterfaceSuite1 {
    // The effect of an effect reference, as an AEGP effect handle.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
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
#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
#define kPFEffectCustomUIOverlayThemeSuite "PF Effect Custom UI Overlay Theme Suite"
#define kPFEffectCustomUIOverlayThemeSuiteVersion1 1
