/*
 * Turns assembly source text into a little-endian bytecode image, reporting the first error with
 * its line number. The text becomes token lines, from which constants, named strings and imports
 * are gathered. The code is then laid out twice: the first pass records label and function
 * offsets, and the second resolves jumps against them. Both passes must therefore produce the same
 * byte counts. At the end the header, function table, import table, code and string pool are
 * joined, and offsets counted from the code start become image offsets where the format wants
 * them. State builds up in the assembler object, so one object serves one source.
 */
#include "tools/datakit/bvm/BvmAssembler.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/text/Utf.h"
#include "script/bvm/Instruction.h"
#include "script/bvm/Process.h"
#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

namespace {

using bvm::OperandKind;

// Number and Float tokens carry their value in number or real and leave text empty. Code that
// looks at text must therefore check kind first, or accept that an empty string matches no name.
struct Token {
    enum Kind { Word, Number, Float, Text, Comma } kind = Word;
    std::string text;      // Word: as written; Text: UTF-8 contents
    int64_t number = 0;
    double real = 0.0;
};

// Number counts from 1 and includes blank and comment lines, so messages match the source. Lines
// without tokens are not stored, which is why later passes read tokens[0] unchecked.
struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// codeOffset counts from the code start, not from the image start, and goes into the function
// table in that form.
struct Function {
    std::string name;
    uint32_t codeOffset = 0;
    int32_t argCount = 0;
};

// The position in m_imports is both the CALLX operand and the row in the image's import table, so
// this list must keep its order once filled.
struct Import {
    std::string module;
    std::string function;
};

// The cast matters: passing a negative char to the ctype functions is undefined, and bytes above
// 127 are negative where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The dot is part of a word so that an operation and its mode suffix, such as jmp.3, arrive as one
// token for Instruction to split.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Applied to operations, type spellings and service names, which makes those case-insensitive.
// Labels, constants, strings and imports are looked up as written.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Holds the state shared by the steps of Run. A failed step leaves its message in m_out.error and
// the image empty.
class Assembler {
public:
    BvmAssembly Run(std::string_view source);

private:
    // Keeps only the first message, so an outer caller may add its own Fail after an inner one
    // without hiding the more exact cause. The result is false so that callers can return it
    // directly.
    bool Fail(int line, const std::string& message) {
        if (m_out.error.empty()) m_out.error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool Tokenize(std::string_view source);
    bool Collect();
    // Both passes build the code bytes from the start. The emit flag decides whether definitions
    // are recorded (false) or label operands are resolved and range-checked (true).
    bool Layout(bool emit);
    bool Instruction(const Line& line, size_t first, bool emit);
    bool Directive(const Line& line, size_t first, bool emit);
    std::optional<int64_t> Constant(const Token& token) const;
    // Returns a byte offset from the pool start. Equal texts share one entry, so the second pass
    // gets the same offsets as the first and adds nothing.
    uint32_t Intern(const std::u16string& text);
    bool Integer(const Line& line, size_t index, int64_t* value);

    BvmAssembly m_out;
    std::vector<Line> m_lines;
    // Filled in source order by Collect, so a .equ may use a constant defined above it but not one
    // below. Code may use a constant anywhere.
    std::map<std::string, int64_t> m_equ;
    std::map<std::string, uint32_t> m_strings;  // .string name -> pool offset
    std::map<std::string, uint32_t> m_importIndex;
    std::vector<Import> m_imports;
    std::vector<Function> m_functions;
    // Function names live here beside plain labels, which is what lets a CALL name a function. One
    // name therefore cannot serve as both.
    std::map<std::string, uint32_t> m_codeLabels;  // offset from the code start
    std::u16string m_pool;
    std::string m_module = "main";
    uint32_t m_flags = 0;
    uint32_t m_globals = 0;
    uint32_t m_stack = 256;
    uint32_t m_locals = 64;
    // Code offset of the initializer; -1 means no .init was seen, as 0 is a valid offset.
    int64_t m_init = -1;
    ByteWriter m_code{Endian::Little};
};

bool Assembler::Tokenize(std::string_view source) {
    int number = 0;
    size_t pos = 0;
    // The test is <= so that an empty source or a trailing newline still yields one empty line;
    // the break at the end of the body stops the loop.
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        const std::string_view text = source.substr(pos, end - pos);
        ++number;
        Line line;
        line.number = number;
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            // A semicolon within quotes does not reach this test, because the string branch
            // consumes the whole text first.
            if (c == ';') break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            Token token;
            if (c == ',') {
                token.kind = Token::Comma;
                ++i;
            } else if (c == '"') {
                token.kind = Token::Text;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char d = text[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\\' && i < text.size()) {
                        const char e = text[i++];
                        if (e == 'n') token.text.push_back('\n');
                        else if (e == 't') token.text.push_back('\t');
                        else if (e == '0') token.text.push_back('\0');
                        else if (e == 'u' && i + 4 <= text.size()) {
                            const std::string hex(text.substr(i, 4));
                            char* stop = nullptr;
                            const unsigned long code = std::strtoul(hex.c_str(), &stop, 16);
                            if (stop != hex.c_str() + 4) return Fail(number, "bad \\u escape");
                            token.text += tpk::text::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code)));
                            i += 4;
                        } else token.text.push_back(e);
                    } else {
                        token.text.push_back(d);
                    }
                }
                if (!closed) return Fail(number, "unterminated string");
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
                size_t j = i + 1;
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.'))
                    ++j;
                const std::string word(text.substr(i, j - i));
                i = j;
                char* stop = nullptr;
                // Hex is decided before float because e is also a hex digit: 0x1e must be the
                // integer 30, not an exponent. Without the prefix the base is 10 even with leading
                // zeros, so 010 is ten.
                const bool hex = word.find("0x") != std::string::npos || word.find("0X") != std::string::npos;
                const bool real = !hex && (word.find('.') != std::string::npos || word.find('e') != std::string::npos ||
                                           word.find("inf") != std::string::npos ||
                                           word.find("nan") != std::string::npos);
                if (real) {
                    token.kind = Token::Float;
                    token.real = std::strtod(word.c_str(), &stop);
                } else {
                    token.kind = Token::Number;
                    token.number = std::strtoll(word.c_str(), &stop, hex ? 16 : 10);
                }
                // The whole word must be consumed, so 12ab is an error rather than 12 followed by
                // a name.
                if (stop != word.c_str() + word.size()) return Fail(number, "bad number '" + word + "'");
            } else if (IsIdentStart(c) || c == '.') {
                size_t j = i + 1;
                while (j < text.size() && (IsIdentChar(text[j]) || text[j] == ':')) {
                    ++j;
                    // The colon ends the word and stays in it as the mark of a label. In
                    // "loop:jmp" this gives the two words "loop:" and "jmp".
                    if (text[j - 1] == ':') break;
                }
                token.kind = Token::Word;
                token.text = std::string(text.substr(i, j - i));
                i = j;
            } else {
                return Fail(number, std::string("unexpected character '") + c + "'");
            }
            line.tokens.push_back(std::move(token));
        }
        if (!line.tokens.empty()) m_lines.push_back(std::move(line));
        if (end == source.size()) break;
        pos = end + 1;
    }
    return true;
}

