/*
 * Plays keyed animation of shader constants. A block is checked first, and converted in place when
 * stored in the other byte order; Bind then copies its keys into groups, matching tracks to the
 * instance's materials and channels to their parameters by name. Updates move the track times on,
 * and on the last step of a frame the keys are sampled and written into the materials, through the
 * command ring on the device's main thread and directly otherwise. MaterialParameter is the manual
 * counterpart: it holds one value, changes it in memory and writes it to its bound materials on
 * Apply.
 */
#include "graphics/model/MaterialAnimation.h"

#include <algorithm>
#include <cstring>

#include "base/data/ByteOrder.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Material.h"

namespace tpm {

namespace {

constexpr tpk::FileHeaderId kMtabId{tpk::MakeMagic('M', 'T', 'A', 'B'), 0x200};
// Record sizes in bytes: a track and a channel are three 32-bit words, a key list five. The word
// loops in WalkMtab rely on the same counts.
constexpr int64_t kTrackBytes = 12, kChannelBytes = 12, kKeyListBytes = 20;

// Bounds-checked walk over an MTAB block in host order.
struct MtabView {
    uint8_t* data;
    int64_t size;

    // Comparing length with size - at, instead of adding the two, cannot overflow. An offset equal
    // to the size passes with length 0, so an empty table may sit at the very end.
    bool Has(int64_t at, int64_t length) const { return at >= 0 && length >= 0 && at <= size && length <= size - at; }
    // With a size of 100, eight records of 12 bytes fit at offset 4 (4 + 96 = 100) but not at 5.
    // Negative counts fail.
    bool Table(int64_t at, int64_t count, int64_t record) const {
        return count >= 0 && count <= size && Has(at, count * record);
    }
    int32_t I32(int64_t at) const { return tpk::LoadUnaligned<int32_t>(data + at); }
    float F32(int64_t at) const { return tpk::LoadUnaligned<float>(data + at); }
    // Offsets count from the start of the record that holds them, not from the field or the block:
    // a track at 28 with 40 in its name field has its text at 68. They are signed, so the result
    // must be range-checked before use.
    int64_t Rel(int64_t record, int64_t field) const { return record + I32(record + field); }
    // Units of a zero-ended UTF-16 text from at, or -1 when it runs out.
    int64_t Utf16Length(int64_t at) const {
        for (int64_t p = at; Has(p, 2); p += 2)
            if (data[p] == 0 && data[p + 1] == 0) return (p - at) / 2;
        return -1;
    }
    // The terminator has to lie inside the block. At an offset equal to the size the search covers
    // zero bytes and fails; out is left as it was on failure.
    bool Ascii(int64_t at, std::string& out) const {
        if (!Has(at, 0)) return false;
        const void* end = std::memchr(data + at, 0, static_cast<size_t>(size - at));
        if (!end) return false;
        out.assign(reinterpret_cast<const char*>(data + at), static_cast<const uint8_t*>(end) - (data + at));
        return true;
    }
    // Units are loaded one by one without assuming alignment, because the text may start at any
    // byte offset.
    bool Utf16(int64_t at, std::u16string& out) const {
        const int64_t n = Has(at, 0) ? Utf16Length(at) : -1;
        if (n < 0) return false;
        out.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) out[i] = tpk::LoadUnaligned<char16_t>(data + at + 2 * i);
        return true;
    }
};

// The last key needs just its own words, not a full stride. With interpolation 4, three keys and a
// stride of 10 words, that is 2 * 40 + 32 = 112 bytes, not 120. The minimum stride of 2 covers the
// time and value that Bind reads.
bool KeyListFits(const MtabView& v, int64_t list) {
    const int32_t interpolation = v.I32(list);
    const int32_t count = v.I32(list + 4);
    const int32_t stride = v.I32(list + 8);
    if (interpolation != 1 && interpolation != 4) return true;  // never read
    const int32_t words = interpolation == 4 ? 8 : 4;
    return count >= 1 && stride >= 2 && stride <= 64 && count <= v.size &&
           v.Has(v.Rel(list, 16), (int64_t{count} - 1) * stride * 4 + int64_t{words} * 4) && stride >= 2;
}

// Checks every table, text and key list of the block, turning each word to
// host order on the way when swap is set.
bool WalkMtab(uint8_t* bytes, size_t size, bool swap, tpk::ByteSwapContext& context) {
    // Every step below keeps one order: a record's range is checked, its words are turned, and
    // then its counts and offsets are read. Reading earlier would take them in the wrong byte
    // order.
    const MtabView v{bytes, static_cast<int64_t>(size)};
    auto word = [&](int64_t at) { return swap ? context.Swap32(bytes + at) : v.I32(at); };
    // These seven words are the whole 28-byte header, whose presence PrepareMtab has checked. The
    // track count at 12 and the table offset at 24 are usable from here on.
    for (int i = 0; i < 7; ++i) word(4 * i);
    const int32_t trackCount = v.I32(12);
    const int64_t tracks = v.Rel(0, 24);
    if (!v.Table(tracks, trackCount, kTrackBytes)) {
        tpk::DebugPrint("MTAB: track table outside the block\n");
        return false;
    }
    for (int32_t t = 0; t < trackCount; ++t) {
        const int64_t track = tracks + t * kTrackBytes;
        for (int k = 0; k < 3; ++k) word(track + 4 * k);
        const int64_t name = v.Rel(track, 4);
        // The length can be measured before the text is turned, since a zero unit is two zero
        // bytes in either order.
        const int64_t units = v.Has(name, 0) ? v.Utf16Length(name) : -1;
        const int64_t channels = v.Rel(track, 8);
        const int32_t channelCount = v.I32(track);
        if (units < 0 || !v.Table(channels, channelCount, kChannelBytes)) {
            tpk::DebugPrint("MTAB: track %d outside the block\n", t);
            return false;
        }
        // The extra unit is the terminator.
        if (swap) context.SwapString(bytes + name, static_cast<size_t>(units) + 1);
        for (int32_t c = 0; c < channelCount; ++c) {
            const int64_t channel = channels + c * kChannelBytes;
            for (int k = 0; k < 3; ++k) word(channel + 4 * k);
            const int64_t lists = v.Rel(channel, 8);
            const int32_t listCount = v.I32(channel);
            std::string parameter;
            // Parameter names are single bytes and need no turning; they are read here to prove
            // that they end inside the block and to name the channel in the trace below.
            if (!v.Ascii(v.Rel(channel, 4), parameter) || !v.Table(lists, listCount, kKeyListBytes)) {
                tpk::DebugPrint("MTAB: channel %d of track %d outside the block\n", c, t);
                return false;
            }
            for (int32_t l = 0; l < listCount; ++l) {
                const int64_t list = lists + l * kKeyListBytes;
                for (int k = 0; k < 5; ++k) word(list + 4 * k);
                if (!KeyListFits(v, list)) {
                    tpk::DebugPrint("MTAB: key list %d of %hs outside the block\n", l, parameter.c_str());
                    return false;
                }
                const int32_t interpolation = v.I32(list);
                // Key lists of other kinds are accepted without looking at their keys, so those
                // keys stay in the stored order. Bind does not read them either.
                if (!swap || (interpolation != 1 && interpolation != 4)) continue;
                const int32_t count = v.I32(list + 4), stride = v.I32(list + 8);
                const int64_t keys = v.Rel(list, 16);
                const int32_t words = interpolation == 4 ? 8 : 4;
                // The stride counts words, hence the factor 4 at the end: with a stride of 8, key
                // 2 starts 64 bytes after the first.
                for (int32_t k = 0; k < count; ++k)
                    for (int32_t w = 0; w < words; ++w) context.Swap32(bytes + keys + (int64_t{k} * stride + w) * 4);
            }
        }
    }
    return true;
}

}  // namespace

