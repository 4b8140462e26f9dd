// Events of the custom user interface.
#include "Mortavine.h"

namespace qn_mortavine {
namespace {

// Hosts before 13.9 run a parked mask request in a render; the idle event
// forces the render of the request's frame.
void OnIdle(PF_InData* in, PF_OutData* out, PF_EventExtra* extra) {
    if (RunsMasksAtOnce(in)) {
        extra->evt_out_flags |= PF_EO_HANDLED_EVENT;
        return;
    }
    SuiteHandler suites(SuiteAccess(in));
    PF_Handle h = in->sequence_data ? in->sequence_data : out->sequence_data;
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), h);
    MatteSequenceData* seq = lock.Get();
    if (!seq) return;
    const int32_t time = seq->nRequestTime;
    seq->bRequestPending = 0;
    seq->nRequestTime = -1;
    if (time == in->current_time) {
        out->out_flags |= PF_OutFlag_FORCE_RERENDER;
        extra->evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
}
}  // namespace

PF_Err HandleEvent(PF_InData* in, PF_OutData* out, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra* extra) {
    if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
    switch (extra->e_type) {
    case PF_Event_IDLE: OnIdle(in, out, extra); return PF_Err_NONE;
    default: return PF_Err_NONE;
    }
}

}  // namespace qn_mortavine
