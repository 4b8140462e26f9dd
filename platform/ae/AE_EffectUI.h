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

// evt_out_flags: the effect handled the event.
enum : A_long { PF_EO_HANDLED_EVENT = 1 };

struct PF_EventExtra {
    PF_EventType e_type;
    A_long evt_in_flags;
    A_long evt_out_flags;
};

// Extra of PF_Cmd_USER_CHANGED_PARAM: which parameter the user changed.
struct PF_UserChangedParamExtra {
    A_long param_index;
};
