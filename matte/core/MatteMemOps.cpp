// The alpha matte's own operations on the shared image buffer.
#include "AEMemBYTE.h"
#include "KeyColor.h"
#include "PixelTraits.h"

#include <cstring>

namespace {
// Every channel of a source view of T channels into this 8-bit buffer.
template <class T>
void ConvertRows(CAEMemBYTE& dst, const CAEMemBYTE& src) {
    for (int32_t y = 0; y < dst.nHeight; ++y) {
        const T* s = reinterpret_cast<const T*>(src.pOrigin + static_cast<ptrdiff_t>(y) * src.nRowBytes);
        uint8_t* d = dst.pOrigin + static_cast<ptrdiff_t>(y) * dst.nRowBytes;
        for (int32_t i = 0; i < dst.nWidth * 4; ++i) d[i] = MatteChannel<T>::ToByte(s[i]);
    }
}
}  // namespace

void CAEMemBYTE::SetKeyColorAlpha(const uint8_t key[4]) {
    WriteKeyColorAlpha(pOrigin, nRowBytes, nWidth, nHeight, kLayoutARGB, key[1], key[2], key[3]);
}

void CAEMemBYTE::CopyPixels8(const CAEMemBYTE& src) {
    for (int32_t y = 0; y < nHeight; ++y)
        std::memcpy(pOrigin + static_cast<ptrdiff_t>(y) * nRowBytes, src.pOrigin + static_cast<ptrdiff_t>(y) * src.nRowBytes,
                    static_cast<size_t>(nWidth) * 4);
}

void CAEMemBYTE::ConvertFrom16(const CAEMemBYTE& src) { ConvertRows<uint16_t>(*this, src); }
void CAEMemBYTE::ConvertFromFloat(const CAEMemBYTE& src) { ConvertRows<float>(*this, src); }
