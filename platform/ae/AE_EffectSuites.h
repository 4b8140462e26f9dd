// The PF suites the effects use, each by the name and version it is acquired under.
#pragma once
#include "AE_Effect.h"

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2
struct PF_HandleSuite2 {
    PF_Handle (*host_new_handle)(A_u_long size);  // null when out of memory
    void* (*host_lock_handle)(PF_Handle h);       // null when the handle holds no memory
    void (*host_unlock_handle)(PF_Handle h);
    void (*host_dispose_handle)(PF_Handle h);
    A_u_long (*host_get_handle_size)(PF_Handle h);
};

#define kPFColorParamSuite "PF ColorParamSuite"
#define kPFColorParamSuiteVersion1 1
struct PF_PixelFloat { A_FpShort alpha, red, green, blue; };  // 0..1
struct PF_ColorParamSuite1 {
    PF_Err (*PF_GetFloatingPointColorFromColorDef)(PF_ProgPtr effect_ref, const PF_ParamDef* color_def,
                                                   PF_PixelFloat* color);
};

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
enum PF_PixelFormat : A_long {
    PF_PixelFormat_ARGB32 = 0x62677261,  // 8 bits a channel (the host's code)
    PF_PixelFormat_ARGB64 = 0x36316561,  // 16 bits a channel (the host's code)
    PF_PixelFormat_ARGB128 = 3,  // 32-bit float
    PF_PixelFormat_BGRA32 = 4,   // Premiere's own 8-bit order
    PF_PixelFormat_INVALID = 0,
};
struct PF_WorldSuite2 {
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
};

#define kPFWorldTransformSuite "PF World Transform Suite"
#define kPFWorldTransformSuiteVersion1 1
struct PF_WorldTransformSuite1 {
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
                   const PF_Rect* dst_r);
};

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion2 2
struct PF_ParamUtilsSuite2 {
    // Hands the host a changed copy of parameter `index` (new name, ui_flags such as PF_PUI_DISABLED).
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, A_long index, const PF_ParamDef* def);
};

#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
struct PF_ANSISuite1 {
    int (*sprintf)(char* buffer, const char* format, ...);
    char* (*strcpy)(char* dst, const char* src);
};

#define kPFCacheOnLoadSuite "PF Cache On Load Suite"
#define kPFCacheOnLoadSuiteVersion1 1
struct PF_CacheOnLoadSuite1 {
    PF_Err (*PF_SetNoCacheOnLoad)(PF_ProgPtr effect_ref, A_long effect_available);
};

// The suites of the custom user interface (PF Effect Custom UI, its overlay
// theme, PF AE App, AE Plugin Helper), the AEGP suites and the drawing suites
// are declared in AEGP_Suites.h and AE_Drawbot.h beside this file.
