/*
 * Follows the manager's text tables from request to lookup: a table is loaded like other
 * resources, is registered by name and then answers GetText. A language change takes two steps.
 * BeginLanguageChange requests the new table in another system group while the old one keeps
 * answering, and FinishLanguageChange swaps them once the loader has finished. The fixture writes
 * tables for languages 0 and 1, and its host object supplies the current language and is told of a
 * completed switch.
 */
#include "base/resource/TextTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/resource/ResourceFixture.h"

namespace text_table_test {

using datakit::TpoNode;
using datakit::TpoWriter;
using restest::Probe;
using tpk::res::ResourceManager;

// Plays the owner of the language setting. The switched list shows whether and how often the
// manager reported a switch, which the language value alone could not tell.
class LanguageHost : public tpk::res::TextLanguageHost {
public:
    int32_t GetTextLanguage() override { return language; }
    void SetTextLanguage(int32_t value) override {
        switched.push_back(value);
        language = value;
    }
    int32_t language = 0;
    std::vector<int32_t> switched;
};

// Returns bytes instead of writing a file, so a test can damage them or register them straight
// from memory. They are big-endian, like the files of WriteTpo.
std::vector<uint8_t> TableBlob(std::vector<std::pair<std::u16string, TpoNode>> values) {
    TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(datakit::Endian::Big);
}

class TextTableTest : public restest::ResourceFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, as it creates the manager used on the next line. The
        // host is a fixture member and so outlives the manager, which TearDown destroys.
        ResourceFixture::SetUp();
        m_manager->SetTextLanguageHost(&m_host);
        ASSERT_TRUE(m_dir.Write("ETC/TEXTTABLE_STEAM.TXT_TPO",
                                TableBlob({{u"Sys_Hello", TpoNode::String(u"\u3053\u3093\u306b\u3061\u306f")},
                                           {u"Sys_Only_Jp", TpoNode::String(u"jp")}})));
        ASSERT_TRUE(m_dir.Write("ETC/TEXTTABLE_STEAM_EN.TXT_TPO",
                                TableBlob({{u"Sys_Hello", TpoNode::String(u"Hello")}})));
    }
    std::u16string Text(const char16_t* key) {
        const char16_t* text = m_manager->GetText(key);
        EXPECT_NE(text, nullptr);
        // A null has already failed the check above; it is replaced here because a string must not
        // be built from a null pointer.
        return text ? std::u16string(text) : std::u16string(u"<null>");
    }

    LanguageHost m_host;
};

TEST_F(TextTableTest, BaseTableAnswersAndMissingKeyGivesEmptyText) {
    ASSERT_TRUE(m_manager->RequestTextTable(0));
    m_manager->Flush();
    EXPECT_TRUE(m_manager->HasResource(u"app:/etc/TextTable_steam.txt_tpo", 1, 0));
    EXPECT_EQ(Text(u"Sys_Hello"), u"\u3053\u3093\u306b\u3061\u306f");
    testsupport::TraceCapture trace;
    EXPECT_EQ(Text(u"missing"), u"");
    EXPECT_TRUE(trace.Contains("ResourceManager::GetText( error key string.  \"missing\")"));
    // A null key is accepted and gives empty text, just like an unknown one.
    EXPECT_EQ(Text(nullptr), u"");
}

// Between Begin and Finish both tables are registered and lookups still go to the old one,
// although GetTextSystemGroup already names the new group, 2. Finish drops group 1 with its table
// and tells the host. Nothing falls back to the old language afterwards: Sys_Only_Jp is not in the
// new table, so it becomes empty.
TEST_F(TextTableTest, LanguageChangeKeepsOldTextsUntilFinished) {
    m_manager->RequestTextTable(0);
    m_manager->Flush();
    EXPECT_FALSE(m_manager->FinishLanguageChange());  // no change under way
    EXPECT_FALSE(m_manager->BeginLanguageChange(0));  // already current
    EXPECT_FALSE(m_manager->BeginLanguageChange(3));  // no table

    ASSERT_TRUE(m_manager->BeginLanguageChange(1));
    EXPECT_FALSE(m_manager->BeginLanguageChange(2));  // one change at a time
    m_manager->Flush();
    EXPECT_EQ(m_manager->TextTableCount(), 2u);
    EXPECT_EQ(Text(u"Sys_Hello"), u"\u3053\u3093\u306b\u3061\u306f");
    EXPECT_EQ(m_manager->GetTextSystemGroup(), 2);
    EXPECT_TRUE(m_host.switched.empty());

    ASSERT_TRUE(m_manager->FinishLanguageChange());
    EXPECT_EQ(Text(u"Sys_Hello"), u"Hello");
    EXPECT_EQ(Text(u"Sys_Only_Jp"), u"");
    EXPECT_EQ(m_manager->TextTableCount(), 1u);
    EXPECT_FALSE(m_manager->HasResource(u"app:/etc/TextTable_steam.txt_tpo", 1, 0));
    EXPECT_EQ(m_host.switched, std::vector<int32_t>{1});
    EXPECT_FALSE(m_manager->IsLanguageChanging());
}

