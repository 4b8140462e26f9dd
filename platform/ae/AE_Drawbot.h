// The four drawing suites, each acquired at version 1.
#pragma once
#include "AE_Effect.h"

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_SuiteVersion1 1

// Opaque handles: the structs are never defined, so the plug-in only holds these pointers and
// passes them back to the host.
struct _DRAWBOT_Draw;
using DRAWBOT_DrawRef = _DRAWBOT_Draw*;
struct _DRAWBOT_Supplier;
using DRAWBOT_SupplierRef = _DRAWBOT_Supplier*;
struct _DRAWBOT_Surface;
using DRAWBOT_SurfaceRef = _DRAWBOT_Surface*;
struct _DRAWBOT_Path;
using DRAWBOT_PathRef = _DRAWBOT_Path*;

struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;  // 0..1
};
// Unlike PF_LRect, a rectangle here is its top-left corner plus a width and height, in floats.
struct DRAWBOT_RectF32 {
    float left, top, width, height;
};

// From a draw reference (PF_GetDrawingReference) come the supplier, which makes paths, and the
// surface, which paints.
struct DRAWBOT_DrawbotSuite1 {
    A_Err (*GetSupplier)(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier);
    A_Err (*GetSurface)(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface);
};
// A path from NewPath is handed back with ReleasePath once drawn.
struct DRAWBOT_SupplierSuite1 {
    A_Err (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
    A_Err (*ReleasePath)(DRAWBOT_PathRef path);
};
struct DRAWBOT_SurfaceSuite1 {
    A_Err (*PaintRect)(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* colour, const DRAWBOT_RectF32* rect);
};
// MoveTo starts a line and LineTo extends it; PF_StrokePath then strokes the finished path.
struct DRAWBOT_PathSuite1 {
    A_Err (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
    A_Err (*LineTo)(DRAWBOT_PathRef path, float x, float y);
};
