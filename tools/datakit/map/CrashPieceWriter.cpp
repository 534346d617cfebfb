/*
 * Turns one list of box pieces into two matching specs, a model and a collision model. Both take
 * names and half sizes from the same pieces, so giving both functions the same list keeps nodes
 * and bodies in step by name.
 */
#include "tools/datakit/map/CrashPieceWriter.h"

namespace datakit {

MdbSpec CrashPieceModelSpec(const std::vector<CrashPieceSpec>& pieces,
                            const std::vector<std::array<float, 4>>& colours) {
    MdbSpec spec;
    spec.names = {u"Root"};
    spec.nodes[0].name = 0;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (const CrashPieceSpec& piece : pieces) {
        // Taken before the push, so it is the index this piece's node will get; the mesh below
        // refers to it.
        const auto node = static_cast<int32_t>(spec.nodes.size());
        spec.names.push_back(piece.name);
        MdbNodeSpec entry;
        entry.parent = 0;
        entry.name = static_cast<int32_t>(spec.names.size() - 1);
        entry.boxFlag = 1;
        for (int k = 0; k < 3; ++k) {
            // Elements 12 to 14 hold the node's translation. The mesh is built around the origin,
            // since adding the centre there too would move the piece twice.
            entry.local[12 + k] = piece.centre[k];
            entry.halfExtents[k] = piece.half[k];
        }
        spec.nodes.push_back(entry);
        const float half[3] = {piece.half[0], piece.half[1], piece.half[2]};
        spec.meshes.push_back(BoxMeshSpec(node, half, origin, piece.material));
    }
    LinkMdbNodes(spec.nodes);
    for (size_t i = 0; i < colours.size(); ++i) {
        spec.names.push_back(u"Colour" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        const float colour[4] = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
        spec.materials.push_back(LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour));
        // The id equals the colour's index, the same numbering that piece.material uses.
        spec.materials.back().id = static_cast<int32_t>(i);
    }
    return spec;
}

MapCollisionModelSpec CrashPieceCollision(const std::u16string& model, const std::vector<CrashPieceSpec>& pieces) {
    MapCollisionModelSpec out{model, {}};
    for (const CrashPieceSpec& piece : pieces) {
        std::u16string name = piece.name;
        // Only A to Z are lowered, other letters stay as they are: "Wall01" becomes the body
        // "wall01_hk".
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        out.bodies.push_back(
            {name + u"_hk", "", {CollisionBox(piece.half[0], piece.half[1], piece.half[2], 0.0f, 0.0f, 0.0f)}, 13});
    }
    return out;
}

}  // namespace datakit
