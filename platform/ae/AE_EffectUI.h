// Custom user interface of an effect: its registration and the events the host
// sends with PF_Cmd_EVENT.
#pragma once
#include "AE_Effect.h"

// Windows an effect can draw into (PF_CustomUIInfo::events).
enum : A_long {
    PF_CustomEFlag_COMP = 1,
    PF_CustomEFlag_LAYER = 2,
    PF_CustomEFlag_EFFECT = 4,
    PF_CustomEFlag_PREVIEW = 8,
};

struct PF_CustomUIInfo {
    A_long events;  // PF_CustomEFlag_*
    A_long comp_ui_width, comp_ui_height, comp_ui_alignment;
    A_long layer_ui_width, layer_ui_height, layer_ui_alignment;
    A_long preview_ui_width, preview_ui_height, preview_ui_alignment;
};

// Parameter UI flag: the host shows the effect's own control in the parameter's control area.
enum : A_long { PF_PUI_CONTROL = 0x1 };

enum PF_EventType : A_long {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
};

// evt_out_flags: the effect handled the event; it wants the drags of this click.
enum : A_long { PF_EO_HANDLED_EVENT = 1, PF_EO_ALWAYS_UPDATE = 2 };
// evt_in_flags: the host draws the control itself (the effect must not).
enum : A_long { PF_EI_DONT_DRAW = 1 };

enum PF_WindowType : A_long { PF_Window_COMP = 0, PF_Window_LAYER = 1, PF_Window_EFFECT = 2, PF_Window_PREVIEW = 3 };
// Areas of the effect-controls window.
enum : A_long { PF_EA_PARAM_TITLE = 1, PF_EA_CONTROL = 2 };

// The window an event happens in.
struct PF_ContextRecord {
    PF_WindowType w_type;
};
using PF_ContextH = PF_ContextRecord*;

// A point in 16.16 fixed point.
struct PF_FixedPoint {
    A_long x, y;
};

struct PF_EffectWindowInfo {
    A_long index;           // the parameter under the event
    A_long area;            // PF_EA_*
    PF_Rect current_frame;  // the parameter's control frame, window pixels
};

struct PF_DoClickEventInfo {
    PF_Point screen_point;
    A_Boolean send_drag;  // set by the effect: it wants the drag events
    A_Boolean last_time;  // a drag event: the button went up
};

struct PF_EventCallbacks {
    void* refcon;
    // Layer to composition coordinates at a time.
    PF_Err (*layer_to_comp)(void* refcon, PF_ContextH context, A_long time, A_long time_scale, PF_FixedPoint* pt);
    // Composition (or layer) coordinates to the window's frame.
    PF_Err (*source_to_frame)(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
};

struct PF_EventExtra {
    PF_EventType e_type;
    A_long evt_in_flags;
    A_long evt_out_flags;
    PF_ContextH contextH;
    PF_EffectWindowInfo effect_win;
    struct {
        PF_DoClickEventInfo do_click;  // DO_CLICK and DRAG
    } u;
    PF_EventCallbacks cbs;
};

// Extra of PF_Cmd_USER_CHANGED_PARAM: which parameter the user changed.
struct PF_UserChangedParamExtra {
    A_long param_index;
};
