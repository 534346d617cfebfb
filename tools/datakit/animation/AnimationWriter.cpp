/*
 * Lays out clips, animation controllers and event bundles as bytes. WriteCanm and WriteCas reserve
 * their tables as zeros, append the variable data behind them and patch each field once its
 * target's position is known. Offsets in records count from the record that holds them, offsets in
 * the file headers from the start of the file. Names are collected in a NamePool on the way and
 * written after the data that refers to them. WriteCas embeds a whole WriteCanm file, and
 * NodeMoveController prepares a small spec for it. WriteAnimationEventBundle instead writes its
 * bundle twice, the first time to learn the positions.
 */
#include "tools/datakit/animation/AnimationWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "animation_physics/animation/CasFormat.h"
#include "base/data/AnimationBundle.h"
#include "tools/datakit/mab/MabWriter.h"

namespace datakit {

namespace {

// Strings written once each after the tables; every reference is patched
// with the offset from its record.
class NamePool {
public:
    // Here field is the position to patch and record the position the offset counts from. A name
    // written at 100 for a record at 60 is stored as 40. Nothing is written yet, so each reference
    // must be made before Write runs.
    void Refer(size_t field, size_t record, const std::u16string& name) { m_sites.push_back({field, record, name}); }
    void Write(ByteWriter& w) {
        std::map<std::u16string, size_t> at;
        for (const Site& site : m_sites) {
            // A name used by several records is stored once and they all point to that copy.
            if (at.count(site.name)) continue;
            w.Align(2);
            at[site.name] = w.Size();
            for (char16_t unit : site.name) w.U16(unit);
            w.U16(0);
        }
        for (const Site& site : m_sites)
            w.PatchU32(site.field,
                       static_cast<uint32_t>(static_cast<int64_t>(at[site.name]) - static_cast<int64_t>(site.record)));
        w.Align(4);
    }

private:
    struct Site {
        size_t field;
        size_t record;
        std::u16string name;
    };
    std::vector<Site> m_sites;
};

// Floats go through the same 32-bit writes as integers, so the byte order is applied to them in
// one place.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// The magic is the word whose little-endian bytes spell the name; a file in
// the other order stores that word big-endian, as every other word. Then
// the version.
void Magic(ByteWriter& w, const char* name) {
    // A name shorter than four letters leaves the upper bytes zero: "CAS" gives 0x00534143.
    uint32_t word = 0;
    for (int i = 0; i < 4 && name[i]; ++i) word |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
    w.U32(word);
    w.U32(0x200);
}

// The subtraction is signed, so a target before its record is stored as a negative offset in two's
// complement.
void PatchRelative(ByteWriter& w, size_t field, size_t record, size_t target) {
    w.PatchU32(field, static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(record)));
}

// Writes a command list here and returns its offset.
size_t WriteList(ByteWriter& w, const CasCommandList& list) {
    w.Align(4);
    const size_t at = w.Size();
    w.U32(static_cast<uint32_t>(list.size()));
    // The commands start 8 bytes after the list's own start, right behind these two words. An
    // empty list still has this head, unlike an absent one, whose offset field stays zero.
    w.U32(8);
    for (const CasCommandSpec& c : list) {
        w.U32(c.op);
        for (const CasOperand& o : c.a) {
            w.U32(o.kind);
            w.U32(o.value);
        }
    }
    return at;
}

// The 32 bytes at this position must already be reserved as zeros: the command list is appended at
// the end of the file, and its offset at +8 is left zero when there is none.
void FillTransition(ByteWriter& w, size_t at, const CasTransitionSpec& t) {
    w.PatchU32(at, static_cast<uint32_t>(t.source));
    w.PatchU32(at + 4, Bits(t.fadeLength));
    w.PatchU32(at + 12, t.end.kind);
    w.PatchU32(at + 16, t.end.value);
    w.PatchU32(at + 20, t.startKind);
    // The start kind decides what this word means: 0 a frame as float bits, 1 a sequence index,
    // anything else zero. The clips word after it is filled for kind 1 only.
    w.PatchU32(at + 24, t.startKind == 0 ? Bits(t.startFrame) : (t.startKind == 1 ? t.startSequence : 0));
    w.PatchU32(at + 28, t.startKind == 1 ? t.startClips : 0);
    if (t.commands) PatchRelative(w, at + 8, at, WriteList(w, *t.commands));
}

}  // namespace