bool PrepareMtab(void* blockPointer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(blockPointer);
    // WalkMtab reads the header without checking its range, so a shorter block has to be refused
    // here.
    if (!bytes || size < 28) {
        tpk::DebugPrint("MTAB: block shorter than its header\n");
        return false;
    }
    tpk::ByteSwapContext context;
    // The identification stands behind the first four words, at byte 16.
    const int check = tpk::CheckFileHeader(context, kMtabId, bytes + 16, size - 16);
    if (check == tpk::kHeaderInvalid) {
        tpk::DebugPrint("MTAB: not a material animation block of version 0x200\n");
        return false;
    }
    if (check != tpk::kHeaderSwap) return WalkMtab(bytes, size, false, context);
    // A failure part way leaves the words before it already converted, so the block must not be
    // used after a false result.
    if (!WalkMtab(bytes, size, true, context)) return false;
    // Records that share words (two tracks naming one channel table, a key
    // list inside a track record) were turned twice or turned after they
    // were checked: the converted block is checked once more as it now reads.
    if (!WalkMtab(bytes, size, false, context)) {
        tpk::DebugPrint("MTAB: records overlap in a block of the other byte order\n");
        return false;
    }
    return true;
}

namespace res {

// The comparison is exact, and the first parameter wins when names repeat.
const MaterialParam* FindMaterialParameter(const ModelMaterial& material, const char* name) {
    if (!name) return nullptr;
    for (const MaterialParam& p : material.params)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace res

// Copies the keys out of the block, so sampling works on the vectors alone. On failure the groups
// are empty and block is null, which turns Advance into a no-op. speed and loopCount are not
// reset.
bool MaterialAnimationState::Bind(void* blockPointer, size_t size, ModelInstance& instance) {
    groups.clear();
    time = 0.0f;
    block = static_cast<const uint8_t*>(blockPointer);
    if (!PrepareMtab(blockPointer, size)) {
        block = nullptr;
        return false;
    }
    const MtabView v{static_cast<uint8_t*>(blockPointer), static_cast<int64_t>(size)};
    // Bit 0 of the first word is the loop flag; the float after it is the length in frames.
    loop = (v.I32(0) & 1) != 0;
    length = v.F32(4);
    const int32_t trackCount = v.I32(12);
    const int64_t tracks = v.Rel(0, 24);
    for (int32_t t = 0; t < trackCount; ++t) {
        const int64_t track = tracks + t * kTrackBytes;
        std::u16string name;
        // The results of the text reads are ignored here and below because PrepareMtab has already
        // proved that these texts end inside the block.
        v.Utf16(v.Rel(track, 4), name);
        InstanceMaterial* material = instance.FindMaterial(name.c_str());
        // A track for a material this instance lacks is dropped, so there can be fewer groups than
        // tracks in the block.
        if (!material || !material->material) continue;
        Group group;
        group.material = material->material;
        const int32_t channelCount = v.I32(track);
        const int64_t channels = v.Rel(track, 8);
        for (int32_t c = 0; c < channelCount; ++c) {
            const int64_t channel = channels + c * kChannelBytes;
            std::string parameter;
            v.Ascii(v.Rel(channel, 4), parameter);
            // Two lookups are needed: the material gives the index to write to, the model's
            // parameter gives the type and with it the number of components. A channel missing
            // from either is dropped.
            const int64_t variable = material->material->FindParameter(parameter);
            const res::MaterialParam* param =
                material->model ? res::FindMaterialParameter(*material->model, parameter.c_str()) : nullptr;
            if (!param || variable < 0) continue;
            ChannelBinding binding;
            binding.variable = variable;
            binding.components = res::ParameterValueCount(param->Type());
            const int32_t listCount = v.I32(channel);
            const int64_t lists = v.Rel(channel, 8);
            for (int32_t l = 0; l < listCount; ++l) {
                const int64_t list = lists + l * kKeyListBytes;
                KeyList keys;
                keys.interpolation = v.I32(list);
                keys.component = v.I32(list + 12);
                if (keys.interpolation == 1 || keys.interpolation == 4) {
                    const int32_t count = v.I32(list + 4), stride = v.I32(list + 8);
                    const int64_t at = v.Rel(list, 16);
                    for (int32_t k = 0; k < count; ++k) {
                        // A key's time is its word 0 and its value word 1. With a stride of 4, key
                        // 2 has its time at byte 32 and its value at byte 36.
                        keys.times.push_back(v.F32(at + int64_t{k} * stride * 4));
                        keys.values.push_back(v.F32(at + int64_t{k} * stride * 4 + 4));
                    }
                }
                // Evaluate and Apply index arrays of four by component without a check of their
                // own, so this is where the range is enforced.
                if (keys.component >= 0 && keys.component < 4) binding.lists.push_back(std::move(keys));
            }
            group.bindings.push_back(std::move(binding));
        }
        groups.push_back(std::move(group));
    }
    return true;
}

float MaterialAnimationState::Sample(const KeyList& list, float t) {
    const size_t n = list.times.size();
    if ((list.interpolation != 1 && list.interpolation != 4) || n == 0) return 0.0f;
    if (t <= list.times[0]) return list.values[0];
    if (t >= list.times[n - 1]) return list.values[n - 1];
    // The search keeps times[lo] < t < times[hi], where hi = n stands for the end of the list. It
    // stops when the two are neighbours or a key is hit exactly.
    size_t lo = 0, hi = n, i = 0;
    bool exact = false;
    while (lo + 1 != hi) {
        const size_t mid = (lo + hi) / 2;
        if (t < list.times[mid]) {
            hi = mid;
        } else if (t > list.times[mid]) {
            lo = mid;
        } else {
            i = mid;
            exact = true;
            break;
        }
    }
    if (!exact) i = lo;
    // For ordinary times the clamps above already keep i below the last key. A NaN passes both
    // clamps and can arrive here with the last index, where i + 1 would lie outside the vectors.
    if (i + 1 >= n) return list.values[i];
    const float span = list.times[i + 1] - list.times[i];
    const float e = span != 0.0f ? (t - list.times[i]) / span : 0.0f;
    return (1.0f - e) * list.values[i] + e * list.values[i + 1];
}

// Stores samples in the bindings and touches no material; Apply has to follow.
void MaterialAnimationState::Evaluate(float t) {
    for (Group& g : groups)
        for (ChannelBinding& b : g.bindings)
            for (const KeyList& list : b.lists) b.value[list.component] = Sample(list, t);
}

// Reads the constant, changes the components that have a key list and writes it back, so the
// others keep the material's value. Adding and multiplying start from what the material holds at
// that moment, not from a stored base.
void MaterialAnimationState::Apply(int32_t kind) {
    for (Group& g : groups) {
        const xgl::ren::MaterialProgram* program = g.material ? g.material->Program() : nullptr;
        if (!program) continue;
        for (ChannelBinding& b : g.bindings) {
            // The zero test must come first, as components divides the size below. The index is
            // compared with the program the material has now.
            if (b.components == 0 || b.variable < 0 || static_cast<uint64_t>(b.variable) >= program->variables.Count())
                continue;
            const uint32_t size = program->variables[static_cast<size_t>(b.variable)].size;
            // Components are 32-bit floats; other widths are not animated.
            if (size / b.components != 4) continue;
            float current[4] = {};
            g.material->GetParameter(b.variable, current, std::min<uint32_t>(size, 16));
            for (const KeyList& list : b.lists) {
                const int32_t c = list.component;
                // A list for component 3 of a three-component constant is passed over here.
                if (static_cast<uint32_t>(c) >= b.components) continue;
                current[c] = kind == 1 ? current[c] + b.value[c] : kind == 2 ? current[c] * b.value[c] : b.value[c];
            }
            g.material->SetParameter(b.variable, current, std::min<uint32_t>(size, 16));
        }
    }
}

void MaterialAnimationState::Advance(float step) {
    if (!block) return;
    time += step * speed;
    if (time > length) {
        // One length is taken off per call, which keeps the overshoot: with length 60, time 59.5
        // and a move of 1, the new time is 0.5. Without the loop flag the time stays at the end
        // and loopCount becomes 1.
        if (loop) {
            ++loopCount;
            time -= length;
        } else {
            time = length;
            loopCount = 1;
        }
    }
    Evaluate(time);
    Apply(0);
}

// The track is added even when it has no block or binding fails, so the returned index is valid in
// each case; bound stays false and Update passes over it. The instance must be set before this
// call.
int32_t MaterialAnimation::AddTrack(void* blockPointer, size_t size, int32_t kind) {
    auto track = tpk::ut::MakeShared<Track>();
    track->kind = kind;
    if (blockPointer && m_instance) track->bound = track->state.Bind(blockPointer, size, *m_instance);
    m_tracks.push_back(track);
    return static_cast<int32_t>(m_tracks.size() - 1);
}

int32_t MaterialAnimation::Load(const tpk::TpoValue* node) {
    const int32_t first = static_cast<int32_t>(m_tracks.size());
    if (!node || !node->Is(tpk::TpoValueType::Array)) return first;
    for (int32_t i = 0; i < node->GetArrayCount(); ++i) {
        const tpk::TpoValue* entry = node->GetElement(i);
        if (!entry || !entry->Is(tpk::TpoValueType::Array) || entry->GetArrayCount() < 2) {
            tpk::DebugPrint("material_animation: entry %d is not a {block, kind} pair\n", i);
            // A malformed entry adds no track, so later ones move up: with first = 2 and the
            // second of three entries malformed, the third becomes track 3.
            continue;
        }
        size_t size = 0;
        const tpk::TpoValue* blockValue = entry->GetElement(0);
        const uint8_t* block = blockValue && blockValue->Is(tpk::TpoValueType::Data) ? blockValue->GetData(&size) : nullptr;
        // Parameter files are loaded whole into writable memory; the block
        // is converted where it lies.
        AddTrack(const_cast<uint8_t*>(block), block ? size : 0, entry->GetElement(1)->GetInt());
    }
    return first;
}

// Restarts the track from time 0; an index out of range is ignored. Mode 0 plays once and stops,
// mode 1 runs to the end and holds there, and other values follow the speed and the loop flag.
void MaterialAnimation::Play(int32_t index, int32_t mode) {
    Track* track = GetTrack(index);
    if (!track) return;
    track->playing = true;
    track->mode = mode;
    track->state.time = 0.0f;
}

namespace {

void EvaluateCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    // The reads must follow the order of the pushes in Update. The handle taken here keeps the
    // track alive until the command is done.
    tpk::ut::SmartPtr<MaterialAnimation::Track> track = reader.TakeHandle<MaterialAnimation::Track>();
    const float time = reader.ReadValue<float>();
    const int32_t kind = reader.ReadInt();
    track->state.Evaluate(time);
    track->state.Apply(kind);
}

}  // namespace

void MaterialAnimation::Update(uint32_t stepsLeft, float step) {
    for (tpk::ut::SmartPtr<Track>& handle : m_tracks) {
        Track& track = *handle;
        if (!track.playing || !track.bound) continue;
        MaterialAnimationState& s = track.state;
        if (track.mode == 0) {
            // Stops before the end is sampled: with length 10 the time climbs to 9, and the next
            // call finds 10 <= 10 and ends the track. Modes 0 and 1 move one frame per call,
            // whatever step and speed are.
            if (s.length <= s.time + 1.0f) {
                track.playing = false;
                continue;
            }
            s.time += 1.0f;
        } else if (track.mode == 1) {
            // The track keeps playing at its end, so the final value is written again each frame.
            s.time = std::min(s.length, s.time + 1.0f);
        } else {
            s.time += step * s.speed;
            if (s.time > s.length) {
                if (s.loop) {
                    ++s.loopCount;
                    s.time -= s.length;
                } else {
                    s.time = s.length;
                    s.loopCount = 1;
                }
            }
        }
        // Time has moved on in every step, but sampling the intermediate ones would be wasted
        // work, as the last step decides what is drawn.
        if (stepsLeft != 0) continue;
        xgl::gs::Device& device = xgl::gs::Device::Get();
        if (device.IsCreated() && device.IsMainThread()) {
            device.Ring().PushCallback(&EvaluateCommand);
            device.Ring().PushHandle(handle);
            // Time and kind go into the ring by value, so later updates of the track do not change
            // a command already queued.
            device.Ring().PushValue(s.time);
            device.Ring().PushInt(track.kind);
        } else {
            s.Evaluate(s.time);
            s.Apply(track.kind);
        }
    }
}

// With a null material name, all materials of the instance that have the parameter are bound. The
// name is converted first because FindParameter takes narrow text. When no material matches, the
// value lists stay empty and the other methods do nothing.
void MaterialParameter::Bind(ModelInstance& instance, const char16_t* materialName, const char16_t* parameterName) {
    bindings.clear();
    base.clear();
    current.clear();
    const std::string name = tpk::ut::ch::Utf16ToShiftJis(parameterName ? parameterName : u"");
    if (materialName) {
        InstanceMaterial* m = instance.FindMaterial(materialName);
        if (m && m->material) {
            const int64_t variable = m->material->FindParameter(name);
            if (variable >= 0) bindings.push_back({m->material, variable});
        }
    } else {
        for (InstanceMaterial& m : instance.materials) {
            if (!m.material) continue;
            const int64_t variable = m.material->FindParameter(name);
            if (variable >= 0) bindings.push_back({m.material, variable});
        }
    }
    if (bindings.empty()) return;
    // The starting value comes from the first binding alone; Apply later writes the one held value
    // to all of them.
    Float4 first;
    bindings[0].material->GetParameter(bindings[0].variable, first.v, 16);
    base.push_back(first);
    current.push_back(first);
}

// Changes build up in current until Apply, and their order counts: 0.5 scaled by 2 and then raised
// by 0.25 is 1.25, the other way round 1.5.
void MaterialParameter::Scale(const float value[4]) {
    for (Float4& f : current)
        for (int k = 0; k < 4; ++k) f.v[k] *= value[k];
}

void MaterialParameter::Add(const float value[4]) {
    for (Float4& f : current)
        for (int k = 0; k < 4; ++k) f.v[k] += value[k];
}

void MaterialParameter::Apply() {
    if (current.empty()) return;
    // One float4 is held: a variable wider than 16 bytes gets its first 16.
    for (Binding& b : bindings) b.material->SetParameter(b.variable, current[0].v, 16);
}

}  // namespace tpm
