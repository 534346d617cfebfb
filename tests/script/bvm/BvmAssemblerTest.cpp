// The bytecode assembler: exact encodings, the image layout the machine
// reads, and the errors it reports with their line.
#include "tools/datakit/bvm/BvmAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/bvm/Process.h"

namespace {

// Feeds short sources to the assembler and compares the bytes, image fields and error texts that
// come back. CodeOf puts a function header before a fragment and cuts its code out of the image;
// the fragments have no .init, so the assembler appends an END, and its position closes the cut.
// If assembly fails, CodeOf returns no bytes and the empty image is not sliced. Word and StringAt
// read the finished image back for the layout test, and Nops sets the jump distance in the error
// test.
std::vector<uint8_t> CodeOf(const std::string& code) {
    const datakit::BvmAssembly a = datakit::AssembleBvm(".function F\n" + code + "\n");
    EXPECT_TRUE(a.Ok()) << a.error;
    if (!a.Ok()) return {};
    // The code runs from the code base up to the appended initializer END.
    return std::vector<uint8_t>(a.image.begin() + a.codeBase, a.image.begin() + a.initializer);
}

// The top two bits of the first byte hold the operand mode and the low six the operation, so PUSHI
// is 0x15, 0x55, 0x95 or 0xD5. Without a given mode the smallest fit is taken: PUSHI 200 needs two
// bytes because its operand is signed, while LOAD 200 fits one unsigned byte. Jump distances count
// from the start of the instruction: CALL.2 is three bytes long, so the label right after it is 3,
// and JZ at offset 1 back to offset 0 is -1.
TEST(BvmAssemblerTest, Encodings) {
    const struct {
        const char* code;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"PUSHI.2 300", {0x95, 0x2C, 0x01}},
        {"PUSHI 300", {0x95, 0x2C, 0x01}},
        {"PUSHI 0", {0x15}},
        {"PUSHI -1", {0x55, 0xFF}},
        {"PUSHI 200", {0x95, 0xC8, 0x00}},
        {"PUSHI 0x12345678", {0xD5, 0x78, 0x56, 0x34, 0x12}},
        {"LOAD 200", {0x54, 0xC8}},
        {"LOAD 70000", {0xD4, 0x70, 0x11, 0x01, 0x00}},
        {"JMP.1 -5", {0x68, 0xFB}},
        {"ADD ff", {0x04, 0x03}},
        {"ADD 3", {0x04, 0x03}},
        {"add.3 ff", {0xC4, 0x03}},
        {"STORE if", {0x01, 0x01}},
        {"NEG f", {0x09, 0x02}},
        {"PUSHF 1.0", {0xD5, 0x00, 0x00, 0x80, 0x3F}},
        {"SYS STRCAT", {0x6B, 60}},
        {"SYS SYS_BREAK", {0x6B, 38}},
        {"NATIVE1 5", {0x6D, 5}},
        {"CALL.2 here\nhere:", {0xA9, 0x03, 0x00}},
        {"back:\nNOP\nJZ back", {0x00, 0xE6, 0xFF, 0xFF, 0xFF, 0xFF}},
        {".byte 60, 0x3F", {60, 0x3F}},
        {".equ TEN 10\nPUSHI TEN", {0x55, 10}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeOf(c.code), c.bytes);
    }
}

// Copying the bytes lets the offset be unaligned; the value is read in the byte order of the host.
uint32_t Word(const std::vector<uint8_t>& image, size_t offset) {
    uint32_t v;
    std::memcpy(&v, &image[offset], 4);
    return v;
}

// Joins two bytes into one UTF-16 unit, low byte first, until a zero unit. That zero must lie
// inside the image, because the loop has no other end.
std::u16string StringAt(const std::vector<uint8_t>& image, size_t offset) {
    std::u16string text;
    for (;; offset += 2) {
        const char16_t unit = static_cast<char16_t>(image[offset] | (image[offset + 1] << 8));
        if (unit == 0) return text;
        text.push_back(unit);
    }
}

