// QuendrelMovieBlueGPU: the blue-screen keyer effect. Exports its entry point
// and its PiPL resource, nothing else.
#include "KeyerBlueBuild.h"
#include "KeyerEffect.h"

namespace {
// Builds the PiPL bytes at compile time from the build's kPiPL, with the array sized exactly by
// pipl::Size.
constexpr auto kPiPLBytes = pipl::Build<pipl::Size(KeyerBlueBuild::kPiPL)>(KeyerBlueBuild::kPiPL);
}  // namespace

// Exported by name for the host, with the length taken from the byte array itself.
extern "C" __attribute__((visibility("default"))) const PiPLResourceRecord PiPLResource = {
    {'P', 'I', 'P', 'L'}, pipl::kResourceId, pipl::kLanguage, sizeof(kPiPLBytes.b), kPiPLBytes.b};

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data,
                                                                        PF_OutData* out_data, PF_ParamDef* params[],
                                                                        PF_LayerDef* output, void* extra) {
    // Hands every host command to the shared entry point for the blue build.
    return keyer::EntryPoint<KeyerBlueBuild>(cmd, in_data, out_data, params, output, extra);
}