uint32_t Assembler::Intern(const std::u16string& text) {
    auto it = m_out.poolOffsets.find(text);
    if (it != m_out.poolOffsets.end()) return it->second;
    // Offsets are in bytes and each unit takes two. After "ab" and its terminator the pool holds 3
    // units, so the next text starts at 6.
    const uint32_t offset = static_cast<uint32_t>(m_pool.size() * 2);
    m_pool += text;
    m_pool.push_back(u'\0');
    m_out.poolOffsets.emplace(text, offset);
    return offset;
}

// Empty means the token is neither a number nor a known constant; callers then try other meanings
// or report an error. It does not report by itself because that is not always a failure.
std::optional<int64_t> Assembler::Constant(const Token& token) const {
    if (token.kind == Token::Number) return token.number;
    if (token.kind == Token::Word) {
        auto it = m_equ.find(token.text);
        if (it != m_equ.end()) return it->second;
    }
    return std::nullopt;
}

bool Assembler::Integer(const Line& line, size_t index, int64_t* value) {
    if (index >= line.tokens.size()) return Fail(line.number, "a number is missing");
    const std::optional<int64_t> v = Constant(line.tokens[index]);
    if (!v) return Fail(line.number, "'" + line.tokens[index].text + "' is no number");
    *value = *v;
    return true;
}

