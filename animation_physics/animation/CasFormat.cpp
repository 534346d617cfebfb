#include "animation_physics/animation/CasFormat.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace xgl::anm {

namespace {

constexpr tpk::FileHeaderId kClipHeader = {tpk::MakeMagic('C', 'A', 'N', 'M'), kFormatVersion};
constexpr tpk::FileHeaderId kCasHeader = {tpk::MakeMagic('C', 'A', 'S', 0), kFormatVersion};

using OC = OperandClass;

// Operand classes of codes 0 to 26, four slots each.
constexpr OC kClasses[27][4] = {
    {OC::Pose, OC::Int, OC::Float, OC::None},     {OC::Pose, OC::Int, OC::Float, OC::None},
    {OC::Pose, OC::Pose, OC::Pose, OC::None},     {OC::Pose, OC::Pose, OC::Pose, OC::None},
    {OC::Pose, OC::Pose, OC::Pose, OC::None},     {OC::Pose, OC::Pose, OC::Pose, OC::None},
    {OC::Pose, OC::Pose, OC::Pose, OC::Float},    {OC::Pose, OC::Pose, OC::Pose, OC::Float},
    {OC::Float, OC::Float, OC::None, OC::None},   {OC::Float, OC::Float, OC::Float, OC::None},
    {OC::Float, OC::Float, OC::Float, OC::None},  {OC::Float, OC::Float, OC::Float, OC::None},
    {OC::Float, OC::Float, OC::Float, OC::None},  {OC::Float, OC::Float, OC::Float, OC::Float},
    {OC::Float, OC::Float, OC::Float, OC::Float}, {OC::Int, OC::Int, OC::Float, OC::None},
    {OC::Int, OC::Int, OC::None, OC::None},       {OC::Int, OC::Int, OC::Int, OC::None},
    {OC::Int, OC::Int, OC::Int, OC::None},        {OC::Int, OC::Int, OC::Int, OC::None},
    {OC::Int, OC::Int, OC::Int, OC::None},        {OC::Int, OC::Int, OC::Int, OC::None},
    {OC::Int, OC::Int, OC::Int, OC::None},        {OC::Int, OC::Int, OC::Int, OC::Int},
    {OC::Raw, OC::None, OC::None, OC::None},      {OC::Int, OC::None, OC::None, OC::None},
    {OC::Int, OC::Float, OC::None, OC::None},
};

// One preparation run. The first pass reads every field in host order
// (swapped when its part of the file is stored in the other order) without
// writing, checks it, and claims the bytes of every field; the second pass,
// run only when the whole file passed, converts exactly the claimed fields
// of the parts stored swapped. A name or a record reached twice is claimed
// once, so it is converted once; fields that partly overlap, or that two
// parts of different byte order both claim, are rejected, because no single
// conversion would serve both.
//
// A controller file and its embedded clip image share one record of claims
// (the image is walked through a view of the same run): were they checked
// and converted apart, a clip table laid over controller records would
// convert those bytes a second time, after the controller check had passed,
// and hand the controller counts that were never checked.
class Preparer {
public:
    Preparer(uint8_t* data, size_t size, bool swap, const char* what)
        : m_data(data), m_size(size), m_swap(swap), m_what(what), m_own(size, kFree), m_claims(m_own.data()) {}
    // A view of `parent` from `offset` to its end, stored in its own byte
    // order, claiming in the parent's record.
    Preparer(Preparer& parent, size_t offset, bool swap, const char* what)
        : m_data(parent.m_data + offset),
          m_size(parent.m_size - offset),
          m_swap(swap),
          m_what(what),
          m_claims(parent.m_claims + offset) {}
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    bool Fail(const char* fault, int64_t at) {
        if (m_ok) {
            tpk::DebugPrint("%s( rejected : %s at %lld )\n", m_what, fault, static_cast<long long>(at));
        }
        m_ok = false;
        return false;
    }
    bool Ok() const { return m_ok; }

