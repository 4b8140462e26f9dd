// Building blocks of the background plate: a small 8-bit B, G, R, A estimate
// of the screen behind the subject, with the subject, its edges and whatever
// is not lit screen cut out and the holes filled from the screen around them.
#pragma once
#include <cstdint>

struct PlateSize {
    int w, h;
};
// The plate of a w × h frame: the frame's own size, at least 2 × 2, its long
// side brought down to 320 with the aspect kept.
PlateSize BackPlateSize(int w, int h);

// Fixed-point YIQ of 8-bit components (16.16, arithmetic shift).
struct FixedYIQ {
    int Y, I, Q;
};
FixedYIQ FixedPointYIQ(int r, int g, int b);

// Expected chroma of the key colour at every luma 0..255, following it through
// a camera response curve as its exposure runs from 0 to 1. fY, fI, fQ are the
// key colour's fixed-point YIQ. Returns 0 when a table pointer is null, else 1.
int BuildConstIQ(uint8_t keyR, uint8_t keyG, uint8_t keyB, float fY, float fI, float fQ, float* constI,
                 float* constQ);

// Row length in bytes of the one-byte planes of a plate nW pixels wide
// (edge marks, screen mask): nW rounded up to a multiple of 4.
inline int PlanePitch(int nW) { return (nW + 3) & ~3; }

// Edge marks of the plate: one byte per pixel in rows of nEdgeRowBytes; a
// non-zero byte marks a pixel on a strong edge (8-neighbour Laplacian).
void BuildPlateEdges(const uint8_t* pPlate, int nW, int nH, int nRowBytes, uint8_t* pEdge, int nEdgeRowBytes);

// The hue wedge of a screen: the pixels with ms × I > Q and Q < mb × I.
struct HueWedge {
    float ms, mb;
};

// Keeps the plate pixels whose fixed-point chroma lies within fMaxDist of
// what the key colour is expected to look like at their luma (mask byte 0)
// and blackens the others (mask byte 255). With a wedge, pixels outside it
// are blackened with mask byte 0. The mask has rows of nMaskRowBytes bytes.
// Returns 0, changing nothing, when a buffer is null or a size cannot be
// right (negative, or rows shorter than nW pixels), else 1.
int ExtractScreenPixels(uint8_t* pPlate, uint8_t* pMask, int nMaskRowBytes, int nW, int nH, int nRowBytes,
                        uint8_t keyR, uint8_t keyG, uint8_t keyB, float fMaxDist, const HueWedge* pWedge);

// The green extraction: the wedge between the skin and blue hue lines
// (angles in degrees), and within 20 of the expected chroma. pMask holds nH
// rows of PlanePitch(nW) bytes.
int CpuExtractBack32bit(uint8_t* pPlate, uint8_t* pMask, int nW, int nH, int nRowBytes, uint8_t keyR,
                        uint8_t keyG, uint8_t keyB, float fHueSkin, float fHueBlue);

// Grows the holes (pixels whose red byte is 0) by one pixel per pass. Returns 1.
int CpuContractBack32bit(uint8_t* pPlate, int nW, int nH, int nRowBytes, int nPasses);

// Fills the black holes of the plate: along the rows between their edge
// colours, then refines the pixels round each hole from the column above and
// below. A plate without any screen is filled with the key colour. Returns 0
// for a null plate, else 1.
int CpuExpandBack32bit(uint8_t* pPlate, int nW, int nH, int nRowBytes, uint8_t keyR, uint8_t keyG,
                       uint8_t keyB);

// The plate key's steps, each of which can only succeed (the named passes
// above add their checks of null buffers).
struct KeyBytes {
    uint8_t r, g, b;
};
// The key colour of a block as the bytes the plate takes (16-bit components / 257).
inline uint8_t KeyByte(uint8_t v) { return v; }
inline uint8_t KeyByte(uint16_t v) { return static_cast<uint8_t>(v / 257); }
template <class Block>
KeyBytes KeyColourBytes(const Block& b) {
    return {KeyByte(b.R1), KeyByte(b.G1), KeyByte(b.B1)};
}
// How far from the expected chroma a plate pixel still counts as screen.
inline constexpr float kGreenScreenDistance = 20.0f;
inline constexpr float kBlueScreenDistance = 15.0f;
void ExpectedKeyChroma(KeyBytes key, float fI, float fQ, float* constI, float* constQ);
void ExtractScreen(uint8_t* pPlate, uint8_t* pMask, int nMaskRowBytes, int nW, int nH, int nRowBytes, KeyBytes key,
                   float fMaxDist, const HueWedge* pWedge);
// The green screen's wedge between its skin and blue hue lines (degrees).
HueWedge GreenHueWedge(float fHueSkin, float fHueBlue);
void ContractPlateHoles(uint8_t* pPlate, int nW, int nH, int nRowBytes, int nPasses);
void FillPlateHoles(uint8_t* pPlate, int nW, int nH, int nRowBytes, KeyBytes key);
