/*
 * Derives a tree's parameters from its rule document and random state, so that equal inputs give
 * equal trees. GenerateTreeParams splits the caller's state into separate streams for trunk,
 * leaves and sway, and the weighted picks and number pairs draw from them. The order of draws is
 * part of the result: an added, dropped or moved step changes what follows in its stream. The rule
 * readers answer a missing node with null or a fallback, which lets lookups be nested without a
 * test at each level.
 */
#include "map/objects/TreeParams.h"

#include <cstring>

#include "base/data/Crc32.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "map/resource/MapVariationTables.h"

namespace map {

namespace {

using tpk::TpoValue;
using tpk::TpoValueType;

uint64_t Step(uint64_t state) { return tpk::mt::RandomStep(state); }

// a + u x r of a number pair [a, r]; 0 for a missing pair.
float Pair(const TpoValue* pair, float u) {
    // The second number is a width, not an upper limit: [2, 3] with u = 0.5 gives 3.5.
    return RuleNumber(RuleAt(pair, 0), 0.0f) + u * RuleNumber(RuleAt(pair, 1), 0.0f);
}

bool IsArray(const TpoValue* value) { return value && value->Is(TpoValueType::Array); }

// Up to four numbers of an array into out; the missing ones keep out's.
void ReadNumbers(const TpoValue* value, float (&out)[4], int32_t limit = 4) {
    const int32_t count = IsArray(value) ? value->GetArrayCount() : 0;
    for (int32_t i = 0; i < count && i < limit; ++i) out[i] = RuleNumber(value->GetElement(i), out[i]);
}

}  // namespace

// Scales the upper 32 bits to 0..0x7FFFFFFE; an upper half of 0x80000000 gives 0x3FFFFFFF. A state
// below 2^32 gives 0, so the 31-bit seeds made in GenerateTreeParams must be stepped before
// anything is drawn from them.
int32_t RuleInt31(uint64_t state) { return static_cast<int32_t>(((state >> 32) * 0x7FFFFFFFull) >> 32); }

float RuleUnit(uint64_t state) { return tpk::mt::RandomUnitOf(state); }

float RuleNumber(const TpoValue* value, float fallback) {
    if (!value) return fallback;
    if (value->Is(TpoValueType::Float)) return value->GetFloat();
    if (value->Is(TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return fallback;
}

const TpoValue* RuleAt(const TpoValue* value, int32_t index) {
    return IsArray(value) ? value->GetElement(index) : nullptr;
}

namespace {

// The sum of w x (number of choices) and the first and last choice.
double WeightTotal(const TpoValue* list, const TpoValue** first, const TpoValue** last) {
    double total = 0.0;
    const int32_t elements = IsArray(list) ? list->GetArrayCount() : 0;
    for (int32_t k = 0; k < elements; ++k) {
        const TpoValue* element = list->GetElement(k);
        const TpoValue* choices = RuleAt(element, 1);
        const int32_t count = IsArray(choices) ? choices->GetArrayCount() : 0;
        // The weight counts once per choice: [2, [x, y]] and [1, [z]] total 5, not 3.
        total += static_cast<double>(RuleNumber(RuleAt(element, 0), 0.0f)) * count;
        if (count == 0) continue;
        // Set on the first element that has choices, so the caller must pass a pointer that starts
        // as null.
        if (first && !*first) *first = choices->GetElement(0);
        if (last) *last = choices->GetElement(count - 1);
    }
    return total;
}

}  // namespace

// Walks the choices, taking each one's weight off the draw until it reaches 0 or less. With [2,
// [x, y]] and [1, [z]], a draw of 4.5 goes to 2.5, 0.5 and -0.5 and lands on z. A draw of exactly
// 2 still lands on x.
const TpoValue* PickWeightedByDraw(const TpoValue* list, float d) {
    const TpoValue* first = nullptr;
    const TpoValue* last = nullptr;
    const double total = WeightTotal(list, &first, &last);
    // Written as a negation so that a NaN total is refused too. A list that is no array leaves
    // last null and also ends here, so the loop below can use the list directly.
    if (!last || !(total > 0.0)) {
        tpk::DebugPrint("PickWeighted : the list has no choices or no weight\n");
        return nullptr;
    }
    if (d <= 0.0f) return first;
    for (int32_t k = 0; k < list->GetArrayCount(); ++k) {
        const TpoValue* element = list->GetElement(k);
        const TpoValue* choices = RuleAt(element, 1);
        const int32_t count = IsArray(choices) ? choices->GetArrayCount() : 0;
        const float w = RuleNumber(RuleAt(element, 0), 0.0f);
        for (int32_t i = 0; i < count; ++i) {
            d -= w;
            if (d <= 0.0f) return choices->GetElement(i);
        }
    }
    // Rounding carried the draw past the total: the last choice, where the
    // unbounded walk would have run off the list.
    return last;
}

const TpoValue* PickWeighted(const TpoValue* list, uint64_t& state) {
    const double total = WeightTotal(list, nullptr, nullptr);
    // The step is taken even when the list yields nothing, so the stream's position does not
    // depend on the list's content.
    state = Step(state);
    return PickWeightedByDraw(list, RuleUnit(state) * static_cast<float>(total));
}

const char16_t* RuleString(const tpk::TpoDocument& document, const TpoValue* pick) {
    const TpoValue* strings = document.FindValue(u"strings");
    // A pick that is missing or no int ends here without a trace line; an index that yields no
    // text prints one below.
    if (!pick || !pick->Is(TpoValueType::Int)) return nullptr;
    const TpoValue* name = RuleAt(strings, pick->GetInt());
    const char16_t* text = name ? name->GetString() : nullptr;
    if (!text) tpk::DebugPrint("RuleString : name %d is not in the strings\n", pick->GetInt());
    return text;
}

bool GenerateTreeParams(const tpk::TpoDocument& document, uint64_t& state, const MapAngleRecord* angles,
                        size_t angleCount, TreeParams& p) {
    // Clears results of an earlier call, and zeroes the sway block's padding, which the checksum
    // covers. A later failure leaves the output partly filled, so it is meaningful only after
    // true.
    p = TreeParams();
    const TpoValue* rules = document.FindValue(u"rules");
    if (!IsArray(rules) || !IsArray(document.FindValue(u"strings"))) {
        tpk::DebugPrint("GenerateTreeParams : no rules or strings\n");
        return false;
    }
    const TpoValue* trunkGroup = RuleAt(rules, 0);
    const TpoValue* leafGroup = RuleAt(rules, 1);
    const TpoValue* swayGroup = RuleAt(rules, 2);

    const uint64_t s1 = Step(state);
    uint64_t a = static_cast<uint64_t>(RuleInt31(s1));
    const uint64_t s2 = Step(s1);
    uint64_t b = static_cast<uint64_t>(RuleInt31(s2));
    const uint64_t s3 = Step(s2);
    // Stored before any pick, so the caller's state has moved three steps even if a later pick
    // fails. The early return above leaves it untouched.
    state = s3;
    uint64_t m = Step(static_cast<uint64_t>(RuleInt31(s3)));
    p.sway.random = RuleInt31(m);

    p.trunk = RuleString(document, PickWeighted(RuleAt(trunkGroup, 0), a));
    if (!p.trunk) {
        tpk::DebugPrint("GenerateTreeParams : no trunk\n");
        return false;
    }
    const TpoValue* flag = RuleAt(trunkGroup, 2);
    p.collisionFlag = flag && flag->Is(TpoValueType::Int) ? flag->GetInt() : 0;
    const TpoValue* stumps = RuleAt(trunkGroup, 3);
    // Stumps are optional, but a list that gives no name fails the whole tree. The pick also steps
    // a, so having stumps changes the yaw drawn below.
    if (IsArray(stumps)) {
        p.stump = RuleString(document, PickWeighted(stumps, a));
        if (!p.stump) return false;
    }
    ReadNumbers(RuleAt(trunkGroup, 1), p.collision);
    p.yaw = RuleUnit(Step(a)) * 6.2831855f;
    const int32_t trunkCount = IsArray(trunkGroup) ? trunkGroup->GetArrayCount() : 0;
    // Shorter groups keep the defaults of -1 for all three distances; the sound needs a seventh
    // element.
    if (trunkCount >= 6) {
        p.stumpDistance = RuleNumber(RuleAt(RuleAt(trunkGroup, 4), 0), -1.0f);
        const TpoValue* distances = RuleAt(trunkGroup, 5);
        p.nearDistance = RuleNumber(RuleAt(distances, 0), -1.0f);
        p.farDistance = RuleNumber(RuleAt(distances, 1), -1.0f);
    }
    if (trunkCount > 6) {
        const TpoValue* sound = RuleAt(RuleAt(trunkGroup, 6), 0);
        p.fallSound = sound ? sound->GetString() : nullptr;
    }

    m = Step(m);
    const float f1 = RuleUnit(m);
    m = Step(m);
    const float f2 = RuleUnit(m);
    // The trunk stream ends here and a continues from the sway stream. f1 and f2 are kept because
    // each is used twice: f1 for crownWidth and leafA, f2 for s2 and leafB, so those values vary
    // together. With f1 = 0.5, pairs [4, 2] and [1, 1] give 5 and 1.5.
    a = m;

    const TpoValue* billboards = RuleAt(swayGroup, 0);
    if (IsArray(billboards)) {
        // Unlike a trunk choice, a billboard choice is itself an array: the name's index, then the
        // billboard index.
        const TpoValue* pick = PickWeighted(billboards, a);
        p.billboardTexture = RuleString(document, RuleAt(pick, 0));
        if (!p.billboardTexture) return false;
        const TpoValue* index = RuleAt(pick, 1);
        p.billboardIndex = index && index->Is(TpoValueType::Int) ? index->GetInt() : 0;
        // The sway random is never negative, so the cast keeps its value: 10 with four records
        // takes record 2.
        const MapAngleRecord* record =
            angles && angleCount ? &angles[static_cast<uint32_t>(p.sway.random) % angleCount] : nullptr;
        // The constant is 1/360: with a rule factor of 1, an angle of 90 becomes 0.25.
        const float q = RuleNumber(RuleAt(RuleAt(swayGroup, 7), 0), 0.0f) * 0.0027777778f;
        uint64_t t = a;
        // Each entry takes two steps, eight in all, and reads every fourth angle of the record.
        // Trees without billboards skip these steps, so their s3 and tint come from an earlier
        // point of the stream.
        for (int e = 0; e < 4; ++e) {
            t = Step(t);
            p.sway.entries[e][0] = Pair(RuleAt(swayGroup, 2), RuleUnit(t));
            p.sway.entries[e][1] = record ? q * record->angles[4 * e] : 0.0f;
            t = Step(t);
            p.sway.entries[e][2] = Pair(RuleAt(swayGroup, 8), RuleUnit(t));
            p.sway.entries[e][3] = 0.0f;
        }
        a = t;
        const TpoValue* word2 = RuleAt(RuleAt(swayGroup, 6), 0);
        p.sway.word2 = word2 && word2->Is(TpoValueType::Int) ? word2->GetInt() : 0;
    }
    const TpoValue* word1 = RuleAt(swayGroup, 1);
    p.sway.word1 = word1 && word1->Is(TpoValueType::Int) ? word1->GetInt() : 0;
    p.sway.crownWidth = Pair(RuleAt(swayGroup, 3), f1);
    p.sway.s2 = Pair(RuleAt(swayGroup, 4), f2);
    a = Step(a);
    p.sway.s3 = Pair(RuleAt(swayGroup, 5), RuleUnit(a));

    const TpoValue* tints = RuleAt(swayGroup, 9);
    if (IsArray(tints)) {
        const TpoValue* colour = PickWeighted(tints, a);
        if (IsArray(colour)) {
            // A colour with missing channels gets 0 for them, while a tree with no colour at all
            // keeps the white default. [255, 51, 0] becomes 1, 0.2, 0.
            float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            ReadNumbers(colour, c, 3);
            for (int k = 0; k < 3; ++k) p.tint[k] = c[k] / 255.0f;
            p.tint[3] = 1.0f;
        }
    }

    const TpoValue* leaves = RuleAt(leafGroup, 0);
    if (IsArray(leaves)) {
        p.leafTexture = RuleString(document, PickWeighted(leaves, b));
        if (!p.leafTexture) return false;
        const TpoValue* values = RuleAt(leafGroup, 1);
        p.leafA = Pair(RuleAt(values, 0), f1);
        p.leafB = Pair(RuleAt(values, 1), f2);
        const TpoValue* enable = leafGroup->GetArrayCount() > 2 ? RuleAt(leafGroup, 2) : nullptr;
        // The rule only permits the flag; the low bit of the next leaf draw decides it for this
        // tree.
        p.leafFlag = enable && enable->Is(TpoValueType::Int) && enable->GetInt() != 0 && (RuleInt31(Step(b)) & 1) != 0;
    }

    if (rules->GetArrayCount() > 3) {
        const TpoValue* named = RuleAt(rules, 3);
        for (int32_t n = 0; n < 2; ++n) {
            const TpoValue* list = RuleAt(named, n);
            if (!IsArray(list)) continue;
            for (int32_t i = 0; i < list->GetArrayCount(); ++i) {
                const TpoValue* element = list->GetElement(i);
                const char16_t* key = RuleString(document, RuleAt(element, 0));
                if (!key) return false;
                // A name that occurs twice in one list adds to the same vector, and a name without
                // indices still gets an empty entry.
                std::vector<int32_t>& indices = p.lists[n][key];
                const TpoValue* ints = RuleAt(element, 1);
                for (int32_t j = 0; IsArray(ints) && j < ints->GetArrayCount(); ++j)
                    if (ints->GetElement(j)->Is(TpoValueType::Int)) indices.push_back(ints->GetElement(j)->GetInt());
            }
        }
    }
    // Must follow the last write to the sway block, since it covers all 96 bytes.
    p.swayChecksum = tpk::Crc32(&p.sway, sizeof(p.sway));
    return true;
}

}  // namespace map