    // A record of `bytes` bytes at `at`, 4-byte aligned, inside the file.
    bool Record(int64_t at, uint64_t bytes, uint64_t count = 1, uint64_t align = 4) {
        if (!m_ok) return false;
        if (at < 0 || static_cast<uint64_t>(at) > m_size) return Fail("record outside the file", at);
        if (count != 0 && (bytes == 0 || count > (m_size - static_cast<uint64_t>(at)) / bytes))
            return Fail("table runs past the end", at);
        if (((reinterpret_cast<uintptr_t>(m_data) + static_cast<uint64_t>(at)) % align) != 0)
            return Fail("misaligned record", at);
        return true;
    }
    // Claims and reads a 32-bit field (host order).
    uint32_t U32(int64_t at) {
        if (!Claim(at, 4, kWord)) return 0;
        uint32_t v = tpk::LoadUnaligned<uint32_t>(m_data + at);
        return m_swap ? tpk::ByteSwap32(v) : v;
    }
    int32_t I32(int64_t at) { return static_cast<int32_t>(U32(at)); }
    uint16_t U16(int64_t at) {
        if (!Claim(at, 2, kHalf)) return 0;
        uint16_t v = tpk::LoadUnaligned<uint16_t>(m_data + at);
        return m_swap ? tpk::ByteSwap16(v) : v;
    }
    // A name at `at`: even address, zero-ended inside the file.
    bool Name(int64_t at) {
        if (!m_ok) return false;
        if (at < 0 || static_cast<uint64_t>(at) >= m_size) return Fail("name outside the file", at);
        if (((reinterpret_cast<uintptr_t>(m_data) + static_cast<uint64_t>(at)) & 1) != 0)
            return Fail("misaligned name", at);
        for (uint64_t u = static_cast<uint64_t>(at);; u += 2) {
            if (u + 2 > m_size) return Fail("name runs past the end", at);
            if (m_claims[u] == Kind(kUnit)) return true;  // the rest was claimed with an earlier name
            if (!Claim(static_cast<int64_t>(u), 2, kUnit)) return false;
            if (m_data[u] == 0 && m_data[u + 1] == 0) return true;
        }
    }
    // A relative offset field at `at` of the record `record`, pointing to a name.
    bool NameField(int64_t record, int64_t at) { return Name(record + I32(at)); }

    // Swaps every field claimed by a part stored in the other order.
    void Convert() {
        for (size_t at = 0; at < m_size; ++at) {
            switch (m_claims[at]) {
                case kWord:
                    tpk::StoreUnaligned(m_data + at, tpk::ByteSwap32(tpk::LoadUnaligned<uint32_t>(m_data + at)));
                    break;
                case kHalf:
                case kUnit:
                    tpk::StoreUnaligned(m_data + at, tpk::ByteSwap16(tpk::LoadUnaligned<uint16_t>(m_data + at)));
                    break;
                default:
                    break;
            }
        }
    }

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    // Claim kinds; kKept marks the fields of a part stored in host order,
    // which are checked but never converted.
    enum : uint8_t { kFree = 0, kInside = 1, kWord = 2, kHalf = 3, kUnit = 4, kKept = 0x10 };

    uint8_t Kind(uint8_t kind) const { return m_swap ? kind : static_cast<uint8_t>(kind | kKept); }

    bool Claim(int64_t at, uint32_t width, uint8_t kind) {
        if (!m_ok) return false;
        if (at < 0 || static_cast<uint64_t>(at) + width > m_size) return Fail("field outside the file", at);
        uint8_t* c = &m_claims[static_cast<size_t>(at)];
        // The same field reached again: one conversion serves both readers.
        // A 16-bit name unit and a 16-bit field convert alike.
        const bool sameWidth = (c[0] == Kind(kWord) && width == 4) ||
                               ((c[0] == Kind(kHalf) || c[0] == Kind(kUnit)) && width == 2);
        if (sameWidth) return true;
        for (uint32_t i = 0; i < width; ++i)
            if (c[i] != kFree) return Fail("fields overlap", at);
        c[0] = Kind(kind);
        for (uint32_t i = 1; i < width; ++i) c[i] = kInside;
        return true;
    }

