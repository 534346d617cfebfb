// The UI object model: a new object's handles and listener, which objects
// receive input by layer and group, creation by name (unknown names,
// replaced factories, factories and allocations that fail) and typed locks.
#include <gtest/gtest.h>

#include <new>

#include "UiRig.h"
#include "tests/support/TestSupport.h"

namespace ui_object_test {

using uirig::Probe;
using xgs::ui::LockAs;
using xgs::ui::Object;
using xgs::ui::ObjectWeak;
namespace controller = xgs::controller;

using ObjectTest = uirig::UiCoreTest;

// No Update runs here, so these are the values an object has before its first frame. Layer 3
// reappears as the listener's priority, and group -1, meaning all groups, as a mask with every bit
// set. The listener is registered already, but its kNever mode keeps input away.
TEST_F(ObjectTest, ANewObjectIsHeldOnlyByThePendingListAndTakesNoInput) {
    ObjectWeak made = Make("a");
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(core.PendingCount(), 1u);
    // The pending handle's share and the object's own weak handle, plus ours.
    EXPECT_EQ(made.StrongCount(), 1);
    EXPECT_EQ(made.WeakCount(), 3);
    Probe* probe = Of(made);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetFlags(), 0u);
    EXPECT_EQ(probe->GetLayer(), 3);
    EXPECT_EQ(probe->GetInputGroup(), -1);
    EXPECT_EQ(probe->GetOwner(), &core);
    const controller::InputListener& listener = probe->GetListener();
    EXPECT_EQ(listener.priority, 3u);
    EXPECT_EQ(listener.mask, 0xFFFFFFFFu);
    EXPECT_EQ(listener.mode, controller::InputListener::kNever);
    EXPECT_EQ(listener.registered, 1);
}

// Who receives: `active` per object, in creation order.
TEST_F(ObjectTest, InputGoesToTheHigherLayerOrTheLaterOneOfAGroup) {
    struct Spec {
        int32_t layer;
        int32_t group;  // -2: input never enabled
        bool active;
    };
    struct Case {
        const char* name;
        std::vector<Spec> objects;
    };
    // Objects compete only where their groups overlap. Groups 0 and 1 do not, so both objects are
    // active. Group -1 covers all groups, so in the last row layer 4 takes input from the layer 3
    // object in group 1.
    const Case kCases[] = {
        {"a fresh object, alone", {{3, -2, false}}},
        {"one group: the higher layer", {{4, 0, true}, {3, 0, false}}},
        {"one group, equal layers: the later one", {{3, 0, false}, {3, 0, true}}},
        {"groups 0 and 1: both", {{3, 0, true}, {3, 1, true}}},
        {"all groups over group 1", {{3, 1, false}, {4, -1, true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectWeak> made;
        for (const Spec& spec : c.objects) {
            made.push_back(Make("p", [&](Probe& p) {
                p.SetLayer(spec.layer);
                if (spec.group != -2) p.EnableInput(spec.group);
            }));
        }
        // The outcome is read after one update, once all objects of the case exist, because a
        // later object can take input from an earlier one.
        Update();
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            Probe* probe = Of(made[i]);
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->lastActive, c.objects[i].active ? &input : nullptr);
        }
        // Objects left from one case would compete with those of the next, so the core is emptied
        // between them.
        core.Clear();
    }
}

TEST_F(ObjectTest, DisabledInputAndABadGroupFallBack) {
    testsupport::TraceCapture trace;
    // Group 32 has no bit in a 32-bit mask, so it falls back to -1. Input stays enabled all the
    // same, as the update below shows.
    ObjectWeak made = Make("a", [](Probe& p) { p.EnableInput(32); });
    Probe* probe = Of(made);
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(trace.Contains("EnableInput( no input group 32 : all groups )"));
    EXPECT_EQ(probe->GetInputGroup(), -1);
    EXPECT_EQ(probe->GetListener().mask, 0xFFFFFFFFu);
    Update();
    EXPECT_EQ(probe->lastActive, &input);
    probe->DisableInput();
    Update();
    EXPECT_EQ(probe->lastActive, nullptr);
    EXPECT_EQ(probe->GetFlags() & Object::kInput, 0u);
}

// Adds nothing but a type of its own, which lets a typed lock tell which of two factories made the
// object.
class Named : public Probe {
public:
    using Probe::Probe;
};

// Stands in for a registered class under a chosen name. The name pointer is stored without a copy,
// so it must outlive the factory, as string literals do. A requested failure and a failed nothrow
// allocation both come back as null.
template <typename T>
class Factory final : public xgs::ui::ObjectFactoryBase {
public:
    explicit Factory(const char16_t* name, bool fail = false) : m_name(name), m_fail(fail) {}
    const char16_t* GetName() const override { return m_name; }
    Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return m_fail ? nullptr : new (std::nothrow) T(param);
    }

private:
    const char16_t* m_name;
    bool m_fail;
};