std::vector<uint8_t> WriteCanm(const CanmSpec& spec) {
    ByteWriter w(spec.endian);
    NamePool pool;
    Magic(w, "CANM");
    w.U32(static_cast<uint32_t>(spec.clips.size()));
    w.U32(32);
    w.U32(static_cast<uint32_t>(spec.tracks.size()));
    // The header takes 32 bytes and each clip record 28, so with two clips the tracks start at 88.
    const size_t trackTable = 32 + 28 * spec.clips.size();
    w.U32(static_cast<uint32_t>(trackTable));
    w.Zeros(8);  // name count and table, patched below
    w.Zeros(28 * spec.clips.size() + 32 * spec.tracks.size());

    // Node names in order of first appearance form the name table.
    std::vector<std::u16string> names;
    // Gives a repeated node name its first index. Indices are stored in 16 bits, so a file can
    // address at most 65536 different names.
    auto nameIndex = [&](const std::u16string& name) {
        auto found = std::find(names.begin(), names.end(), name);
        if (found != names.end()) return static_cast<uint16_t>(found - names.begin());
        names.push_back(name);
        return static_cast<uint16_t>(names.size() - 1);
    };
    for (size_t c = 0; c < spec.clips.size(); ++c) {
        const CanmClipSpec& clip = spec.clips[c];
        const size_t at = 32 + 28 * c;
        w.PatchU32(at, clip.flags);
        pool.Refer(at + 4, at, clip.name);
        w.PatchU32(at + 8, Bits(clip.length));
        w.PatchU32(at + 12, Bits(clip.keyInterval));
        w.PatchU32(at + 16, clip.keyCount);
        w.PatchU32(at + 20, static_cast<uint32_t>(clip.nodes.size()));
        // The clip's node entries start at the current end of the file and follow one another
        // without gaps, so one offset and the count are enough to find them.
        PatchRelative(w, at + 24, at, w.Size());
        for (const CanmNodeSpec& node : clip.nodes) {
            w.U16(nameIndex(node.name));
            for (uint16_t track : node.tracks) w.U16(track);
        }
    }
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        const CanmTrackSpec& track = spec.tracks[t];
        const size_t at = trackTable + 32 * t;
        w.PatchU16(at, track.kind);
        w.PatchU16(at + 2, static_cast<uint16_t>(track.keys.size()));
        for (int i = 0; i < 3; ++i) {
            w.PatchU32(at + 4 + 4 * static_cast<size_t>(i), Bits(track.base[i]));
            w.PatchU32(at + 16 + 4 * static_cast<size_t>(i), Bits(track.scale[i]));
        }
        // A track without keys keeps the offset zero and is described by its base and scale alone.
        if (track.keys.empty()) continue;
        PatchRelative(w, at + 28, at, w.Size());
        for (const auto& key : track.keys)
            for (uint16_t v : key) w.U16(v);
    }
    // Node entries and keys are 16-bit values and may end halfway through a word, while the name
    // table holds 32-bit offsets.
    w.Align(4);
    const size_t nameTable = w.Size();
    w.PatchU32(24, static_cast<uint32_t>(names.size()));
    w.PatchU32(28, static_cast<uint32_t>(nameTable));
    w.Zeros(4 * names.size());
    // Each entry is its own record here, so the stored offset counts from the entry itself. The
    // pool shares text between clip and node names that are equal.
    for (size_t n = 0; n < names.size(); ++n) pool.Refer(nameTable + 4 * n, nameTable + 4 * n, names[n]);
    pool.Write(w);
    return std::move(w.Bytes());
}

CanmTrackSpec ConstantTrack(float x, float y, float z) {
    CanmTrackSpec track;
    track.base[0] = x;
    track.base[1] = y;
    track.base[2] = z;
    return track;
}

// Each component is spread over the full 16-bit range, and a value is recovered as base + key *
// scale. With values from 2 to 6 the base is 2 and the scale 4 / 65535, so 2 becomes key 0 and 6
// becomes 65535.
CanmTrackSpec KeyedTrack(const std::vector<std::array<float, 3>>& values) {
    CanmTrackSpec track;
    track.kind = 1;
    for (int c = 0; c < 3; ++c) {
        float lo = values.empty() ? 0.0f : values[0][c];
        float hi = lo;
        for (const auto& v : values) {
            lo = std::min(lo, v[c]);
            hi = std::max(hi, v[c]);
        }
        track.base[c] = lo;
        // A component that never changes has no range; scale 1 avoids dividing by zero below and
        // gives it key 0 throughout. Without values the base is 0.
        track.scale[c] = hi > lo ? (hi - lo) / 65535.0f : 1.0f;
    }
    for (const auto& v : values) {
        std::array<uint16_t, 3> key{};
        for (int c = 0; c < 3; ++c) {
            const float q = std::round((v[c] - track.base[c]) / track.scale[c]);
            // Float rounding could push the quotient just past the end, and the clamp keeps the
            // cast within 16 bits.
            key[c] = static_cast<uint16_t>(std::clamp(q, 0.0f, 65535.0f));
        }
        track.keys.push_back(key);
    }
    return track;
}

