#include "script/host/ScriptSourceScanner.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace scripthost {
namespace {

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Overwrites [begin, end) with spaces, keeping line breaks.
void Blank(std::string& text, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        if (text[i] != '\n' && text[i] != '\r') text[i] = ' ';
    }
}

// The index just past a comment or string starting at `at`, or `at` when
// none starts there. An unclosed one runs to the end of the text; a plain
// string also ends at its line break, as the engine reads it.
size_t SkipCommentOrString(const std::string& text, size_t at) {
    const size_t n = text.size();
    const char c = text[at];
    if (c == '/' && at + 1 < n && text[at + 1] == '/') {
        const size_t end = text.find('\n', at + 2);
        return end == std::string::npos ? n : end;
    }
    if (c == '/' && at + 1 < n && text[at + 1] == '*') {
        const size_t end = text.find("*/", at + 2);
        return end == std::string::npos ? n : end + 2;
    }
    if (c == '"' && at + 2 < n && text[at + 1] == '"' && text[at + 2] == '"') {
        const size_t end = text.find("\"\"\"", at + 3);
        return end == std::string::npos ? n : end + 3;
    }
    if (c == '"' || c == '\'') {
        size_t i = at + 1;
        while (i < n && text[i] != c && text[i] != '\n') i += (text[i] == '\\' && i + 1 < n) ? 2 : 1;
        return i < n && text[i] == c ? i + 1 : std::min(i, n);
    }
    return at;
}

int RowOf(const std::string& text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

bool FailScan(ScriptSourceScan& scan, const std::string& text, size_t at, const char* what) {
    scan.error = what;
    scan.errorRow = RowOf(text, at);
    return false;
}

// The index of the ']' closing the '[' at `at`, or npos.
size_t MatchingBracket(const std::string& text, size_t at) {
    size_t depth = 0;
    for (size_t i = at; i < text.size();) {
        const size_t skipped = SkipCommentOrString(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (text[i] == '[') ++depth;
        else if (text[i] == ']' && --depth == 0) return i;
        ++i;
    }
    return std::string::npos;
}

}  // namespace

bool ScanScriptSource(std::string& text, ScriptSourceScan& scan) {
    scan = {};
    const size_t n = text.size();
    // What came last, to tell a declaration's metadata from an index.
    enum class Last { Start, Semicolon, Open, Close, Metadata, Other };
    Last last = Last::Start;
    // Braces of namespaces, classes and interfaces hold declarations; every
    // other brace (a function, an initialiser list, an enum, a property)
    // and everything inside it does not.
    size_t declarationDepth = 0;
    size_t otherDepth = 0;
    bool bodyIsDeclarations = false;
    // An unclosed '[' where a declaration starts leaves text the compiler
    // refuses; later brackets are not searched again, which keeps the scan
    // linear.
    bool unclosedBracket = false;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const size_t skipped = SkipCommentOrString(text, i);
        if (skipped != i) {
            if (text[i] != '/') last = Last::Other;
            i = skipped;
            continue;
        }
        if (IsIdentifierStart(c)) {
            size_t end = i + 1;
            while (end < n && IsIdentifierChar(text[end])) ++end;
            const std::string_view word(text.data() + i, end - i);
            if (otherDepth == 0 && (word == "class" || word == "interface" || word == "namespace"))
                bodyIsDeclarations = true;
            last = Last::Other;
            i = end;
            continue;
        }
        if (c == '#') {
            size_t word = i + 1;
            while (word < n && (text[word] == ' ' || text[word] == '\t')) ++word;
            size_t wordEnd = word;
            while (wordEnd < n && IsIdentifierChar(text[wordEnd])) ++wordEnd;
            if (std::string_view(text.data() + word, wordEnd - word) == "include") {
                size_t quote = wordEnd;
                while (quote < n && (text[quote] == ' ' || text[quote] == '\t')) ++quote;
                if (quote >= n || (text[quote] != '"' && text[quote] != '\''))
                    return FailScan(scan, text, i, "#include without a quoted file name");
                const size_t close = text.find_first_of(std::string{text[quote], '\n'}, quote + 1);
                if (close == std::string::npos || text[close] != text[quote])
                    return FailScan(scan, text, i, "#include file name not closed on its line");
                if (close == quote + 1) return FailScan(scan, text, i, "#include with an empty file name");
                scan.includes.emplace_back(text, quote + 1, close - quote - 1);
                Blank(text, i, close + 1);
                i = close + 1;
                continue;
            }
            // Other directives are left for the compiler to refuse.
            last = Last::Other;
            ++i;
            continue;
        }
        switch (c) {
        case '[': {
            const bool declarationStart = last == Last::Start || last == Last::Semicolon || last == Last::Open ||
                                          last == Last::Close || last == Last::Metadata;
            const size_t close = otherDepth == 0 && declarationStart && !unclosedBracket ? MatchingBracket(text, i)
                                                                                          : std::string::npos;
            if (otherDepth == 0 && declarationStart && close == std::string::npos) unclosedBracket = true;
            if (close != std::string::npos) {
                Blank(text, i, close + 1);
                last = Last::Metadata;
                i = close + 1;
                continue;
            }
            last = Last::Other;
            break;
        }
        case '{':
            if (otherDepth == 0 && bodyIsDeclarations) ++declarationDepth;
            else ++otherDepth;
            bodyIsDeclarations = false;
            last = Last::Open;
            break;
        case '}':
            if (otherDepth > 0) --otherDepth;
            else if (declarationDepth > 0) --declarationDepth;
            bodyIsDeclarations = false;
            last = Last::Close;
            break;
        case ';':
            bodyIsDeclarations = false;
            last = Last::Semicolon;
            break;
        default:
            last = Last::Other;
            break;
        }
        ++i;
    }
    return true;
}

}  // namespace scripthost
