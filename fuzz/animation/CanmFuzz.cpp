// Prepares arbitrary bytes as a clip image and, when they pass, samples every
// node entry of every clip at times before, inside and past the clip, so that
// any read outside the input shows up. With VEXARA_FUZZ_SEED_DIR set, the
// first input writes a valid two-clip image there as a corpus entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "fuzz/animation/FuzzSeed.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace {

void WriteSeed() {
    if (!fuzzseed::Wanted()) return;
    datakit::CanmSpec spec;
    spec.tracks = {datakit::KeyedTrack({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}), datakit::ConstantTrack(0, 0.5f, 0)};
    datakit::CanmClipSpec clip;
    clip.name = u"walk";
    clip.flags = 1;
    clip.length = 20;
    clip.keyInterval = 10;
    clip.keyCount = 3;
    clip.nodes = {{u"Root", {0, 1, datakit::kCanmNoTrack}}, {u"Arm", {datakit::kCanmNoTrack, 1, 1}}};
    spec.clips = {clip, clip};
    spec.clips[1].flags = 0;
    spec.endian = datakit::Endian::Big;
    const std::vector<uint8_t> bytes = datakit::WriteCanm(spec);
    fuzzseed::Write("walk.canm", bytes);
    // The same in the other byte order, and one clip of constant tracks only
    // on a single key.
    spec.endian = datakit::Endian::Little;
    fuzzseed::Write("walk_little.canm", datakit::WriteCanm(spec));
    datakit::CanmSpec still;
    still.tracks = {datakit::ConstantTrack(1, 2, 3)};
    datakit::CanmClipSpec pose;
    pose.name = u"pose";
    pose.length = 1;
    pose.keyInterval = 1;
    pose.keyCount = 1;
    pose.nodes = {{u"Root", {0, 0, 0}}};
    still.clips = {pose};
    fuzzseed::Write("pose.canm", datakit::WriteCanm(still));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool seeded = (WriteSeed(), true);
    (void)seeded;
    std::vector<uint32_t> storage = fuzzseed::AlignedCopy(data, size);
    auto* image = reinterpret_cast<uint8_t*>(storage.data());
    if (!xgl::anm::PrepareClipImage(image, size)) return 0;
    const auto* header = reinterpret_cast<const xgl::anm::ClipFileHeader*>(image);
    const auto* clips = xgl::anm::At<xgl::anm::ClipRecord>(image, header->clipTable);
    float sink = 0.0f;
    for (uint32_t c = 0; c < header->clipCount; ++c) {
        const xgl::anm::ClipRecord& clip = clips[c];
        const auto* entries = xgl::anm::At<xgl::anm::NodeEntry>(&clip, clip.nodes);
        for (uint32_t n = 0; n < clip.nodeCount; ++n) {
            for (float t : {-3.0f, 0.0f, clip.length * 0.5f, clip.length, clip.length * 7.0f + 1.0f, 1e30f}) {
                xgl::anm::PoseNode node;
                xgl::anm::SampleKeys(image, clip, entries[n], 7, t, node);
                sink += node.translation.x + node.angles.y + node.scale.z;
            }
            const char16_t* name = xgl::anm::TableName(image, header->nameTable, entries[n].name);
            while (*name) sink += static_cast<float>(*name++);
        }
        const char16_t* name = xgl::anm::NameAt(&clip, clip.name);
        while (*name) sink += static_cast<float>(*name++);
    }
    volatile float keep = sink;
    (void)keep;
    return 0;
}
