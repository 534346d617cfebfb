/*
 * Writes controller and clip files in both byte orders and checks that the prepare functions turn
 * them, in place, into the same native bytes. RichSpec supplies the content for the tests: the
 * same spec written little-endian and big-endian must end up byte-identical once prepared. The
 * damage tests start from a good file, change a copy and pass it with a prepare function to
 * ExpectRejected, which wants a refusal, a matching trace and unchanged bytes. Word, SetWord and
 * SetHalf work in host order, so the edits to the big-endian controller file swap their values
 * first.
 */
#include "animation_physics/animation/CasFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace datakit;
using animtest::Command;
using animtest::Keys;
namespace anm = xgl::anm;

// Two clips with the same name (one pooled string), keyed and constant
// tracks, and a controller that uses every operand class, both start kinds
// and every kind of variable.
CasSpec RichSpec(Endian endian) {
    CasSpec spec;
    spec.endian = endian;
    // Track 0 has three keys and track 1 is constant. The clip's length of 20 at an interval of 10
    // needs keys at 0, 10 and 20, so keyCount has to stay 3 to match track 0.
    spec.clips.tracks = {Keys({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}), ConstantTrack(1.5f, -2.0f, 3.0f)};
    CanmClipSpec clip;
    clip.name = u"idle";
    clip.flags = 1;
    clip.length = 20.0f;
    clip.keyInterval = 10.0f;
    clip.keyCount = 3;
    clip.nodes = {{u"Root", {0, 1, kCanmNoTrack}}, {u"Arm", {kCanmNoTrack, 1, 1}}};
    spec.clips.clips = {clip, clip};
    spec.clips.clips[1].flags = 0;
    spec.sequences = {{u"walk", {0, 1}}, {u"idle", {1}}};
    // Commands name variables by position, so the order matters: 0 is the float, 1 the integer and
    // 2 the matrix. Each entry fills only the start value that its kind uses, 2.5 for the float
    // and -7 for the integer.
    spec.variables = {{u"speed", 0, 2.5f, 0}, {u"count", 1, 0.0f, -7}, {u"target", 2, 0.0f, 0}};
    CasAnimationSpec a = animtest::SequenceAnimation(u"walk", 0);
    a.start = CasCommandList{Command(anm::kOpSetFloat, CasVariable(0), CasFloat(4.0f)),
                             Command(anm::kOpAddInt, CasVariable(1), CasInt(3), CasVariable(1))};
    a.clip = CasCommandList{Command(anm::kOpRunClipCommands, CasRaw(0))};
    CasTransitionSpec fromIdle;
    fromIdle.source = 1;
    fromIdle.fadeLength = 8.0f;
    // Start kind 1 goes with a sequence and a clip number; the default transition below takes kind
    // 0, which goes with a frame. Between them both layouts pass through the byte conversion.
    fromIdle.startKind = 1;
    fromIdle.startSequence = 0;
    fromIdle.startClips = 1;
    fromIdle.end = CasEndFrame(30.0f);
    fromIdle.commands =
        CasCommandList{Command(anm::kOpBlend, CasPose(-1, 0), CasPose(-1, -1), CasPose(0, 1), CasLayerTime())};
    a.transitions = {fromIdle};
    a.defaultTransition->startKind = 0;
    a.defaultTransition->startFrame = 2.5f;
    CasAnimationSpec b = animtest::SequenceAnimation(u"idle", 1);
    // Dropping the default transition gives the file an animation without one, next to a, which
    // has both sorts. It must happen before b is copied into the two layers below.
    b.defaultTransition.reset();
    b.update->push_back(Command(anm::kOpAim, CasInt(0), CasInt(1), CasInt(0)));
    // TwoBoneIk: kind 0 names a matrix variable, kind 1 a bound node.
    b.update->push_back(Command(anm::kOpTwoBoneIk, CasInt(2), CasVariable(0), CasVariable(1), CasInt(2)));
    spec.layers = {{u"base", {a, b}}, {u"upper", {b}}};
    spec.boundNodes = {u"Root", u"Arm"};
    spec.global = CasCommandList{Command(anm::kOpMulFloat, CasVariable(0), CasVariable(0), CasFloat(0.5f)),
                                 Command(anm::kOpUserCommand, CasInt(12))};
    return spec;
}

