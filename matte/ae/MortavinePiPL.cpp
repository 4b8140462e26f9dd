// The PiPL resource through which the host finds the effect.
#include "AE_PiPL.h"

namespace {
constexpr auto kProps = std::to_array<pipl::Prop>({
    pipl::Code4("kind", "eFKT"),
    pipl::PString("name", "Mortavine v1.4 "),
    pipl::PString("catg", "QNV"),
    pipl::CString("8664", "EntryPointFunc"),
    pipl::Long("ePVR", 2),
    pipl::Long("eSVR", 13),
    pipl::Long("eVER", 0x00080001),
    pipl::Long("eINF", 0),
    pipl::Long("eGLO", 0x02008440),
    pipl::Long("eGL2", 0x00000449),
    // Projects find the effect again by its match name, which keeps its first version.
    pipl::PString("eMNA", "ADBE Mortavinev1.2"),
    pipl::Long("aeFL", 8),
});
constexpr auto kPiPL = pipl::Build<pipl::Size(kProps)>(kProps);
}  // namespace

extern "C" __attribute__((visibility("default"))) const PiPLResourceRecord PiPLResource = {
    {'P', 'I', 'P', 'L'}, pipl::kResourceId, pipl::kLanguage, sizeof(kPiPL.b), kPiPL.b};
