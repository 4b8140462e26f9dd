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

// Edge marks of the plate: one byte per pixel in rows of nEdgeRowBytes; a
// non-zero byte marks a pixel on a strong edge (8-neighbour Laplacian).
void BuildPlateEdges(const uint8_t* pPlate, int nW, int nH, int nRowBytes, uint8_t* pEdge, int nEdgeRowBytes);

// Keeps the screen pixels of the plate and blackens the rest. The green form
// keeps a pixel that lies between the two hue lines and within 20 of the
// expected chroma for its luma (its mask byte 0); inside the lines but too far
// from it becomes black with mask byte 255, outside them black with mask 0.
// Returns 0 when a buffer is null, else 1.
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
