// The EDIUS keyer's stored 88-byte parameter blob (see EdiusBlobFuzz.h).
#include "EdiusBlobFuzz.h"
#include "QuendrelFilter.h"

namespace {
int Start(ICtsPlugInServiceFactory* factory) { return CQuendrelVideoFilter::Startup(factory); }
int Stop() { return 1; }
// Source is the host's own copy; every other view keys 8-bit frames only.
bool Refuses(const CVideoFilterParameter& p, int sourceBits, int destinationBits) {
    return p.nView != 2 && (sourceBits != 8 || destinationBits != 8);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qnfuzz::EdiusBlobFuzz<CQuendrelVideoFilter, QuendrelTraits> fuzz(&Start, &Stop, &Refuses);
    fuzz.Run(data, size);
    return 0;
}