// Names that must be known before any code is laid out: constants, named
// strings and imports.
bool Assembler::Collect() {
    // Named strings are interned here, before any code is read, so they precede the texts written
    // directly in instructions in the pool.
    for (const Line& line : m_lines) {
        size_t first = 0;
        // A leading label is skipped so that a directive behind it is still found; the label
        // itself is recorded by the first layout pass. back() is valid because a word has at least
        // one character.
        if (line.tokens[0].kind == Token::Word && line.tokens[0].text.back() == ':') first = 1;
        if (first >= line.tokens.size()) continue;
        const std::string directive = line.tokens[first].text;
        const size_t n = line.tokens.size() - first;
        if (directive == ".equ") {
            int64_t value = 0;
            if (n != 3 || line.tokens[first + 1].kind != Token::Word) return Fail(line.number, ".equ NAME VALUE");
            if (!Integer(line, first + 2, &value)) return false;
            if (!m_equ.emplace(line.tokens[first + 1].text, value).second)
                return Fail(line.number, "constant defined twice");
        } else if (directive == ".string") {
            if (n != 3 || line.tokens[first + 1].kind != Token::Word || line.tokens[first + 2].kind != Token::Text)
                return Fail(line.number, ".string NAME \"TEXT\"");
            const uint32_t offset = Intern(tpk::text::Utf8ToUtf16(line.tokens[first + 2].text));
            if (!m_strings.emplace(line.tokens[first + 1].text, offset).second)
                return Fail(line.number, "string defined twice");
        } else if (directive == ".import") {
            if (n != 4 || line.tokens[first + 1].kind != Token::Word || line.tokens[first + 2].kind != Token::Text ||
                line.tokens[first + 3].kind != Token::Text)
                return Fail(line.number, ".import NAME \"MODULE\" \"FUNCTION\"");
            // The index is taken before the import is appended, so the first name gets 0. A
            // repeated name fails before the list grows.
            if (!m_importIndex.emplace(line.tokens[first + 1].text, static_cast<uint32_t>(m_imports.size())).second)
                return Fail(line.number, "import defined twice");
            m_imports.push_back({line.tokens[first + 2].text, line.tokens[first + 3].text});
        }
    }
    return true;
}

