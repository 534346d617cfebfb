// The UI system core's frame: cover marks by input group, when objects go
// live, close and are dropped, broadcast messages to pending and live
// objects, the order of updates and draws (creation order, anchors), broken
// anchor chains, and objects queued from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "UiRig.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ui_core_test {

using uirig::Probe;
using xgs::ui::ObjectHandle;
using xgs::ui::ObjectWeak;
using xgs::ui::UiMessage;

using SystemCoreTest = uirig::UiCoreTest;
using Strings = std::vector<std::string>;

int Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(SystemCoreTest, ACoveringObjectCoversTheLowerObjectsOfItsGroup) {
    struct Spec {
        int32_t layer;
        int32_t group;
        bool covers;
        bool covered;
    };
    struct Case {
        const char* name;
        std::vector<Spec> objects;
    };
    const Case kCases[] = {
        {"group 1 covers groups 1 and -1 below, not 2",
         {{5, 1, true, false}, {3, 1, false, true}, {3, -1, false, true}, {3, 2, false, false}}},
        {"group -1 covers every group below", {{5, -1, true, false}, {3, 1, false, true}, {3, 2, false, true}}},
        {"a covered object covers nothing", {{5, 1, true, false}, {4, -1, true, true}, {3, 2, false, false}}},
        {"higher objects are not covered", {{3, 1, true, false}, {5, 1, false, false}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectWeak> made;
        for (const Spec& spec : c.objects) {
            made.push_back(Make("p", [&](Probe& p) {
                p.SetLayer(spec.layer);
                p.EnableInput(spec.group);
                p.SetCovers(spec.covers);
            }));
        }
        Update();
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            Probe* probe = Of(made[i]);
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->coveredAtUpdate, c.objects[i].covered);
        }
        core.Clear();
    }
}

// It is dropped only in the update pass after its close, so the objects
// below it are still covered in that update and free one update later.
TEST_F(SystemCoreTest, AClosedCovererStillCoversInTheNextPass) {
    ObjectWeak coverer = Make("coverer", [](Probe& p) {
        p.SetLayer(5);
        p.SetCovers(true);
    });
    ObjectWeak below = Make("below");
    Update();
    EXPECT_TRUE(Of(below)->coveredAtUpdate);
    Of(coverer)->RequestClose();
    Update();
    EXPECT_TRUE(Of(below)->coveredAtUpdate);
    EXPECT_TRUE(coverer.Expired());
    Update();
    EXPECT_FALSE(Of(below)->coveredAtUpdate);
}

TEST_F(SystemCoreTest, AnObjectMadeInAnUpdateAnswersAtOnceAndIsUpdatedNextFrame) {
    ObjectWeak child;
    Make("parent", nullptr, [&](Probe&, const xgs::ui::Object::UpdateParam&) {
        if (child.IsEmpty()) child = Make("child", [](Probe& p) { p.kind = 6; });
    });
    Update();
    ASSERT_FALSE(child.IsEmpty());
    EXPECT_EQ(core.PendingCount(), 1u);
    UiMessage query;
    query.target = 6;
    core.SendMessage(xgs::ui::kUiMessageQuery, &query);
    EXPECT_EQ(query.answered, 1);
    EXPECT_EQ(Of(child)->updates, 0);
    Update();
    EXPECT_EQ(Of(child)->updates, 1);
    EXPECT_EQ(journal.updates, (Strings{"parent", "parent", "child"}));
}

TEST_F(SystemCoreTest, CloseNowReachesPendingAndLiveObjectsWhichAreThenDropped) {
    ObjectWeak live = Make("live");
    ObjectWeak other = Make("other", [](Probe& p) { p.kind = 4; });
    Update();
    ObjectWeak pending = Make("pending");
    UiMessage close;
    close.target = 2;
    core.SendMessage(xgs::ui::kUiMessageCloseNow, &close);
    EXPECT_EQ(Of(live)->closes, 1);
    EXPECT_EQ(Of(pending)->closes, 1);
    EXPECT_EQ(Of(other)->closes, 0);
    // Closed live objects hear no more messages; pending ones still do.
    core.SendMessage(xgs::ui::kUiMessageCloseNow, &close);
    EXPECT_EQ(Of(live)->closes, 1);
    // The closed pending object goes live and is dropped in the same update.
    journal.Clear();
    Update();
    EXPECT_TRUE(live.Expired());
    EXPECT_TRUE(pending.Expired());
    EXPECT_EQ(journal.updates, (Strings{"other"}));
}

