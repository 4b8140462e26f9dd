// The effect API as the plug-ins see it: commands, input and output data,
// parameters, worlds, smart-render records and the entry point.
#pragma once
#include "AE_Basic.h"

#include <cstddef>

// ---- commands ----
enum PF_Cmd : A_long {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
};

// ---- output flags ----
enum : A_long {
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_FORCE_RERENDER = 0x400000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x02000000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x04000000,
};
enum : A_long {
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 0x80,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS_FOR_PREMIERE_CLONE = 0x8000,
};

// Parameter UI flag: the control is greyed out.
enum : A_long { PF_PUI_DISABLED = 0x20 };
// Parameter flags (PF_ParamDef::flags).
enum : A_long {
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
    PF_ParamFlag_SUPERVISE = 0x40,
};

// Four characters packed as the host packs application ids ("PrMr" = Premiere Pro).
constexpr A_long PF_FourCC(char a, char b, char c, char d) {
    return static_cast<A_long>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                               static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
constexpr A_long PF_APPL_ID_PREMIERE = PF_FourCC('P', 'r', 'M', 'r');

// ---- pixels and worlds ----
struct PF_Pixel { A_u_char alpha, red, green, blue; };        // 8 bits a channel, 0..255
struct PF_Pixel16 { A_u_short alpha, red, green, blue; };     // 16 bits a channel, 0..32768
static_assert(sizeof(PF_Pixel) == 4 && sizeof(PF_Pixel16) == 8);
constexpr A_long PF_MAX_CHAN16 = 32768;

struct PF_Point { A_long h, v; };
struct PF_LRect { A_long left, top, right, bottom; };
using PF_Rect = PF_LRect;

enum : A_long { PF_WorldFlag_DEEP = 1 };  // bit 0: 16 bits a channel

struct PF_EffectWorld {
    A_long world_flags;  // PF_WorldFlag_DEEP for 16-bit pixels
    void* data;          // first pixel of the top row
    A_long rowbytes;     // bytes from one row to the next, padding included
    A_long width;
    A_long height;
    PF_Point origin;     // position of the world's top-left pixel in the layer
    PF_LRect extent_hint;
    void* platform_ref;  // the host's own
};
using PF_LayerDef = PF_EffectWorld;

// ---- parameters ----
enum PF_ParamType : A_long {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 2,
    PF_Param_FIX_SLIDER = 3,
    PF_Param_ANGLE = 4,
    PF_Param_CHECKBOX = 5,
    PF_Param_COLOR = 6,
    PF_Param_POINT = 7,
    PF_Param_POPUP = 8,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
};

struct PF_SliderDef { A_long value, valid_min, valid_max, slider_min, slider_max, dephault; };
struct PF_FloatSliderDef {
    A_FpLong value, valid_min, valid_max, slider_min, slider_max, dephault;
    A_short precision;
    A_long display_flags;       // PF_ValueDisplayFlag_*
    A_FpShort curve_tolerance = 0;  // how closely the host's curve follows keyframed values
};
enum : A_long { PF_ValueDisplayFlag_PERCENT = 1 };
struct PF_CheckBoxDef { A_long value, dephault; const char* label; };
struct PF_ColorDef { PF_Pixel value, dephault; };
struct PF_PopupDef { A_long value, num_choices, dephault; const char* names; };  // names: "a|b|c"
struct PF_PointDef { A_long x_value, y_value; };
struct PF_ButtonDef { const char* label; };

struct PF_ParamDef {
    PF_ParamType param_type = PF_Param_RESERVED;
    A_char name[32] = {};
    A_long uu_id = 0;      // the id the host stores with the project
    A_long flags = 0;
    A_long ui_flags = 0;   // PF_PUI_*
    A_short ui_width = 0, ui_height = 0;
    // The value of the parameter's own kind; the others stay zero.
    struct {
        PF_LayerDef ld;
        PF_SliderDef sd;
        PF_FloatSliderDef fs_d;
        PF_CheckBoxDef bd;
        PF_ColorDef cd;
        PF_PopupDef pd;
        PF_PointDef td;
        PF_ButtonDef button_d;
    } u = {};
    A_long change_flags = 0;  // PF_ChangeFlag_*: set by an effect that changes the value itself
};
enum : A_long { PF_ChangeFlag_CHANGED_VALUE = 1 };
using PF_ParamDefPtr = PF_ParamDef*;
using PF_ParamList = PF_ParamDef**;

// ---- input and output data ----
struct PF_ProgPtr_Opaque;
using PF_ProgPtr = PF_ProgPtr_Opaque*;  // the effect reference

struct PF_CustomUIInfo;

struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, A_long index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, A_long index, PF_ParamDef* def);  // index -1 = append
    // Registers a custom user interface (PF_CustomUIInfo, AE_EffectUI.h).
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* info);
    // Shows progress `count` of `total`; a non-zero result asks the effect to stop.
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long count, A_long total);
};

