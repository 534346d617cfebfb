/*
 * Turns a console line into a handler call, and drives the debug modules and the timing list
 * through the frame. ExecuteLine splits the line and gives it either to a file handler chosen by
 * the first word's extension or to the first command form whose name and argument count match,
 * after converting its words. Thread-local values carry the running command and its words to
 * Refuse and the other static calls; a nested line saves and restores them. m_lock guards the file
 * handler table alone, so commands, modules and timings rely on staying on one thread.
 */
#include "framework/debug/DebugSystem.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "base/text/NumberText.h"
#include "base/text/StringUtil.h"
#include "base/text/Utf.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"

namespace xgs::debug {

namespace {

// Nesting of file handlers on this thread: a batch file runs its lines
// through ExecuteLine, so a line naming a batch file re-enters here.
thread_local int32_t t_fileHandlerDepth = 0;
// The command whose handler runs on this thread and its line's words; a
// handler may run a line itself, so each call restores the outer ones.
thread_local const Command* t_runningCommand = nullptr;
thread_local const tpk::ut::Buffer<std::u16string>* t_runningWords = nullptr;
// Whether the running handler has traced its refusal with the usage.
thread_local bool t_refused = false;

// Words reach the number readers only when they hold no space; anything
// outside ASCII cannot be part of a number, and the narrow readers reject it
// as an unconsumed tail.
std::string NarrowWord(const std::u16string& word) { return tpk::text::Utf16ToUtf8(word); }

// An integer word as a base-0 reader takes it (decimal, 0x hexadecimal,
// leading-zero octal, optional sign) when it is wholly a number within 32
// bits.
bool ReadIntWord(const std::u16string& word, int32_t* out) {
    // Read in 64 bits so that a number past 32 bits is seen and refused instead of wrapping:
    // 2147483648 is one over INT32_MAX and fails, while -2147483648 passes. On failure *out is
    // left as it was.
    int64_t value = 0;
    if (!tpk::text::ParseWholeInteger(std::u16string_view(word), &value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// A float word when it is wholly a finite number within the float range.
bool ReadFloatWord(const std::u16string& word, float* out) {
    std::string narrow = NarrowWord(word);
    const char* begin = narrow.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    // strtod accepts a numeric prefix, so the end pointer decides: "1.5x" stops at the x and
    // fails, and a word with no number leaves end at begin. "inf" and "nan" parse but are not
    // finite, and 1e39 fits a double yet exceeds FLT_MAX, which would put the cast below out of
    // range.
    if (end == begin || *end != '\0' || !std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
    *out = static_cast<float>(value);
    return true;
}

bool IsCommentWord(const std::u16string& word) {
    std::u16string upper = tpk::ToUpperAscii(word);
    return upper == u"REM" || upper == u"@REM";
}

}  // namespace

bool System::IsCommentLine(std::u16string_view line) {
    size_t begin = 0;
    while (begin < line.size() && line[begin] == u' ') ++begin;
    size_t end = begin;
    while (end < line.size() && line[end] != u' ') ++end;
    // The first word is compared whole: "  rem x" gives begin 2 and end 5 and matches, while
    // "REMARK" does not. In a blank line begin equals end, so it is not a comment.
    return begin < end && IsCommentWord(std::u16string(line.substr(begin, end - begin)));
}

System::System() {
    if (!xgl::gs::Device::Get().IsCreated()) return;
    xgl::Font::InitParam param;
    param.size = kFontSize;
    param.pageWidth = param.pageHeight = kFontPageSize;
    param.pageCount = kFontPages;
    auto font = std::make_unique<xgl::Font>();
    // Only a font whose Create succeeded reaches m_font; a failed one is deleted on return, so
    // GetFont never hands out a half-made font.
    if (font->Create(param)) m_font = std::move(font);
    else tpk::DebugPrint("xgs::debug::System: the debug font was not made\n");
}

System::~System() {
    // Modules may look the system up while they go; drop them first.
    m_modules.Free();
    m_timings.clear();
    m_commands.clear();
    {
        std::lock_guard guard(m_lock);
        m_fileHandlers.clear();
    }
    // Release needs the live object, so it comes before reset deletes it.
    if (m_font) m_font->Release();
    m_font.reset();
}

bool System::RegisterCommand(std::u16string_view name, CommandHandler handler, int32_t t0, int32_t t1,
                             int32_t t2, int32_t t3, int32_t t4, int32_t t5, int32_t t6) {
    Command command;
    command.name = std::u16string(name);
    command.handler = handler;
    const int32_t types[kMaxCommandArgs] = {t0, t1, t2, t3, t4, t5, t6};
    for (int32_t type : types) {
        // Types after the first kArgEnd are neither stored nor checked. The length of argTypes is
        // then the argument count that ExecuteLine matches against.
        if (type == kArgEnd) break;
        if (type < kArgString || type > kArgEnd) {
            tpk::DebugPrint(u"System::RegisterCommand( bad argument type %d : %ls)\n", type, command.name.c_str());
            return false;
        }
        command.argTypes.Append(type);
    }
    if (!handler) {
        tpk::DebugPrint(u"System::RegisterCommand( no handler : %ls)\n", command.name.c_str());
        return false;
    }
    // The map's pair builds its key before its value, so the name is copied before the command is
    // moved from. A second form with the same name and the same argument count is stored too, but
    // ExecuteLine picks the earlier one.
    m_commands.emplace(command.name, std::move(command));
    return true;
}

void System::RegisterFileHandler(std::u16string_view extension, FileHandler handler) {
    std::lock_guard guard(m_lock);
    m_fileHandlers[std::u16string(extension)] = handler;
}

tpk::ut::Buffer<const Command*> System::FindCommands(std::u16string_view name) const {
    tpk::ut::Buffer<const Command*> found;
    auto range = m_commands.equal_range(std::u16string(name));
    for (auto it = range.first; it != range.second; ++it) found.Append(&it->second);
    return found;
}

tpk::ut::Buffer<const Command*> System::AllCommands() const {
    tpk::ut::Buffer<const Command*> all;
    for (const auto& entry : m_commands) all.Append(&entry.second);
    return all;
}

void System::SetUsage(std::u16string_view name, std::u16string usage) {
    m_usages[std::u16string(name)] = std::move(usage);
}

std::u16string System::GetUsage(std::u16string_view name) const {
    const std::u16string key(name);
    // A set text replaces the generated forms entirely. Without one, a command registered as "n"
    // with one integer and again with two gives "n <int> | n <int> <int>".
    if (auto set = m_usages.find(key); set != m_usages.end()) return set->second;
    std::u16string usage;
    auto range = m_commands.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (!usage.empty()) usage += u" | ";
        usage += key;
        for (int32_t type : it->second.argTypes)
            usage += type == kArgInt ? u" <int>" : type == kArgFloat ? u" <float>" : u" <text>";
    }
    return usage;
}

const Command* System::RunningCommand() { return t_runningCommand; }

const tpk::ut::Buffer<std::u16string>* System::RunningWords() { return t_runningWords; }

bool System::Refuse(std::u16string_view why) {
    const std::u16string name = t_runningCommand ? t_runningCommand->name : std::u16string(u"?");
    System* system = GetInstance();
    const std::u16string usage = system ? system->GetUsage(name) : name;
    tpk::DebugPrint(u"%ls: %ls\n", name.c_str(), std::u16string(why).c_str());
    tpk::DebugPrint(u"usage: %ls\n", (usage.empty() ? name : usage).c_str());
    // Tells ExecuteLine that the usage is already traced, so the false returned here does not make
    // it trace the usage again.
    t_refused = true;
    return false;
}

bool System::RunFileHandler(FileHandler handler, const tpk::ut::Buffer<std::u16string>& words,
                            const std::u16string& line) {
    // Sixteen handlers may be nested on one thread; the seventeenth is refused before the depth is
    // raised, so the count stays balanced with the handlers still running.
    if (t_fileHandlerDepth >= kMaxFileHandlerDepth) {
        tpk::DebugPrint(u"System::ExecuteLine( batch nesting over %d : %ls)\n", kMaxFileHandlerDepth, line.c_str());
        return false;
    }
    ++t_fileHandlerDepth;
    bool result = handler(words, line);
    --t_fileHandlerDepth;
    return result;
}

bool System::ExecuteLine(std::u16string_view lineView) {
    const std::u16string line(lineView);
    tpk::ut::Buffer<std::u16string> split = tpk::SplitString(line, u' ');

    std::u16string extension = tpk::GetExtension(std::u16string_view(split[0]));
    if (!extension.empty()) {
        FileHandler handler = nullptr;
        {
            std::lock_guard guard(m_lock);
            auto it = m_fileHandlers.find(extension);
            // The pointer is copied out under the lock and called after the lock is released, so a
            // long batch run does not block other threads that register handlers, and the handler
            // may register some itself.
            if (it != m_fileHandlers.end()) handler = it->second;
        }
        if (handler) {
            tpk::DebugPrint(u"> %ls\n", line.c_str());
            return RunFileHandler(handler, split, line);
        }
    }

    tpk::ut::Buffer<std::u16string> words;
    for (const std::u16string& word : split) {
        // Empty pieces are dropped here so that extra spaces do not count as arguments. A file
        // handler above gets the unfiltered split instead.
        if (!word.empty()) words.Append(word);
    }
    if (words.Empty()) {
        tpk::DebugPrint(u"> %ls\n", line.c_str());
        return false;
    }
    // Comments succeed without an echo and before the command lookup, so a command named "REM" in
    // any case could not be reached.
    if (IsCommentLine(line)) return true;
    tpk::DebugPrint(u"> %ls\n", line.c_str());

    auto range = m_commands.equal_range(words[0]);
    if (range.first == range.second) {
        tpk::DebugPrint(u"コマンドが見つかりません。(%ls)\n", words[0].c_str());
        return false;
    }
    const uint64_t argCount = words.Count() - 1;
    const Command* command = nullptr;
    // Equal keys in a multimap keep their insertion order, so the first registered form with this
    // count wins. Argument types play no part in the choice: two forms that differ only in type
    // are not told apart.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.argTypes.Count() == argCount) {
            command = &it->second;
            break;
        }
    }
    if (!command) {
        tpk::DebugPrint(u"コマンドの引数が一致しません。 '%ls'\n", words[0].c_str());
        tpk::DebugPrint(u"usage: %ls\n", GetUsage(words[0]).c_str());
        return false;
    }

    CommandArgs args;
    for (uint64_t i = 0; i < argCount; ++i) {
        const std::u16string& word = words[i + 1];
        CommandArg arg{};
        // Clears the whole 64-bit cell first, since an integer or a float fills only half of it.
        arg.cell = 0;
        bool read = true;
        switch (command->argTypes[i]) {
            case kArgInt: read = ReadIntWord(word, &arg.i); break;
            case kArgFloat: read = ReadFloatWord(word, &arg.f); break;
            // The text points into words, which must therefore stay unchanged until the handler
            // returns. A handler that keeps the text for later has to copy it.
            default: arg.text = word.c_str(); break;
        }
        if (!read) {
            // A typo must not run the command with some other number.
            tpk::DebugPrint(command->argTypes[i] == kArgInt ? u"%ls: '%ls' is not a whole number of 32 bits\n"
                                                            : u"%ls: '%ls' is not a finite number\n",
                            words[0].c_str(), word.c_str());
            tpk::DebugPrint(u"usage: %ls\n", GetUsage(words[0]).c_str());
            return false;
        }
        args.Append(arg);
    }
    // A handler may call ExecuteLine itself. Saving all three values keeps an inner line's refusal
    // from hiding the usage of the outer command, and lets the outer handler's later Refuse name
    // its own command.
    const Command* outerCommand = t_runningCommand;
    const tpk::ut::Buffer<std::u16string>* outerWords = t_runningWords;
    const bool outerRefused = t_refused;
    t_runningCommand = command;
    t_runningWords = &words;
    t_refused = false;
    // The command pointer stays valid even if the handler registers more commands, because
    // inserting into a multimap does not move its existing nodes.
    const bool result = command->handler(args);
    // Whoever typed the line learns how the command is used, whatever the
    // handler said of why it failed.
    if (!result && !t_refused) tpk::DebugPrint(u"usage: %ls\n", GetUsage(words[0]).c_str());
    t_runningCommand = outerCommand;
    t_runningWords = outerWords;
    t_refused = outerRefused;
    return result;
}

void System::AddModule(const tpk::ut::SmartPtr<Module>& module) {
    // The frame loops and FindModule use each handle without testing it, so a null one must not
    // enter the list.
    if (!module) {
        tpk::DebugPrint("System::AddModule( null module )\n");
        return;
    }
    m_modules.Append(module);
}

System::Module* System::FindModule(std::u16string_view name) const {
    for (const auto& module : m_modules) {
        // With duplicate names the module added first is found. The caller gets a plain pointer,
        // and the system's handle keeps the module alive.
        if (module->GetName() == name) return module.Get();
    }
    return nullptr;
}

void System::ToggleModule(std::u16string_view name) {
    Module* module = FindModule(name);
    if (!module) {
        tpk::DebugPrint(u"System::ToggleModule( みつからない : %ls)\n", std::u16string(name).c_str());
        return;
    }
    module->m_active = module->m_active ? 0 : 1;
}

void System::ActivateModule(std::u16string_view name, bool active) {
    Module* module = FindModule(name);
    if (!module) {
        tpk::DebugPrint(u"System::ActivateModule( みつからない : %ls)\n", std::u16string(name).c_str());
        return;
    }
    module->m_active = active ? 1 : 0;
}

void System::DeactivateAllModules() {
    for (auto& module : m_modules) module->m_active = 0;
}

void System::BeginFrame() {
    for (auto& module : m_modules) module->BeginFrame();
}

void System::UpdateModules(const xgs::game::UpdateContext& context) {
    for (auto& module : m_modules) {
        // Inactive modules are counted and updated as well; m_active is not tested here, so a
        // module that should idle must check it itself. The count is raised first, so the first
        // Update sees 1.
        ++module->m_updateCount;
        module->Update(context);
    }
}

void System::EndFrame() {
    for (auto& module : m_modules) module->EndFrame();
    // Cleared after the modules' EndFrame, so they can still read this frame's records there. A
    // sample that ends later lands in the next frame's list.
    m_timings.clear();
}

ProfileSample::ProfileSample(const char* label) {
    m_record.label = label;
    // Two readings in a row measure what one reading costs. With readings 1000 and 1030 the cost
    // is 30 and the section starts at 1030; ending at 5030 gives a duration of 4000, from which
    // the cost is not subtracted.
    uint64_t first = pal::os::QueryPerformanceCounter();
    uint64_t second = pal::os::QueryPerformanceCounter();
    m_record.readingCost = second - first;
    m_record.start = second;
}

ProfileSample::~ProfileSample() {
    System* system = System::GetInstance();
    if (!system) return;
    m_record.duration = pal::os::QueryPerformanceCounter() - m_record.start;
    // Records are appended as sections end, so a nested sample comes before the one around it. The
    // label is kept as a pointer and must outlive the record.
    system->AddTimingRecord(m_record);
}

}  // namespace xgs::debug