TEST_F(TextTableTest, WithoutAHostTheFirstTableNamesTheLanguageSoChangingBackKeepsItsTexts) {
    // With no host to ask, the manager has to remember the language itself: 0 from the first table
    // requested, then 1 from the finished change. Asking for the language already in use is
    // refused and leaves its table in place.
    m_manager->SetTextLanguageHost(nullptr);
    m_manager->RequestTextTable(0);
    m_manager->Flush();
    // The start-up language again: nothing to change, the table stays.
    EXPECT_FALSE(m_manager->BeginLanguageChange(0));
    EXPECT_EQ(Text(u"Sys_Hello"), u"\u3053\u3093\u306b\u3061\u306f");
    ASSERT_TRUE(m_manager->BeginLanguageChange(1));
    m_manager->Flush();
    ASSERT_TRUE(m_manager->FinishLanguageChange());
    EXPECT_EQ(Text(u"Sys_Hello"), u"Hello");
    EXPECT_FALSE(m_manager->BeginLanguageChange(1));
    EXPECT_EQ(Text(u"Sys_Hello"), u"Hello");
}

// Requests are served in order, so once the probe is entered both text tables are in and only
// busy.probe keeps the loader occupied. False here means try again later: the change stays open
// and both tables remain. A table that failed to load also makes Finish return false, but that
// ends the change.
TEST_F(TextTableTest, FinishWaitsWhileTheLoaderIsBusy) {
    m_manager->RequestTextTable(0);
    ASSERT_TRUE(m_manager->BeginLanguageChange(1));
    Probe::Get().gated.store(true);
    m_manager->RequestLoad(u"app:/busy.probe", 4, 0);
    ASSERT_TRUE(Probe::Get().entered.Wait());
    EXPECT_FALSE(m_manager->FinishLanguageChange());
    EXPECT_TRUE(m_manager->IsLanguageChanging());
    EXPECT_EQ(m_manager->TextTableCount(), 2u);
    Probe::Get().gate.Set();
    m_manager->Flush();
    EXPECT_TRUE(m_manager->FinishLanguageChange());
}

TEST_F(TextTableTest, ATableThatDoesNotLoadKeepsTheOldLanguageAndTexts) {
    std::vector<uint8_t> invalid = TableBlob({{u"Sys_Hello", TpoNode::String(u"broken")}});
    invalid[0] ^= 0xFF;
    struct Case {
        const char* name;
        int32_t language;
        const std::vector<uint8_t>* file;  // null: no file
    };
    // The order matters: the first case needs language 2 to have no file, and the second writes
    // one that stays in the folder.
    const Case kCases[] = {{"missing", 2, nullptr}, {"no parameter file", 2, &invalid}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            ASSERT_TRUE(m_dir.Write("ETC/TEXTTABLE_STEAM_CN.TXT_TPO", *c.file));
        }
        m_manager->RequestTextTable(0);
        m_manager->Flush();
        // Remembered because Begin moves the text group on, and a failed change has to put it
        // back.
        const int32_t group = m_manager->GetTextSystemGroup();
        ASSERT_TRUE(m_manager->BeginLanguageChange(c.language));
        m_manager->Flush();
        testsupport::TraceCapture trace;
        EXPECT_FALSE(m_manager->FinishLanguageChange());
        EXPECT_TRUE(trace.Contains("app:/etc/TextTable_steam_cn.txt_tpo did not load; language 0 stays"));
        EXPECT_FALSE(m_manager->IsLanguageChanging());
        EXPECT_EQ(m_manager->GetTextSystemGroup(), group);
        EXPECT_EQ(m_manager->GetTextLanguage(), 0);
        EXPECT_TRUE(m_host.switched.empty());
        EXPECT_EQ(Text(u"Sys_Hello"), u"\u3053\u3093\u306b\u3061\u306f");
        EXPECT_EQ(m_manager->TextTableCount(), 1u);
        // The next change goes ahead as usual.
        ASSERT_TRUE(m_manager->BeginLanguageChange(1));
        m_manager->Flush();
        ASSERT_TRUE(m_manager->FinishLanguageChange());
        EXPECT_EQ(Text(u"Sys_Hello"), u"Hello");
        // Undoes the finished change for the next pass, which again expects language 0, an empty
        // list and a single table.
        m_host.language = 0;
        m_host.switched.clear();
        m_manager->FreeGroup(m_manager->GetTextSystemGroup());
    }
}

