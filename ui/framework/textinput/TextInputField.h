#pragma once
// One editable line of UTF-16 text: a caret and a selection (caret and
// anchor), insert and overwrite modes, a length limit, an undo and redo
// history of 65 states (the state at set-up and 64 changes), clipboard copy,
// cut and paste, and the input method's composition. It is fed the
// window's events by the text input manager: committed text, compositions
// (with the input method's cursor and the part it converts) and keys:
// Left and Right (Shift keeps the anchor), Insert, Delete, BackSpace,
// Return, and with Control A (all), C (copy), X (cut), V (paste), Z (undo)
// and Y (redo). Keys are left alone while a composition shows: they belong
// to the input method. A surrogate pair is one character: moved over,
// erased, inserted or refused whole.
//
// Typed and pasted text is outside input: the text never holds more than
// the maximum length (or kUnboundedLength units when there is none), tabs
// and line breaks become spaces, and a clipboard text is read up to
// kClipboardBytes.
//
// Threads: the edits run on the window thread inside the manager's hook
// under the window state's hook lock; Setup, Release, UpdateDisplay and the
// setters on the main thread, which take that lock around what they touch;
// the drawing reads only the display copy, which UpdateDisplay writes once a
// frame and the frame loop keeps apart from the draw. A member of the
// screen that shows it; it must be released (Release or its destructor)
// before it goes. Units: lengths, the caret and the anchor count UTF-16
// units.
#include <cstdint>
#include <string>
#include <vector>

namespace pal::window {
struct Event;
}

class TextInputField {
public:
    // Changes kept after the state at set-up.
    static constexpr int32_t kHistoryLimit = 64;
    static constexpr int32_t kUnboundedLength = 1024;
    static constexpr size_t kClipboardBytes = 16 * 1024;

    // One per composition unit, as an input method reports them.
    enum Attribute : uint8_t {
        kAttrInput = 0,
        kAttrTargetConverted = 1,
        kAttrConverted = 2,
        kAttrTargetNotConverted = 3,
        kAttrInputError = 4,
    };

    // What the main thread copies for the drawing.
    struct Display {
        std::u16string text;
        std::u16string composition;
        std::vector<uint8_t> attributes;
        int32_t caret = 0;
        int32_t anchor = 0;
        int32_t compositionCursor = 0;
        int32_t blink = 0;  // frames since the last change; the caret shows while bit 5 is clear
        bool focused = false;
    };

    // The edit state as it is now (tests and diagnostics).
    struct State {
        std::u16string text;
        std::u16string composition;
        int32_t caret = 0;
        int32_t anchor = 0;
        int32_t historyIndex = -1;
        int32_t historySize = 0;
        bool insertMode = true;
    };

    TextInputField() = default;
    ~TextInputField();
    TextInputField(const TextInputField&) = delete;
    TextInputField& operator=(const TextInputField&) = delete;

    // Makes and starts the manager for the first field (waiting until it is
    // ready), counts this field as a user and registers it; the text becomes
    // the initial text (cut to the limit), the history its one state.
    // maxLength 0 or less: no limit of the caller's. Always true.
    bool Setup(const std::u16string& initialText, int32_t maxLength);
    // Unregisters the field; the last one stops and deletes the manager (the
    // window then takes no text input). Nothing when not set up.
    void Release();
    bool IsSetUp() const { return m_registered; }

    // Main thread, once a frame: copies the text, the composition and the
    // carets for the drawing and counts the blink on.
    void UpdateDisplay();
    const Display& GetDisplay() const { return m_display; }
    State GetState();

    // Only a focused field handles events; the owner sets it every frame.
    void SetFocused(bool focused);
    // An enabled field edits (keys, text, compositions).
    void SetEnabled(bool enabled);
    // Return types a line break (stored as a space) when set; else nothing.
    void SetMultiLine(bool multiLine);

    // Window thread, hook lock held.
    void OnWindowMessage(const pal::window::Event& event);

private:
    struct HistoryState {
        std::u16string text;
        int32_t caret = 0;
    };

    int32_t Limit() const;
    void OnKeyDown(uint32_t virtualKey);
    void OnCommit(const char* textUtf8);
    void OnComposition(const pal::window::Event& event);
    void ClearComposition();
    // Edits; each answers whether the text changed.
    bool DeleteSelection();
    bool TypeChar(const std::u16string& character);
    bool InsertChar(std::u16string character);
    bool InsertString(const std::u16string& text);
    void Backspace();
    void DeleteForward();
    void CopyToClipboard(bool cut);
    void Paste();
    void PushHistory();
    void StepHistory(int32_t step);
    void MoveCaret(int32_t direction, bool keepAnchor);
    int32_t CharLengthAt(int32_t index) const;
    int32_t CharLengthBefore(int32_t index) const;

    Display m_display;
    std::u16string m_text;
    std::u16string m_composition;
    std::vector<uint8_t> m_attributes;
    std::vector<HistoryState> m_history;
    int32_t m_historyIndex = -1;
    int32_t m_maxLength = -1;
    int32_t m_caret = 0;
    int32_t m_anchor = 0;
    int32_t m_compositionCursor = 0;
    int32_t m_blink = 0;
    bool m_enabled = true;
    bool m_focused = false;
    bool m_multiLine = true;
    bool m_insertMode = true;
    bool m_registered = false;  // main thread
};
