/*
 * Checks that a manager given a login name makes two users, reports both to its listeners in the
 * first update only, and lets listeners be removed before or during that round. Heard and
 * SelfRemover pass their own address to AddListener and get it back as the void pointer, so each
 * test reads the results from its locals. The last test turns braced GUID text into the form that
 * IsIdForm accepts.
 */
#include "framework/app/SigninManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Lower-case hexadecimal in the groups 8-4-4-4-12.
bool IsIdForm(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        // The hyphen places follow from the group lengths: 8, then 8+1+4 = 13, 18 and 23, leaving
        // 12 digits up to 36. Upper-case digits fail.
        const bool ok = (i == 8 || i == 13 || i == 18 || i == 23) ? c == '-'
                                                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!ok) return false;
    }
    return true;
}

using xgs::user::SigninManager;
using xgs::user::SigninUser;

struct Heard {
    std::vector<std::u16string> names;
    static void Callback(SigninUser* user, void* self) { static_cast<Heard*>(self)->names.push_back(user->name); }
};

TEST(SigninManagerTest, TwoUsersNamedAfterTheLoginWithDistinctIds) {
    SigninManager* m = SigninManager::CreateInstance(u"Alice");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetUser(0).name, u"Alice");
    EXPECT_EQ(m->GetUser(1).name, u"Alice-1");
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(IsIdForm(m->GetUser(i).id)) << m->GetUser(i).id;
        EXPECT_EQ(m->GetUser(i).status[0], 0);
        EXPECT_EQ(m->GetUser(i).status[1], 0);
    }
    EXPECT_NE(m->GetUser(0).id, m->GetUser(1).id);
    SigninManager::DestroyInstance();
}

TEST(SigninManagerTest, ListenersHearEachUserOnceInTheFirstFrameOnly) {
    SigninManager m(u"Alice");
    Heard early, late;
    m.AddListener(&Heard::Callback, &early);
    m.Update();
    EXPECT_EQ(early.names, (std::vector<std::u16string>{u"Alice", u"Alice-1"}));
    // Added after the first update has told both users, this listener hears nothing from the next
    // two: registration has to come before the first Update.
    m.AddListener(&Heard::Callback, &late);
    m.Update();
    m.Update();
    EXPECT_TRUE(late.names.empty());
    EXPECT_EQ(early.names.size(), 2u);
    EXPECT_EQ(m.GetUser(0).changeBits, 0);
}

TEST(SigninManagerTest, RemoveListenerDropsEveryEntryOfThatCallback) {
    SigninManager m(u"Bob");
    Heard a, b;
    m.AddListener(&Heard::Callback, &a);
    m.AddListener(&Heard::Callback, &b);
    // Removal takes only the function, so both entries go although their objects differ.
    m.RemoveListener(&Heard::Callback);
    m.Update();
    EXPECT_TRUE(a.names.empty());
    EXPECT_TRUE(b.names.empty());
}

// A listener that removes itself while being told: the walk goes on with the
// list as it was, and the next user is not told to it again.
struct SelfRemover {
    SigninManager* manager;
    int calls = 0;
    static void Callback(SigninUser*, void* self) {
        auto* s = static_cast<SelfRemover*>(self);
        ++s->calls;
        s->manager->RemoveListener(&SelfRemover::Callback);
    }
};

TEST(SigninManagerTest, ListenerMayRemoveItselfWhileBeingTold) {
    SigninManager m(u"Carol");
    SelfRemover r{&m};
    Heard other;
    m.AddListener(&SelfRemover::Callback, &r);
    m.AddListener(&Heard::Callback, &other);
    m.Update();
    // With two users, one call shows the removal took effect before the second; the other
    // listener's two names show its entry was not skipped.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(other.names.size(), 2u);
}

TEST(SigninManagerTest, GuidTextToId) {
    struct Case {
        const char* name;
        const char* text;
        const char* id;
    };
    // The three malformed texts are 38 characters long, like a valid braced GUID, so a length
    // check alone would not refuse them.
    const Case kCases[] = {
        {"upper case to lower", "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"},
        {"no braces", "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D00", ""},
        {"a hyphen out of place", "{0A1B2C3D4-E5F-6A7B-8C9D-0E1F2A3B4C5D}", ""},
        {"not hexadecimal", "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5G}", ""},
        {"empty", "", ""},
    };
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xgs::platform::SigninManager_Impl::GuidToId(c.text), c.id);
    }
    EXPECT_TRUE(trace.Contains("is not a GUID"));
}

}  // namespace