// The first word of an operand depends on where it is used: as a command argument 0 is a literal,
// 1 a variable and 2 the layer time, while as an end condition 1 is a frame and 2 a sequence.
CasOperand CasInt(int32_t value) { return {0, static_cast<uint32_t>(value)}; }
CasOperand CasFloat(float value) { return {0, Bits(value)}; }
CasOperand CasVariable(uint32_t index) { return {1, index}; }
CasOperand CasLayerTime() { return {2, 0}; }
// The layer takes the place of the kind, and -1 is stored as 0xFFFFFFFF.
CasOperand CasPose(int32_t layer, int32_t pose) { return {static_cast<uint32_t>(layer), static_cast<uint32_t>(pose)}; }
CasOperand CasRaw(uint32_t value) { return {value, 0}; }
CasOperand CasEndFrame(float frame) { return {1, Bits(frame)}; }
CasOperand CasEndSequence(uint32_t sequence) { return {2, sequence}; }

std::vector<uint8_t> WriteCas(const CasSpec& spec) {
    ByteWriter w(spec.endian);
    NamePool pool;
    Magic(w, "CAS");
    // With the 8 bytes of magic and version this makes a 48-byte header. Its fields are filled at
    // the end, when the table positions and the clip image are known.
    w.Zeros(40);
    const size_t sequenceTable = w.Size();
    w.Zeros(12 * spec.sequences.size());
    const size_t variableTable = w.Size();
    w.Zeros(20 * spec.variables.size());
    const size_t layerTable = w.Size();
    w.Zeros(12 * spec.layers.size());
    const size_t boundTable = w.Size();
    w.Zeros(4 * spec.boundNodes.size());

    for (size_t s = 0; s < spec.sequences.size(); ++s) {
        const size_t at = sequenceTable + 12 * s;
        pool.Refer(at, at, spec.sequences[s].name);
        w.PatchU32(at + 4, static_cast<uint32_t>(spec.sequences[s].clips.size()));
        PatchRelative(w, at + 8, at, w.Size());
        for (uint32_t clip : spec.sequences[s].clips) w.U32(clip);
    }
    for (size_t v = 0; v < spec.variables.size(); ++v) {
        const CasVariableSpec& variable = spec.variables[v];
        const size_t at = variableTable + 20 * v;
        pool.Refer(at, at, variable.name);
        w.PatchU32(at + 4, variable.kind);
        // The variable's kind picks which of the two initial values is written; the other word
        // stays zero.
        w.PatchU32(at + 12, variable.kind == 0 ? Bits(variable.initialFloat) : 0);
        w.PatchU32(at + 16, variable.kind == 1 ? static_cast<uint32_t>(variable.initialInt) : 0);
    }
    for (size_t l = 0; l < spec.layers.size(); ++l) {
        const CasLayerSpec& layer = spec.layers[l];
        const size_t at = layerTable + 12 * l;
        pool.Refer(at, at, layer.name);
        w.PatchU32(at + 4, static_cast<uint32_t>(layer.animations.size()));
        const size_t animations = w.Size();
        PatchRelative(w, at + 8, at, animations);
        // The records are reserved together before their transitions and command lists are
        // appended, so that record a can be found at 36 * a.
        w.Zeros(36 * layer.animations.size());
        for (size_t a = 0; a < layer.animations.size(); ++a) {
            const CasAnimationSpec& animation = layer.animations[a];
            const size_t record = animations + 36 * a;
            pool.Refer(record, record, animation.name);
            if (animation.defaultTransition) {
                const size_t transition = w.Size();
                PatchRelative(w, record + 4, record, transition);
                w.Zeros(32);
                FillTransition(w, transition, *animation.defaultTransition);
            }
            w.PatchU32(record + 8, static_cast<uint32_t>(animation.transitions.size()));
            const size_t transitions = w.Size();
            PatchRelative(w, record + 12, record, transitions);
            // As with the animation records, the whole run is reserved first; otherwise the
            // command list of the first transition would land where the second belongs.
            w.Zeros(32 * animation.transitions.size());
            for (size_t t = 0; t < animation.transitions.size(); ++t)
                FillTransition(w, transitions + 32 * t, animation.transitions[t]);
            const std::optional<CasCommandList>* lists[3] = {&animation.start, &animation.update, &animation.clip};
            // The start, update and clip lists have their offsets at +16, +20 and +24, and an
            // absent list leaves its field zero.
            for (size_t i = 0; i < 3; ++i)
                if (*lists[i]) PatchRelative(w, record + 16 + 4 * i, record, WriteList(w, **lists[i]));
            w.PatchU32(record + 28, animation.end.kind);
            w.PatchU32(record + 32, animation.end.value);
        }
    }
    for (size_t b = 0; b < spec.boundNodes.size(); ++b)
        pool.Refer(boundTable + 4 * b, boundTable + 4 * b, spec.boundNodes[b]);
    // This offset is a header field, so it counts from the start of the file; zero means there is
    // no global list.
    if (spec.global) w.PatchU32(44, static_cast<uint32_t>(WriteList(w, *spec.global)));
    pool.Write(w);

    w.Align(16);
    const size_t image = w.Size();
    CanmSpec clips = spec.clips;
    // The embedded clips always take the byte order of the controller, whatever their own spec
    // says. The change is made on a copy, since the caller's spec is const.
    clips.endian = spec.endian;
    const std::vector<uint8_t> bytes = WriteCanm(clips);
    // The image can be placed at any aligned position, because its header offsets count from its
    // own first byte.
    w.Raw(bytes.data(), bytes.size());

    w.PatchU32(8, static_cast<uint32_t>(image));
    w.PatchU32(12, static_cast<uint32_t>(spec.sequences.size()));
    w.PatchU32(16, static_cast<uint32_t>(sequenceTable));
    w.PatchU32(20, static_cast<uint32_t>(spec.variables.size()));
    w.PatchU32(24, static_cast<uint32_t>(variableTable));
    w.PatchU32(28, static_cast<uint32_t>(spec.layers.size()));
    w.PatchU32(32, static_cast<uint32_t>(layerTable));
    w.PatchU32(36, static_cast<uint32_t>(spec.boundNodes.size()));
    w.PatchU32(40, static_cast<uint32_t>(boundTable));
    return std::move(w.Bytes());
}

