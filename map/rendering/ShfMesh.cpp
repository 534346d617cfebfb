/*
 * Generates the vertex grid and the index lists for a block of terrain at several levels of
 * detail. ShfBuildLodIndices creates a LevelBuilder per level, takes the full strip from it, and
 * then puts fifteen lists together from ready-made edge parts and a common interior. The edge
 * parts and the interior tile the block without overlap, which relies on the cell counts the
 * header demands. Indices refer to the row-by-row vertex order that ShfGridVertices writes.
 */
#include "map/rendering/ShfMesh.h"

#include <algorithm>

namespace map {

namespace {

// A corner (row, column) of a block's grid.
struct Rc {
    int32_t r, c;
};

// Which cells of an edge leave a triangle out.
enum Keep : uint8_t { kNotFirst, kNotLast };

// A block's corner cell belongs to two edges, and each supplies one half of it. The keep value
// names the end of the edge at which this triangle is left to the other edge.
struct EdgeTriangle {
    Keep keep;
    Rc v[3];
};

// Works on a grid of m_n columns and m_m rows of cells, taking m_s cells per step. The triangles
// of Interior and Edge share one winding, so new table entries must keep it.
class LevelBuilder {
public:
    LevelBuilder(int32_t n, int32_t m, int32_t s) : m_n(n), m_m(m), m_s(s) {}

    void Put(std::vector<uint16_t>& out, Rc v) const {
        // With at most 65535 vertices the largest index is 65534, so a real vertex never collides
        // with the restart value.
        out.push_back(static_cast<uint16_t>(v.r * (m_n + 1) + v.c));
    }

    // Each band of cells alternates upper and lower vertices. A 2 x 2 grid at step 1 gives 0 3 1 4
    // 2 5, restart, 3 6 4 7 5 8.
    std::vector<uint16_t> Strip() const {
        std::vector<uint16_t> out;
        for (int32_t r = 0; r < m_m; r += m_s) {
            if (r) out.push_back(ShfLodIndices::kRestart);
            for (int32_t c = 0; c <= m_n; c += m_s) {
                Put(out, {r, c});
                Put(out, {r + m_s, c});
            }
        }
        return out;
    }

    // Covers the cells that touch no border, two triangles each. With two cells across there are
    // none, and the list is empty.
    std::vector<uint16_t> Interior() const {
        std::vector<uint16_t> out;
        const int32_t s = m_s;
        for (int32_t r = s; r < m_m - s; r += s)
            for (int32_t c = s; c < m_n - s; c += s)
                for (Rc v : {Rc{r, c}, Rc{r + s, c}, Rc{r, c + s}, Rc{r, c + s}, Rc{r + s, c}, Rc{r + s, c + s}})
                    Put(out, v);
        return out;
    }

    // Edge 0 column 0, 1 column N, 2 row 0, 3 row M; the triangles of cell
    // k at p = k x s from the table of even and odd cells.
    std::vector<uint16_t> Edge(int edge, bool stitched) const {
        std::vector<uint16_t> out;
        const int32_t length = edge < 2 ? m_m : m_n;
        for (int32_t p = 0, k = 0; p < length; p += m_s, ++k) {
            EdgeTriangle t[2];
            const int count = Triangles(edge, stitched, (k & 1) != 0, p, t);
            for (int i = 0; i < count; ++i) {
                // Of four cells, a plain edge keeps 6 of its 8 triangles and a stitched one 4 of
                // its 6, because one is dropped at each end.
                if (t[i].keep == kNotFirst && p == 0) continue;
                if (t[i].keep == kNotLast && p + m_s == length) continue;
                for (Rc v : t[i].v) Put(out, v);
            }
        }
        return out;
    }

private:
    // The case number is edge x 4, plus 2 if stitched, plus 1 for an odd cell, so row 0 stitched
    // at an odd cell is 11. On a stitched edge the odd cell's first triangle spans two cells along
    // the border: column 0 at step 1 gets (0,0), (2,0), (1,1) and skips vertex (1,0), which the
    // coarser neighbour lacks. It reaches back to p - s, which is valid because odd cells start at
    // p = s or later. Stitching needs an even number of cells.
    int Triangles(int edge, bool stitched, bool odd, int32_t p, EdgeTriangle* t) const {
        const int32_t s = m_s, n = m_n, m = m_m;
        switch (edge * 4 + (stitched ? 2 : 0) + (odd ? 1 : 0)) {
            // Column 0.
            case 0:
                t[0] = {kNotFirst, {{p, 0}, {p + s, s}, {p, s}}};
                t[1] = {kNotLast, {{p + s, 0}, {p + s, s}, {p, 0}}};
                return 2;
            case 1:
                t[0] = {kNotFirst, {{p, 0}, {p + s, 0}, {p, s}}};
                t[1] = {kNotLast, {{p + s, 0}, {p + s, s}, {p, s}}};
                return 2;
            case 2:
                t[0] = {kNotFirst, {{p, 0}, {p + s, s}, {p, s}}};
                return 1;
            case 3:
                t[0] = {kNotFirst, {{p - s, 0}, {p + s, 0}, {p, s}}};
                t[1] = {kNotLast, {{p + s, 0}, {p + s, s}, {p, s}}};
                return 2;
            // Column N.
            case 4:
                t[0] = {kNotFirst, {{p, n - s}, {p + s, n - s}, {p, n}}};
                t[1] = {kNotLast, {{p + s, n - s}, {p + s, n}, {p, n}}};
                return 2;
            case 5:
                t[0] = {kNotFirst, {{p, n - s}, {p + s, n}, {p, n}}};
                t[1] = {kNotLast, {{p + s, n - s}, {p + s, n}, {p, n - s}}};
                return 2;
            case 6:
                t[0] = {kNotFirst, {{p, n - s}, {p + s, n - s}, {p, n}}};
                return 1;
            case 7:
                t[0] = {kNotFirst, {{p, n - s}, {p + s, n}, {p - s, n}}};
                t[1] = {kNotLast, {{p + s, n - s}, {p + s, n}, {p, n - s}}};
                return 2;
            // Row 0.
            case 8:
                t[0] = {kNotFirst, {{0, p}, {s, p}, {s, p + s}}};
                t[1] = {kNotLast, {{0, p}, {s, p + s}, {0, p + s}}};
                return 2;
            case 9:
                t[0] = {kNotFirst, {{0, p}, {s, p}, {0, p + s}}};
                t[1] = {kNotLast, {{s, p}, {s, p + s}, {0, p + s}}};
                return 2;
            case 10:
                t[0] = {kNotFirst, {{0, p}, {s, p}, {s, p + s}}};
                return 1;
            case 11:
                t[0] = {kNotFirst, {{0, p - s}, {s, p}, {0, p + s}}};
                t[1] = {kNotLast, {{s, p}, {s, p + s}, {0, p + s}}};
                return 2;
            // Row M.
            case 12:
                t[0] = {kNotFirst, {{m - s, p}, {m, p}, {m - s, p + s}}};
                t[1] = {kNotLast, {{m, p}, {m, p + s}, {m - s, p + s}}};
                return 2;
            case 13:
                t[0] = {kNotFirst, {{m - s, p}, {m, p}, {m, p + s}}};
                t[1] = {kNotLast, {{m - s, p}, {m, p + s}, {m - s, p + s}}};
                return 2;
            case 14:
                t[0] = {kNotFirst, {{m - s, p}, {m, p}, {m - s, p + s}}};
                return 1;
            default:
                t[0] = {kNotFirst, {{m - s, p}, {m, p - s}, {m, p + s}}};
                t[1] = {kNotLast, {{m - s, p}, {m, p + s}, {m - s, p + s}}};
                return 2;
        }
    }

