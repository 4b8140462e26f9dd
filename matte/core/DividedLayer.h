// A rectangle of pixels, placed in its layer, divided into equal blocks with one
// int32 per block ("cell"). Both builds of the matte use it; the Policy gives
// the memory holder and how misuse is reported:
//   Policy::Source   what the memory comes from (input data / allocator), may be null
//   Policy::Memory   holder constructed from a Source, with AllocBytes(uint32_t)
//                    that throws the build's out-of-memory failure
//   Policy::InitTwice(), Policy::BadCorner(), Policy::NoMemory()   [[noreturn]]
#pragma once
#include "MatteTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

template <class Policy>
class CDividedLayerT {
public:
    using Source = typename Policy::Source;

    explicit CDividedLayerT(Source source = Source{}) : m_mem(source) {}
    virtual ~CDividedLayerT() = default;
    CDividedLayerT(const CDividedLayerT&) = delete;
    CDividedLayerT& operator=(const CDividedLayerT&) = delete;

    // A grid is initialised once in its life; the cells are left undefined.
    void Init(int32_t blockW, int32_t blockH, int32_t width, int32_t height, int32_t x, int32_t y) {
        if (blockW < 1) blockW = 1;
        if (blockH < 1) blockH = 1;
        if (m_inited) Policy::InitTwice();
        m_cols = m_rows = m_blockW = m_blockH = m_width = m_height = m_x = m_y = 0;
        m_inited = true;
        const int32_t cols = width > 0 ? static_cast<int32_t>(std::ceil(static_cast<double>(width) / blockW)) : 0;
        const int32_t rows = height > 0 ? static_cast<int32_t>(std::ceil(static_cast<double>(height) / blockH)) : 0;
        const int64_t bytes = int64_t{cols} * 4 * rows;
        if (bytes > INT32_MAX) Policy::NoMemory();  // beyond what a 32-bit size can name
        // Layer positions up to the rectangle's far edge, and block offsets up
        // to the far edge of the last block, are int32: beyond that is refused.
        if (int64_t{x} + width > INT32_MAX || int64_t{y} + height > INT32_MAX ||
            int64_t{cols} * blockW > INT32_MAX || int64_t{rows} * blockH > INT32_MAX)
            Policy::NoMemory();
        m_cells = static_cast<int32_t*>(m_mem.AllocBytes(static_cast<uint32_t>(bytes)));
        m_cols = cols;
        m_rows = rows;
        m_blockW = blockW;
        m_blockH = blockH;
        m_width = width;
        m_height = height;
        m_x = x;
        m_y = y;
    }

    void CopyFrom(const CDividedLayerT& other) {
        Init(other.m_blockW, other.m_blockH, other.m_width, other.m_height, other.m_x, other.m_y);
        if (CellCount()) std::memcpy(m_cells, other.m_cells, CellCount() * sizeof(int32_t));
    }

    void Fill(int32_t value) { std::fill_n(m_cells, CellCount(), value); }

    // Layer position of one corner pixel of block (col, row); right and bottom
    // are clipped to the rectangle.
    MattePoint GetPixelPosInLayerCoord(int32_t col, int32_t row, int32_t corner) const {
        const int32_t left = m_x + col * m_blockW;
        const int32_t right = m_x + std::min(m_width - 1, m_blockW * (col + 1) - 1);
        const int32_t top = m_y + row * m_blockH;
        const int32_t bottom = m_y + std::min(m_height - 1, m_blockH * (row + 1) - 1);
        switch (corner) {
        case kCornerTopLeft: return {left, top};
        case kCornerTopRight: return {right, top};
        case kCornerBottomLeft: return {left, bottom};
        case kCornerBottomRight: return {right, bottom};
        default: Policy::BadCorner();
        }
    }

    // The block's pixels in layer coordinates, inclusive.
    MatteRect CellRect(int32_t col, int32_t row) const {
        return {m_x + col * m_blockW, m_y + row * m_blockH, m_x + std::min(m_width - 1, m_blockW * (col + 1) - 1),
                m_y + std::min(m_height - 1, m_blockH * (row + 1) - 1)};
    }

    int32_t& At(int32_t col, int32_t row) { return m_cells[static_cast<size_t>(row) * m_cols + col]; }
    int32_t At(int32_t col, int32_t row) const { return m_cells[static_cast<size_t>(row) * m_cols + col]; }
    int32_t* Cells() { return m_cells; }
    const int32_t* Cells() const { return m_cells; }
    size_t CellCount() const { return static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows); }

    bool Inited() const { return m_inited; }
    int32_t Cols() const { return m_cols; }
    int32_t Rows() const { return m_rows; }
    int32_t BlockW() const { return m_blockW; }
    int32_t BlockH() const { return m_blockH; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t X() const { return m_x; }
    int32_t Y() const { return m_y; }

private:
    bool m_inited = false;
    typename Policy::Memory m_mem;
    int32_t m_cols = 0, m_rows = 0;
    int32_t m_blockW = 0, m_blockH = 0;
    int32_t m_width = 0, m_height = 0;
    int32_t m_x = 0, m_y = 0;
    int32_t* m_cells = nullptr;
};
