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
    const char* const kBadId =
        "\"; it must be a whole number from 1 to 4294967295 (an account number) or an individual store id";
    const Case kCases[] = {
        {"defaults", {}, true, 0, "english", ""},
        {"account and name", {"123", "Alice", "japanese"}, true, 0x011000010000007Bull, "japanese", ""},
        {"largest account", {"4294967295", "A", "tchinese"}, true, 0x01100001FFFFFFFFull, "tchinese", ""},
        {"whole individual id", {"76561197960265733", "A", ""}, true, 0x0110000100000005ull, "english", ""},
        {"beyond 32 bits, no individual id", {"4294967296", "A", ""}, false, 0, "", "\"4294967296"},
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
            if (c.id) {
                EXPECT_EQ(store::GetUserId(), c.id);
            }
            EXPECT_TRUE(store::IsValidStoreId(store::GetUserId()));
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

TEST_F(StoreTest, LegacyIdIsWhatEarlierBuildsTook) {
    struct Case {
        const char* name;
        store::Settings settings;
        uint64_t id;
        uint64_t legacy;
    };
    // 64-bit FNV-1a of "a" is 0xAF63DC4C8601EC8C; its halves folded give the
    // account number.
    const Case kCases[] = {
        {"name hash", {"", "a", ""}, store::kIndividualIdBase | 0x296230C0, 0xAF63DC4C8601EC8Cull},
        {"account number", {"123", "a", ""}, store::kIndividualIdBase | 123, 123},
        {"whole individual id", {"76561197960265733", "a", ""}, 76561197960265733ull, 76561197960265733ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store::Startup(c.settings));
        EXPECT_EQ(store::GetUserId(), c.id);
        EXPECT_EQ(store::GetLegacyUserId(), c.legacy);
        store::Shutdown();
    }
}

TEST_F(StoreTest, SecondStartupFailsAndKeepsTheFirstIdentity) {
    ASSERT_TRUE(store::Startup({"7", "A", ""}));
    EXPECT_FALSE(store::Startup({"8", "B", ""}));
    EXPECT_EQ(store::GetUserId(), store::kIndividualIdBase | 7);
}

uint64_t Id(uint64_t universe, uint64_t type, uint64_t instance, uint64_t account) {
    return universe << 56 | type << 52 | instance << 32 | account;
}

TEST(StoreIdTest, ValidityRule) {
    struct Case {
        const char* name;
        uint64_t id;
        bool valid;
    };
    const Case kCases[] = {
        {"individual", Id(1, 1, 1, 5), true},
        {"the first user", 0x0110000100000001ull, true},
        {"account type 0", Id(1, 0, 1, 5), false},
        {"account type 11", Id(1, 11, 0, 5), false},
        {"universe 0", Id(0, 1, 1, 5), false},
        {"universe 4", Id(4, 8, 0, 0), true},
        {"universe 5", Id(5, 8, 0, 0), false},
        {"individual without account", Id(1, 1, 1, 0), false},
        {"individual instance 4", Id(1, 1, 4, 5), true},
        {"individual instance 5", Id(1, 1, 5, 5), false},
        {"clan instance 0", Id(1, 7, 0, 5), true},
        {"clan instance 1", Id(1, 7, 1, 5), false},
        {"clan without account", Id(1, 7, 0, 0), false},
        {"game server without account", Id(1, 3, 0, 0), false},
        {"game server", Id(1, 3, 0, 9), true},
        {"chat without account", Id(1, 8, 0, 0), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store::IsValidStoreId(c.id), c.valid);
    }
}

TEST_F(StoreTest, MalformedNetworkSettingsStopTheStartAndNameTheSetting) {
    struct Case {
        const char* name;
        void (*change)(store::Settings&);
        const char* whyNot;
    };
    const Case kCases[] = {
        {"bind no address", [](store::Settings& s) { s.bind = "127.0.0"; },
         "VEXARA_STORE_BIND is \"127.0.0\"; it must be an IPv4 address"},
        {"port beyond 65535", [](store::Settings& s) { s.port = "65536"; },
         "VEXARA_STORE_PORT is \"65536\"; it must be a whole number from 0 to 65535"},
        {"port with letters", [](store::Settings& s) { s.port = "47x"; }, "VEXARA_STORE_PORT is \"47x\""},
        {"wait of 0 ms", [](store::Settings& s) { s.wait = "0"; },
         "VEXARA_STORE_WAIT_MS is \"0\"; it must be a whole number from 1 to 600000"},
        {"loss above 1", [](store::Settings& s) { s.loss = "1.5"; },
         "VEXARA_STORE_LOSS is \"1.5\"; it must be a number from 0 to 1"},
        {"loss not a number", [](store::Settings& s) { s.loss = "half"; }, "VEXARA_STORE_LOSS is \"half\""},
        {"seed beyond 32 bits", [](store::Settings& s) { s.lossSeed = "4294967296"; },
         "VEXARA_STORE_LOSS_SEED is \"4294967296\"; it must be a whole number from 0 to 4294967295"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        store::Settings settings;
        c.change(settings);
        std::string whyNot;
        EXPECT_FALSE(store::Startup(settings, &whyNot));
        EXPECT_FALSE(store::IsStarted());
        EXPECT_NE(whyNot.find(c.whyNot), std::string::npos) << whyNot;
    }
    // The edges themselves start, and the persona name goes through the
    // encoder, cut to 32 bytes without splitting a two-byte character.
    store::Settings edges;
    edges.port = "0";
    edges.loss = "1";
    edges.lossSeed = "0";
    edges.userName = std::string(31, 'a');
    edges.encodeName = [](const std::string& name) { return name + "\x82\xA0"; };
    ASSERT_TRUE(store::Startup(edges));
    EXPECT_EQ(store::GetPersonaName(), std::string(31, 'a'));
    EXPECT_EQ(store::GetPersonaNameOf(store::GetUserId()), std::string(31, 'a'));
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