    int32_t m_n, m_m, m_s;
};

}  // namespace

uint32_t ShfBitLength(uint32_t n) {
    uint32_t bits = 0;
    for (; n; n >>= 1) ++bits;
    return bits;
}

std::vector<uint16_t> ShfGridVertices(uint32_t cellsX, uint32_t cellsZ) {
    std::vector<uint16_t> out;
    // Leaving early also keeps unorm from dividing by zero.
    if (!cellsX || !cellsZ) return out;
    out.reserve(size_t{2} * (cellsX + 1) * (cellsZ + 1));
    auto unorm = [](uint32_t i, uint32_t n) {
        // The cast truncates: column 1 of 16 gives 4095.9375 and is stored as 4095. Readers have
        // to round to get the column back.
        const float v = static_cast<float>(i) / static_cast<float>(n) * 65535.0f;
        return static_cast<uint16_t>(std::min(v, 65535.0f));
    };
    for (uint32_t r = 0; r <= cellsZ; ++r)
        for (uint32_t c = 0; c <= cellsX; ++c) {
            out.push_back(unorm(c, cellsX));
            out.push_back(unorm(r, cellsZ));
        }
    return out;
}

std::vector<ShfLodIndices> ShfBuildLodIndices(uint32_t cellsX, uint32_t cellsZ) {
    // A width of 16 has five bits, giving steps 1, 2, 4, 8 and 16; the last one covers the width
    // with a single cell. A width of zero gives no levels.
    const uint32_t levels = ShfBitLength(cellsX);
    std::vector<ShfLodIndices> sets(levels);
    for (uint32_t l = 0; l < levels; ++l) {
        const auto s = static_cast<int32_t>(1u << l);
        const LevelBuilder b(static_cast<int32_t>(cellsX), static_cast<int32_t>(cellsZ), s);
        ShfLodIndices& set = sets[l];
        set.strip = b.Strip();
        // A single cell across has no odd partner to stitch with, so this level has just its
        // strip.
        if ((cellsX >> l) <= 1) continue;
        std::vector<uint16_t> edges[4][2];
        // The eight edge parts are built once per level and reused by the masks below.
        for (int e = 0; e < 4; ++e)
            for (int stitched = 0; stitched < 2; ++stitched) edges[e][stitched] = b.Edge(e, stitched != 0);
        const std::vector<uint16_t> interior = b.Interior();
        // Mask 0 would stitch nothing, and the strip already covers that case.
        for (uint32_t mask = 1; mask < ShfLodIndices::kMasks; ++mask) {
            std::vector<uint16_t>& list = set.lists[mask];
            for (int e = 0; e < 4; ++e) {
                // Bit e of the mask picks the stitched variant of edge e: mask 5 stitches column 0
                // and row 0 and leaves the other two plain.
                const std::vector<uint16_t>& part = edges[e][(mask >> e) & 1u];
                list.insert(list.end(), part.begin(), part.end());
            }
            list.insert(list.end(), interior.begin(), interior.end());
        }
    }
    return sets;
}

}  // namespace map
