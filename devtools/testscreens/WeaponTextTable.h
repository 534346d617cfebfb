#pragma once
// The weapon text file of the developer's select screens: the parameter
// document that the game data's "WeaponText" entry names, whose node
// "text_table" holds one row per weapon of the weapon table with six texts:
// name and description in Japanese (columns 0 and 1), English (2 and 3) and
// Chinese (4 and 5). Rows and columns are looked up with bounds checks: a
// row or column the table lacks reads as an empty text.
//
// Owned by the screen that opened it (the file stays in the file cache while
// the table holds it). Opened and read on the main thread; the texts it
// returns are copies.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"

namespace testscreens {

class WeaponTextTable {
public:
    enum class State {
        kMissing,     // no path, or no file at the path: "File not found[%ls]\n"
        kUnreadable,  // the file cannot be read or is no parameter document
        kLoaded,
    };

    WeaponTextTable() = default;
    ~WeaponTextTable();
    WeaponTextTable(const WeaponTextTable&) = delete;
    WeaponTextTable& operator=(const WeaponTextTable&) = delete;

    // The file the game data names (kMissing without game data). Traces
    // "File not found[%ls]\n" for a missing file and
    // "%ls TPOファイルの読み込み失敗" for one that cannot be read.
    State Open();
    State Open(const char16_t* path);

    bool IsLoaded() const { return m_state == State::kLoaded; }
    State GetState() const { return m_state; }
    const std::u16string& GetPath() const { return m_path; }
    // Rows of "text_table" (0 when the document has none).
    int32_t RowCount() const;

    // The name and the description of the weapon in the text language (0
    // Japanese, 1 English, 2 Chinese; other values read as 0); empty when
    // the table lacks the row or the column.
    std::u16string Name(int32_t weapon, int32_t language) const;
    std::u16string Description(int32_t weapon, int32_t language) const;

private:
    std::u16string Cell(int32_t weapon, int32_t column) const;
    void Release();

    State m_state = State::kMissing;
    std::u16string m_path;
    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    const tpk::TpoValue* m_rows = nullptr;
};

// The text with every span from a "<" to the next ">" taken out, both
// included; a "<" with no ">" after it stays ("A<b>C<d" gives "AC<d").
std::u16string StripTagSpans(std::u16string_view text);

// The text of a key in the loaded text tables; empty for a null or unknown
// key or without a resource manager.
std::u16string LookUpText(const char16_t* key);

}  // namespace testscreens
