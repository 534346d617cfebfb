/*
 * Checks how scene objects treat update bits, removal, rider links and message delivery. Objects
 * made through the system start out pending, and a Step call makes them live and carries out
 * queued removals, so several tests call Step(0) just to settle that state without running a world
 * step. The tests then read the result from the object, the pass lists, the shared log, or a flag
 * that the destructor sets, since a destroyed object can no longer be asked.
 */
#include "SceneRig.h"

namespace scenetest {
namespace {

using Flags = SceneObject::UpdateFlags;

class SceneObjectTest : public SceneTest {};

TEST_F(SceneObjectTest, RefusedAiActivationLeavesEveryRequestedBit) {
    struct Case {
        const char* name;
        uint8_t before;
        uint8_t request;
    };
    const Case kCases[] = {
        {"ai alone", 0, Flags::AiUpdate},
        {"ai with update and front", 0, Flags::AiUpdate | Flags::Update | Flags::Front},
        {"ai on top of safe", Flags::SafeUpdate, Flags::AiUpdate | Flags::PreUpdate},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestObject::InitParam param;
        param.log = &m_log;
        param.aiActivate = false;
        param.flags = c.before;
        auto* object = static_cast<TestObject*>(m_system->CreateSceneObject(nullptr, Factory(), param));
        ASSERT_NE(object, nullptr);
        // OnAiActivate returns false here, and the refusal drops the whole request, not just the
        // AI bit. In the second case Update and Front are refused as well, so the flags stay 0.
        object->EnableUpdates(c.request);
        EXPECT_EQ(object->GetRequestedFlags(), c.before);
        m_system->BeginScene();
        m_system->Step(1);
        EXPECT_EQ(m_system->PassList(3).Count(), 0u);
        EXPECT_EQ(m_system->PassList(2).Count(), 0u);
        // Ends the scene so that the next case starts without this case's object.
        m_system->EndScene();
    }
}

TEST_F(SceneObjectTest, RemoveTwiceCallsOnRemoveOnceAndDestroysOnce) {
    bool destroyed = false;
    TestObject::InitParam param;
    param.log = &m_log;
    param.destroyed = &destroyed;
    m_system->BeginScene();
    auto* object = m_system->CreateSceneObject(nullptr, Factory(), param);
    m_system->Step(0);
    ASSERT_EQ(m_system->LiveObjects().size(), 1u);
    object->Remove();
    // The object is still valid after the first call because destruction waits for the next Step.
    // The second call must not log another removal.
    object->Remove();
    EXPECT_EQ(m_log.Count("obj.remove"), 1u);
    EXPECT_TRUE(object->IsRemoving());
    // An object that is being removed accepts no new bits, so it can't return to a pass list.
    object->EnableUpdates(Flags::All);
    EXPECT_EQ(object->GetRequestedFlags(), 0);
    m_system->Step(0);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(m_system->LiveObjects().empty());
}

TEST_F(SceneObjectTest, DisableAllClearsFrontAndBitsAboveTheMask) {
    TestObject* object = Create("a", Flags::Front | Flags::Update);
    ASSERT_NE(object, nullptr);
    // Front is kept among the requested flags beside the pass bits, so disabling All has to leave
    // 0 and not just drop Update.
    object->DisableUpdates(Flags::All);
    EXPECT_EQ(object->GetRequestedFlags(), 0);
}

TEST_F(SceneObjectTest, DestroyingEitherSideDetachesTheOther) {
    bool carrierGone = false;
    bool riderGone = false;
    TestObject::InitParam carrierParam;
    carrierParam.destroyed = &carrierGone;
    TestObject::InitParam riderParam;
    riderParam.destroyed = &riderGone;
    m_system->BeginScene();
    SceneObject* carrier = m_system->CreateSceneObject(nullptr, Factory(), carrierParam);
    SceneObject* rider = m_system->CreateSceneObject(nullptr, Factory(), riderParam);
    SceneObject* second = Create("second");
    carrier->AddRider(rider);
    carrier->AddRider(second);
    m_system->Step(0);

    // The carrier goes first: both riders are left riding nothing.
    auto riderHandle = rider->LockSelf();
    auto secondHandle = second->LockSelf();
    // Queued directly and not through Remove(), which would mark the riders as removing too. Here
    // they have to outlive their carrier.
    m_system->QueueRemoval(carrier->LockSelf());
    m_system->Step(0);
    ASSERT_TRUE(carrierGone);
    EXPECT_EQ(rider->GetCarrier(), nullptr);
    EXPECT_EQ(second->GetCarrier(), nullptr);

    // A rider goes first: its carrier forgets it.
    SceneObject* next = Create("next");
    m_system->Step(0);
    next->AddRider(rider);
    next->AddRider(second);
    // Let go first, so that this handle doesn't hold the rider when the step is due to destroy it.
    riderHandle.Reset();
    m_system->QueueRemoval(rider->LockSelf());
    m_system->Step(0);
    ASSERT_TRUE(riderGone);
    ASSERT_EQ(next->GetRiders().Count(), 1u);
    EXPECT_EQ(next->GetRiders()[0], second);
}

TEST_F(SceneObjectTest, AddRiderMovesARiderFromItsOldCarrier) {
    SceneObject* first = Create("first");
    SceneObject* second = Create("second");
    SceneObject* rider = Create("rider");
    first->AddRider(rider);
    second->AddRider(rider);
    EXPECT_EQ(rider->GetCarrier(), second);
    EXPECT_EQ(first->GetRiders().Count(), 0u);
    EXPECT_EQ(second->GetRiders().Count(), 1u);
    // The move has already taken the rider off the first carrier, so there is nothing left to
    // remove.
    EXPECT_FALSE(first->RemoveRider(rider));
    // The same through the queued attachment.
    m_system->RequestAttachRider(rider->LockSelf(), first->LockSelf());
    // Sorting applies the queued attachment. The request names the rider first and the carrier
    // second, the reverse of how AddRider reads.
    m_system->SortUpdateLists();
    EXPECT_EQ(rider->GetCarrier(), first);
    EXPECT_EQ(second->GetRiders().Count(), 0u);
}

TEST_F(SceneObjectTest, RemovingACarrierRemovesRidersRecursivelyButKeepsThemAttached) {
    SceneObject* ship = Create("ship");
    SceneObject* cargo = Create("cargo");
    SceneObject* crate = Create("crate");
    ship->AddRider(cargo);
    cargo->AddRider(crate);
    ship->Remove();
    EXPECT_TRUE(cargo->IsRemoving());
    EXPECT_TRUE(crate->IsRemoving());
    // Removal spreads down the chain from ship to cargo to crate, but the links between them stay
    // in place while they wait to be destroyed.
    EXPECT_EQ(crate->GetCarrier(), cargo);
    EXPECT_EQ(m_log.With("crate.remove").size(), 1u);
}

TEST_F(SceneObjectTest, ThreeStepDeliveryPassesRewrittenValues) {
    // OnPreMessage gets the code and data by reference, so its changes reach the two later hooks.
    // Code 7 arrives as 8 in both, and the null data arrives as the address of marker, which makes
    // OnMessage return true.
    class Rewriter : public SceneObject {
    public:
        using InitParam = SceneObject::InitParamBase;
        explicit Rewriter(InitParam& param) : SceneObject(param) {}
        void OnPreMessage(uint32_t& code, void*& data) override {
            code += 1;
            data = &marker;
        }
        bool OnMessage(uint32_t code, void* data) override {
            seen = code;
            return data == &marker;
        }
        void OnPostMessage(uint32_t code, void*) override { post = code; }
        int marker = 0;
        uint32_t seen = 0;
        uint32_t post = 0;
    };
    SceneObject::InitParamBase param;
    xgs::game::SceneObjectHandle handle;
    // The constructor stores the object's own handle here and then nulls the pointer in the
    // parameters.
    param.selfHolder = &handle;
    auto* object = new Rewriter(param);
    ASSERT_EQ(handle.Get(), object);
    EXPECT_EQ(param.selfHolder, nullptr);
    EXPECT_TRUE(object->DeliverMessage(7, nullptr));
    EXPECT_EQ(object->seen, 8u);
    EXPECT_EQ(object->post, 8u);
}

}  // namespace
}  // namespace scenetest
