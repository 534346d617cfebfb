#pragma once
// The mesh every terrain block shares, on the CPU side: the grid of
// (N + 1) x (M + 1) vertices of two normalised 16-bit coordinates, and per
// level of detail a triangle strip over the whole block (rows joined by the
// restart index) plus fifteen triangle lists whose edges are stitched to a
// neighbour drawn one level coarser (bit 0 column 0, bit 1 column N, bit 2
// row 0, bit 3 row M). Heights are not in the mesh: the terrain shader reads
// them by grid position. Pure functions; any thread. Sizes in grid cells.
#include <cstdint>
#include <vector>

namespace map {

struct ShfLodIndices {
    static constexpr uint16_t kRestart = 0xFFFF;
    static constexpr uint32_t kMasks = 16;
    std::vector<uint16_t> strip;
    // lists[mask] for masks 1-15; lists[0] stays empty. All empty for the
    // level with one cell across.
    std::vector<uint16_t> lists[kMasks];
};

// Vertex r x (N + 1) + c holds u = trunc(min(c / N x 65535, 65535)) and the
// same of r / M, in single precision: 2 x 16 bits per vertex, u first.
std::vector<uint16_t> ShfGridVertices(uint32_t cellsX, uint32_t cellsZ);

// One entry per level, finest first: as many levels as N has bits; level l
// steps 2^l cells. N must be a power of two, M a multiple of N and
// (N + 1)(M + 1) at most 65535 (the caller checks).
std::vector<ShfLodIndices> ShfBuildLodIndices(uint32_t cellsX, uint32_t cellsZ);

// Bits needed for n (0 for 0).
uint32_t ShfBitLength(uint32_t n);

}  // namespace map
