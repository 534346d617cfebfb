#pragma once
// The framework's debug hub: named debug modules called every frame, the
// console's command table (commands found by name and argument count), file
// handlers by extension (".bat" runs a batch file), and the frame's timing
// records. One process-wide instance, created and destroyed by the framework
// on the main thread.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace xgs::game {
struct UpdateContext;
}
namespace xgl {
class Font;
}

namespace xgs::debug {

// Argument types of a command, as given to RegisterCommand; kArgEnd closes a
// list shorter than seven.
enum ArgType : int32_t { kArgString = 0, kArgInt = 1, kArgFloat = 2, kArgEnd = 3 };

constexpr int32_t kMaxCommandArgs = 7;

// One converted argument in a 64-bit cell: the word's text (valid only during
// the handler call), a 32-bit int or a 32-bit float, by the command's type.
union CommandArg {
    const char16_t* text;
    int32_t i;
    float f;
    uint64_t cell;
};
static_assert(sizeof(CommandArg) == 8);

using CommandArgs = tpk::ut::Buffer<CommandArg>;
// Returns true when the command succeeded. Runs on the thread that executes
// the line (the main thread).
using CommandHandler = bool (*)(const CommandArgs& args);

// A console command: its name (matched exactly), handler and argument types.
struct Command {
    std::u16string name;
    CommandHandler handler = nullptr;
    tpk::ut::Buffer<int32_t> argTypes;
};

// Handler of a line whose first word ends in a registered extension: gets the
// line split at spaces and the whole line.
using FileHandler = bool (*)(const tpk::ut::Buffer<std::u16string>& words, const std::u16string& line);

// One timed section of the frame, in performance-counter units (ns). The
// label is a constant ASCII string owned by the caller.
struct TimingRecord {
    uint64_t start = 0;
    const char* label = nullptr;
    uint64_t readingCost = 0;
    uint64_t duration = 0;
};

class System : public tpk::ut::Singleton<System> {
public:
    // Base of debug modules. Main thread; the system holds modules through
    // shared handles. active is switched by the console and cleared for
    // every module at the end of start-up.
    class Module {
    public:
        explicit Module(std::u16string name) : m_name(std::move(name)) {}
        virtual ~Module() = default;
        virtual void BeginFrame() {}
        virtual void EndFrame() {}
        virtual void Update(const xgs::game::UpdateContext& context) { (void)context; }

        const std::u16string& GetName() const { return m_name; }
        uint32_t m_updateCount = 0;
        uint8_t m_active = 0;

    private:
        std::u16string m_name;
    };

    // Batch files may call batch files; deeper nesting than this is refused,
    // so a batch file that runs itself ends instead of exhausting the stack.
    static constexpr int32_t kMaxFileHandlerDepth = 16;

    // The debug text's font: 18-pixel glyphs of the default face on four
    // 1024 x 1024 atlases.
    static constexpr int32_t kFontSize = 18;
    static constexpr uint32_t kFontPageSize = 1024;
    static constexpr uint32_t kFontPages = 4;

    // With a graphics device the debug font is made here (a failure is
    // traced and leaves no font).
    System();
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Null without a device or when the font could not be made.
    xgl::Font* GetFont() const { return m_font.get(); }

    // Adds a command after any command of the same name. The types are read
    // up to the first kArgEnd; a type outside 0..3 refuses the command with a
    // trace (false).
    bool RegisterCommand(std::u16string_view name, CommandHandler handler, int32_t t0 = kArgEnd,
                         int32_t t1 = kArgEnd, int32_t t2 = kArgEnd, int32_t t3 = kArgEnd,
                         int32_t t4 = kArgEnd, int32_t t5 = kArgEnd, int32_t t6 = kArgEnd);
    // Binds an extension (dot included, compared exactly) to a handler,
    // replacing an earlier binding. Any thread.
    void RegisterFileHandler(std::u16string_view extension, FileHandler handler);
    // Binds ".bat" to the batch-file runner.
    void RegisterBatchExtension(FileHandler handler) { RegisterFileHandler(u".bat", handler); }

    // Runs one console line; true when the command (or file handler)
    // succeeded or the line is a comment. A number word that is not wholly a
    // number of its kind (an integer within 32 bits, a finite float) refuses
    // the line with a trace and the command's usage; a handler that fails
    // without Refuse has the usage traced after its own lines.
    bool ExecuteLine(std::u16string_view line);
    // Whether the line is a comment: its first word, split at spaces, is
    // "REM" or "@REM" in any case.
    static bool IsCommentLine(std::u16string_view line);

    // Modules: added in order, found by exact name.
    void AddModule(const tpk::ut::SmartPtr<Module>& module);
    Module* FindModule(std::u16string_view name) const;
    // Console switches; an unknown name is traced and ignored.
    void ToggleModule(std::u16string_view name);
    void ActivateModule(std::u16string_view name, bool active);
    void DeactivateAllModules();
    void BeginFrame();
    // Counts and runs every module's Update.
    void UpdateModules(const xgs::game::UpdateContext& context);
    // Every module's EndFrame, then the frame's timing records are dropped.
    void EndFrame();

    void AddTimingRecord(const TimingRecord& record) { m_timings.push_back(record); }
    const std::list<TimingRecord>& TimingRecords() const { return m_timings; }

    // The commands registered under a name, in registration order.
    tpk::ut::Buffer<const Command*> FindCommands(std::u16string_view name) const;
    // Every registered command form, by name, forms of a name in
    // registration order.
    tpk::ut::Buffer<const Command*> AllCommands() const;

    // A command's usage, traced when a line gives it a wrong number of
    // arguments and by handlers that refuse their arguments: the text set
    // for its name, else its forms by argument kind ("pad_assign <int>
    // <int>", forms separated by " | "); empty for an unknown name.
    void SetUsage(std::u16string_view name, std::u16string usage);
    std::u16string GetUsage(std::u16string_view name) const;

    // While a command's handler runs on this thread: the command and the
    // words of its line (the name first, then one word per argument); null
    // otherwise.
    static const Command* RunningCommand();
    static const tpk::ut::Buffer<std::u16string>* RunningWords();
    // A handler's refusal of its line: traces "<command>: <why>" and the
    // command's usage (of the running command; "?" outside a handler) and
    // answers false, so that a handler can `return System::Refuse(...)`.
    static bool Refuse(std::u16string_view why);

private:
    bool RunFileHandler(FileHandler handler, const tpk::ut::Buffer<std::u16string>& words,
                        const std::u16string& line);

    std::unique_ptr<xgl::Font> m_font;
    tpk::ut::Buffer<tpk::ut::SmartPtr<Module>> m_modules;
    std::multimap<std::u16string, Command> m_commands;
    std::map<std::u16string, std::u16string> m_usages;
    std::map<std::u16string, FileHandler> m_fileHandlers;
    std::list<TimingRecord> m_timings;
    mutable pal::os::CriticalSection m_lock;
};

// Times a section of the frame and appends its record to the debug system's
// list when it ends (nothing when there is no debug system). Main thread.
class ProfileSample {
public:
    explicit ProfileSample(const char* label);
    ~ProfileSample();
    ProfileSample(const ProfileSample&) = delete;
    ProfileSample& operator=(const ProfileSample&) = delete;

private:
    TimingRecord m_record;
};

}  // namespace xgs::debug