    uint8_t* m_data;
    size_t m_size;
    bool m_swap;
    const char* m_what;
    std::vector<uint8_t> m_own;  // the record of claims; empty in a view
    uint8_t* m_claims;
    bool m_ok = true;
};

// Checks the header and decides the order; the header's magic and version
// are claimed by the caller's walk.
int CheckHeader(const tpk::FileHeaderId& id, const void* data, size_t size, size_t headerSize, const char* what) {
    if (!data) {
        tpk::DebugPrint("%s( no data )\n", what);
        return tpk::kHeaderInvalid;
    }
    tpk::ByteSwapContext context;
    const int check = size < headerSize ? tpk::kHeaderInvalid : tpk::CheckFileHeader(context, id, data, size);
    if (check == tpk::kHeaderInvalid)
        tpk::DebugPrint("%s( invalid header : %llu bytes )\n", what, static_cast<unsigned long long>(size));
    return check;
}

bool WalkClipImage(Preparer& p) {
    p.U32(0);
    p.U32(4);
    const uint32_t clipCount = p.U32(8);
    const int64_t clipTable = p.I32(12);
    const uint32_t trackCount = p.U32(16);
    const int64_t trackTable = p.I32(20);
    const uint32_t nameCount = p.U32(24);
    const int64_t nameTable = p.I32(28);
    if (!p.Record(clipTable, sizeof(ClipRecord), clipCount) || !p.Record(trackTable, sizeof(Track), trackCount) ||
        !p.Record(nameTable, 4, nameCount))
        return false;

    // Tracks first: the clips check their key counts against them.
    std::vector<uint16_t> keyedCounts(trackCount, 0);
    std::vector<bool> keyed(trackCount, false);
    for (uint32_t t = 0; t < trackCount && p.Ok(); ++t) {
        const int64_t at = trackTable + int64_t{t} * static_cast<int64_t>(sizeof(Track));
        const uint16_t kind = p.U16(at);
        const uint16_t keys = p.U16(at + 2);
        for (int i = 0; i < 6; ++i) p.U32(at + 4 + 4 * i);
        const int64_t keyTable = at + p.I32(at + 28);
        if (kind != kTrackKeyed) continue;
        keyed[t] = true;
        keyedCounts[t] = keys;
        if (!p.Record(keyTable, 6, keys, 2)) return false;
        for (uint32_t k = 0; k < uint32_t{keys} * 3u; ++k) p.U16(keyTable + 2 * int64_t{k});
    }
    for (uint32_t c = 0; c < clipCount && p.Ok(); ++c) {
        const int64_t at = clipTable + int64_t{c} * static_cast<int64_t>(sizeof(ClipRecord));
        p.U32(at);
        p.NameField(at, at + 4);
        p.U32(at + 8);
        p.U32(at + 12);
        const uint32_t clipKeys = p.U32(at + 16);
        const uint32_t nodeCount = p.U32(at + 20);
        const int64_t nodes = at + p.I32(at + 24);
        if (!p.Record(nodes, sizeof(NodeEntry), nodeCount)) return false;
        for (uint32_t n = 0; n < nodeCount && p.Ok(); ++n) {
            const int64_t entry = nodes + 8 * int64_t{n};
            if (p.U16(entry) >= nameCount) return p.Fail("node name index past the name table", entry);
            for (int ch = 0; ch < 3; ++ch) {
                const uint16_t track = p.U16(entry + 2 + 2 * ch);
                if (track == kNoTrack) continue;
                if (track >= trackCount) return p.Fail("track index past the track table", entry);
                // Sampling reads keys 0 to the clip's key count - 1 of every
                // keyed track it names.
                if (keyed[track] && keyedCounts[track] < clipKeys)
                    return p.Fail("keyed track holds fewer keys than its clip", entry);
            }
        }
    }
    for (uint32_t n = 0; n < nameCount && p.Ok(); ++n) {
        const int64_t entry = nameTable + 4 * int64_t{n};
        p.NameField(entry, entry);
    }
    return p.Ok();
}

void WalkOperand(Preparer& p, int64_t at, OperandClass c) {
    const uint32_t kind = p.U32(at);
    const bool value = c == OC::Pose || c == OC::Raw ||
                       ((c == OC::Int || c == OC::Float) && (kind == kOperandImmediate || kind == kOperandVariable));
    if (value) p.U32(at + 4);
}

void WalkEndOperand(Preparer& p, int64_t at) {
    const uint32_t kind = p.U32(at);
    if (kind == kEndFrame || kind == kEndSequence) p.U32(at + 4);
}

bool WalkCommandList(Preparer& p, int64_t list) {
    if (!p.Record(list, sizeof(CommandList))) return false;
    const uint32_t count = p.U32(list);
    const int64_t commands = list + p.I32(list + 4);
    if (!p.Record(commands, sizeof(Command), count)) return false;
    for (uint32_t i = 0; i < count && p.Ok(); ++i) {
        const int64_t at = commands + int64_t{i} * static_cast<int64_t>(sizeof(Command));
        const uint32_t op = p.U32(at);
        for (int slot = 0; slot < 4; ++slot) WalkOperand(p, at + 4 + 8 * slot, GetOperandClass(op, slot));
    }
    return p.Ok();
}

// An optional relative list field of `record`.
bool WalkOptionalList(Preparer& p, int64_t record, int64_t field) {
    const int32_t offset = p.I32(field);
    return offset == 0 || WalkCommandList(p, record + offset);
}

bool WalkTransition(Preparer& p, int64_t at) {
    if (!p.Record(at, sizeof(TransitionRecord))) return false;
    p.U32(at);
    p.U32(at + 4);
    WalkOptionalList(p, at, at + 8);
    WalkEndOperand(p, at + 12);
    const uint32_t startKind = p.U32(at + 20);
    if (startKind == kStartAtFrame || startKind == kStartAtSequenceClip) p.U32(at + 24);
    if (startKind == kStartAtSequenceClip) p.U32(at + 28);
    return p.Ok();
}

bool WalkAnimation(Preparer& p, int64_t at) {
    p.NameField(at, at);
    const int32_t defaultTransition = p.I32(at + 4);
    if (defaultTransition != 0 && !WalkTransition(p, at + defaultTransition)) return false;
    const uint32_t count = p.U32(at + 8);
    const int64_t table = at + p.I32(at + 12);
    if (!p.Record(table, sizeof(TransitionRecord), count)) return false;
    for (uint32_t t = 0; t < count && p.Ok(); ++t)
        WalkTransition(p, table + int64_t{t} * static_cast<int64_t>(sizeof(TransitionRecord)));
    for (int list = 0; list < 3; ++list) WalkOptionalList(p, at, at + 16 + 4 * list);
    WalkEndOperand(p, at + 28);
    return p.Ok();
}

// The controller's embedded clip image, from its offset to the end of the
// file, in the byte order its own header tells.
bool WalkEmbeddedImage(Preparer& p, int64_t offset) {
    if (offset < 0 || static_cast<uint64_t>(offset) >= p.Size()) return p.Fail("clip image outside the file", offset);
    if (offset % 4 != 0) return p.Fail("misaligned clip image", offset);
    const size_t at = static_cast<size_t>(offset);
    const int check =
        CheckHeader(kClipHeader, p.Data() + at, p.Size() - at, sizeof(ClipFileHeader), "CASClip::Prepare");
    if (check == tpk::kHeaderInvalid) return p.Fail("invalid clip image", offset);
    Preparer image(p, at, check == tpk::kHeaderSwap, "CASClip::Prepare");
    if (!WalkClipImage(image)) return p.Fail("invalid clip image", offset);
    return true;
}

bool WalkControllerFile(Preparer& p) {
    for (int word = 0; word < 3; ++word) p.U32(4 * word);
    const uint32_t sequenceCount = p.U32(12);
    const int64_t sequenceTable = p.I32(16);
    const uint32_t variableCount = p.U32(20);
    const int64_t variableTable = p.I32(24);
    const uint32_t layerCount = p.U32(28);
    const int64_t layerTable = p.I32(32);
    const uint32_t boundCount = p.U32(36);
    const int64_t boundTable = p.I32(40);
    const int64_t globalList = p.I32(44);
    if (!p.Record(sequenceTable, sizeof(SequenceRecord), sequenceCount) ||
        !p.Record(variableTable, sizeof(VariableRecord), variableCount) ||
        !p.Record(layerTable, sizeof(LayerRecord), layerCount) || !p.Record(boundTable, 4, boundCount))
        return false;

    for (uint32_t s = 0; s < sequenceCount && p.Ok(); ++s) {
        const int64_t at = sequenceTable + int64_t{s} * static_cast<int64_t>(sizeof(SequenceRecord));
        p.NameField(at, at);
        const uint32_t clips = p.U32(at + 4);
        const int64_t list = at + p.I32(at + 8);
        if (!p.Record(list, 4, clips)) return false;
        for (uint32_t c = 0; c < clips; ++c) p.U32(list + 4 * int64_t{c});
    }
    for (uint32_t v = 0; v < variableCount && p.Ok(); ++v) {
        const int64_t at = variableTable + int64_t{v} * static_cast<int64_t>(sizeof(VariableRecord));
        p.NameField(at, at);
        const uint32_t kind = p.U32(at + 4);
        if (kind == kVariableFloat) p.U32(at + 12);
        if (kind == kVariableInt) p.U32(at + 16);
    }
    for (uint32_t l = 0; l < layerCount && p.Ok(); ++l) {
        const int64_t at = layerTable + int64_t{l} * static_cast<int64_t>(sizeof(LayerRecord));
        p.NameField(at, at);
        const uint32_t count = p.U32(at + 4);
        const int64_t table = at + p.I32(at + 8);
        if (!p.Record(table, sizeof(AnimationRecord), count)) return false;
        for (uint32_t a = 0; a < count && p.Ok(); ++a)
            WalkAnimation(p, table + int64_t{a} * static_cast<int64_t>(sizeof(AnimationRecord)));
    }
    for (uint32_t b = 0; b < boundCount && p.Ok(); ++b) {
        const int64_t entry = boundTable + 4 * int64_t{b};
        p.NameField(entry, entry);
    }
    if (globalList != 0) WalkCommandList(p, globalList);
    return p.Ok() && WalkEmbeddedImage(p, p.I32(8));
}

bool Prepare(void* data, size_t size, const tpk::FileHeaderId& id, size_t headerSize, const char* what,
             bool (*walk)(Preparer&)) {
    std::lock_guard<pal::os::CriticalSection> lock(PreparationLock());
    const int check = CheckHeader(id, data, size, headerSize, what);
    if (check == tpk::kHeaderInvalid) return false;
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
        tpk::DebugPrint("%s( misaligned data )\n", what);
        return false;
    }
    Preparer p(static_cast<uint8_t*>(data), size, check == tpk::kHeaderSwap, what);
    if (!walk(p)) return false;
    // Also for a file stored in host order: a part of it may not be.
    p.Convert();
    return true;
}

}  // namespace

pal::os::CriticalSection& PreparationLock() {
    static pal::os::CriticalSection lock;
    return lock;
}

OperandClass GetOperandClass(uint32_t op, int slot) {
    if (op > kOpReserved26 || slot < 0 || slot > 3) return OC::None;
    return kClasses[op][slot];
}

bool PrepareClipImage(void* image, size_t size) {
    return Prepare(image, size, kClipHeader, sizeof(ClipFileHeader), "CASClip::Prepare", &WalkClipImage);
}

bool PrepareControllerFile(void* file, size_t size) {
    return Prepare(file, size, kCasHeader, sizeof(CasHeader), "CASController::Prepare", &WalkControllerFile);
}

uint8_t* ControllerClipImage(void* file, size_t size, size_t* imageSize) {
    if (imageSize) *imageSize = 0;
    if (!file || size < sizeof(CasHeader)) return nullptr;
    const int32_t offset = static_cast<const CasHeader*>(file)->clipImage;
    if (offset < 0 || static_cast<size_t>(offset) >= size) return nullptr;
    if (imageSize) *imageSize = size - static_cast<size_t>(offset);
    return static_cast<uint8_t*>(file) + offset;
}

bool NamesEqual(const char16_t* a, const char16_t* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

}  // namespace xgl::anm
