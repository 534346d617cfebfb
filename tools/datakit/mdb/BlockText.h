#pragma once
// Block letters for the sample's flat models (banners, titles, credits):
// each character a 5 x 7 grid of cells, each lit run of cells in a row one
// quad on the given node, so a line of text becomes quads that
// NodeQuadSubMesh turns into a sub-mesh. Letters A to Z (lower case drawn as
// upper), digits, space and . , ! ? - : ' /; any other character is drawn as
// a hollow box. Characters stand 6 cells apart (one cell of space).
// Stateless; any thread. Units: the node's, one cell = `cell` units; x to
// the right, y up.
#include <array>
#include <string>
#include <vector>

#include "tools/datakit/mdb/MdbWriter.h"

namespace datakit {

using NodeQuad = std::array<NodeQuadVertex, 4>;

// The line's width: 6 cells a character less the last gap (0 when empty).
float BlockTextWidth(const std::u16string& text, float cell);
// The quads of the line centred on (centreX, centreY) at depth z.
std::vector<NodeQuad> BlockTextQuads(const std::u16string& text, int32_t node, float centreX, float centreY,
                                     float cell, float z = 0.0f);
// One rectangle (left, bottom) to (right, top) on the node.
NodeQuad NodeRect(int32_t node, float left, float bottom, float right, float top, float z = 0.0f);

}  // namespace datakit
