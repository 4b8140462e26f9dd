// Mask requests: from a Make Mask button or checkbox to a mask run, at once on
// current hosts, parked for the next render on older ones.
#include "Mortavine.h"

namespace qn_mortavine {

void RequestMakeLayerMasks(int32_t type, PF_InData* in, PF_OutData* out) {
    SuiteHandler suites(SuiteAccess(in));
    auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    PF_Handle h = in->sequence_data ? in->sequence_data : out->sequence_data;
    {
        SequenceLock lock(hs, h);
        if (MatteSequenceData* seq = lock.Get()) seq->nRequestType = kRequestNone;
    }

    const AEGP_PluginID id = PluginIdOf(in, suites);
    auto* pfi = suites.Acquire<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    auto* effects = suites.Acquire<AEGP_EffectSuite2>(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    AEGP_EffectRefH effect = nullptr;
    AEGP_EffectFlags flags = 0;
    A_Err err = pfi->AEGP_GetNewEffectForEffect(id, in->effect_ref, &effect);
    if (err == 0) {
        if (effects->AEGP_GetEffectFlags(effect, &flags) != 0) flags = 0;
        const A_Err disposed = effects->AEGP_DisposeEffect(effect);
        if (err == 0) err = disposed;
    }
    if (!(flags & AEGP_EffectFlags_ACTIVE)) return;  // an effect switched off makes no masks

    if (RunsMasksAtOnce(in)) {
        MakeLayerMasks(type, in, out);  // the run shows its own messages; the host sees no result here
        return;
    }
    {
        SequenceLock lock(hs, h);
        MatteSequenceData* seq = lock.Get();
        if (!seq) return;
        seq->nRequestType = type;
        seq->bRequestPending = 1;
        seq->nRequestTime = in->current_time;
    }
    if (err == 0) {
        auto* helper = suites.Acquire<AEGP_PluginHelperSuite2_2>(kAEPluginHelperSuite2, kAEPluginHelperSuite2Version2);
        helper->AEGP_RequestRender(in->effect_ref, 1);
    }
}

}  // namespace qn_mortavine
