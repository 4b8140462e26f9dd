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
#define kAEGPKeyframeSuite "AEGP Keyframe Suite"
#define kAEGPKeyframeSuiteVersion3 3
#define kAEGPLayerMaskSuite "AEGP Layer Mask Suite"
#define kAEGPLayerMaskSuiteVersion5 5
#define kAEGPMaskOutlineSuite "AEGP Mask Outline Suite"
#define kAEGPMaskOutlineSuiteVersion3 3

#define kAEPluginHelperSuite2 "AE Plugin Helper Suite2"
#define kAEPluginHelperSuite2Version2 2
#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion6 6
#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
#define kPFEffectCustomUIOverlayThemeSuite "PF Effect Custom UI Overlay Theme Suite"
#define kPFEffectCustomUIOverlayThemeSuiteVersion1 1
