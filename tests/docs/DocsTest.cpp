// The documents a newcomer reads: README.md short enough to read in a few
// minutes, no table cell too long to read in a table, the batch files they
// name the same as those the sample data holds, both ways, and the pages,
// pictures and headings they link there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/CpkAnalyzer.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr size_t kReadmeMaxLines = 150;
constexpr size_t kCellMaxCharacters = 300;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Characters, not bytes: a cell of Japanese text is as long as it reads.
size_t Characters(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct Document {
    std::string name;  // relative to the source root
    std::string text;
};

std::vector<Document> Documents() {
    const std::filesystem::path root = VEXARA_SOURCE_ROOT;
    std::vector<Document> documents{{"README.md", ReadText(root / "README.md")}};
    for (const auto& entry : std::filesystem::directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back({"docs/" + entry.path().filename().string(), ReadText(entry.path())});
    std::sort(documents.begin(), documents.end(), [](const Document& a, const Document& b) { return a.name < b.name; });
    return documents;
}

// The cells of a Markdown table row ("| a | b |"), split at bars outside
// backticks and not escaped.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    bool code = false;
    for (size_t i = 1; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '`') code = !code;
        if (c == '|' && !code && row[i - 1] != '\\') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.empty()) cells.push_back(cell);
    return cells;
}

// The batch files of the sample data: the ".bat" entries below "bat/" of
// its Root.cpk.
std::set<std::string> SampleBatches() {
    testsupport::TempDir folder;
    std::set<std::string> batches;
    if (!testsupport::WriteSampleDataFromCache(folder.Path())) return batches;
    const std::string archive = ReadText(folder.File("Root.cpk"));
    audio::MemoryRange range{reinterpret_cast<const uint8_t*>(archive.data()), archive.size()};
    audio::CpkAnalyzer cpk;
    if (!cpk.MountNow(audio::MemorySource(&range), "Root.cpk", 0)) return batches;
    for (uint32_t row = 0; row < cpk.TocRowCount(); ++row) {
        audio::CpkFileInfo info;
        if (!cpk.FileByIndex(row, &info) || !info.directory || !info.name) continue;
        const std::string name = info.name;
        std::string directory = info.directory;
        std::transform(directory.begin(), directory.end(), directory.begin(), ::tolower);
        if (directory == "bat" && name.size() > 4 && name.compare(name.size() - 4, 4, ".bat") == 0)
            batches.insert(name);
    }
    return batches;
}

TEST(DocsTest, ReadmeIsShort) {
    const std::string readme = ReadText(std::filesystem::path(VEXARA_SOURCE_ROOT) / "README.md");
    ASSERT_FALSE(readme.empty());
    EXPECT_LE(static_cast<size_t>(std::count(readme.begin(), readme.end(), '\n')), kReadmeMaxLines);
}

TEST(DocsTest, NoTableCellIsLongerThanAParagraph) {
    for (const Document& document : Documents()) {
        std::istringstream lines(document.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            if (line.empty() || line[0] != '|') continue;
            for (const std::string& cell : Cells(line))
                EXPECT_LE(Characters(cell), kCellMaxCharacters)
                    << document.name << ":" << number << ": " << cell.substr(0, 80) << "...";
        }
    }
}

TEST(DocsTest, EveryBatchNamedExistsAndEverySampleBatchIsNamed) {
    const std::set<std::string> sample = SampleBatches();
    ASSERT_GT(sample.size(), 20u) << "the sample data's batch files could not be listed";
    // A batch is named as `name.bat` (a console line or a program argument
    // may follow the name inside the backticks).
    const std::regex named(R"(`(?:[^`]*[ /])?([a-z0-9_]+\.bat)\b)");
    std::set<std::string> mentioned;
    for (const Document& document : Documents()) {
        for (std::sregex_iterator it(document.text.begin(), document.text.end(), named), end; it != end; ++it) {
            const std::string batch = (*it)[1].str();
            mentioned.insert(batch);
            EXPECT_TRUE(sample.count(batch)) << document.name << " names " << batch << ", which the sample data lacks";
        }
    }
    for (const std::string& batch : sample) EXPECT_TRUE(mentioned.count(batch)) << batch << " is named in no document";
}

// The anchor a heading's text gets in a rendered document: lower case, the
// punctuation (backticks, colons, full stops) dropped, spaces as hyphens.
std::string Anchor(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

TEST(DocsTest, EveryLinkedDocumentPictureAndAnchorExists) {
    const std::filesystem::path root = VEXARA_SOURCE_ROOT;
    // A document or picture of docs/ named by its path, as a link, an image
    // or in backticks.
    const std::regex file(R"(docs/[A-Za-z0-9_./-]+\.(md|png))");
    const std::regex link(R"(\]\(#([^)]+)\))");
    for (const Document& document : Documents()) {
        for (std::sregex_iterator it(document.text.begin(), document.text.end(), file), end; it != end; ++it)
            EXPECT_TRUE(std::filesystem::is_regular_file(root / it->str()))
                << document.name << " names " << it->str() << ", which is not there";
        std::set<std::string> anchors;
        std::istringstream lines(document.text);
        for (std::string line; std::getline(lines, line);) {
            const size_t hashes = line.find_first_not_of('#');
            if (hashes > 0 && hashes != std::string::npos && line[hashes] == ' ')
                anchors.insert(Anchor(line.substr(hashes + 1)));
        }
        for (std::sregex_iterator it(document.text.begin(), document.text.end(), link), end; it != end; ++it)
            EXPECT_TRUE(anchors.count((*it)[1].str()))
                << document.name << " links #" << (*it)[1].str() << ", a heading it does not have";
    }
}

}  // namespace