TEST(BvmAssemblerTest, ImageLayout) {
    const datakit::BvmAssembly a = datakit::AssembleBvm(R"(
.module "Mission"
.flags 1
.globals 5
.stack 32
.locals 12
.import helper "Lib" "Help"
.string greeting "ようこそ"
.init
    PUSHS greeting
    END
.function Main 2
    PUSHS "ようこそ"
    PUSHS "other"
    END
)");
    ASSERT_TRUE(a.Ok()) << a.error;
    const auto& img = a.image;
    EXPECT_EQ(img[bvm::image::kFlags], 1);
    EXPECT_EQ(Word(img, bvm::image::kGlobalCount), 5u);
    EXPECT_EQ(Word(img, bvm::image::kFunctionCount), 1u);
    EXPECT_EQ(Word(img, bvm::image::kFunctionTable), a.functionTable);
    EXPECT_EQ(Word(img, bvm::image::kStackSlots), 32u);
    EXPECT_EQ(Word(img, bvm::image::kLocalSlots), 12u);
    // The .init block comes before Main in the source and in the code, so the initializer starts
    // exactly at the code base.
    EXPECT_EQ(Word(img, bvm::image::kInitializer), a.codeBase);
    EXPECT_EQ(Word(img, bvm::image::kCodeBase), a.codeBase);
    EXPECT_EQ(Word(img, bvm::image::kStringPool), a.stringPool);
    EXPECT_EQ(StringAt(img, Word(img, bvm::image::kModuleName)), u"Mission");
    EXPECT_EQ(Word(img, bvm::image::kImportCount), 1u);
    // An import entry holds two offsets from the start of the image: the module's name, then the
    // function's name 4 bytes later.
    EXPECT_EQ(StringAt(img, Word(img, a.importTable)), u"Lib");
    EXPECT_EQ(StringAt(img, Word(img, a.importTable + 4)), u"Help");
    // Main: code offset from the code base, its name, argument count byte.
    EXPECT_EQ(a.codeBase + Word(img, a.functionTable), a.Label("Main"));
    EXPECT_EQ(StringAt(img, Word(img, a.functionTable + 4)), u"Main");
    EXPECT_EQ(img[a.functionTable + 12], 2);
    // One pooled literal for the named string and the same text inline.
    EXPECT_EQ(a.PoolOffset(u"ようこそ"), 0u);
    EXPECT_EQ(img[a.Label("Main")], 0x1A);  // PUSHS of pool offset 0, mode 0
    EXPECT_EQ(StringAt(img, a.stringPool + a.PoolOffset(u"other")), u"other");
    EXPECT_EQ(a.codeBase % 4, 0u);
    EXPECT_EQ(a.stringPool % 4, 0u);
}

std::string Nops(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "NOP\n";
    return text;
}

// An empty error text means that the source assembles. JMP.1 takes two bytes, so 126 NOPs put the
// label at distance 128, one above the largest signed byte, while 125 give 127 and pass.
TEST(BvmAssemblerTest, ErrorsNameTheLine) {
    const struct {
        std::string source;
        std::string error;
    } kCases[] = {
        {"PUSHI 1\nFROB", "line 2: unknown operation FROB"},
        {"JMP nowhere", "line 1: unknown label 'nowhere'"},
        {"PUSHI.1 300", "line 1: operand 300 does not fit mode 1"},
        {"LOAD.2 -1", "line 1: operand -1 does not fit mode 2"},
        {"a:\na:", "line 2: label 'a' defined twice"},
        {"PUSHS \"open", "line 1: unterminated string"},
        {".init\n.init", "line 2: .init given twice"},
        {".frob 1", "line 1: unknown directive .frob"},
        {"ADD xx", "line 1: type is ii, if, fi, ff, i, f or a number"},
        {"PUSHI 1 2", "line 1: one operand at most"},
        {"PUSHI 1.5", "line 1: a float operand needs PUSHF"},
        {"PUSHI 0x1G", "line 1: bad number '0x1G'"},
        // A label's distance must fit the mode it was given.
        {"JMP.1 far\n" + Nops(126) + "far:", "line 1: operand 128 does not fit mode 1"},
        {"JMP.1 far\n" + Nops(125) + "far:", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        const datakit::BvmAssembly a = datakit::AssembleBvm(c.source);
        EXPECT_EQ(a.error, c.error);
        if (!a.Ok()) {
            EXPECT_TRUE(a.image.empty());
        }
    }
}

}  // namespace
