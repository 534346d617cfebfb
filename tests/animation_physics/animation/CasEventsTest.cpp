// Animation events of the CAS controller: binding a bundle's lists to the
// clips, finding the events a step crosses, and delivering them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "base/data/AnimationBundle.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using namespace datakit;
using animtest::FakeModel;
using xgl::anm::CASController;
namespace anm = xgl::anm;

struct Delivery {
    std::u16string tag;  // the "tag" parameter, "(null)" for a blob that failed
    uint32_t layer;
    int32_t animation;
    uint64_t user;
};

class Recorder : public anm::AnimationEventCallback {
public:
    explicit Recorder(std::vector<Delivery>* out) : m_out(out) {}
    void Invoke(const tpk::TpoDocument* parameters, const anm::EventInfo* info) override {
        const char16_t* tag = parameters ? parameters->GetString(u"tag") : nullptr;
        m_out->push_back({tag ? tag : u"(null)", info->layer, info->animation, info->user});
    }

private:
    std::vector<Delivery>* m_out;
};

std::vector<uint8_t> Tag(const std::u16string& tag, Endian endian) {
    TpoWriter writer;
    writer.Add(u"tag", TpoNode::String(tag));
    return writer.Write(endian);
}

AnimationEventSpec Event(const std::u16string& name, float frame, Endian endian = Endian::Little) {
    return {name, frame,
            Tag(name + u"@" + std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(frame) % 10)), endian)};
}

// Clip 0 "loop60" loops over 60 frames; clip 1 "once" does not. Layer 0
// plays "loop" (clip 0 at the layer's time), layer 1 "once".
CasSpec EventSpec() {
    CasSpec spec;
    CanmClipSpec loop;
    loop.name = u"loop60";
    loop.flags = 1;
    loop.length = 60;
    CanmClipSpec once = loop;
    once.name = u"once";
    once.flags = 0;
    spec.clips.clips = {loop, once};
    spec.sequences = {{u"loop", {0}}, {u"once", {1}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"loop", 0)}},
                   {u"other", {animtest::SequenceAnimation(u"idle", 1), animtest::SequenceAnimation(u"once", 1)}}};
    return spec;
}

class CasEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = WriteCas(EventSpec());
        ASSERT_TRUE(m_controller.Initialize(m_file.data(), m_file.size(), m_model.map));
        m_recorder = tpk::ut::MakeShared<Recorder>(&m_deliveries);
    }
    void Bind(const std::vector<AnimationEventListSpec>& lists, Endian endian = Endian::Little) {
        m_bundle = WriteAnimationEventBundle(lists, endian);
        ASSERT_TRUE(m_controller.BindEvents(m_bundle.data(), m_bundle.size()));
    }
    // One step of the owner's frame on a layer.
    std::vector<std::u16string> Step(int32_t layer, float step) {
        m_deliveries.clear();
        m_controller.Update(step);
        m_controller.ComputePose(layer);
        m_controller.DispatchEvents();
        std::vector<std::u16string> tags;
        for (const Delivery& d : m_deliveries) tags.push_back(d.tag);
        return tags;
    }

    FakeModel m_model{{u"Root"}};
    std::vector<uint8_t> m_file;
    std::vector<uint8_t> m_bundle;
    CASController m_controller;
    std::vector<Delivery> m_deliveries;
    tpk::ut::SmartPtr<anm::AnimationEventCallback> m_recorder;
};

using Tags = std::vector<std::u16string>;

