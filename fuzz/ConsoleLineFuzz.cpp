// Runs arbitrary UTF-16 text as console lines (one line per LF, as batch
// files feed them) against commands of every argument type and a file
// handler that re-enters the interpreter, checking that each handler gets
// exactly the arguments its registration declares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/debug/DebugSystem.h"

namespace {

using xgs::debug::CommandArgs;
using xgs::debug::System;

uint64_t g_sink = 0;

void CheckText(const CommandArgs& args, uint64_t index) {
    // A word may hold a zero unit, so the text seen through the pointer can
    // be shorter than the word, even empty; it is never null.
    const char16_t* text = args[index].text;
    if (!text) std::abort();
    for (; *text; ++text) {
        if (*text == u' ') std::abort();
        g_sink += *text;
    }
}

void CheckCount(const CommandArgs& args, uint64_t count) {
    if (args.Count() != count) std::abort();
}

bool None(const CommandArgs& args) {
    CheckCount(args, 0);
    return true;
}
bool Text(const CommandArgs& args) {
    CheckCount(args, 1);
    CheckText(args, 0);
    return true;
}
bool IntFloat(const CommandArgs& args) {
    CheckCount(args, 2);
    g_sink += static_cast<uint32_t>(args[0].i) + (args[1].f == args[1].f);
    return args[0].i != 0;
}
bool Mixed(const CommandArgs& args) {
    CheckCount(args, 7);
    CheckText(args, 0);
    CheckText(args, 6);
    g_sink += static_cast<uint32_t>(args[1].i) + (args[2].f > 0.0f);
    return true;
}

// A batch file whose line names itself again: the interpreter must stop it.
bool Reenter(const tpk::ut::Buffer<std::u16string>& words, const std::u16string& line) {
    if (words.Empty()) std::abort();
    return System::GetInstance()->ExecuteLine(line);
}

System* Setup() {
    System* system = System::CreateInstance();
    system->RegisterCommand(u"a", &None);
    system->RegisterCommand(u"a", &Text, xgs::debug::kArgString);
    system->RegisterCommand(u"b", &IntFloat, xgs::debug::kArgInt, xgs::debug::kArgFloat);
    system->RegisterCommand(u"c", &Mixed, xgs::debug::kArgString, xgs::debug::kArgInt, xgs::debug::kArgFloat,
                            xgs::debug::kArgInt, xgs::debug::kArgFloat, xgs::debug::kArgInt,
                            xgs::debug::kArgString);
    system->RegisterBatchExtension(&Reenter);
    return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static System* system = Setup();
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        g_sink += system->ExecuteLine(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