bool Assembler::Directive(const Line& line, size_t first, bool emit) {
    const std::string& name = line.tokens[first].text;
    const size_t n = line.tokens.size() - first;
    int64_t value = 0;
    // Shared by the numeric settings, which may stand anywhere in the source; if one is repeated,
    // the last value wins.
    auto setting = [&](uint32_t* target) {
        if (n != 2 || !Integer(line, first + 1, &value)) return Fail(line.number, name + " NUMBER");
        *target = static_cast<uint32_t>(value);
        return true;
    };
    // Already handled by Collect; they add no code bytes, so layout passes over them.
    if (name == ".equ" || name == ".string" || name == ".import") return true;
    if (name == ".module") {
        if (n != 2 || line.tokens[first + 1].kind != Token::Text) return Fail(line.number, ".module \"NAME\"");
        m_module = line.tokens[first + 1].text;
        return true;
    }
    if (name == ".flags") return setting(&m_flags);
    if (name == ".globals") return setting(&m_globals);
    if (name == ".stack") return setting(&m_stack);
    if (name == ".locals") return setting(&m_locals);
    if (name == ".init") {
        if (n != 1) return Fail(line.number, ".init takes nothing");
        // Only the first pass can detect a repeat, since the second meets the same single .init
        // with m_init already set.
        if (!emit && m_init >= 0) return Fail(line.number, ".init given twice");
        // The initializer begins at whatever code follows this directive.
        m_init = static_cast<int64_t>(m_code.Size());
        return true;
    }
    if (name == ".function") {
        if (n < 2 || n > 3 || line.tokens[first + 1].kind != Token::Word)
            return Fail(line.number, ".function NAME [ARGUMENTS]");
        if (n == 3 && !Integer(line, first + 2, &value)) return false;
        // Functions are recorded once, on the first pass; recording them again would double the
        // table.
        if (!emit) {
            const std::string& function = line.tokens[first + 1].text;
            m_functions.push_back({function, static_cast<uint32_t>(m_code.Size()), static_cast<int32_t>(value)});
            // A second function of the same name keeps the first as label.
            bool known = false;
            // Compares with all functions but the one just added. A repeated name still gets its
            // own table row with its own offset, while calls by name reach the first.
            for (size_t i = 0; i + 1 < m_functions.size(); ++i) known = known || m_functions[i].name == function;
            if (!known && !m_codeLabels.emplace(function, static_cast<uint32_t>(m_code.Size())).second)
                return Fail(line.number, "'" + function + "' is already a label");
        }
        return true;
    }
    if (name == ".byte" || name == ".i32") {
        for (size_t i = first + 1; i < line.tokens.size(); ++i) {
            // Commas are optional separators here, so "1, 2" and "1 2" give the same bytes.
            if (line.tokens[i].kind == Token::Comma) continue;
            if (!Integer(line, i, &value)) return false;
            // The cast keeps the low bits, so -1 and 255 both write FF. With .i32, -1 writes four
            // FF bytes.
            if (name == ".byte") m_code.U8(static_cast<uint8_t>(value));
            else m_code.U32(static_cast<uint32_t>(value));
        }
        return true;
    }
    return Fail(line.number, "unknown directive " + name);
}

