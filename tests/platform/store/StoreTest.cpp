#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace store = pal::store;

class StoreTest : public ::testing::Test {
protected:
    void TearDown() override { store::Shutdown(); }
};

TEST_F(StoreTest, StartupTakesTheIdentityFromSettings) {
    struct Case {
        const char* name;
        store::Settings settings;
        bool started;
        uint64_t id;  // 0: derived from the name, only checked non-zero
        const char* language;
        const char* whyNot;  // the reason a refused start gives
    };
    const char* const kBadId = "\"; it must be a whole number from 1 to 18446744073709551615";
    const Case kCases[] = {
        {"defaults", {}, true, 0, "english", ""},
        {"id and name", {"123", "Alice", "japanese"}, true, 123, "japanese", ""},
        {"largest id", {"18446744073709551615", "A", "tchinese"}, true, 18446744073709551615ull, "tchinese", ""},
        {"id beyond 64 bits", {"18446744073709551616", "A", ""}, false, 0, "", "\"18446744073709551616"},
        {"id zero", {"0", "A", ""}, false, 0, "", "VEXARA_STORE_USER_ID is \"0"},
        {"id with a sign", {"-5", "A", ""}, false, 0, "", "\"-5"},
        {"id with letters", {"12ab", "A", ""}, false, 0, "", "\"12ab"},
        {"unknown language", {"", "A", "french"}, false, 0, "",
         "VEXARA_STORE_LANGUAGE is \"french\"; the accepted values are japanese, english, tchinese"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string whyNot;
        EXPECT_EQ(store::Startup(c.settings, &whyNot), c.started);
        EXPECT_EQ(store::IsStarted(), c.started);
        EXPECT_NE(whyNot.find(c.whyNot), std::string::npos) << whyNot;
        if (c.started) {
            EXPECT_EQ(whyNot, "");
        } else if (!c.settings.userId.empty()) {
            EXPECT_NE(whyNot.find(kBadId), std::string::npos) << whyNot;
        }
        if (c.started) {
            if (c.id) EXPECT_EQ(store::GetUserId(), c.id);
            else EXPECT_NE(store::GetUserId(), 0u);
            if (!c.settings.userName.empty()) EXPECT_EQ(store::GetUserName(), c.settings.userName);
            else EXPECT_FALSE(store::GetUserName().empty());
            EXPECT_EQ(store::GetGameLanguage(), c.language);
        }
        store::Shutdown();
    }
}

TEST_F(StoreTest, DerivedIdIsStablePerName) {
    ASSERT_TRUE(store::Startup({"", "Alice", ""}));
    const uint64_t alice = store::GetUserId();
    store::Shutdown();
    ASSERT_TRUE(store::Startup({"", "Alice", ""}));
    EXPECT_EQ(store::GetUserId(), alice);
    store::Shutdown();
    ASSERT_TRUE(store::Startup({"", "Bob", ""}));
    EXPECT_NE(store::GetUserId(), alice);
}

TEST_F(StoreTest, SecondStartupFailsAndKeepsTheFirstIdentity) {
    ASSERT_TRUE(store::Startup({"7", "A", ""}));
    EXPECT_FALSE(store::Startup({"8", "B", ""}));
    EXPECT_EQ(store::GetUserId(), 7u);
}

struct Log {
    std::vector<std::string> entries;
    static void Record(void* self, int32_t kind, const void* data, uint32_t size) {
        static_cast<Log*>(self)->entries.push_back(std::to_string(kind) + ":" +
                                                    std::string(static_cast<const char*>(data), size));
    }
};

TEST_F(StoreTest, PostedResultsWaitForRunCallbacksAndKeepTheirOrder) {
    ASSERT_TRUE(store::Startup({}));
    Log a, b;
    store::RegisterCallback(1, &Log::Record, &a);
    store::RegisterCallback(2, &Log::Record, &b);
    std::thread poster([] {
        store::PostCallback(1, "x", 1);
        store::PostCallback(2, "yy", 2);
        store::PostCallback(1, "z", 1);
    });
    poster.join();
    EXPECT_TRUE(a.entries.empty());
    store::RunCallbacks();
    EXPECT_EQ(a.entries, (std::vector<std::string>{"1:x", "1:z"}));
    EXPECT_EQ(b.entries, (std::vector<std::string>{"2:yy"}));
    store::RunCallbacks();
    EXPECT_EQ(a.entries.size(), 2u);
}

struct Unregisterer {
    uint32_t other = 0;
    int calls = 0;
    static void Callback(void* self, int32_t, const void*, uint32_t) {
        auto* u = static_cast<Unregisterer*>(self);
        ++u->calls;
        store::UnregisterCallback(u->other);
    }
};

TEST_F(StoreTest, ACallbackUnregisteredDuringDeliveryIsNotCalled) {
    ASSERT_TRUE(store::Startup({}));
    Unregisterer first;
    Log second;
    store::RegisterCallback(3, &Unregisterer::Callback, &first);
    first.other = store::RegisterCallback(3, &Log::Record, &second);
    store::PostCallback(3, "q", 1);
    store::RunCallbacks();
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(second.entries.empty());
}

TEST_F(StoreTest, NothingIsQueuedWhileTheClientIsDown) {
    Log a;
    store::PostCallback(1, "early", 5);
    ASSERT_TRUE(store::Startup({}));
    store::RegisterCallback(1, &Log::Record, &a);
    store::RunCallbacks();
    EXPECT_TRUE(a.entries.empty());
}

}  // namespace
