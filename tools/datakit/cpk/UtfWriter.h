#pragma once
// Writer of "@UTF" binary tables for tests, fuzz seeds and sample data:
// columns with per-row cells, constants or no storage, a deduplicated string
// pool and a blob pool. Single-threaded; the caller owns the writer.
#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

// One cell or constant. `type` is the column type code it is written as.
struct UtfCell {
    uint64_t u64 = 0;
    uint64_t u64b = 0;        // second half of a 16-byte value
    std::string str;
    bool noString = false;    // write string offset 0
    std::vector<uint8_t> blob;

    static UtfCell Int(uint64_t v) { UtfCell c; c.u64 = v; return c; }
    static UtfCell Float(float v);
    static UtfCell Str(std::string s) { UtfCell c; c.str = std::move(s); return c; }
    static UtfCell NoStr() { UtfCell c; c.noString = true; return c; }
    static UtfCell Blob(std::vector<uint8_t> b) { UtfCell c; c.blob = std::move(b); return c; }
    static UtfCell Pair(uint64_t first, uint64_t second) { UtfCell c; c.u64 = first; c.u64b = second; return c; }
};

enum class UtfStorage { Zero, Constant, PerRow };

class UtfWriter {
public:
    explicit UtfWriter(std::string tableName) : m_name(std::move(tableName)) {}

    // An empty name writes a column without the name flag. Returns its index.
    int AddColumn(const std::string& name, uint8_t type, UtfStorage storage = UtfStorage::PerRow,
                  UtfCell constant = {});
    // Raw flags byte (type in the low bits), for tables the helpers above
    // cannot describe.
    int AddColumnFlags(const std::string& name, uint8_t flags, UtfCell constant = {});
    // One cell per column, in column order; cells of columns without
    // per-row storage are ignored.
    void AddRow(std::vector<UtfCell> cells) { m_rows.push_back(std::move(cells)); }

    std::vector<uint8_t> Build() const;

private:
    struct Column {
        std::string name;
        uint8_t flags;
        UtfCell constant;
    };
    std::string m_name;
    std::vector<Column> m_columns;
    std::vector<std::vector<UtfCell>> m_rows;
};

}  // namespace datakit
