// Arbitrary bytes as a script module with its includes, built by the script
// host from the virtual file system as the game builds its scripts: the
// input is cut at its first two zero bytes into the module's text
// ("app:/script/main.as"), an include beside it ("a.as") and one in a
// folder below ("sub/b.as"); the module is built (includes resolved against
// the including file's folder and read through the file system) and its
// global variables initialised. The start writes modules that include both
// files, declare classes, globals and coroutines as the first corpus
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "fuzz/SeedFiles.h"
#include "script/host/ScriptEngine.h"

namespace {

std::filesystem::path g_folder;
ScriptEngine* g_engine = nullptr;

void WriteScript(const char* relative, std::string_view text) {
    const std::filesystem::path path = g_folder / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<uint8_t> Input(std::initializer_list<std::string_view> parts) {
    std::vector<uint8_t> out;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) out.push_back(0);
        first = false;
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void WriteSeeds() {
    fuzzseeds::WriteSeed("includes.as", Input({"#include \"a.as\"\n#include \"sub/b.as\"\n"
                                               "int g_count = Twice(3);\n"
                                               "string g_name = \"main\" + g_count;\n"
                                               "int main() { return Twice(g_count) + Helper::Value(); }\n",
                                               "int Twice(int v) { return v * 2; }\n",
                                               "namespace Helper { int Value() { return 7; } }\n"}));
    fuzzseeds::WriteSeed("classes.as",
                         Input({"#include \"a.as\"\n"
                                "class Point { int x = 1; float y = 2.5f; Point@ next; }\n"
                                "array<Point@> g_points(3);\n"
                                "void Run() { for (uint i = 0; i < g_points.length(); ++i) @g_points[i] = Point(); }\n",
                                "enum Kind { Ant = 1, Nest = 2 }\nconst Kind g_kind = Nest;\n", ""}));
    fuzzseeds::WriteSeed("nested.as", Input({"#include \"sub/b.as\"\nint g_v = Deep();\n", "",
                                             "#include \"../a.as\"\nint Deep() { return 3; }\n"}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = std::filesystem::temp_directory_path() / ("vexara_fuzz_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_folder / "SCRIPT");
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(g_folder.string() + "/"));
    g_engine = new ScriptEngine;
    if (!g_engine->Initialize()) return 1;
    WriteSeeds();
    std::atexit([] {
        g_engine->Shutdown();
        tpk::fs::IoPathConverter::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    std::string_view rest = input;
    for (int i = 0; i < 2; ++i) {
        const size_t cut = rest.find('\0');
        if (cut == std::string_view::npos) {
            parts[i] = rest;
            rest = {};
            break;
        }
        parts[i] = rest.substr(0, cut);
        rest = rest.substr(cut + 1);
    }
    parts[2] = rest;
    // Virtual paths are looked up in upper case.
    WriteScript("SCRIPT/A.AS", parts[1]);
    WriteScript("SCRIPT/SUB/B.AS", parts[2]);
    // The module's text in a buffer of exactly its size.
    const std::vector<char> text(parts[0].begin(), parts[0].end());
    ScriptModule module(*g_engine);
    module.Build("app:/script/main.as", text.data(), text.size());
    module.Discard();
    return 0;
}
