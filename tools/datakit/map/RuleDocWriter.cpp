/*
 * Builds parameter documents as nested arrays whose positions carry the meaning. A builder fills a
 * local RuleDoc: names pass through its string table and appear in the rules as indices, then the
 * finished rules are assigned whole and the document is returned. Writing it turns the table and
 * the rules into the file's two arrays. Absent lists mostly become the integer 0, which holds
 * their place for the positions after them.
 */
#include "tools/datakit/map/RuleDocWriter.h"

#include <algorithm>

namespace datakit {

// A linear search keeps one copy per name, with indices in order of first use: asking for a, b, a
// gives 0, 1, 0. New names go at the end, so indices already placed in rules stay valid.
int32_t RuleDoc::String(const std::u16string& name) {
    const auto found = std::find(strings.begin(), strings.end(), name);
    if (found != strings.end()) return static_cast<int32_t>(found - strings.begin());
    strings.push_back(name);
    return static_cast<int32_t>(strings.size() - 1);
}

// Registers names while it walks the elements, so call order decides the indices. In an empty
// document, names a and b at weight 2 give [[2.0, [0, 1]]].
TpoNode RuleDoc::WeightedNames(const std::vector<std::pair<float, std::vector<std::u16string>>>& elements) {
    std::vector<std::pair<float, std::vector<TpoNode>>> list;
    for (const auto& [weight, names] : elements) {
        std::vector<TpoNode> choices;
        for (const auto& name : names) choices.push_back(TpoNode::Int(String(name)));
        list.emplace_back(weight, std::move(choices));
    }
    return WeightedList(list);
}

// Works on copies of the names and rules, so the document can be extended and written again.
std::vector<uint8_t> RuleDoc::Write(Endian endian) const {
    std::vector<TpoNode> names;
    for (const auto& name : strings) names.push_back(TpoNode::String(name));
    TpoWriter writer;
    writer.Add(u"strings", TpoNode::Array(std::move(names)));
    writer.Add(u"rules", TpoNode::Array(rules));
    return writer.Write(endian);
}

TpoNode WeightedList(const std::vector<std::pair<float, std::vector<TpoNode>>>& elements) {
    std::vector<TpoNode> list;
    for (const auto& [weight, choices] : elements)
        list.push_back(TpoNode::Array({TpoNode::Float(weight), TpoNode::Array(choices)}));
    return TpoNode::Array(std::move(list));
}

TpoNode NumberPair(float a, float r) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(r)}); }

TpoNode Numbers(const std::vector<float>& values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(std::move(nodes));
}

TpoNode Wrapped(TpoNode value) { return TpoNode::Array({std::move(value)}); }

namespace {

TpoNode Pair(const std::pair<float, float>& p) { return NumberPair(p.first, p.second); }

}  // namespace

RuleDoc TreeRules(const TreeRuleSpec& spec) {
    RuleDoc doc;
    // A braced initialiser is evaluated left to right, so trunk names get their indices before
    // stump names. Without stumps the fourth position holds 0, while the distances are written as
    // given, negative defaults included.
    std::vector<TpoNode> trunk = {doc.WeightedNames(spec.trunks), Numbers({0.0f, spec.height, spec.diameter, 1.0f}),
                                  TpoNode::Int(spec.collision),
                                  spec.stumps.empty() ? TpoNode::Int(0) : doc.WeightedNames(spec.stumps),
                                  Wrapped(TpoNode::Float(spec.stumpDistance)),
                                  Numbers({spec.nearDistance, spec.farDistance})};
    // An optional seventh position, appended last so the six before it do not move. The sound is
    // stored as text, not as an index into the strings.
    if (!spec.fallSound.empty()) trunk.push_back(Wrapped(TpoNode::String(spec.fallSound)));
    std::vector<TpoNode> leaves = {spec.leaves.empty() ? TpoNode::Int(0) : doc.WeightedNames(spec.leaves),
                                   TpoNode::Array({Pair(spec.leafA), Pair(spec.leafB)}), TpoNode::Int(spec.leafFlag)};
    TpoNode billboards = TpoNode::Int(0);
    if (!spec.billboards.empty()) {
        std::vector<std::pair<float, std::vector<TpoNode>>> list;
        // Each billboard is an element of weight 1 with a single choice: a name at string 3 with
        // number 2 gives [1.0, [[3, 2]]].
        for (const auto& [name, index] : spec.billboards)
            list.push_back({1.0f, {TpoNode::Array({TpoNode::Int(doc.String(name)), TpoNode::Int(index)})}});
        billboards = WeightedList(list);
    }
    TpoNode tint = TpoNode::Int(0);
    if (!spec.tints.empty()) {
        std::vector<std::pair<float, std::vector<TpoNode>>> list;
        for (const auto& [weight, colour] : spec.tints) list.push_back({weight, {Numbers(colour)}});
        tint = WeightedList(list);
    }
    std::vector<TpoNode> sway = {billboards,
                                 TpoNode::Int(spec.swayWord1),
                                 Pair(spec.swayFirst),
                                 Pair(spec.crown),
                                 Pair(spec.swayS2),
                                 Pair(spec.swayS3),
                                 Wrapped(TpoNode::Int(spec.swayWord2)),
                                 Wrapped(TpoNode::Float(spec.swayDegrees)),
                                 Pair(spec.swayThird),
                                 tint};
    // Both slots start as 0, so an empty first list does not shift the second. A filled list
    // becomes [[name index, [values...]], ...].
    TpoNode named[2] = {TpoNode::Int(0), TpoNode::Int(0)};
    for (int n = 0; n < 2; ++n) {
        if (spec.namedLists[n].empty()) continue;
        std::vector<TpoNode> elements;
        for (const auto& [name, values] : spec.namedLists[n]) {
            std::vector<TpoNode> ints;
            for (int32_t v : values) ints.push_back(TpoNode::Int(v));
            elements.push_back(TpoNode::Array({TpoNode::Int(doc.String(name)), TpoNode::Array(std::move(ints))}));
        }
        named[n] = TpoNode::Array(std::move(elements));
    }
    doc.rules = {TpoNode::Array(std::move(trunk)), TpoNode::Array(std::move(leaves)), TpoNode::Array(std::move(sway)),
                 TpoNode::Array({named[0], named[1]})};
    return doc;
}