// Tables are searched newest first, and a key missing from the front one is looked up in the next.
// The add-on therefore overrides Sys_Hello while Sys_Only_Jp still comes from the base table. A
// name can be registered only once, and taking the add-on out brings the base text back.
TEST_F(TextTableTest, RegistrationRulesAndLookupOrder) {
    m_manager->RequestTextTable(0);
    m_manager->Flush();
    // An add-on registered after the base table goes in front of it.
    std::vector<uint8_t> addon = TableBlob({{u"Sys_Hello", TpoNode::String(u"addon")}});
    const tpk::fs::PathKey addonName(u"addon:/text.txt_tpo");
    ASSERT_TRUE(m_manager->RegisterTextTable(addonName, addon.data(), addon.size()));
    EXPECT_EQ(Text(u"Sys_Hello"), u"addon");
    EXPECT_EQ(Text(u"Sys_Only_Jp"), u"jp");

    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_manager->RegisterTextTable(addonName, addon.data(), addon.size()));
    EXPECT_TRUE(trace.Contains("ResourceManager::RegisterTextTable( \xe7\x99\xbb\xe9\x8c\xb2\xe6\xb8\x88\xe3\x81\xbf:"
                               "ADDON:\\TEXT.TXT_TPO)"));
    EXPECT_TRUE(m_manager->UnregisterTextTable(addonName));
    EXPECT_FALSE(m_manager->UnregisterTextTable(addonName));
    EXPECT_EQ(Text(u"Sys_Hello"), u"\u3053\u3093\u306b\u3061\u306f");

    // The same table requested in a second group is refused and not recorded.
    m_manager->RequestLoad(u"app:/etc/TextTable_steam.txt_tpo", 0, 0);
    m_manager->Flush();
    EXPECT_FALSE(m_manager->HasResource(u"app:/etc/TextTable_steam.txt_tpo", 0, 0));
    EXPECT_EQ(m_manager->TextTableCount(), 1u);
}

// Registration accepts a table whose bytes are damaged, absent or hold a number, and the lookup
// then answers with empty text. No base table is requested, so the answers can come only from
// these three.
TEST_F(TextTableTest, BadTablesNeverGiveNull) {
    std::vector<uint8_t> invalid = TableBlob({{u"Sys_Hello", TpoNode::String(u"x")}});
    invalid[0] ^= 0xFF;
    std::vector<uint8_t> odd = TableBlob({{u"Sys_Number", TpoNode::Int(12)}});
    testsupport::TraceCapture trace;
    EXPECT_TRUE(m_manager->RegisterTextTable(tpk::fs::PathKey(u"a.txt_tpo"), invalid.data(), invalid.size()));
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));
    EXPECT_TRUE(m_manager->RegisterTextTable(tpk::fs::PathKey(u"b.txt_tpo"), odd.data(), odd.size()));
    EXPECT_TRUE(m_manager->RegisterTextTable(tpk::fs::PathKey(u"c.txt_tpo"), nullptr, 0));
    EXPECT_EQ(Text(u"Sys_Hello"), u"");
    EXPECT_EQ(Text(u"Sys_Number"), u"");
    EXPECT_TRUE(trace.Contains("ResourceManager::GetText( key \"Sys_Number\" of B.TXT_TPO is no text)"));
}

// No group is freed here: destroying the manager must by itself unregister the table and give back
// its cached file. The capture starts just before that, so texts traced while loading cannot
// satisfy the check.
TEST_F(TextTableTest, TablesUnregisterWhenTheManagerGoes) {
    m_manager->RequestTextTable(0);
    m_manager->Flush();
    testsupport::TraceCapture trace;
    ResourceManager::DestroyInstance();
    m_manager = nullptr;
    EXPECT_TRUE(trace.Contains("APP:\\ETC\\TEXTTABLE_STEAM.TXT_TPO:APP:\\ETC\\TEXTTABLE_STEAM.TXT_TPO\n"));
    EXPECT_EQ(tpk::fs::FileBufferCacheBase::Instance().ReferenceCount(u"app:/etc/TextTable_steam.txt_tpo"), 0);
}

}  // namespace text_table_test
