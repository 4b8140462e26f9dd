// Outlines of the matte's objects for the mask maker and its preview: closed
// polygons in layer pixels of the frame as rendered.
#pragma once
#include "MatteTypes.h"

#include <vector>

using Contour = std::vector<MattePoint>;
using ContourList = std::vector<Contour>;

// One vertex row of a side: the block row and the vertex's pixel y.
struct SideRow {
    int32_t row;
    int32_t y;
    friend bool operator==(const SideRow&, const SideRow&) = default;
};

constexpr int32_t kSideDirLeft = -1;
constexpr int32_t kSideDirRight = 1;

// The four corners of a rectangle, clockwise from its top-left.
void MakeRectOutline(int32_t left, int32_t top, int32_t right, int32_t bottom, Contour& out);

// Horizontal step per pixel row from a to b (a.y != b.y).
double CalcInverseSlope(const MattePoint& a, const MattePoint& b);

// Appends the closed polygon: the midpoint of the two tops first when `odd`,
// the left side top to bottom, then the right side bottom to top one pixel
// further right (its points name the edge right of their column).
void MergeOutlineSides(Contour& out, const Contour& left, const Contour& right, bool odd);
