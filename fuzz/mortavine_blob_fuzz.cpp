// The EDIUS alpha matte's stored 36-byte parameter blob (see EdiusBlobFuzz.h).
#include "EdiusBlobFuzz.h"
#include "MortavineFilter.h"

namespace {
int Start(ICtsPlugInServiceFactory* factory) { return CMortavineVideoFilter::Startup(factory); }
int Stop() { return 1; }
// 8- and 10-bit frames alike, but never a pair of two depths.
bool Refuses(const CVideoFilterParameter&, int sourceBits, int destinationBits) {
    return sourceBits != destinationBits;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qnfuzz::EdiusBlobFuzz<CMortavineVideoFilter, MortavineTraits> fuzz(&Start, &Stop, &Refuses);
    fuzz.Run(data, size);
    return 0;
}
