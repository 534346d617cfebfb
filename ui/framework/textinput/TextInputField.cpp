/*
 * Turns window events into edits of one UTF-16 string. OnWindowMessage hands keys, committed text
 * and compositions to their handlers; these change m_text, the caret and the anchor, and a change
 * of text ends in PushHistory, which stores a snapshot for StepHistory. A composition stays apart
 * from m_text until its text is committed. Setup fills the state before the manager can send
 * events to the field, and Release takes the field off the manager's list before it gives up its
 * use of the manager.
 */
#include "ui/framework/textinput/TextInputField.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "framework/window/WindowThread.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace win = pal::window;

namespace {

constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;

// The same lock the manager takes for its hook and its field list, so holding it keeps window
// events out of the field.
pal::os::CriticalSection& HookLock() { return xgs::platform::GetWindowState().hookLock; }

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Text of an event as UTF-16 (an event's text always ends within its array).
std::u16string EventText(const char* text) {
    return tpk::text::Utf8ToUtf16(std::string_view(text, strnlen(text, win::kEventTextBytes)));
}

// The characters of a text: one or two units each, pairs kept whole.
template <typename Fn>
void ForEachCharacter(const std::u16string& text, Fn fn) {
    for (size_t i = 0; i < text.size();) {
        // "a", a surrogate pair and "b" give lengths 1, 2 and 1. A surrogate without its partner
        // is passed on as one unit.
        const size_t length = IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
        fn(text.substr(i, length));
        i += length;
    }
}

// Tabs and line breaks are kept as spaces: the field is one line.
std::u16string Stored(std::u16string character) {
    // The replacement is also one unit long, so a length check gives the same result before and
    // after it.
    if (character.size() == 1 && (character[0] == u'\t' || character[0] == u'\n' || character[0] == u'\r'))
        character[0] = u' ';
    return character;
}

}  // namespace

TextInputField::~TextInputField() { Release(); }

bool TextInputField::Setup(const std::u16string& initialText, int32_t maxLength) {
    // A repeated set-up gives back the earlier registration first; otherwise the manager would
    // count this field as a user twice.
    if (m_registered) Release();
    TextInputManager* manager = TextInputManager::Get();
    if (!manager) {
        manager = TextInputManager::Create();
        // When the manager can't be made, the text below is still set up, but the field is not
        // registered and gets no events.
        if (manager) {
            manager->Start();
            manager->WaitReady();
        }
    }
    {
        // The lock covers the reset only and is let go before Register, which takes it itself.
        std::lock_guard<pal::os::CriticalSection> lock(HookLock());
        m_maxLength = maxLength;
        m_text.clear();
        m_caret = m_anchor = 0;
        ForEachCharacter(initialText, [&](const std::u16string& character) {
            // A character that doesn't fit is passed over and the next one is still tried: with a
            // limit of 3, "ab", a pair and "c" give "abc".
            if (m_text.size() + character.size() <= static_cast<size_t>(Limit())) m_text += character;
        });
        if (m_text.size() < initialText.size())
            tpk::DebugPrint("TextInputField::Setup : the initial text is cut to %d units\n", Limit());
        // The caret follows the offered text, as in any text field: BackSpace
        // takes it back and typing goes after it, not in front.
        m_caret = m_anchor = static_cast<int32_t>(m_text.size());
        ClearComposition();
        m_history.clear();
        // From -1, PushHistory moves the index to 0 and stores the initial text as state 0, the
        // point where undo stops.
        m_historyIndex = -1;
        PushHistory();
    }
    if (manager) {
        manager->AddUser();
        manager->Register(this);
        m_registered = true;
    }
    return true;
}

void TextInputField::Release() {
    if (!m_registered) return;
    // Cleared first, so that the destructor's call after an explicit Release does nothing.
    m_registered = false;
    TextInputManager* manager = TextInputManager::Get();
    if (!manager) return;
    // Unregister waits for the hook lock, so an edit in progress ends first and no event reaches
    // this field afterwards.
    manager->Unregister(this);
    // On this platform the window's text input carries plain typing too: it
    // stays on while another field still uses it.
    if (manager->RemoveUser() > 0) return;
    // Must go out before Stop: the manager's hook is what handles this message on the window
    // thread and answers it.
    manager->SendToWindow(TextInputManager::kReleaseMessage);
    manager->Stop();
    TextInputManager::Destroy();
}

void TextInputField::UpdateDisplay() {
    if (!TextInputManager::Get()) return;
    // Text, caret and anchor are copied under one lock, so the drawing never gets a caret that
    // belongs to another text.
    std::lock_guard<pal::os::CriticalSection> lock(HookLock());
    m_display.text = m_text;
    m_display.composition = m_composition;
    m_display.attributes = m_attributes;
    m_display.caret = m_caret;
    m_display.anchor = m_anchor;
    m_display.compositionCursor = m_compositionCursor;
    // An edit sets the count to 0, so the next copy holds 1 and the caret shows at once; it stays
    // visible up to 31 and is hidden from 32 to 63.
    m_display.blink = ++m_blink;
    m_display.focused = m_focused;
}

TextInputField::State TextInputField::GetState() {
    std::lock_guard<pal::os::CriticalSection> lock(HookLock());
    State state;
    state.text = m_text;
    state.composition = m_composition;
    state.caret = m_caret;
    state.anchor = m_anchor;
    state.historyIndex = m_historyIndex;
    state.historySize = static_cast<int32_t>(m_history.size());
    state.insertMode = m_insertMode;
    return state;
}

void TextInputField::SetFocused(bool focused) {
    std::lock_guard<pal::os::CriticalSection> lock(HookLock());
    m_focused = focused;
}

void TextInputField::SetEnabled(bool enabled) {
    std::lock_guard<pal::os::CriticalSection> lock(HookLock());
    m_enabled = enabled;
}

void TextInputField::SetMultiLine(bool multiLine) {
    std::lock_guard<pal::os::CriticalSection> lock(HookLock());
    m_multiLine = multiLine;
}

int32_t TextInputField::Limit() const {
    // -1 and 0 give 1024, 20 gives 20, and 5000 is held to 1024.
    return m_maxLength > 0 ? std::min(m_maxLength, kUnboundedLength) : kUnboundedLength;
}

void TextInputField::OnWindowMessage(const win::Event& event) {
    // The manager passes an event to each registered field, so this test is what keeps typing out
    // of the others.
    if (!m_focused || !m_enabled) return;
    switch (event.type) {
    case win::EventType::kKeyDown:
        if (m_composition.empty()) OnKeyDown(event.virtualKey);
        break;
    case win::EventType::kTextInput: OnCommit(event.text); break;
    case win::EventType::kTextEditing: OnComposition(event); break;
    default: break;
    }
}

void TextInputField::OnKeyDown(uint32_t virtualKey) {
    uint8_t keys[256] = {};
    win::GetKeyboardState(keys);
    const bool shift = (keys[win::kVkShift] & 0x80) != 0;
    // Control together with Alt does not count as Control, because many keyboard layouts report
    // AltGr that way and use it to type characters.
    const bool control = (keys[win::kVkControl] & 0x80) != 0 && (keys[win::kVkMenu] & 0x80) == 0;
    switch (virtualKey) {
    case kVkLeft: MoveCaret(-1, shift); return;
    case kVkRight: MoveCaret(1, shift); return;
    case kVkInsert: m_insertMode = !m_insertMode; return;
    case kVkDelete: DeleteForward(); return;
    case kVkBack: Backspace(); return;
    case kVkReturn:
        if (m_multiLine) {
            // The deletion and the typed character share one history state. If the limit refuses
            // the character, the deletion alone is still recorded.
            const bool deleted = DeleteSelection();
            if (TypeChar(u"\n") || deleted) PushHistory();
        }
        return;
    default: break;
    }
    if (!control) return;
    switch (virtualKey) {
    case 'A':
        // Selects everything with the caret in front and the anchor at the end. The text doesn't
        // change, so no history state is added.
        m_caret = 0;
        m_anchor = static_cast<int32_t>(m_text.size());
        m_blink = 0;
        break;
    case 'C': CopyToClipboard(false); break;
    case 'X': CopyToClipboard(true); break;
    case 'V': Paste(); break;
    case 'Z': StepHistory(-1); break;
    case 'Y': StepHistory(1); break;
    default: break;
    }
}

void TextInputField::OnCommit(const char* textUtf8) {
    const std::u16string text = EventText(textUtf8);
    // The committed text takes the place of the composition; emptying it also lets OnKeyDown
    // receive keys again.
    ClearComposition();
    const bool deleted = DeleteSelection();
    // InsertString stands first so that it runs even when a selection was deleted; one commit
    // makes at most one undo step.
    if (InsertString(text) || deleted) PushHistory();
}

void TextInputField::OnComposition(const win::Event& event) {
    const std::u16string text = EventText(event.text);
    if (text.empty()) {
        ClearComposition();
        return;
    }
    // The input method counts characters; the field counts units.
    std::vector<int32_t> unitOfPoint;
    // Builds a table from character number to unit offset. For "a", a pair and "b" it holds 0, 1,
    // 3, and the end offset 4 is added below. A start of 1 and a length of 1 then mark units 1 and
    // 2 and put the cursor at 1.
    ForEachCharacter(text, [&, at = 0](const std::u16string& character) mutable {
        unitOfPoint.push_back(at);
        at += static_cast<int32_t>(character.size());
    });
    const auto points = static_cast<int32_t>(unitOfPoint.size());
    // The extra end entry keeps the lookups in range when the part starts at or reaches the end of
    // the text.
    unitOfPoint.push_back(static_cast<int32_t>(text.size()));
    const int32_t start = std::clamp(event.editStart, 0, points);
    // Clamped against what is left after the start, so start + length is never more than the
    // number of characters.
    const int32_t length = std::clamp(event.editLength, 0, points - start);
    m_composition = text;
    m_attributes.assign(text.size(), kAttrInput);
    for (int32_t u = unitOfPoint[start]; u < unitOfPoint[start + length]; ++u)
        m_attributes[static_cast<size_t>(u)] = kAttrTargetConverted;
    m_compositionCursor = unitOfPoint[start];
    m_blink = 0;
}

void TextInputField::ClearComposition() {
    m_composition.clear();
    m_attributes.clear();
    m_compositionCursor = 0;
    m_blink = 0;
}

bool TextInputField::DeleteSelection() {
    // History is left to the caller, so that a deletion and the insertion that follows it can be
    // undone together.
    if (m_text.empty() || m_caret == m_anchor) return false;
    const int32_t low = std::min(m_caret, m_anchor);
    const int32_t high = std::max(m_caret, m_anchor);
    m_text.erase(static_cast<size_t>(low), static_cast<size_t>(high - low));
    m_caret = m_anchor = low;
    m_blink = 0;
    return true;
}

bool TextInputField::TypeChar(const std::u16string& character) {
    const auto size = static_cast<int32_t>(m_text.size());
    // Overwriting needs a character under the caret. At the end of the text, or in front of a line
    // break, the character is inserted instead, so a break is not overwritten.
    if (m_insertMode || m_caret >= size || m_text[static_cast<size_t>(m_caret)] == u'\n')
        return InsertChar(character);
    const std::u16string stored = Stored(character);
    const int32_t replaced = CharLengthAt(m_caret);
    // Counts the length after the replacement: in a full field of 4 units, a pair over a single
    // unit would make 5 and is refused, while a single unit over a pair makes 3 and goes in.
    if (size - replaced + static_cast<int32_t>(stored.size()) > Limit()) return false;
    m_text.replace(static_cast<size_t>(m_caret), static_cast<size_t>(replaced), stored);
    m_caret += static_cast<int32_t>(stored.size());
    m_anchor = m_caret;
    m_blink = 0;
    return true;
}

bool TextInputField::InsertChar(std::u16string character) {
    character = Stored(std::move(character));
    // Checked before anything changes, so a refused character leaves text, caret and selection as
    // they were.
    if (static_cast<int32_t>(m_text.size() + character.size()) > Limit()) return false;
    m_text.insert(static_cast<size_t>(m_caret), character);
    m_caret += static_cast<int32_t>(character.size());
    m_anchor = m_caret;
    m_blink = 0;
    return true;
}

bool TextInputField::InsertString(const std::u16string& text) {
    bool changed = false;
    // The call stands to the left of the "or" on purpose: the other way round, the first success
    // would keep all later characters from being typed.
    ForEachCharacter(text, [&](const std::u16string& character) { changed = TypeChar(character) || changed; });
    return changed;
}

void TextInputField::Backspace() {
    if (m_text.empty()) return;
    bool changed = DeleteSelection();
    if (!changed && m_caret > 0) {
        // The length is measured while the caret is still behind the character; a pair takes the
        // caret back by two units.
        const int32_t length = CharLengthBefore(m_caret);
        m_caret -= length;
        m_text.erase(static_cast<size_t>(m_caret), static_cast<size_t>(length));
        changed = true;
    }
    m_anchor = m_caret;
    if (changed) PushHistory();
}

void TextInputField::DeleteForward() {
    if (m_text.empty()) return;
    bool changed = DeleteSelection();
    // With no selection the character after the caret goes and the caret keeps its place; at the
    // end of the text nothing happens.
    if (!changed && m_caret < static_cast<int32_t>(m_text.size())) {
        m_text.erase(static_cast<size_t>(m_caret), static_cast<size_t>(CharLengthAt(m_caret)));
        changed = true;
    }
    m_anchor = m_caret;
    if (changed) PushHistory();
}

void TextInputField::CopyToClipboard(bool cut) {
    if (m_text.empty() || m_caret == m_anchor) {
        win::SetClipboardText("");
        return;
    }
    const int32_t low = std::min(m_caret, m_anchor);
    const int32_t high = std::max(m_caret, m_anchor);
    const std::string selected =
        tpk::text::Utf16ToUtf8(std::u16string_view(m_text).substr(static_cast<size_t>(low),
                                                                   static_cast<size_t>(high - low)));
    // A failed copy returns before the cut, so the selected text isn't lost.
    if (!win::SetClipboardText(selected.c_str())) {
        tpk::DebugPrint("TextInputField::CopyToClipboard : %s\n", win::LastError());
        return;
    }
    if (cut && DeleteSelection()) PushHistory();
}

void TextInputField::Paste() {
    // The selection goes first, which makes room under the limit for the pasted text. It is also
    // gone, and recorded, when the clipboard is empty.
    bool changed = DeleteSelection();
    const std::u16string text = tpk::text::Utf8ToUtf16(win::GetClipboardText(kClipboardBytes));
    // Uses InsertChar rather than TypeChar, so pasting inserts even in overwrite mode.
    ForEachCharacter(text, [&](const std::u16string& character) { changed = InsertChar(character) || changed; });
    if (changed) PushHistory();
}

void TextInputField::PushHistory() {
    // At index 64 all 65 states are in use: the oldest is dropped and the index stays, now
    // pointing at the slot the new state fills.
    if (m_historyIndex >= kHistoryLimit) {
        m_history.erase(m_history.begin());
    } else {
        ++m_historyIndex;
    }
    // Drops the states that could have been redone. After undoing to index 2 of 5 states, the
    // index is now 3, states 3 and 4 go, and the new one becomes state 3.
    m_history.resize(std::min(m_history.size(), static_cast<size_t>(m_historyIndex)));
    m_history.push_back(HistoryState{m_text, m_caret});
    m_anchor = m_caret;
    m_blink = 0;
}

// Moves only the index and restores that snapshot without pushing one, so the states after it stay
// available for redo until the next edit. A step past either end is ignored.
void TextInputField::StepHistory(int32_t step) {
    const int32_t target = m_historyIndex + step;
    if (target < 0 || target >= static_cast<int32_t>(m_history.size())) return;
    m_historyIndex = target;
    const HistoryState& state = m_history[static_cast<size_t>(target)];
    m_text = state.text;
    m_caret = m_anchor = std::clamp(state.caret, 0, static_cast<int32_t>(m_text.size()));
    m_blink = 0;
}

void TextInputField::MoveCaret(int32_t direction, bool keepAnchor) {
    if (direction < 0 && m_caret > 0) m_caret -= CharLengthBefore(m_caret);
    if (direction > 0 && m_caret < static_cast<int32_t>(m_text.size())) m_caret += CharLengthAt(m_caret);
    // Runs even when the caret is already at an end, so an arrow key without Shift always drops
    // the selection.
    if (!keepAnchor) m_anchor = m_caret;
    m_blink = 0;
}

int32_t TextInputField::CharLengthAt(int32_t index) const {
    const auto i = static_cast<size_t>(index);
    // The index must lie inside the text. The last unit, or half of a broken pair, counts as 1.
    return i + 1 < m_text.size() && IsHigh(m_text[i]) && IsLow(m_text[i + 1]) ? 2 : 1;
}

int32_t TextInputField::CharLengthBefore(int32_t index) const {
    const auto i = static_cast<size_t>(index);
    // The index must be above 0, as both callers check; it names the caret's place, so the
    // character examined ends at index - 1.
    return i >= 2 && IsLow(m_text[i - 1]) && IsHigh(m_text[i - 2]) ? 2 : 1;
}