TEST_F(SystemCoreTest, AnObjectClosedInItsUpdateLocksUntilTheNextUpdateAndFlushDropsAtOnce) {
    ObjectWeak self = Make("self", nullptr, [](Probe& p, const xgs::ui::Object::UpdateParam&) { p.RequestClose(); });
    ObjectWeak flushed = Make("flushed");
    Update();
    EXPECT_TRUE(self.Lock());
    Update();
    EXPECT_FALSE(self.Lock());

    Of(flushed)->RequestClose();
    ObjectWeak later = Make("later");
    core.Flush();
    EXPECT_TRUE(flushed.Expired());
    EXPECT_EQ(core.PendingCount(), 0u);
    ASSERT_EQ(core.LiveObjects().size(), 1u);
    EXPECT_EQ(core.LiveObjects()[0].Get(), Of(later));
}

TEST_F(SystemCoreTest, ClearDropsEverythingWithoutClosing) {
    ObjectWeak live = Make("live");
    Update();
    ObjectWeak pending = Make("pending");
    Probe* a = Of(live);
    a->RequestClose();
    core.Clear();
    EXPECT_TRUE(live.Expired());
    EXPECT_TRUE(pending.Expired());
    EXPECT_EQ(core.PendingCount(), 0u);
    EXPECT_TRUE(core.LiveObjects().empty());
}

// Updates and draws run back to front: equal-layer roots in creation order,
// an anchored object just before its anchor, and by its own place once the
// anchor is gone.
class SystemCoreDrawTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        core.SetDefaultLayer(3);
    }
    void TearDown() override {
        core.Clear();
        xgs::controller::System::DestroyInstance();
        DeviceOn::TearDown();
    }
    ObjectWeak Make(const char* name) {
        Probe::InitParam param;
        param.name = name;
        param.journal = &journal;
        return core.Create<Probe>(param);
    }
    void Frame() {
        journal.Clear();
        core.Update(nullptr, 0.0f);
        Dev().WaitIdle();
    }
    xgs::ui::SystemCore core;
    uirig::Journal journal;
};

TEST_F(SystemCoreDrawTest, RootsKeepCreationOrderAndAnAnchoredObjectGoesJustBeforeItsAnchor) {
    ObjectWeak first = Make("first");
    ObjectWeak second = Make("second");
    Frame();
    EXPECT_EQ(journal.updates, (Strings{"first", "second"}));
    EXPECT_EQ(journal.draws, (Strings{"first", "second"}));

    ObjectWeak anchored = Make("anchored");
    ObjectWeak deeper = Make("deeper");
    dynamic_cast<Probe*>(anchored.Lock().Get())->SetAnchor(first);
    dynamic_cast<Probe*>(deeper.Lock().Get())->SetAnchor(anchored);
    Frame();
    EXPECT_EQ(journal.updates, (Strings{"deeper", "anchored", "first", "second"}));
    EXPECT_EQ(journal.draws, journal.updates);

    dynamic_cast<Probe*>(first.Lock().Get())->RequestClose();
    Frame();  // drops it
    Frame();
    EXPECT_EQ(journal.updates, (Strings{"second", "deeper", "anchored"}));
    EXPECT_EQ(journal.draws, journal.updates);
}