// Encodes one instruction as an operation byte with the operand mode in its upper bits, followed
// by the operand bytes. Mode 0 adds none, and modes 1, 2 and 3 add one, two and four. Type
// operations instead take exactly one type byte.
bool Assembler::Instruction(const Line& line, size_t first, bool emit) {
    std::string word = Upper(line.tokens[first].text);
    // -1 means no suffix was written and the mode is chosen below.
    int mode = -1;
    if (size_t dot = word.find('.'); dot != std::string::npos) {
        const std::string suffix = word.substr(dot + 1);
        word = word.substr(0, dot);
        if (suffix.size() != 1 || suffix[0] < '0' || suffix[0] > '3')
            return Fail(line.number, "operand mode must be .0 to .3");
        mode = suffix[0] - '0';
    }
    bool pushFloat = false;
    // PUSHF is only a spelling: the image holds PUSHI with the float's bit pattern as its operand.
    if (word == "PUSHF") {
        word = "PUSHI";
        pushFloat = true;
    }
    const int op = bvm::FindOp(word.c_str());
    if (op < 0) return Fail(line.number, "unknown operation " + word);
    const OperandKind kind = bvm::GetOpInfo(op)->operand;
    const size_t operands = line.tokens.size() - first - 1;
    if (operands > 1) return Fail(line.number, "one operand at most");
    const Token* operand = operands ? &line.tokens[first + 1] : nullptr;
    // Taken before any byte is written, because jump distances count from the operation byte
    // itself.
    const uint32_t start = static_cast<uint32_t>(m_code.Size());

    if (kind == OperandKind::Type) {
        uint32_t type = 0;
        if (operand) {
            const std::string spec = Upper(operand->text);
            // Constants are tried before the spellings, so a .equ named ii would take precedence
            // over the type ii. A missing operand leaves type 0.
            if (operand->kind == Token::Number || Constant(*operand)) {
                type = static_cast<uint32_t>(*Constant(*operand));
            } else if (spec == "II" || spec == "I") {
                type = 0;
            } else if (spec == "IF") {
                type = 1;
            } else if (spec == "FI" || spec == "F") {
                type = 2;
            } else if (spec == "FF") {
                type = 3;
            } else {
                return Fail(line.number, "type is ii, if, fi, ff, i, f or a number");
            }
        }
        m_code.U8(static_cast<uint8_t>(op | ((mode < 0 ? 0 : mode) << bvm::kModeShift)));
        m_code.U8(static_cast<uint8_t>(type));
        return true;
    }

    // The operand's value, and whether it is a label resolved only on the
    // second pass (its width must not depend on its value).
    int64_t value = 0;
    bool isLabel = false;
    bool isFloat = false;
    if (operand) {
        if (pushFloat) {
            float f = 0.0f;
            if (operand->kind == Token::Float) f = static_cast<float>(operand->real);
            else if (operand->kind == Token::Number) f = static_cast<float>(operand->number);
            else if (operand->kind == Token::Word && (operand->text == "nan" || operand->text == "inf"))
                f = static_cast<float>(std::strtod(operand->text.c_str(), nullptr));
            else return Fail(line.number, "PUSHF takes a number, nan or inf");
            // The bits are kept, not the numeric value: 1.0 becomes 0x3F800000.
            value = std::bit_cast<uint32_t>(f);
            isFloat = true;
        } else if (operand->kind == Token::Text) {
            if (op != bvm::OP_PUSHS) return Fail(line.number, "only PUSHS takes a text");
            value = Intern(tpk::text::Utf8ToUtf16(operand->text));
        } else if (operand->kind == Token::Float) {
            // Rejected rather than rounded, so a fraction cannot silently turn into an integer.
            return Fail(line.number, "a float operand needs PUSHF");
        } else if (std::optional<int64_t> constant = Constant(*operand)) {
            value = *constant;
        } else if (op == bvm::OP_PUSHS && m_strings.count(operand->text)) {
            value = m_strings.at(operand->text);
        } else if (op == bvm::OP_CALLX && m_importIndex.count(operand->text)) {
            value = m_importIndex.at(operand->text);
        } else if (op == bvm::OP_SYS && bvm::FindService(Upper(operand->text).c_str()) >= 0) {
            value = bvm::FindService(Upper(operand->text).c_str());
        } else if (kind == OperandKind::Signed &&
                   (op == bvm::OP_JZ || op == bvm::OP_JNZ || op == bvm::OP_JMP || op == bvm::OP_CALL ||
                    op == bvm::OP_JNEQ || op == bvm::OP_JEQ)) {
            isLabel = true;
            // On the first pass a label further down is not known yet, so value stays 0 and a
            // missing label is reported only on the second.
            if (emit) {
                auto it = m_codeLabels.find(operand->text);
                if (it == m_codeLabels.end()) return Fail(line.number, "unknown label '" + operand->text + "'");
                // The distance is negative for backward jumps. A JMP at offset 10 to a label at 4
                // gives -6, written in mode 3 as FA FF FF FF.
                value = static_cast<int64_t>(it->second) - static_cast<int64_t>(start);
            }
        } else {
            return Fail(line.number, "unknown name '" + operand->text + "'");
        }
    }
    const bool isSigned = kind == OperandKind::Signed;
    // Signedness changes the width: 200 fits one byte when unsigned but needs mode 2 when signed.
    // Mode 3 accepts both readings of 32 bits, from INT32_MIN to UINT32_MAX.
    auto fits = [&](int m) {
        switch (m) {
        case 0: return value == 0;
        case 1: return isSigned ? value >= -128 && value <= 127 : value >= 0 && value <= 255;
        case 2: return isSigned ? value >= -32768 && value <= 32767 : value >= 0 && value <= 65535;
        default: return value >= INT32_MIN && value <= UINT32_MAX;
        }
    };
    if (mode < 0) {
        // Labels get the widest mode since their distance is unknown on the first pass, and
        // choosing a shorter one later would move all code behind it. Float bits are likewise kept
        // at four bytes.
        if (isLabel || isFloat) {
            mode = 3;
        } else {
            // Takes the narrowest mode that holds the value. An absent operand counts as 0 and so
            // costs no extra byte.
            mode = 0;
            while (mode < 3 && !fits(mode)) ++mode;
        }
    }
    // An explicit suffix is checked, not widened. For a label the check waits for the second pass,
    // when value is the real distance: a .1 jump over 200 bytes fails there.
    if ((emit || !isLabel) && !fits(mode))
        return Fail(line.number, "operand " + std::to_string(value) + " does not fit mode " + std::to_string(mode));
    m_code.U8(static_cast<uint8_t>(op | (mode << bvm::kModeShift)));
    switch (mode) {
    case 1: m_code.U8(static_cast<uint8_t>(value)); break;
    case 2: m_code.U16(static_cast<uint16_t>(value)); break;
    case 3: m_code.U32(static_cast<uint32_t>(value)); break;
    default: break;
    }
    return true;
}

