/*
 * Opens the weapon text document and serves its cells as strings, beside two free text helpers.
 * Open drops what an earlier call held before it sets path and state, and m_rows is set only once
 * the document is attached. Name and Description turn a language into a column for Cell, where a
 * null at any step ends as an empty string.
 */
#include "devtools/testscreens/WeaponTextTable.h"

#include "base/fs/IoBase.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"

namespace testscreens {

WeaponTextTable::~WeaponTextTable() { Release(); }

// m_rows points into the document and the document into the file's bytes, so the readers go before
// what they read. Path and state stay as they were; Open sets both itself.
void WeaponTextTable::Release() {
    m_rows = nullptr;
    m_document.Detach();
    m_file.Release();
}

WeaponTextTable::State WeaponTextTable::Open() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return Open(data ? data->GetTable().package.document.GetString(u"WeaponText") : nullptr);
}

WeaponTextTable::State WeaponTextTable::Open(const char16_t* path) {
    Release();
    m_path = path ? path : u"";
    if (m_path.empty() || !tpk::fs::FileExists(tpk::fs::PathKey(m_path.c_str()).Text())) {
        tpk::DebugPrint(u"File not found[%ls]\n", m_path.c_str());
        m_state = State::kMissing;
        return m_state;
    }
    if (!m_file.Open(tpk::fs::PathKey(m_path.c_str())) || !m_file.Data() || m_file.Size() == 0 ||
        !m_document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        tpk::DebugPrint(u"%ls TPOファイルの読み込み失敗", m_path.c_str());
        Release();
        m_state = State::kUnreadable;
        return m_state;
    }
    // A document without this node still counts as loaded: m_rows is null, RowCount gives 0 and
    // the texts are empty.
    m_rows = m_document.FindValue(u"text_table");
    m_state = State::kLoaded;
    return m_state;
}

int32_t WeaponTextTable::RowCount() const { return m_rows ? m_rows->GetArrayCount() : 0; }

std::u16string WeaponTextTable::Cell(int32_t weapon, int32_t column) const {
    const tpk::TpoValue* row = m_rows ? m_rows->GetElement(weapon) : nullptr;
    const tpk::TpoValue* cell = row ? row->GetElement(column) : nullptr;
    const char16_t* text = cell ? cell->GetString() : nullptr;
    return text ? text : u"";
}

namespace {

int32_t WeaponTextLanguage(int32_t language) { return language >= 0 && language <= 2 ? language : 0; }

}  // namespace

std::u16string WeaponTextTable::Name(int32_t weapon, int32_t language) const {
    // Two columns per language: language 2 reads its name from column 4 and its description from
    // column 5, and language 7 falls back to columns 0 and 1.
    return Cell(weapon, 2 * WeaponTextLanguage(language));
}

std::u16string WeaponTextTable::Description(int32_t weapon, int32_t language) const {
    return Cell(weapon, 2 * WeaponTextLanguage(language) + 1);
}

std::u16string StripTagSpans(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(u'<', at);
        // Without a "<" the npos passes on to close, so one test below ends the loop for either
        // missing sign. In "A<b>C<d" the first round appends "A" and goes on at 4, the second
        // appends the rest, "C<d".
        const size_t close = open == std::u16string_view::npos ? open : text.find(u'>', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        at = close + 1;
    }
    return out;
}

std::u16string LookUpText(const char16_t* key) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    const char16_t* text = key && resources ? resources->GetText(key) : nullptr;
    return text ? text : u"";
}

}  // namespace testscreens
