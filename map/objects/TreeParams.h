#pragma once
// The rules of trees and props: the weighted pick that every rule choice
// goes through and the tree parameters derived from a tree's rule document
// (".trb") and its seed. A rule document holds "strings" (the names, by
// index) and "rules" (four groups of positions); every value comes from the
// tree's own random state, so every run and every peer builds the same tree.
// The names in TreeParams point into the rule document, which must outlive
// them.
//
// Plain functions over caller-owned values; any thread. Distances in world
// units, the yaw in radians, colours 0-1.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/data/Tpo.h"

namespace map {

struct MapAngleRecord;

// The sway block the tree renderer uploads: four entries of (first, second,
// third value, 0), two words, the sway random, the crown width and two sway
// values, padding.
struct TreeSwayBlock {
    float entries[4][4];
    int32_t word1;
    int32_t word2;
    int32_t random;
    float crownWidth;
    float s2;
    float s3;
    uint8_t pad[8];
};
static_assert(sizeof(TreeSwayBlock) == 96);

struct TreeParams {
    const char16_t* trunk = nullptr;
    const char16_t* stump = nullptr;
    float yaw = 0.0f;
    float nearDistance = -1.0f;
    float farDistance = -1.0f;
    float stumpDistance = -1.0f;
    const char16_t* leafTexture = nullptr;
    const char16_t* billboardTexture = nullptr;
    int32_t billboardIndex = 0;
    int32_t collisionFlag = 0;
    // [1] the trunk height, [2] its diameter.
    float collision[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float leafA = 0.0f;
    float leafB = 0.0f;
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t leafFlag = 0;
    // Node name -> indices, for the skinned tree model.
    std::map<std::u16string, std::vector<int32_t>> lists[2];
    const char16_t* fallSound = nullptr;
    uint32_t swayChecksum = 0;
    TreeSwayBlock sway{};

    float TrunkHeight() const { return collision[1]; }
    float TrunkDiameter() const { return collision[2]; }
};

// The 31-bit integer and the unit draw of a state, without stepping.
int32_t RuleInt31(uint64_t state);
float RuleUnit(uint64_t state);

// The number of a value that is an int or a float; `fallback` otherwise.
float RuleNumber(const tpk::TpoValue* value, float fallback);
// Element i of an array value; null when the value is no array or too short.
const tpk::TpoValue* RuleAt(const tpk::TpoValue* value, int32_t index);

// The choice of a weighted list ([w, [c0, c1...]] elements, each choice of
// an element weighing w) that a draw d in [0, total) lands on. Null, with a
// trace line, for a list that is no array, has no choices or no weight.
// Past the last choice (rounding) the last choice is taken.
const tpk::TpoValue* PickWeightedByDraw(const tpk::TpoValue* list, float d);
// Steps the state once and picks by its unit draw times the total weight.
const tpk::TpoValue* PickWeighted(const tpk::TpoValue* list, uint64_t& state);
// strings[index] of the document for a picked value; null with a trace line
// when the pick is missing, no int, or past "strings".
const char16_t* RuleString(const tpk::TpoDocument& document, const tpk::TpoValue* pick);

// The parameters of a tree from its rule document and state (advanced by
// three steps). `angles` is the map's angle table (may be empty: the sway
// angles are then 0). False, with a trace line, when the document gives no
// tree (no "rules" or "strings", an empty or weightless trunk list, a name
// index past "strings").
bool GenerateTreeParams(const tpk::TpoDocument& document, uint64_t& state, const MapAngleRecord* angles,
                        size_t angleCount, TreeParams& out);

}  // namespace map