// The controller part goes first, because the clip image is looked up through the controller
// file's own fields, which must be native by then. The image lies inside the same buffer, so both
// conversions show up when whole files are compared. A missing image counts as failure.
bool PrepareWhole(std::vector<uint8_t>& file) {
    if (!anm::PrepareControllerFile(file.data(), file.size())) return false;
    size_t imageSize = 0;
    uint8_t* image = anm::ControllerClipImage(file.data(), file.size(), &imageSize);
    return image && anm::PrepareClipImage(image, imageSize);
}

// Copies the bytes because an offset into a byte vector promises no alignment for a direct 32-bit
// read. The result is in host order, and the caller must keep at + 4 within the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void SetHalf(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

// One damaged copy of a good file: rejected with the trace named, untouched.
struct Case {
    const char* name;
    // Edits the copy in place and may also change its length, as the truncated and the extended
    // file do.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* trace;
};

// The snapshot is taken after the damage and before the call. Since prepare converts in place,
// comparing against it catches a function that swaps some fields before it finds the bad one. On a
// missing trace the first captured line is printed instead.
void ExpectRejected(const std::vector<uint8_t>& good, const Case& c, bool (*prepare)(void*, size_t)) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::vector<uint8_t> damaged = bytes;
    testsupport::TraceCapture trace;
    EXPECT_FALSE(prepare(bytes.data(), bytes.size()));
    EXPECT_TRUE(trace.Contains(c.trace)) << (trace.Lines().empty() ? "" : trace.Lines()[0]);
    EXPECT_EQ(bytes, damaged);
}

}  // namespace

TEST(CasFormat, SwappedControllerFileEqualsItsNativeTwin) {
    std::vector<uint8_t> native = WriteCas(RichSpec(Endian::Little));
    std::vector<uint8_t> swapped = WriteCas(RichSpec(Endian::Big));
    // Equal sizes but different bytes show that the two files really differ in byte order only;
    // without this the equality after preparing could hold trivially.
    ASSERT_EQ(native.size(), swapped.size());
    ASSERT_NE(native, swapped);
    ASSERT_TRUE(PrepareWhole(native));
    ASSERT_TRUE(PrepareWhole(swapped));
    EXPECT_EQ(swapped, native);

    // Prepared once, the file reads native: preparing again changes nothing.
    const std::vector<uint8_t> before = swapped;
    ASSERT_TRUE(PrepareWhole(swapped));
    EXPECT_EQ(swapped, before);

    // The two clips share one name record, converted once.
    size_t imageSize = 0;
    const uint8_t* image = anm::ControllerClipImage(swapped.data(), swapped.size(), &imageSize);
    const auto* header = reinterpret_cast<const anm::ClipFileHeader*>(image);
    const auto* clips = anm::At<anm::ClipRecord>(image, header->clipTable);
    // Name offsets count from their own clip record, so the two records hold different numbers for
    // one shared string. Comparing the resolved addresses is what proves the sharing. Swapping
    // that string once per clip would swap it back, and the comparison with "idle" would fail.
    const char16_t* first = anm::NameAt(&clips[0], clips[0].name);
    const char16_t* second = anm::NameAt(&clips[1], clips[1].name);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(second), u"idle");
    EXPECT_EQ(header->clipCount, 2u);
    EXPECT_FLOAT_EQ(clips[0].keyInterval, 10.0f);
}

TEST(CasFormat, SwappedClipFileEqualsItsNativeTwin) {
    CanmSpec spec = RichSpec(Endian::Little).clips;
    std::vector<uint8_t> native = WriteCanm(spec);
    spec.endian = Endian::Big;
    std::vector<uint8_t> swapped = WriteCanm(spec);
    ASSERT_TRUE(anm::PrepareClipImage(native.data(), native.size()));
    ASSERT_TRUE(anm::PrepareClipImage(swapped.data(), swapped.size()));
    EXPECT_EQ(swapped, native);
}