RuleDoc PropRules(const PropRuleSpec& spec) {
    RuleDoc doc;
    // Values are nested twice: 1, 2, 3 becomes [[1, 2, 3]], while an empty vector becomes the
    // integer 0.
    auto vector = [](const std::vector<float>& values) {
        return values.empty() ? TpoNode::Int(0) : Wrapped(Numbers(values));
    };
    TpoNode tints = TpoNode::Int(0);
    if (!spec.tints.empty()) {
        std::vector<TpoNode> colours;
        for (const auto& colour : spec.tints) colours.push_back(Numbers(colour));
        // Colours share one element behind an integer 0 and carry no weights: colours a and b give
        // [[0, [a, b]]].
        tints = Wrapped(TpoNode::Array({TpoNode::Int(0), TpoNode::Array(std::move(colours))}));
    }
    // Twelve fixed positions; the constant zeros keep the later values in place. A draw distance
    // of 0 is still written, as [[0.0]], because absence is signalled by a negative number.
    doc.rules = {doc.WeightedNames(spec.models),
                 TpoNode::Int(0),
                 vector(spec.rotationJitter),
                 vector(spec.positionJitter),
                 TpoNode::Int(0),
                 vector(spec.rotation),
                 vector(spec.offset),
                 TpoNode::Int(0),
                 spec.drawDistance < 0.0f ? TpoNode::Int(0) : Wrapped(Numbers({spec.drawDistance})),
                 vector(spec.lodDistances),
                 tints,
                 Wrapped(TpoNode::Array({TpoNode::Int(spec.hittable)}))};
    return doc;
}

RuleDoc GrassKindRules(const GrassKindSpec& spec) {
    RuleDoc doc;
    std::vector<TpoNode> items;
    for (const GrassKindSpec::Rule& rule : spec.rules)
        items.push_back(TpoNode::Array({TpoNode::Int(doc.String(rule.name)), Numbers(rule.parameters),
                                        TpoNode::Float(rule.value)}));
    std::vector<TpoNode> groups;
    for (const auto& [weight, colours] : spec.colours) {
        std::vector<TpoNode> list;
        for (const auto& colour : colours) {
            std::vector<TpoNode> parts;
            // The integer form drops the fraction, so 127.9 is stored as 127; values must fit a
            // 32-bit integer.
            for (float c : colour)
                parts.push_back(spec.intColours ? TpoNode::Int(static_cast<int32_t>(c)) : TpoNode::Float(c));
            list.push_back(TpoNode::Array(std::move(parts)));
        }
        groups.push_back(TpoNode::Array({TpoNode::Float(weight), TpoNode::Array(std::move(list))}));
    }
    // All layers go into one group, [[0, [layers...]]]. Layer names were registered in rule order,
    // so the first distinct one has index 0.
    doc.rules = {TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Array(std::move(items))})}),
                 Numbers(spec.settings), TpoNode::Array(std::move(groups)), TpoNode::Float(spec.spacing)};
    return doc;
}

}  // namespace datakit