std::vector<uint8_t> WriteAnimationEventBundle(const std::vector<AnimationEventListSpec>& lists, Endian endian,
                                               const std::vector<MabLocatorSpec>& locators,
                                               const std::vector<MabLocatorExtraSpec>& extras) {
    MabSpec spec;
    spec.endian = endian;
    if (!locators.empty()) {
        // Each locator owns two four-float elements: translation, rotation.
        spec.flags = mab::kFlagFourFloats;
        // There is at least one group, and unused numbers below the highest stay as empty groups:
        // locators in groups 0 and 2 give three.
        uint32_t groups = 1;
        for (const MabLocatorSpec& l : locators) groups = std::max(groups, l.group + 1);
        spec.groups.resize(groups);
        for (const MabLocatorSpec& l : locators) {
            MabItemSpec item;
            item.name = l.name;
            item.type = l.kind;
            spec.groups[l.group].items.push_back(item);
            spec.floats.insert(spec.floats.end(), l.translation, l.translation + 4);
            spec.floats.insert(spec.floats.end(), {l.rotation[0], l.rotation[1], l.rotation[2], 0.0f});
        }
    }
    // Locator i's item: its place among its group's items.
    std::vector<MabItemSpec*> itemOf;
    {
        // Pointers to the items are taken only now that every item has been added, because a
        // growing vector would move them.
        std::vector<size_t> next(spec.groups.size(), 0);
        for (const MabLocatorSpec& l : locators) itemOf.push_back(&spec.groups[l.group].items[next[l.group]++]);
    }
    for (const AnimationEventListSpec& list : lists) {
        MabChainSpec chain;
        // The frame is final, but the name and parameter words are placeholders. They must exist
        // for the first write, so that the tables already have their full size.
        for (size_t e = 0; e < list.events.size(); ++e) chain.listK.push_back({0, Bits(list.events[e].frame), 0, 0});
        spec.chains.push_back(chain);
    }
    // The tables come out the same with or without the tail and whatever
    // the links hold, so a first write tells where the float block and the
    // tail begin, and so where each name, blob and float element lands.
    const std::vector<uint8_t> first = WriteMab(spec);
    // Rounds up to the next multiple of 16, where the tail begins: 100 becomes 112, and 112 stays.
    const size_t base = (first.size() + 15) & ~size_t{15};
    uint32_t floatBlock = 0;
    // Reads the float block's offset back from byte 28 of the first write, taking the four bytes
    // in the order of the file.
    for (int i = 0; i < 4; ++i)
        floatBlock |= static_cast<uint32_t>(first[28 + static_cast<size_t>(endian == Endian::Little ? i : 3 - i)])
                      << (8 * i);
    std::vector<uint8_t>& tail = spec.tail;
    auto place = [&](const std::u16string& name) {
        const size_t at = base + tail.size();
        // Bundle names are stored little-endian in either order.
        for (char16_t unit : name) {
            tail.push_back(static_cast<uint8_t>(unit));
            tail.push_back(static_cast<uint8_t>(unit >> 8));
        }
        tail.push_back(0);
        tail.push_back(0);
        while (tail.size() % 4 != 0) tail.push_back(0);
        return static_cast<uint32_t>(at);
    };
    for (size_t i = 0; i < locators.size(); ++i) {
        MabItemSpec& item = *itemOf[i];
        item.words[0] = place(locators[i].node);
        // Eight floats make 32 bytes for each locator, so locator 2 has its translation at +64 and
        // its rotation at +80.
        item.words[1] = floatBlock + static_cast<uint32_t>(32 * i);
        item.words[3] = floatBlock + static_cast<uint32_t>(32 * i + 16);
        // Extras are matched to locators by position and may be fewer; the remaining locators keep
        // their default words.
        if (i >= extras.size()) continue;
        item.words[2] = Bits(extras[i].radius);
        if (!extras[i].params.empty()) {
            while (tail.size() % 16 != 0) tail.push_back(0);
            // The base is a multiple of 16, so padding the tail alone is enough to align the block
            // in the file.
            item.words[5] = static_cast<uint32_t>(base + tail.size());
            tail.insert(tail.end(), extras[i].params.begin(), extras[i].params.end());
        }
    }
    for (size_t l = 0; l < lists.size(); ++l) {
        spec.chains[l].word8 = place(lists[l].clip);
        for (size_t e = 0; e < lists[l].events.size(); ++e) {
            const AnimationEventSpec& event = lists[l].events[e];
            spec.chains[l].listK[e][0] = place(event.name);
            // An event without parameters keeps the offset zero.
            if (event.parameters.empty()) continue;
            while (tail.size() % 16 != 0) tail.push_back(0);
            spec.chains[l].listK[e][3] = static_cast<uint32_t>(base + tail.size());
            tail.insert(tail.end(), event.parameters.begin(), event.parameters.end());
        }
    }
    // Only link values and the tail have changed since the first write, so the positions worked
    // out from it still hold.
    return WriteMab(spec);
}