TEST(CasFormat, DamagedClipFilesAreRejectedUntouched) {
    // One clip of two node entries at 32; tracks after the clip table.
    CanmSpec spec = RichSpec(Endian::Little).clips;
    // With a single clip the fixed offsets below address the only record: its name offset is at
    // +4, its key count at +16 and its node offset at +24.
    spec.clips.resize(1);
    const std::vector<uint8_t> good = WriteCanm(spec);
    const size_t clip = 32;
    // The node offset is relative to the clip record, hence the added clip. Each node entry starts
    // with a 16-bit name index, followed by its track indices. The file has two names and two
    // tracks, so the 9 and the 7 written below are both out of range.
    const size_t nodes = clip + Word(good, clip + 24);
    const Case kCases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }, "invalid header"},
        {"other version", [](auto& b) { SetWord(b, 4, 0x201); }, "invalid header"},
        {"too short for a header", [](auto& b) { b.resize(20); }, "invalid header"},
        {"clip table past the end", [](auto& b) { SetWord(b, 12, static_cast<uint32_t>(b.size())); },
         "table runs past the end"},
        {"misaligned clip table", [](auto& b) { SetWord(b, 12, 34); }, "misaligned record"},
        {"node name past the name table", [&](auto& b) { SetHalf(b, nodes, 9); }, "node name index"},
        {"track past the track table", [&](auto& b) { SetHalf(b, nodes + 2, 7); }, "track index"},
        {"keyed track shorter than its clip", [&](auto& b) { SetWord(b, clip + 16, 4); }, "fewer keys"},
        {"node entries over their own clip record", [&](auto& b) { SetWord(b, clip + 24, 0); }, "fields overlap"},
        {"clip name without an end",
         [&](auto& b) {
             // Two 'x' bytes make one nonzero UTF-16 unit at the very end of the file, so a search
             // for the terminator runs out of data. They must be appended before the offset is
             // computed, since size() - 2 then points at them.
             b.push_back('x');
             b.push_back('x');
             SetWord(b, clip + 4, static_cast<uint32_t>(b.size() - 2 - clip));
         },
         "name runs past the end"},
    };
    for (const Case& c : kCases) ExpectRejected(good, c, &anm::PrepareClipImage);
    // The undamaged file has to pass, otherwise the rejections above could all stem from a fault
    // in the common starting bytes. A copy is needed because preparing writes to its buffer.
    std::vector<uint8_t> bytes = good;
    EXPECT_TRUE(anm::PrepareClipImage(bytes.data(), bytes.size()));
}

TEST(CasFormat, DamagedControllerFilesAreRejectedUntouched) {
    CasSpec spec = RichSpec(Endian::Big);
    const std::vector<uint8_t> good = WriteCas(spec);
    // Reverses the four bytes so that SetWord leaves a big-endian value in the file: 0x7FFFFFF0
    // becomes 0xF0FFFF7F, which a little-endian host stores as 7F FF FF F0. Without it the reader
    // would see a different number from the one each case intends.
    auto big = [](uint32_t v) { return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24); };
    const Case kCases[] = {
        {"clip image magic in place of its own", [](auto& b) { std::memcpy(b.data(), "MNAC", 4); }, "invalid header"},
        {"layer table past the end", [&](auto& b) { SetWord(b, 32, big(static_cast<uint32_t>(b.size()))); },
         "table runs past the end"},
        {"global list outside the file", [&](auto& b) { SetWord(b, 44, big(0x7FFFFFF0)); }, "outside the file"},
        {"sequence count beyond its table", [&](auto& b) { SetWord(b, 12, big(0x10000000)); },
         "table runs past the end"},
    };
    for (const Case& c : kCases) ExpectRejected(good, c, &anm::PrepareControllerFile);
}
