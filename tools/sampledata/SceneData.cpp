/*
 * Turns one table of coloured boxes into both a model archive and a scene description, and packs
 * them with two model effects as archive entries. SceneEntries drives it all: ModelArchive makes a
 * model from each row, and SceneDescription places the same rows by name. Nothing is kept between
 * calls.
 */
#include "tools/sampledata/SceneData.h"

#include <string>

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// A box's half-extents, colour and place in the world. Each block's position y equals its half
// height, so it stands on y = 0, which is also the slab's top: -0.1 + 0.1.
struct Block {
    const char16_t* name;
    float half[3];
    float color[4];
    float position[3];
};

// The ground, then three blocks in a row in front of the camera.
constexpr Block kBlocks[] = {
    {u"Ground.mdb", {6.0f, 0.1f, 6.0f}, {0.45f, 0.45f, 0.42f, 1.0f}, {0.0f, -0.1f, 0.0f}},
    {u"RedBlock.mdb", {0.5f, 0.5f, 0.5f}, {0.85f, 0.15f, 0.1f, 1.0f}, {-1.6f, 0.5f, 0.0f}},
    {u"GreenBlock.mdb", {0.5f, 1.0f, 0.5f}, {0.2f, 0.75f, 0.25f, 1.0f}, {0.0f, 1.0f, 0.6f}},
    {u"BlueBlock.mdb", {0.6f, 0.4f, 0.6f}, {0.15f, 0.3f, 0.85f, 1.0f}, {1.7f, 0.4f, -0.3f}},
};

std::vector<uint8_t> ModelArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    // The position is left out of the model here; it reaches the scene only through
    // SceneDescription.
    for (const Block& b : kBlocks)
        entries.push_back({b.name, u"Model", datakit::WriteMdb(datakit::BoxModelSpec(b.half[0], b.half[1], b.half[2],
                                                                                     b.color))});
    return datakit::WriteModelArchive(entries);
}

TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> SceneDescription() {
    datakit::TpoWriter writer;
    // Above and behind the blocks, looking at their middle.
    writer.Add(u"camera", Floats({0.0f, 3.0f, -7.0f, 0.0f, 0.6f, 0.0f}));
    // Down and away from the camera: the faces it sees are lit.
    writer.Add(u"sun", Floats({0.4f, -1.0f, 0.6f}));
    std::vector<TpoNode> models;
    // Values are positional: archive path, model name, then x, y, z. The path must match the
    // folder and file name SceneEntries gives the archive, and the name must match the entry
    // ModelArchive wrote.
    for (const Block& b : kBlocks)
        models.push_back(TpoNode::Array({TpoNode::String(u"app:/Model/SampleScene.rab"), TpoNode::String(b.name),
                                         TpoNode::Float(b.position[0]), TpoNode::Float(b.position[1]),
                                         TpoNode::Float(b.position[2])}));
    writer.Add(u"models", TpoNode::Array(models));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

std::vector<datakit::CpkFileSpec> SceneEntries() {
    return {
        ArchiveEntry("Shader/DX11", "lit.tpo", datakit::WriteLitModelEffect()),
        ArchiveEntry("Shader/DX11", "lit_glow.tpo", datakit::WriteGlowModelEffect()),
        ArchiveEntry("Model", "SampleScene.rab", ModelArchive()),
        ArchiveEntry("Scene", "StartScene.tpo", SceneDescription()),
    };
}

}  // namespace sampledata