TEST_F(SystemCoreDrawTest, SiblingsAnchoredToOneObjectKeepTheirCreationOrderFrameAfterFrame) {
    ObjectWeak first = Make("first");
    ObjectWeak a = Make("a");
    ObjectWeak b = Make("b");
    ObjectWeak c = Make("c");
    for (const ObjectWeak* sibling : {&a, &b, &c}) dynamic_cast<Probe*>(sibling->Lock().Get())->SetAnchor(first);
    // Each of them passes its anchor, none passes the siblings before it.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_EQ(journal.updates, (Strings{"a", "b", "c", "first"}));
        EXPECT_EQ(journal.draws, journal.updates);
    }
}

TEST_F(SystemCoreDrawTest, AClosedObjectIsNeitherUpdatedNorDrawn) {
    ObjectWeak open = Make("open");
    ObjectWeak closing = Make("closing");
    Frame();
    dynamic_cast<Probe*>(closing.Lock().Get())->RequestClose();
    Frame();
    EXPECT_EQ(journal.updates, (Strings{"open"}));
    EXPECT_EQ(journal.draws, (Strings{"open"}));
}

// A chain that loops, or runs deeper than 65535 anchors, stops where the walk
// gives up: every object is still updated, and the fault is traced once.
TEST_F(SystemCoreTest, ABrokenAnchorChainIsSortedWhereItStopsAndTracedOnce) {
    testsupport::TraceCapture trace;
    ObjectWeak a = Make("a");
    ObjectWeak b = Make("b");
    Of(a)->SetAnchor(b);
    Of(b)->SetAnchor(a);
    for (int i = 0; i < 3; ++i) Update();
    EXPECT_EQ(Of(a)->updates, 3);
    EXPECT_EQ(Of(b)->updates, 3);
    EXPECT_EQ(Count(trace, "an anchor chain loops or runs deeper than 65535"), 1);
    Of(a)->SetAnchor({});
    Update();
    Of(a)->SetAnchor(a);  // anchored to itself
    Update();
    EXPECT_EQ(Count(trace, "an anchor chain loops or runs deeper than 65535"), 2);
    core.Clear();
    Update();  // a sort without a broken chain: the next one is traced again

    // 65536 objects held here, each anchored to the one before; only the
    // last one is in the core. Without the controller system they join no
    // listener list, which would cost a walk of the list for every one.
    xgs::controller::System::DestroyInstance();
    std::vector<ObjectHandle> chain;
    for (int i = 0; i <= 65536; ++i) {
        Probe::InitParam param;
        ObjectHandle holder;
        param.selfHolder = &holder;
        new Probe(param);
        if (!chain.empty()) holder->SetAnchor(chain.back());
        chain.push_back(holder);
    }
    core.AddObject(chain.back());
    Update();
    EXPECT_EQ(dynamic_cast<Probe*>(chain.back().Get())->updates, 1);
    EXPECT_EQ(Count(trace, "an anchor chain loops or runs deeper than 65535"), 3);
    chain.pop_back();
    core.Clear();
    core.AddObject(chain.back());
    Update();  // 65535 deep: within bounds
    EXPECT_EQ(Count(trace, "an anchor chain loops or runs deeper than 65535"), 3);
    core.Clear();
    chain.clear();
    ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
}

// Another thread queues objects while the main thread broadcasts and
// updates; every one ends up live, and hears a message once it is queued.
TEST_F(SystemCoreTest, ObjectsQueuedFromAnotherThreadGoLive) {
    constexpr int kCount = 200;
    std::thread maker([this] {
        for (int i = 0; i < kCount; ++i) {
            Probe::InitParam param;
            param.owner = &core;
            ObjectHandle holder;
            param.selfHolder = &holder;
            new Probe(param);
            core.AddObject(holder);
        }
    });
    UiMessage query;
    query.target = 2;
    for (int i = 0; i < 50; ++i) {
        core.SendMessage(xgs::ui::kUiMessageQuery, &query);
        Update();
    }
    maker.join();
    Update();
    EXPECT_EQ(core.LiveObjects().size(), static_cast<size_t>(kCount));
    EXPECT_EQ(core.PendingCount(), 0u);
}

}  // namespace ui_core_test
