// The alpha-matte effect for After Effects: the entry point's dispatch and
// every command handler, the effect's global data and the version gates.
#pragma once
#include "AEGP_Suites.h"
#include "AE_EffectUI.h"
#include "MatteSequenceData.h"
#include "SuiteHandler.h"

#include <cstddef>
#include <cstdint>

namespace qn_mortavine {

// The effect's global data, in a host handle from global set-up to set-down.
struct MatteGlobalData {
    uint8_t bReady;     // 1 once the record is made
    int32_t nPluginId;  // the id the host gave at registration; every AEGP call passes it
};
static_assert(sizeof(MatteGlobalData) == 8 && offsetof(MatteGlobalData, nPluginId) == 4);

constexpr A_u_long kEffectVersion = 0x00080001;
// Deep colour aware, custom user interface, pixel independent, uses the output extent.
constexpr A_long kOutFlags = 0x02008440;
// Dynamic flags may be queried, groups start collapsed on their own flag, no
// empty pixels needed, smart render.
constexpr A_long kOutFlags2 = 0x00000449;

// Mask request types (sequence data, mask maker).
enum MaskRequest : int32_t { kRequestNone = 0, kRequestAutoKeyframes = 1, kRequestCurrentFrame = 2 };

// The host's effect API gates: 13.9 runs mask requests at once, 13.11 draws no preview.
inline bool RunsMasksAtOnce(const PF_InData* in) { return PF_VersionAtLeast(in->version, 13, 9); }
inline bool DrawsNoPreview(const PF_InData* in) { return PF_VersionAtLeast(in->version, 13, 11); }

// ---- helpers of the handlers ----
// The suite access of the input data; throws 516 when the host gives none.
SPBasicSuite* SuiteAccess(const PF_InData* in);
// The plug-in id of the global data; throws 512 when the effect has no global data.
AEGP_PluginID PluginIdOf(PF_InData* in, SuiteHandler& suites);
// Copies a text into the 256-byte output message (at most 255 characters).
void SetMessage(PF_OutData* out, const char* text);

// ---- commands ----
PF_Err DispatchCommand(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra);
PF_Err About(PF_InData* in, PF_OutData* out);
PF_Err GlobalSetup(PF_InData* in, PF_OutData* out);
PF_Err GlobalSetdown(PF_InData* in, PF_OutData* out);
PF_Err SequenceSetup(PF_InData* in, PF_OutData* out);
PF_Err SequenceResetup(PF_InData* in, PF_OutData* out);
PF_Err SequenceSetdown(PF_InData* in, PF_OutData* out);

// Parameters and their interface.
PF_Err ParamsSetup(PF_InData* in, PF_OutData* out);
PF_Err UpdateParamsUI(PF_InData* in, PF_OutData* out, PF_ParamDef* params[]);
void RenameParamsByLanguage(PF_ParamDef* params[], int32_t language, PF_InData* in, PF_OutData* out);
void SetParamVisibility(PF_ParamDef* params[], PF_InData* in, PF_OutData* out);
void SetParamsHidden(bool hide, A_long first, A_long last, PF_InData* in);
PF_Err UserChangedParam(PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra);

// Smart render.
PF_Err SmartPreRender(PF_InData* in, PF_OutData* out, PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* in, PF_OutData* out, PF_SmartRenderExtra* extra);

// Mask requests and the custom interface's events.
void RequestMakeLayerMasks(int32_t type, PF_InData* in, PF_OutData* out);
PF_Err MakeLayerMasks(int32_t type, PF_InData* in, PF_OutData* out);
PF_Err HandleEvent(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra);

}  // namespace qn_mortavine
