/*
 * Connects the green screen to the plate key and to the driver that both screens share. GreenPlate
 * gives MakeMaskAgainstPlate the green steps for extracting a plate and for keying against it.
 * GreenDriver gives keydriver::Run the range check, the passes and the block copy. Run then checks
 * the block, keys it whole or by fields, contracts the matte and blurs its edge.
 */
#include "GreenPasses.h"

#include "GreenKey.h"
#include "KeyDriver.h"
#include "KeyDriverImpl.h"
#include "PlateKey.h"

namespace {

// The plate key's steps for the green screen.
template <class Block>
struct GreenPlate {
    const Block& b;
    // Members start in declaration order, so b is bound before the key bytes are read from it.
    // Moving these fields above b would make them read an unbound reference.
    uint8_t KeyR = KeyByte(b.R1), KeyG = KeyByte(b.G1), KeyB = KeyByte(b.B1);

    void Extract(uint8_t* plate, uint8_t* mask, int w, int h, int row) const {
        CpuExtractBack32bit(plate, mask, w, h, row, KeyR, KeyG, KeyB, b.nHueSkin1, b.nHueBlue1);
    }
    void PreBlur(const Block* p) const { ChromaBlurBlock(p); }
    void KeyWithPlate(const COMPOSE_GREEN_Param* p, const uint8_t* plate) const {
        CpuMakeMaskGreenWithBG32bit(p, plate);
    }
    void KeyWithPlate(const COMPOSE_GREEN_Param64* p, const uint16_t* plate) const {
        CpuMakeMaskGreenWithBG64bit(p, plate);
    }
};

template <class Block>
bool InRange(const Block& p) {
    // A block passes only if skin ≤ blue, skin is in 120..170 and blue is in 250..330. For
    // example, skin 150 with blue 300 passes, and skin 180 fails. GreenScreen::InRange uses the
    // same bounds.
    return p.nHueSkin1 <= p.nHueBlue1 && p.nHueSkin1 >= 120 && p.nHueSkin1 <= 170 && p.nHueBlue1 >= 250 &&
           p.nHueBlue1 <= 330 && p.nBGRange1 <= 30 && p.nShadow1 <= 100 && p.nDespillGray1 <= 100 &&
           p.nDespillHueSkin1 <= 50 && p.nDespillHueBlue1 <= 50 && p.nContractThreshold <= 255 &&
           p.nMaskBlurValue <= 100;
}

// What the driver runs for the green screen.
struct GreenDriver {
    // The auto parameter lets this one member check both the 8-bit and the 16-bit blocks.
    bool Valid(const auto& p) const { return InRange(p); }
    int PlateKey(const COMPOSE_GREEN_Param* p) const { return CpuMakeMaskGreenRevIrr32bit(p); }
    int PlateKey(const COMPOSE_GREEN_Param64* p) const { return CpuMakeMaskGreenRevIrr64bit(p); }
    int PreBlur(const COMPOSE_GREEN_Param* p) const { return CpuChromaBlur32bit(p); }
    int PreBlur(const COMPOSE_GREEN_Param64* p) const { return CpuChromaBlur64bit(p); }
    int MainKey(const COMPOSE_GREEN_Param* p) const { return CpuMakeMaskGreen32bit(p); }
    int MainKey(const COMPOSE_GREEN_Param64* p) const { return CpuMakeMaskGreen64bit(p); }
    int Copy(const COMPOSE_GREEN_Param* s, COMPOSE_GREEN_Param* d) const { return CopyGreenParam32bit(s, d); }
    int Copy(const COMPOSE_GREEN_Param64* s, COMPOSE_GREEN_Param64* d) const { return CopyGreenParam64bit(s, d); }
};

}  // namespace

int CpuChromaBlur32bit(const COMPOSE_GREEN_Param* pParam) { return ChromaBlurBlock(pParam); }
int CpuChromaBlur64bit(const COMPOSE_GREEN_Param64* pParam) { return ChromaBlurBlock(pParam); }

int CpuMakeMaskGreenRevIrr32bit(const COMPOSE_GREEN_Param* pParam) {
    // The null test has to come first, because the GreenPlate below binds *pParam.
    if (!pParam) return 2;
    return MakeMaskAgainstPlate(pParam, GreenPlate<COMPOSE_GREEN_Param>{*pParam});
}
int CpuMakeMaskGreenRevIrr64bit(const COMPOSE_GREEN_Param64* pParam) {
    if (!pParam) return 2;
    return MakeMaskAgainstPlate(pParam, GreenPlate<COMPOSE_GREEN_Param64>{*pParam});
}

bool GreenParamInRange(const COMPOSE_GREEN_Param& p) { return InRange(p); }
bool GreenParamInRange(const COMPOSE_GREEN_Param64& p) { return InRange(p); }

int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    // GreenDriver holds no state, so a fresh one per call costs nothing. nReserved is not read.
    return keydriver::Run(pParam, pOptions, GreenDriver{});
}
int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param64* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run(pParam, pOptions, GreenDriver{});
}
