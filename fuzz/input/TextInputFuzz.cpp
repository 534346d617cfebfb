// Arbitrary bytes as what a person's hands and an input method send a text
// field, then as key captures of the key configuration:
// - the first two bytes give the field's limit (0: none) and whether it
//   takes line breaks; then one command a byte: a key (Left, Right, Insert,
//   Delete, BackSpace, Return, Tab, a letter), the same with Control or
//   Shift held, committed text, a composition (text, the input method's
//   cursor and the length it converts), a clipboard text pasted with
//   Control+V, or a pump of the window thread, which hands the events to
//   the field. After every pump the text keeps its limit, holds no tab or
//   line break, splits no surrogate pair at the caret or the anchor, and
//   both lie inside it;
// - from byte 0xFF on, pairs of bytes are captures: a group, an action of
//   it and a binding code an input has (what a capture can give), for either
//   player. A base key never ends up held by a class or vehicle action as
//   well (as long as none was before), and an assigned action holds its
//   code.
// The window thread is headless and pumped here, as the field's tests pump
// it; one field stays registered for the whole run, so the manager is made
// once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/window/WindowThread.h"
#include "fuzz/SeedFiles.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputField.h"
#include "ui/framework/textinput/TextInputManager.h"
#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"

namespace {

namespace win = pal::window;
using xgs::ui::KeyGroupTable;
using xgs::ui::UiCommon_KeyConfigUtil;

constexpr uint32_t kKeys[] = {0x25, 0x27, 0x2D, 0x2E, 0x08, 0x0D, 0x09, 'A', 'C', 'X', 'V', 'Z', 'Y', 0x24, 0x23, 'B'};
constexpr uint8_t kCaptures = 0xFF;

struct Rig {
    Rig() {
        xgs::platform::WindowThread::SetHeadless(true);
        auto& state = xgs::platform::GetWindowState();
        state.width = 320;
        state.height = 180;
        thread = xgs::platform::WindowThread::CreateInstance(false);
        if (!thread) std::abort();
        thread->RunOnce();
        thread->RunOnce();
        keeper.Setup(u"", 0);
        GameDataMgr::CreateInstance();
    }
    xgs::platform::WindowThread* thread = nullptr;
    TextInputField keeper;  // keeps the manager for the whole run
};

void Inject(win::EventType type, uint32_t vk, const std::string& text = {}, int32_t start = 0, int32_t length = 0) {
    win::Event event;
    event.type = type;
    event.virtualKey = vk;
    const size_t n = text.size() < win::kEventTextBytes - 1 ? text.size() : win::kEventTextBytes - 1;
    text.copy(event.text, n);
    event.editStart = start;
    event.editLength = length;
    win::InjectEvent(event);
}

void Key(uint32_t vk) {
    Inject(win::EventType::kKeyDown, vk);
    Inject(win::EventType::kKeyUp, vk);
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void CheckField(TextInputField& field, int32_t limit) {
    const TextInputField::State state = field.GetState();
    const std::u16string& text = state.text;
    if (text.size() > static_cast<size_t>(limit > 0 ? limit : TextInputField::kUnboundedLength)) std::abort();
    if (text.find_first_of(u"\t\r\n") != std::u16string::npos) std::abort();
    for (const int32_t at : {state.caret, state.anchor}) {
        if (at < 0 || static_cast<size_t>(at) > text.size()) std::abort();
        if (at > 0 && static_cast<size_t>(at) < text.size() && IsHigh(text[at - 1]) && IsLow(text[at])) std::abort();
    }
}

// Whether a code is held by an action of group 3 and one of groups 4 to 10.
bool BaseKeyShared(int32_t player) {
    for (int32_t i = 0; i < xgs::ui::kKeyGroupWidth && KeyGroupTable[3][i] != xgs::ui::kKeyGroupEnd; ++i) {
        const int32_t code = UiCommon_KeyConfigUtil::GetBinding(player, KeyGroupTable[3][i]);
        if (code != 0 && UiCommon_KeyConfigUtil::FindHolderOutsideBase(player, code) >= 0) return true;
    }
    return false;
}

int32_t ActionsOf(int32_t group) {
    int32_t n = 0;
    while (n < xgs::ui::kKeyGroupWidth && KeyGroupTable[group][n] != xgs::ui::kKeyGroupEnd) ++n;
    return n;
}

void Seed(const char* name, const std::vector<uint8_t>& bytes) { fuzzseeds::WriteSeed(name, bytes); }

}  // namespace

// Commands: 0x00 | key, 0x10 | key (Control), 0x20 | key (Shift), 0x30 n text,
// 0x40 n text start length (a composition), 0x50 n text (clipboard, then
// Control+V), 0x60 (pump), 0x70 (the composition cleared).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Seed("typing.bin", {16, 0, 0x30, 5, 'h', 'e', 'l', 'l', 'o', 0x00, 0x00, 0x04, 0x60, 0x11, 0x18, 0x60});
    Seed("composition.bin", {0, 1, 0x40, 6, 0xE3, 0x81, 0x82, 0xE3, 0x81, 0x84, 1, 1, 0x60, 0x30, 3, 0xE3, 0x81,
                             0x82, 0x05, 0x60});
    Seed("surrogates.bin", {4, 0, 0x30, 4, 0xF0, 0x9F, 0x98, 0x80, 0x60, 0x00, 0x04, 0x02, 0x60, 0x50, 3, 'a', '\t',
                            'b', 0x60});
    Seed("captures.bin", {0, 0, 0x60, kCaptures, 3, 0x00, 30, 4, 0x01, 20, 3, 0x12, 9, 0x80, 0x15, 5});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    if (size < 2) return 0;
    const int32_t limit = data[0] % 41;
    TextInputField field;
    field.Setup(u"", limit);
    field.SetFocused(true);
    field.SetMultiLine(data[1] & 1);
    size_t at = 2;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const auto text = [&](size_t n) {
        std::string out;
        while (n-- > 0 && at < size) out.push_back(static_cast<char>(data[at++]));
        return out;
    };
    while (at < size) {
        const uint8_t command = next();
        if (command == kCaptures) break;
        const uint32_t key = kKeys[command & 15];
        switch (command >> 4) {
            case 0: Key(key); break;
            case 1:
                Inject(win::EventType::kKeyDown, win::kVkLControl);
                Key(key);
                Inject(win::EventType::kKeyUp, win::kVkLControl);
                break;
            case 2:
                Inject(win::EventType::kKeyDown, win::kVkLShift);
                Key(key);
                Inject(win::EventType::kKeyUp, win::kVkLShift);
                break;
            case 3: Inject(win::EventType::kTextInput, 0, text(next() % 32)); break;
            case 4: {
                const std::string composition = text(next());
                const auto start = static_cast<int8_t>(next());
                const auto length = static_cast<int8_t>(next());
                Inject(win::EventType::kTextEditing, 0, composition, start, length);
                break;
            }
            case 5:
                win::SetClipboardText(text(next()).c_str());
                Inject(win::EventType::kKeyDown, win::kVkLControl);
                Key('V');
                Inject(win::EventType::kKeyUp, win::kVkLControl);
                break;
            case 6:
                rig.thread->RunOnce();
                field.UpdateDisplay();
                CheckField(field, limit);
                break;
            default: Inject(win::EventType::kTextEditing, 0, std::string()); break;
        }
    }
    rig.thread->RunOnce();
    CheckField(field, limit);
    field.Release();

    // The key captures, from a fresh set of bindings.
    GameDataMgr::GetInstance()->Options().SetDefaults();
    const bool sharedBefore[2] = {BaseKeyShared(0), BaseKeyShared(1)};
    while (at + 1 < size) {
        const uint8_t first = data[at++];
        const uint8_t second = data[at++];
        const int32_t player = first >> 7;
        const int32_t group = (first & 0x7F) % xgs::ui::kKeyGroupCount;
        const int32_t actions = ActionsOf(group);
        if (actions == 0) continue;
        const int32_t action = KeyGroupTable[group][(first >> 4) % actions];
        // The codes a capture gives: those an input has.
        const int32_t code = second % PlayerOptions::kCodeCount;
        const bool assigned = UiCommon_KeyConfigUtil::AssignKey(player, group, action, code);
        if (assigned && UiCommon_KeyConfigUtil::GetBinding(player, action) != code) std::abort();
        if (!sharedBefore[player] && BaseKeyShared(player)) std::abort();
    }
    return 0;
}
