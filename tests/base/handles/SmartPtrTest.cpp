/*
 * Pins the ownership rules of the handle classes: counted strong and weak pointers, a reference to
 * an interface with its own Release, and a singleton base. Strong and weak handles to one object
 * share a block of counts; the object dies with the last strong handle, while the block stays
 * until the last weak one goes. The tests watch this through the counts and through a global tally
 * of destructor calls, which has to be zeroed before each measurement.
 */
#include "base/handles/SmartPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/handles/ComRef.h"
#include "base/handles/Singleton.h"

namespace {

std::atomic<int> g_deleted{0};

// The virtual destructor lets a handle to the base delete a derived object, and it makes the type
// polymorphic, which the dynamic casts below need.
struct Counted {
    virtual ~Counted() { g_deleted.fetch_add(1); }
    int value = 7;
};
struct Derived : Counted {
    int extra = 9;
};
// A sibling of Derived, used as a cast target that has to fail although both share the base.
struct Other : Counted {};

class SmartPtrTest : public ::testing::Test {
protected:
    void SetUp() override { g_deleted = 0; }
};

TEST_F(SmartPtrTest, CountsFollowCopiesAndWeakHandles) {
    tpk::ut::SmartPtr<Counted> a(new Counted);
    EXPECT_EQ(a.StrongCount(), 1);
    EXPECT_EQ(a.WeakCount(), 1);
    tpk::ut::SmartPtr<Counted> b(a);
    EXPECT_EQ(a.StrongCount(), 2);
    // The weak count includes strong handles too, so two strong ones read 2 here and the weak
    // handle below brings it to 3.
    EXPECT_EQ(a.WeakCount(), 2);
    tpk::ut::WeakPtr<Counted> w(a);
    EXPECT_EQ(a.WeakCount(), 3);
    EXPECT_EQ(a.StrongCount(), 2);
    b.Reset();
    EXPECT_EQ(a.StrongCount(), 1);
    EXPECT_EQ(a.WeakCount(), 2);
    EXPECT_EQ(g_deleted.load(), 0);
}

TEST_F(SmartPtrTest, LastStrongReleaseWithWeakAliveDeletesObjectKeepsBlock) {
    tpk::ut::WeakPtr<Counted> w;
    {
        tpk::ut::SmartPtr<Counted> a(new Counted);
        w = tpk::ut::WeakPtr<Counted>(a);
    }
    EXPECT_EQ(g_deleted.load(), 1);
    EXPECT_EQ(w.StrongCount(), 0);
    // The object is gone, but w still holds the block, which is why the counts can be read at all.
    EXPECT_EQ(w.WeakCount(), 1);
    EXPECT_TRUE(w.Expired());
    tpk::ut::SmartPtr<Counted> locked = w.Lock();
    EXPECT_FALSE(locked);
    // A failed lock leaves the counts as they were.
    EXPECT_EQ(w.StrongCount(), 0);
    EXPECT_EQ(w.WeakCount(), 1);
    w.Reset();  // frees the block (ASan reports a leak otherwise)
    EXPECT_TRUE(w.IsEmpty());
}

TEST_F(SmartPtrTest, ResetIsIdempotentAndEmptyHandlesAreHarmless) {
    tpk::ut::SmartPtr<Counted> empty;
    empty.Reset();
    empty.Reset();
    tpk::ut::SmartPtr<Counted> a(new Counted);
    a.Reset();
    a.Reset();
    EXPECT_EQ(g_deleted.load(), 1);
    tpk::ut::SmartPtr<Counted> copyOfEmpty(empty);
    EXPECT_FALSE(copyOfEmpty);
    tpk::ut::WeakPtr<Counted> weakOfEmpty(empty);
    EXPECT_TRUE(weakOfEmpty.IsEmpty());
    EXPECT_FALSE(weakOfEmpty.Lock());
}

TEST_F(SmartPtrTest, LockAndCastsShareTheBlock) {
    tpk::ut::SmartPtr<Derived> d(new Derived);
    tpk::ut::SmartPtr<Counted> base(d);
    EXPECT_EQ(d.StrongCount(), 2);
    tpk::ut::WeakPtr<Counted> w(base);
    auto asDerived = w.LockAs<Derived>();
    ASSERT_TRUE(asDerived);
    EXPECT_EQ(asDerived->extra, 9);
    // The object is a Derived, so the cast yields an empty handle and must give back the strong
    // reference it took while locking.
    EXPECT_FALSE(w.LockAs<Other>());
    auto cast = tpk::ut::DynamicPointerCast<Derived>(base);
    ASSERT_TRUE(cast);
    // The four owners are d, base, asDerived and cast; the failed casts around this line add none.
    EXPECT_EQ(d.StrongCount(), 4);
    EXPECT_FALSE(tpk::ut::DynamicPointerCast<Other>(base));
    EXPECT_EQ(d.StrongCount(), 4);
}

TEST_F(SmartPtrTest, ConcurrentCopiesLocksAndResetsDeleteExactlyOnce) {
    for (int round = 0; round < 50; ++round) {
        g_deleted = 0;
        // Held by pointer so that both reset threads act on the very same handle rather than on
        // copies.
        auto* shared = new tpk::ut::SmartPtr<Counted>(new Counted);
        tpk::ut::WeakPtr<Counted> weak(*shared);
        std::atomic<bool> go{false};
        auto worker = [&] {
            // Workers spin until the flag is set, so that their locking overlaps with the resets
            // instead of finishing before them.
            while (!go.load()) {
            }
            for (int i = 0; i < 200; ++i) {
                tpk::ut::SmartPtr<Counted> locked = weak.Lock();
                // Either outcome is valid, depending on whether the resets came first; a handle
                // that was obtained has to keep the object alive while it is read.
                if (locked) {
                    tpk::ut::SmartPtr<Counted> copy(locked);
                    EXPECT_EQ(copy->value, 7);
                }
                tpk::ut::WeakPtr<Counted> w2(weak);
                w2.Reset();
            }
        };
        std::thread t1(worker), t2(worker);
        go = true;
        // Two threads racing to reset one handle release one reference.
        std::thread r1([&] { shared->Reset(); });
        std::thread r2([&] { shared->Reset(); });
        r1.join();
        r2.join();
        t1.join();
        t2.join();
        // Checked only after all four joins, since a worker's locked handle may be the last owner
        // and delete the object after both resets have returned.
        EXPECT_EQ(g_deleted.load(), 1);
        EXPECT_FALSE(weak.Lock());
        delete shared;
    }
}

// A list whose links live inside the objects they keep alive.
struct Node : Counted {
    explicit Node(int v) { value = v; }
    tpk::ut::SmartPtr<Node> next;
};

TEST_F(SmartPtrTest, AssignmentFromInsideTheReleasedObjectKeepsTheSource) {
    using Head = tpk::ut::SmartPtr<Node>;
    using Base = tpk::ut::SmartPtr<Counted>;
    struct Case {
        const char* name;
        // Moves the head to its second node; returns the node's value.
        int (*advance)(Head& head, Base& base);
    };
    const Case kCases[] = {
        {"copy", [](Head& head, Base&) { head = head->next; return head->value; }},
        {"move", [](Head& head, Base&) { head = std::move(head->next); return head->value; }},
        {"Assign", [](Head& head, Base&) { head.Assign(head->next); return head->value; }},
        {"converting", [](Head& head, Base& base) {
             base = head;
             head.Reset();
             // base is now the sole owner of the first node, and the source of this assignment
             // lies inside that node. The cast is needed because base only knows the Counted part,
             // which has no link.
             base = static_cast<Node*>(base.Get())->next;
             return base->value;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_deleted = 0;
        Head head(new Node(1));
        head->next = Head(new Node(2));
        head->next->next = Head(new Node(3));
        Base base;
        // The first node held the only reference to the second: if it went
        // first, its link would be read from freed memory (ASan) and the
        // second node would be gone too.
        EXPECT_EQ(c.advance(head, base), 2);
        EXPECT_EQ(g_deleted.load(), 1);
        // The survivor must have one owner: the link in the deleted first node has given up its
        // reference. Only the converting case leaves its result in base.
        EXPECT_EQ(base ? base.StrongCount() : head.StrongCount(), 1);
        head.Reset();
        base.Reset();
        // Releasing the second node destroys its link, which takes the third node with it.
        EXPECT_EQ(g_deleted.load(), 3);
    }
}

struct FakeInterface {
    int* releases;
    void Release() { ++*releases; }
};

// The interface has nothing but Release, so the count shows each reference given up. Reset forgets
// the pointer, which makes the second call do nothing; the attached one is released by the
// destructor at the end of the scope, giving 2.
TEST(ComRefTest, ResetReleasesOnce) {
    int releases = 0;
    FakeInterface iface{&releases};
    {
        tpk::ut::ComRef<FakeInterface> ref(&iface);
        ref.Reset();
        ref.Reset();
        EXPECT_EQ(releases, 1);
        ref.Attach(&iface);
    }
    EXPECT_EQ(releases, 2);
}

struct Manager : tpk::ut::Singleton<Manager> {
    static inline int s_alive = 0;
    Manager() { ++s_alive; }
    ~Manager() override { --s_alive; }
};

TEST(SingletonTest, CreateReplacesAndDestroyClears) {
    Manager* first = Manager::CreateInstance();
    ASSERT_NE(first, nullptr);
    // Creating again destroys the previous instance, so first dangles from here on and only one
    // object is alive.
    Manager* second = Manager::CreateInstance();
    EXPECT_EQ(Manager::GetInstance(), second);
    EXPECT_EQ(Manager::s_alive, 1);
    Manager::DestroyInstance();
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_EQ(Manager::s_alive, 0);
    Manager::DestroyInstance();
}

}  // namespace