// Describes a controller with one layer and one animation that moves a single node through evenly
// spaced positions.
CasSpec NodeMoveController(const std::u16string& layer, const std::u16string& animation, const std::u16string& node,
                           float length, const std::vector<std::array<float, 3>>& positions, bool loops) {
    CasSpec spec;
    CanmClipSpec clip;
    clip.name = animation;
    clip.flags = loops ? 1u : 0u;
    clip.length = length;
    clip.keyCount = static_cast<uint32_t>(positions.size());
    // Five positions over a length of 2 have four gaps, so the interval is 0.5. A single position
    // has no gap and takes the whole length, which avoids dividing by zero.
    clip.keyInterval = positions.size() > 1 ? length / static_cast<float>(positions.size() - 1) : length;
    spec.clips.tracks = {KeyedTrack(positions)};
    // The first index names the only track, the keyed positions; the second slot is marked as
    // having no track.
    clip.nodes.push_back(CanmNode(node.c_str(), 0, kCanmNoTrack));
    spec.clips.clips.push_back(clip);
    spec.sequences.push_back({animation, {0}});
    CasCommandSpec sample;
    sample.op = xgl::anm::kOpSample;
    sample.a[0] = CasPose(-1, -1);
    sample.a[1] = CasInt(0);
    sample.a[2] = CasLayerTime();
    CasAnimationSpec played;
    played.name = animation;
    played.update = CasCommandList{sample};
    // A clip that does not loop ends with sequence 0, the one added above. A looping one keeps the
    // default end condition.
    if (!loops) played.end = CasEndSequence(0);
    spec.layers.push_back({layer, {played}});
    return spec;
}

}  // namespace datakit