struct PF_ANSICallbacks {
    int (*sprintf)(char* buffer, const char* format, ...);
    char* (*strcpy)(char* dst, const char* src);
};

struct PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
    // Copies a world's pixels into another of the same size (the whole world
    // when the rectangles are null).
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst,
                   const PF_Rect* src_r, const PF_Rect* dst_r);
    // Handles, as "PF Handle Suite" 2 gives them.
    PF_Handle (*host_new_handle)(A_u_long size);
    void* (*host_lock_handle)(PF_Handle h);
    void (*host_unlock_handle)(PF_Handle h);
    void (*host_dispose_handle)(PF_Handle h);
};

struct PF_RationalScale { A_long num; A_u_long den; };
// The host's effect API version; 13.9 is (13, 9).
struct PF_SpecVersion { A_short major, minor; };

struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long appl_id;
    A_long current_time;
    A_long time_step;
    A_u_long time_scale;
    A_long width, height;
    PF_RationalScale downsample_x, downsample_y;
    PF_Handle global_data;
    PF_Handle sequence_data;
    SPBasicSuite* pica_basicP;
    PF_SpecVersion version;
    A_long total_time;  // the layer's duration, in time_scale units
};

// True when the host's effect API is `major`.`minor` or later.
constexpr bool PF_VersionAtLeast(const PF_SpecVersion& v, A_short major, A_short minor) {
    return v.major > major || (v.major == major && v.minor >= minor);
}

struct PF_OutData {
    A_u_long my_version;
    A_long out_flags;
    A_long out_flags2;
    A_long num_params;
    PF_Handle global_data;
    PF_Handle sequence_data;
    A_char return_msg[256];
    A_long flat_sdata_size;  // bytes of the sequence data the host saves with a project
};
static_assert(sizeof(PF_OutData::return_msg) == 256);

// ---- smart render ----
enum : A_long { PF_ChannelMask_ALPHA = 1, PF_ChannelMask_RED = 2, PF_ChannelMask_GREEN = 4, PF_ChannelMask_BLUE = 8 };
struct PF_RenderRequest { PF_LRect rect; A_long field; A_long channel_mask; A_Boolean preserve_rgb_of_zero_alpha; };
struct PF_CheckoutResult { PF_LRect result_rect; PF_LRect max_result_rect; };

using PF_DeletePreRenderDataFunc = void (*)(void* pre_render_data);

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    A_long flags;
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, A_long index, A_long checkout_id, const PF_RenderRequest* req,
                             A_long what_time, A_long time_step, A_u_long time_scale, PF_CheckoutResult* result);
};
struct PF_PreRenderInput { PF_RenderRequest output_request; A_short bitdepth; };
struct PF_PreRenderExtra { PF_PreRenderInput* input; PF_PreRenderOutput* output; PF_PreRenderCallbacks* cb; };

struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};
struct PF_SmartRenderInput { PF_RenderRequest output_request; A_short bitdepth; void* pre_render_data; };
struct PF_SmartRenderExtra { PF_SmartRenderInput* input; PF_SmartRenderCallbacks* cb; };

// ---- the one export of every effect ----
using EntryPointFuncPtr = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                     PF_LayerDef* output, void* extra);
#define QN_ENTRY_POINT_NAME "EntryPointFunc"
