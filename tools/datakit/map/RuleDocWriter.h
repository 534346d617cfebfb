#pragma once
// Writes the rule documents of trees (".trb") and props (".mlb"): parameter
// files with a "strings" array (the names the rules refer to by index) and
// a "rules" array of positions. The helpers build the value shapes the rules
// use: weighted lists ([w, [choices...]] elements), number pairs [a, r] and
// plain number arrays. TreeRuleSpec and PropRuleSpec fill the positions the
// tree and prop rules read. Single-threaded; tests and the sample data.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

class RuleDoc {
public:
    // The index of the name in "strings", added when new.
    int32_t String(const std::u16string& name);
    // A weighted list of names: each element's weight and its names.
    TpoNode WeightedNames(const std::vector<std::pair<float, std::vector<std::u16string>>>& elements);
    std::vector<TpoNode> rules;
    std::vector<std::u16string> strings;
    std::vector<uint8_t> Write(Endian endian = Endian::Little) const;
};

// [w, [choices...]] elements.
TpoNode WeightedList(const std::vector<std::pair<float, std::vector<TpoNode>>>& elements);
TpoNode NumberPair(float a, float r);
TpoNode Numbers(const std::vector<float>& values);
// [value]: the single-element wrapper most positions use.
TpoNode Wrapped(TpoNode value);

struct TreeRuleSpec {
    std::vector<std::pair<float, std::vector<std::u16string>>> trunks;
    float height = 8.0f;
    float diameter = 0.6f;
    int32_t collision = 1;
    std::vector<std::pair<float, std::vector<std::u16string>>> stumps;  // empty: none
    float stumpDistance = -1.0f;                                        // below 0: absent
    float nearDistance = -1.0f;
    float farDistance = -1.0f;
    std::u16string fallSound;  // empty: none
    std::vector<std::pair<float, std::vector<std::u16string>>> leaves;  // empty: none
    std::pair<float, float> leafA{0.5f, 0.0f};
    std::pair<float, float> leafB{0.5f, 0.0f};
    int32_t leafFlag = 0;
    // Billboard names with their index; empty: none.
    std::vector<std::pair<std::u16string, int32_t>> billboards;
    int32_t swayWord1 = 0;
    std::pair<float, float> swayFirst{0.0f, 0.0f};
    std::pair<float, float> crown{3.0f, 0.0f};
    std::pair<float, float> swayS2{0.0f, 0.0f};
    std::pair<float, float> swayS3{0.0f, 0.0f};
    int32_t swayWord2 = 0;
    float swayDegrees = 0.0f;
    std::pair<float, float> swayThird{0.0f, 0.0f};
    // Tint colours (0-255, up to 4) by weight; empty: white.
    std::vector<std::pair<float, std::vector<float>>> tints;
    // The two named integer lists (node-name prefix -> values) of a skinned
    // trunk: the sway angles in degrees and the sway weights in hundredths;
    // empty: none.
    std::vector<std::pair<std::u16string, std::vector<int32_t>>> namedLists[2];
};
RuleDoc TreeRules(const TreeRuleSpec& spec);

struct PropRuleSpec {
    std::vector<std::pair<float, std::vector<std::u16string>>> models;
    std::vector<float> rotationJitter;  // empty: absent
    std::vector<float> positionJitter;
    std::vector<float> rotation;
    std::vector<float> offset;
    float drawDistance = -1.0f;        // below 0: absent
    std::vector<float> lodDistances;   // empty: absent
    std::vector<std::vector<float>> tints;  // empty: absent
    int32_t hittable = 0;
};
RuleDoc PropRules(const PropRuleSpec& spec);

// A grass kind (".grb"): one rule group of named layers (four atlas values
// and a scale each), four size settings (size A minimum and range, size B
// minimum and range), weighted colour groups (0-255, up to 4 numbers each;
// integers when `intColours`) and the spacing.
struct GrassKindSpec {
    struct Rule {
        std::u16string name;
        std::vector<float> parameters;
        float value = 1.0f;
    };
    std::vector<Rule> rules;
    std::vector<float> settings;
    std::vector<std::pair<float, std::vector<std::vector<float>>>> colours;
    bool intColours = true;
    float spacing = 1.0f;
};
RuleDoc GrassKindRules(const GrassKindSpec& spec);

}  // namespace datakit
