// Arbitrary bytes as the console batch file "app:/bat/fuzz.bat": decoded by
// its first bytes (UTF-8 mark, UTF-16 in either order, else Shift-JIS), then
// run through the console with recording commands of every argument kind
// and the ".bat" runner, so that lines naming "fuzz.bat" or "other.bat" nest
// and fan out up to the run's depth and line bounds. The start writes
// batches in each encoding as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fs/IoPathConverter.h"
#include "base/handles/Buffer.h"
#include "base/text/Utf.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "fuzz/SeedFiles.h"

namespace {

std::filesystem::path g_folder;
uint64_t g_sink = 0;

bool Touch(const xgs::debug::CommandArgs& args) {
    for (const xgs::debug::CommandArg& arg : args) g_sink += arg.cell;
    return true;
}

bool Text(const xgs::debug::CommandArgs& args) {
    for (const char16_t* t = args[0].text; t && *t; ++t) g_sink += *t;
    return true;
}

void WriteBatch(const char* name, const std::string& bytes) {
    std::ofstream(g_folder / "BAT" / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Utf16(const std::u16string& text, bool little) {
    std::vector<uint8_t> out = little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
    for (char16_t unit : text) {
        const uint8_t low = static_cast<uint8_t>(unit & 0xFF), high = static_cast<uint8_t>(unit >> 8);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    }
    return out;
}

void WriteSeeds() {
    const std::string plain = "REM the fuzz batch\r\nint 1\r\nfloat 2.5\r\ntext word\r\nmixed 3 -4.5 name\r\nother.bat\r\n";
    fuzzseeds::WriteSeed("plain.bat", Bytes(plain));
    fuzzseeds::WriteSeed("utf8.bat", Bytes("\xEF\xBB\xBFint 0x10\ntext \x93\xFA\x96\x7B\n"));
    fuzzseeds::WriteSeed("utf16le.bat", Utf16(u"int 7\r\nother.bat\r\n", true));
    fuzzseeds::WriteSeed("utf16be.bat", Utf16(u"@rem x\nfloat 1e3\n", false));
    fuzzseeds::WriteSeed("nested.bat", Bytes("int 1\nfuzz.bat\nfuzz.bat\n"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = std::filesystem::temp_directory_path() / ("vexara_fuzz_batch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_folder / "BAT");
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(g_folder.string() + "/"));
    xgs::debug::System* system = xgs::debug::System::CreateInstance();
    system->RegisterBatchExtension(&RunBatchFile);
    system->RegisterCommand(u"int", &Touch, xgs::debug::kArgInt);
    system->RegisterCommand(u"float", &Touch, xgs::debug::kArgFloat);
    system->RegisterCommand(u"text", &Text, xgs::debug::kArgString);
    system->RegisterCommand(u"mixed", &Touch, xgs::debug::kArgInt, xgs::debug::kArgFloat, xgs::debug::kArgString);
    WriteBatch("OTHER.BAT", "int 2\nREM other\n");
    WriteSeeds();
    std::atexit([] {
        xgs::debug::System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoder alone, on exactly the input's bytes.
    tpk::ut::Buffer<uint8_t> buffer;
    if (size) buffer.SetCapacity(size);
    for (size_t i = 0; i < size; ++i) buffer.Append(data[i]);
    const std::u16string text = devtools::DecodeBatch(buffer);
    for (char16_t unit : text) g_sink += unit;
    // Then the same bytes run as a batch file.
    WriteBatch("FUZZ.BAT", std::string(reinterpret_cast<const char*>(data), size));
    xgs::debug::System::GetInstance()->ExecuteLine(u"fuzz.bat");
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