TEST_F(CasEventsTest, CrossedEventsInOrderAcrossTheLoopEachOnce) {
    Bind({{u"loop60", {Event(u"a", 1), Event(u"b", 3), Event(u"c", 55), Event(u"d", 58), Event(u"e", 59)}}},
         Endian::Big);
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) m_controller.SetEventCallback(name, m_recorder);
    ASSERT_TRUE(m_controller.Play(0, u"loop", 0));
    struct Case {
        float step;
        Tags tags;
    };
    const Case kCases[] = {
        {50.0f, {u"a@1", u"b@3"}},                          // 0 -> 50
        {8.0f, {u"c@5"}},                                   // 50 -> 58: the event at 58 waits
        {5.0f, {u"a@1", u"e@9", u"d@8"}},                   // 58 -> 63 wraps: 1 first, then 59, 58 downward; 3 waits
        {1.0f, {u"b@3"}},                                   // 63 -> 64 (3 -> 4 in the clip)
        {0.0f, {}},                                         // a step of zero length
        {60.0f, {u"a@1", u"b@3", u"e@9", u"d@8", u"c@5"}},  // one whole loop: each once
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(Step(0, c.step), c.tags);
    }
}

TEST_F(CasEventsTest, DispatchDeliversTheQueueWithLayerAnimationAndUserWord) {
    Bind({{u"nothing-like-it", {Event(u"x", 1)}}, {u"once", {Event(u"hit", 2), Event(u"se", 4, Endian::Big)}}});
    // Only the list of a clip that exists is bound.
    ASSERT_EQ(m_controller.GetEventBindings().size(), 2u);
    m_controller.SetEventCallback(u"hit", m_recorder);
    m_controller.SetEventCallback(u"se", m_recorder);
    std::vector<CASController::EventBinding*> se = m_controller.CollectEventBindings(u"se");
    ASSERT_EQ(se.size(), 1u);
    se[0]->user = 77;
    ASSERT_TRUE(m_controller.Play(1, u"once", 0));
    EXPECT_EQ(Step(1, 5.0f), (Tags{u"hit@2", u"se@4"}));
    EXPECT_EQ(m_deliveries[1].layer, 1u);
    EXPECT_EQ(m_deliveries[1].animation, 1);
    EXPECT_EQ(m_deliveries[1].user, 77u);
    EXPECT_EQ(m_deliveries[0].user, 0u);
    // Delivering again without an evaluation delivers the same events.
    m_deliveries.clear();
    m_controller.DispatchEvents();
    EXPECT_EQ(m_deliveries.size(), 2u);
    // The next evaluation empties the queue first.
    EXPECT_EQ(Step(1, 0.5f), Tags{});
}

TEST_F(CasEventsTest, UnknownEventsAreTracedAndBadBlobsDeliverNull) {
    AnimationEventSpec broken{u"hit", 2, {}};  // no parameter blob at all
    Bind({{u"once", {broken, Event(u"stray", 3)}}});
    m_controller.SetEventCallback(u"hit", m_recorder);
    ASSERT_TRUE(m_controller.Play(1, u"once", 0));
    testsupport::TraceCapture trace;
    EXPECT_EQ(Step(1, 5.0f), Tags{u"(null)"});
    EXPECT_TRUE(trace.Contains("CASController::EventCheck( Unknown event : stray)"));
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
}

TEST_F(CasEventsTest, ABundleWhoseEventTablesLieOutsideItBindsNothing) {
    Bind({{u"once", {Event(u"hit", 2)}}});
    ASSERT_EQ(m_controller.GetEventBindings().size(), 1u);
    std::vector<uint8_t> bundle = WriteAnimationEventBundle({{u"once", {Event(u"hit", 2)}}});
    ASSERT_TRUE(mab::SwapEndian(bundle.data(), bundle.size()));
    // Prepared already, so only the event reader's own checks stand between
    // the damaged table offset and a read outside the bundle.
    const int32_t outside = static_cast<int32_t>(bundle.size());
    std::memcpy(&bundle[24], &outside, 4);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_controller.BindEvents(bundle.data(), bundle.size()));
    EXPECT_TRUE(trace.Contains("table outside the bundle"));
    EXPECT_TRUE(m_controller.GetEventBindings().empty());
    ASSERT_TRUE(m_controller.Play(1, u"once", 0));
    EXPECT_EQ(Step(1, 5.0f), Tags{});
}

}  // namespace