TEST_F(ObjectTest, ANameRegisteredTwiceMakesTheLaterClass) {
    core.Factories().Register(tpk::ut::MakeShared<Factory<Probe>>(u"ui_probe"));
    core.Factories().Register(tpk::ut::MakeShared<Factory<Named>>(u"ui_probe"));
    xgs::ui::ObjectInitParamBase param;
    ObjectWeak made = core.CreateObject(u"ui_probe", param);
    // CreateObject writes to the caller's parameter: the owner stays set afterwards, while
    // selfHolder is null again when the call returns.
    EXPECT_EQ(param.owner, &core);
    EXPECT_EQ(param.selfHolder, nullptr);
    const auto named = LockAs<Named>(made);
    EXPECT_TRUE(named);
    // Another class: the object is there, the cast is not.
    const auto other = LockAs<xgs::ui::ScreenObject>(made);
    EXPECT_TRUE(other.handle);
    // A factory is not a UI object at all, so the cast gives null while the handle still holds the
    // object. A caller must therefore check the object pointer, since a valid handle alone does
    // not prove the type.
    const auto wrong = LockAs<Factory<Probe>>(made);
    EXPECT_TRUE(wrong.handle);
    EXPECT_EQ(wrong.object, nullptr);
    EXPECT_EQ(core.PendingCount(), 1u);
}

// Never has memory: its creation fails as an allocation would.
class Unmade : public Probe {
public:
    using Probe::Probe;
    // A nothrow new of this class finds this operator first. As it is noexcept, a null result
    // skips the constructor and becomes the value of the new expression.
    static void* operator new(size_t, const std::nothrow_t&) noexcept { return nullptr; }
    // Frees nothing, because the operator above never hands out memory.
    static void operator delete(void*) {}
};

TEST_F(ObjectTest, CreationThatMakesNothingGivesAnEmptyHandleAndQueuesNothing) {
    testsupport::TraceCapture trace;
    core.Factories().Register(tpk::ut::MakeShared<Factory<Probe>>(u"ui_fails", true));
    struct Case {
        const char* name;
        std::function<ObjectWeak()> create;
        const char* traced;
    };
    const Case kCases[] = {
        {"unknown name",
         [&] {
             xgs::ui::ObjectInitParamBase param;
             return core.CreateObject(u"ui_nothing", param);
         },
         "CreateObject( unknown name : ui_nothing)"},
        {"factory out of memory",
         [&] {
             xgs::ui::ObjectInitParamBase param;
             return core.CreateObject(u"ui_fails", param);
         },
         "nothing made : ui_fails)"},
        {"typed creation out of memory", [&] { return core.Create<Unmade>(); }, "nothing made : SystemCore::Create)"},
    };
    // One trace capture serves all the rows, which works because each expected text names its own
    // source. The pending count is checked after each row, so a failed creation that queued an
    // empty entry is caught at its own case.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.create().IsEmpty());
        EXPECT_TRUE(trace.Contains(c.traced));
        EXPECT_EQ(core.PendingCount(), 0u);
    }
}

}  // namespace ui_object_test
