/*
 * Checks which names are pulled out of a serialized TPO document, and in which order. Each test
 * builds a node tree with the two short helpers and adds it to a writer under its key. Walk then
 * serializes the tree, attaches a document to the bytes and returns the collected names. Tests
 * that look at trace lines create their capture before calling Walk, since the lines appear while
 * it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/resource/ResourceKinds.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;
using datakit::TpoWriter;

TpoNode S(const char16_t* text) { return TpoNode::String(text); }
TpoNode A(std::vector<TpoNode> elements) { return TpoNode::Array(std::move(elements)); }

std::vector<std::u16string> Walk(const TpoWriter& writer) {
    std::vector<uint8_t> blob = writer.Write(datakit::Endian::Big);
    tpk::TpoDocument document;
    // The check is not fatal: if Attach fails, the row is reported and the walk still goes on to
    // return a list. The blob is declared before the document and so is destroyed after it.
    EXPECT_TRUE(document.Attach(blob.data(), blob.size()));
    tpk::ut::Buffer<tpk::WideString> list;
    tpk::res::ReadTpoDependencies(document, list);
    // Copies into standard strings, so the result outlives the document and blob and compares
    // directly with literals.
    return std::vector<std::u16string>(list.begin(), list.end());
}

TEST(TpoDependencies, KeysInFixedOrderWithTheirShares) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, TpoNode>> values;
        std::vector<std::u16string> expected;
    };
    // Keys differ in how much of their array they give. In the second row resource and
    // soldier_load_weapon give all their texts, while ragdoll and game_object_talk_setting give
    // only the first, so "rag2" and "talk2" are absent.
    const Case kCases[] = {
        {"resources before sounds, element order kept",
         {{u"game_sound", A({S(u"s1"), S(u"s2")})}, {u"resource", A({S(u"r1"), S(u"r2"), S(u"r3")})}},
         {u"r1", u"r2", u"r3", u"s1", u"s2"}},
        {"every key in its place",
         {{u"game_object_talk_setting", A({S(u"talk"), S(u"talk2")})},
          {u"ragdoll", A({S(u"rag"), S(u"rag2")})},
          {u"soldier_load_weapon", A({S(u"w1"), S(u"w2")})},
          {u"animation_model", A({A({S(u"anim"), S(u"x")})})},
          {u"resource", A({S(u"r")})}},
         {u"r", u"w1", u"w2", u"rag", u"anim", u"talk"}},
        {"model one level down",
         {{u"animation_model", A({A({A({S(u"inner"), S(u"b"), S(u"c")}), S(u"outer")})})}},
         {u"inner"}},
        {"second text of animation_model",
         {{u"animation_model", A({A({S(u"model")}), S(u"extra")})}},
         {u"model", u"extra"}},
        {"second int of animation_model adds nothing",
         {{u"animation_model", A({A({S(u"model")}), TpoNode::Int(7)})}},
         {u"model"}},
        {"empty arrays add nothing, other keys still read",
         {{u"resource", A({})}, {u"ragdoll", A({})}, {u"animation_model", A({})}, {u"game_sound", A({S(u"s")})}},
         {u"s"}},
        {"none of the keys", {{u"life", TpoNode::Int(3)}}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TpoWriter writer;
        // Keys go in as the row lists them, often not in the order expected back, so a reader that
        // followed document order would fail.
        for (const auto& [key, value] : c.values) writer.Add(key, value);
        EXPECT_EQ(Walk(writer), c.expected);
    }
}

TEST(TpoDependencies, AnimationModelTraceNamesCountAndPath) {
    TpoWriter writer;
    writer.Add(u"animation_model", A({A({S(u"app:/m.mab"), S(u"b"), S(u"c")})}));
    testsupport::TraceCapture trace;
    Walk(writer);
    // The 3 is the length of the inner array, not of the outer one, which holds a single element.
    EXPECT_TRUE(trace.Contains("3:app:/m.mab\n"));
}

// An element of another type carries a number, not a text offset; reading it
// as text would point anywhere in (or beyond) the blob.
TEST(TpoDependencies, ElementsOtherThanTextsAreSkipped) {
    TpoWriter writer;
    // Indexes in the trace count skipped elements too: the int is 0, the kept text 1, the float 2
    // and the nested array 3. The nested array's text must not surface in the list.
    writer.Add(u"resource", A({TpoNode::Int(0x7FFFFFF0), S(u"kept"), TpoNode::Float(1.0f), A({S(u"nested")})}));
    writer.Add(u"ragdoll", A({TpoNode::Int(-4000)}));
    writer.Add(u"animation_model", A({S(u"not an array")}));
    writer.Add(u"game_sound", TpoNode::String(u"not an array"));
    testsupport::TraceCapture trace;
    EXPECT_EQ(Walk(writer), std::vector<std::u16string>{u"kept"});
    EXPECT_TRUE(trace.Contains("TpoFileResource: element 0 of \"resource\" is no text (type 1); skipped"));
    EXPECT_TRUE(trace.Contains("TpoFileResource: element 3 of \"resource\" is no text (type 0); skipped"));
    EXPECT_TRUE(trace.Contains("TpoFileResource: element 0 of \"ragdoll\" is no text (type 1); skipped"));
    EXPECT_TRUE(trace.Contains("TpoFileResource: first element of \"animation_model\" is no array (type 3); skipped"));
    EXPECT_TRUE(trace.Contains("TpoFileResource: \"game_sound\" is no array (type 3); skipped"));
}

}  // namespace