bool Assembler::Layout(bool emit) {
    // Starting from an empty writer makes Size() the current code offset again, which labels,
    // functions and jumps of this pass depend on.
    m_code = ByteWriter(Endian::Little);
    for (const Line& line : m_lines) {
        size_t first = 0;
        const Token& head = line.tokens[0];
        if (head.kind == Token::Word && head.text.back() == ':') {
            const std::string label = head.text.substr(0, head.text.size() - 1);
            // The label is recorded before the rest of its line is encoded, so it points at the
            // first byte that line produces. Alone on a line, it points at the next code.
            if (!emit && !m_codeLabels.emplace(label, static_cast<uint32_t>(m_code.Size())).second)
                return Fail(line.number, "label '" + label + "' defined twice");
            first = 1;
        }
        if (first >= line.tokens.size()) continue;
        if (line.tokens[first].kind != Token::Word) return Fail(line.number, "an operation or directive is expected");
        const bool ok = line.tokens[first].text[0] == '.' ? Directive(line, first, emit) : Instruction(line, first, emit);
        if (!ok) return false;
    }
    return true;
}

BvmAssembly Assembler::Run(std::string_view source) {
    // The order is required: layout needs the constants, strings and imports, and the second pass
    // needs every label from the first.
    if (!Tokenize(source) || !Collect() || !Layout(false)) return std::move(m_out);
    const std::vector<Function> functions = m_functions;
    const int64_t init = m_init;
    if (!Layout(true)) return std::move(m_out);
    m_init = init;
    uint32_t initOffset = 0;
    // Without an .init, a lone OP_END is appended as an initializer that stops at once. This must
    // precede the offsets below, as it lengthens the code.
    if (m_init < 0) {
        initOffset = static_cast<uint32_t>(m_code.Size());
        m_code.U8(bvm::OP_END);
    } else {
        initOffset = static_cast<uint32_t>(m_init);
    }

    // Names join the pool after the literals.
    const uint32_t moduleName = Intern(tpk::text::Utf8ToUtf16(m_module));
    std::vector<uint32_t> functionNames;
    for (const Function& f : functions) functionNames.push_back(Intern(tpk::text::Utf8ToUtf16(f.name)));
    std::vector<std::pair<uint32_t, uint32_t>> importNames;
    // Interning must be finished before the pool is written. The pool comes last in the image, so
    // its growth moves no other section.
    for (const Import& i : m_imports)
        importNames.emplace_back(Intern(tpk::text::Utf8ToUtf16(i.module)), Intern(tpk::text::Utf8ToUtf16(i.function)));

    // The tables follow the header directly, so the bytes written below must match the header and
    // entry size constants exactly, or the stored offsets point to the wrong places.
    const uint32_t functionTable = bvm::image::kHeaderSize;
    const uint32_t importTable = functionTable + static_cast<uint32_t>(functions.size() * bvm::image::kFunctionEntrySize);
    // Code and pool start at multiples of 4, by rounding up: an import table ending at 101 puts
    // the code at 104, and 6 bytes of code then put the pool at 112.
    const uint32_t codeBase = (importTable + static_cast<uint32_t>(m_imports.size() * bvm::image::kImportEntrySize) + 3) & ~3u;
    const uint32_t pool = (codeBase + static_cast<uint32_t>(m_code.Size()) + 3) & ~3u;

    ByteWriter out(Endian::Little);
    out.Zeros(bvm::image::kFlags);
    out.U8(static_cast<uint8_t>(m_flags));
    out.Zeros(3);
    out.U32(m_globals);
    out.U32(0);
    out.U32(static_cast<uint32_t>(functions.size()));
    out.U32(functionTable);
    out.U32(m_stack);
    out.U32(m_locals);
    // From here on, section positions and names are stored as offsets from the image start, unlike
    // the function entries' code offsets.
    out.U32(codeBase + initOffset);
    out.U32(codeBase);
    out.U32(pool);
    out.U32(pool + moduleName);
    out.U32(static_cast<uint32_t>(m_imports.size()));
    out.U32(importTable);
    for (size_t i = 0; i < functions.size(); ++i) {
        out.U32(functions[i].codeOffset);
        out.U32(pool + functionNames[i]);
        out.U32(0);
        out.U8(static_cast<uint8_t>(functions[i].argCount));
        out.Zeros(3);
    }
    // Written in m_imports order, so row i is the import that CALLX i names.
    for (const auto& [module, function] : importNames) {
        out.U32(pool + module);
        out.U32(pool + function);
    }
    // Fills the gap of 0 to 3 bytes left by the rounding; the subtraction relies on the writer not
    // having passed codeBase.
    out.Zeros(codeBase - out.Size());
    out.Raw(m_code.Bytes().data(), m_code.Size());
    out.Zeros(pool - out.Size());
    for (char16_t unit : m_pool) out.U16(static_cast<uint16_t>(unit));

    m_out.image = std::move(out.Bytes());
    // Labels are handed out as image offsets, whereas poolOffsets stay relative to the pool; add
    // stringPool to find a text in the image.
    for (const auto& [label, offset] : m_codeLabels) m_out.labels[label] = codeBase + offset;
    m_out.functionTable = functionTable;
    m_out.importTable = importTable;
    m_out.codeBase = codeBase;
    m_out.initializer = codeBase + initOffset;
    m_out.stringPool = pool;
    m_out.moduleName = pool + moduleName;
    return std::move(m_out);
}

}  // namespace

// Gives UINT32_MAX for an unknown name. After a failed assembly that is the answer for every name,
// as labels are copied only on success.
uint32_t BvmAssembly::Label(const std::string& name) const {
    auto it = labels.find(name);
    return it == labels.end() ? UINT32_MAX : it->second;
}

// The text must match a whole pool entry; part of a longer string is not found and gives
// UINT32_MAX.
uint32_t BvmAssembly::PoolOffset(const std::u16string& text) const {
    auto it = poolOffsets.find(text);
    return it == poolOffsets.end() ? UINT32_MAX : it->second;
}

// A fresh assembler for each call keeps constants, labels and pool entries of one source out of
// the next.
BvmAssembly AssembleBvm(std::string_view source) { return Assembler().Run(source); }

}  // namespace datakit
