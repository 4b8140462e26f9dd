// Small fixtures of the matte tests: grids and alphas drawn as text.
#pragma once
#include "DividedLayer.h"
#include "MatteMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Drawing = std::vector<std::string>;

// A grid of 1 × 1-pixel blocks (or `block` pixels) from a drawing: 'B' background (1),
// 'F' or '.' foreground / no label (0), a digit its value.
template <class Layer>
void DrawGrid(Layer& g, const Drawing& d, int32_t block = 1, int32_t x = 0, int32_t y = 0) {
    const int32_t rows = static_cast<int32_t>(d.size()), cols = static_cast<int32_t>(d[0].size());
    g.Init(block, block, cols * block, rows * block, x, y);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            const char c = d[static_cast<size_t>(i)][static_cast<size_t>(j)];
            g.At(j, i) = c == 'B' ? 1 : (c >= '0' && c <= '9') ? c - '0' : 0;
        }
}

// The grid as a drawing in the same alphabet ('B' for 1 when `mask`, digits otherwise).
template <class Layer>
Drawing GridDrawing(const Layer& g, bool mask) {
    Drawing d;
    for (int32_t i = 0; i < g.Rows(); ++i) {
        std::string row;
        for (int32_t j = 0; j < g.Cols(); ++j) {
            const int32_t v = g.At(j, i);
            row += mask ? (v == 1 ? 'B' : 'F') : static_cast<char>('0' + v);
        }
        d.push_back(row);
    }
    return d;
}

// Alpha bytes of an image as a drawing: '#' 255, '.' 0, '?' anything else.
inline Drawing AlphaDrawing(const uint8_t* origin, int32_t rowBytes, int32_t w, int32_t h, int32_t alphaByte) {
    Drawing d;
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t a = origin[static_cast<ptrdiff_t>(y) * rowBytes + x * 4 + alphaByte];
            row += a == 255 ? '#' : a == 0 ? '.' : '?';
        }
        d.push_back(row);
    }
    return d;
}

// An allocator that counts its live blocks and refuses the n-th request.
class CountingAllocator : public MatteAllocator {
public:
    int failAt = 0, calls = 0, live = 0;
    void* Allocate(uint32_t size, void** handle) override {
        if (++calls == failAt) return nullptr;
        ++live;
        *handle = this;
        return ::operator new(size ? size : 1);
    }
    void Free(void* p, void* handle) override {
        EXPECT_EQ(handle, this);
        --live;
        ::operator delete(p);
    }
};
