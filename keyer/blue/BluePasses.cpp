/*
 * Connects the blue screen to the shared key driver. BlueDriver hands keydriver::Run the blue
 * range check, plate key, pre-blur, main key and block copy for both depths, and Run decides their
 * order. BluePlate carries the key colour as bytes for the steps MakeMaskAgainstPlate calls when
 * keying against a background plate: extraction, pre-blur and keying with the plate.
 */
#include "BluePasses.h"

#include "BackPlate.h"
#include "BlueKey.h"
#include "BlueKeyDriver.h"
#include "KeyDriverImpl.h"
#include "PlateKey.h"

namespace {

// The plate key's steps for the blue screen.
template <class Block>
struct BluePlate {
    const Block& b;
    // Members are initialised in declaration order, so b is bound before KeyByte reads its key
    // colour.
    uint8_t KeyR = KeyByte(b.R1), KeyG = KeyByte(b.G1), KeyB = KeyByte(b.B1);

    // The extraction's return value is dropped, so a null buffer is not reported from here.
    void Extract(uint8_t* plate, uint8_t* mask, int w, int h, int row) const {
        CpuExtractBackBlue32bit(plate, mask, w, h, row, KeyR, KeyG, KeyB);
    }
    void PreBlur(const Block* p) const { ChromaBlurBlock(p); }
    void KeyWithPlate(const COMPOSE_BLUE_Param* p, const uint8_t* plate) const { CpuMakeMaskBlueWithBG32bit(p, plate); }
    void KeyWithPlate(const COMPOSE_BLUE_Param64* p, const uint16_t* plate) const {
        CpuMakeMaskBlueWithBG64bit(p, plate);
    }
};

template <class Block>
bool InRange(const Block& p) {
    // nBackRange, nContractMask, nMaskBlurRadius and nMaskBlurThreshold have no bound here.
    // nContractThreshold may go up to 255, and every other checked field up to 100.
    return p.nSpillSkin <= 100 && p.nSpillWhite <= 100 && p.nSpillBlack <= 100 && p.nDespill <= 100 &&
           p.nBackShadow <= 100 && p.wReserved0 <= 100 && p.nMaskGamma <= 100 && p.nChromaBlur <= 100 &&
           p.nContractThreshold <= 255 && p.nMaskBlurValue <= 100;
}

// What the driver runs for the blue screen.
struct BlueDriver {
    bool Valid(const auto& p) const { return InRange(p); }
    int PlateKey(const COMPOSE_BLUE_Param* p) const { return CpuMakeMaskBlueRevIrr32bit(p); }
    int PlateKey(const COMPOSE_BLUE_Param64* p) const { return CpuMakeMaskBlueRevIrr64bit(p); }
    int PreBlur(const COMPOSE_BLUE_Param* p) const { return CpuChromaBlurBlue32bit(p); }
    int PreBlur(const COMPOSE_BLUE_Param64* p) const { return CpuChromaBlurBlue64bit(p); }
    int MainKey(const COMPOSE_BLUE_Param* p) const { return CpuMakeMaskBlue32bit(p); }
    int MainKey(const COMPOSE_BLUE_Param64* p) const { return CpuMakeMaskBlue64bit(p); }
    int Copy(const COMPOSE_BLUE_Param* s, COMPOSE_BLUE_Param* d) const { return CopyBlueParam32bit(s, d); }
    int Copy(const COMPOSE_BLUE_Param64* s, COMPOSE_BLUE_Param64* d) const { return CopyBlueParam64bit(s, d); }
};

}  // namespace

int CpuChromaBlurBlue32bit(const COMPOSE_BLUE_Param* pParam) { return ChromaBlurBlock(pParam); }
int CpuChromaBlurBlue64bit(const COMPOSE_BLUE_Param64* pParam) { return ChromaBlurBlock(pParam); }

int CpuExtractBackBlue32bit(uint8_t* pPlate, uint8_t* pMask, int nW, int nH, int nRowBytes, uint8_t keyR,
                            uint8_t keyG, uint8_t keyB) {
    // A blue screen's spill runs along the warm side of the I axis, so no hue
    // wedge; the tighter distance keeps blue subjects out of the plate.
    return ExtractScreenPixels(pPlate, pMask, PlanePitch(nW), nW, nH, nRowBytes, keyR, keyG, keyB, 15.0f, nullptr);
}

// A null block returns 2 at once. Any other rejection comes from MakeMaskAgainstPlate.
int CpuMakeMaskBlueRevIrr32bit(const COMPOSE_BLUE_Param* pParam) {
    if (!pParam) return 2;
    return MakeMaskAgainstPlate(pParam, BluePlate<COMPOSE_BLUE_Param>{*pParam});
}
int CpuMakeMaskBlueRevIrr64bit(const COMPOSE_BLUE_Param64* pParam) {
    if (!pParam) return 2;
    return MakeMaskAgainstPlate(pParam, BluePlate<COMPOSE_BLUE_Param64>{*pParam});
}

bool BlueParamInRange(const COMPOSE_BLUE_Param& p) { return InRange(p); }
bool BlueParamInRange(const COMPOSE_BLUE_Param64& p) { return InRange(p); }

// Both depths share BlueDriver, and overloading on the block type selects the 8-bit or 16-bit
// passes.
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run(pParam, pOptions, BlueDriver{});
}
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param64* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run(pParam, pOptions, BlueDriver{});
}
