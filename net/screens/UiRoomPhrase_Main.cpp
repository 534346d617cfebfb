/*
 * Lets the player pick two fixed phrases, each stored as a category and an index, through a menu,
 * a category list and a phrase list. The main screen creates the other parts as separate UI
 * objects and holds weak handles to them. Input passes from one to the next: the menu activates
 * the category list, whose answers reach OnCategory, and that activates the phrase list, whose
 * answers reach OnPhrase. Moving only previews, deciding writes m_phrases, and cancelling steps
 * back. Report hands both phrases to the opener once, on OK or on cancel from the menu.
 */
#include "net/screens/UiRoomPhrase_Main.h"

#include <algorithm>
#include <cmath>

#include "framework/input/InputSettings.h"
#include "graphics/font/Font.h"
#include "net/screens/ChooserReport.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

namespace netscreens {

namespace {

constexpr float kPhraseWindowCornerScale = 10.0f;
constexpr float kCursorScale = 10.0f;
constexpr float kRowTextScale = 0.6f;
constexpr float kRowTextInset = 10.0f;
constexpr float kCaptionHeight = 48.0f;
constexpr int32_t kRowX = 20;
// The parts slide in from the right, the menu from the left.
constexpr float kPartSlide = 400.0f;
constexpr float kMenuSlide = -400.0f;
// The menu's place and its three buttons (value, key, y).
constexpr float kMenuX = -660.0f;
constexpr float kMenuY = -200.0f;
constexpr int32_t kPhraseButtonWidth = 380;
constexpr int32_t kPhraseButtonHeight = 64;
// Values 0 and 1 double as indices into m_phrases and kSlotKeys, so they must stay in step with
// the slots. With a height of 64 the first two buttons touch, and a gap of 48 separates them from
// the third at 176.
struct MenuButton {
    int32_t value;
    const char16_t* key;
    int32_t y;
};
constexpr MenuButton kButtons[] = {
    {0, u"FilterSetting_FixedPhrase1", 0}, {1, u"FilterSetting_FixedPhrase2", 64}, {2, u"FilterSetting_OK", 176}};
constexpr const char16_t* kSlotKeys[UiRoomPhrase_Main::kSlots] = {u"FilterSetting_FixedPhrase1",
                                                                   u"FilterSetting_FixedPhrase2"};
// Where the parts sit beside the menu (their own rectangles are relative to
// these places).
constexpr float kPartsX = 0.0f;
constexpr float kPhraseWindowX = 180.0f;
constexpr float kPartsY = 0.0f;

// The frame is given the address of the transition, so it has to be a member that lives as long as
// the frame.
void Slide(ui::FrameBase& frame, UiTransition_Transform& transition, float dx) {
    const float offset[4] = {dx, 0.0f, 0.0f, 1.0f};
    transition.SetOffsets(offset, offset, offset);
    frame.SetTransition(&transition);
}

void Place(ui::FrameBase& frame, const int32_t rect[4], float tx, float ty) {
    hq::PlaceFrame(frame, rect[0], rect[1], rect[2], rect[3], 0.0f, tx, ty);
}

void PlayCancel() { ui::PlayMenuSe(u"キャンセル"); }

// Texts in a part's frame: the current font begun in the frame's space.
template <typename Body>
void WithFont(const ui::FrameBase& frame, xgl::gs::Context& context, Body body) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    font->BeginDraw(context, frame.GetViewMatrix(), frame.GetProjection());
    body(text);
    font->EndDraw(context);
}

template <typename T>
T* Part(const xgs::ui::ObjectWeak& weak) {
    // The parts live in the UI system's list while the screen uses them; a
    // pointer is valid for the caller's frame.
    return xgs::ui::LockAs<T>(weak).object;
}

}  // namespace

// ---------------------------------------------------------------- window

UiRoomPhrase_Window::UiRoomPhrase_Window(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, kPhraseWindowCornerScale) {
    const InitParam& own = ui::DialogRecordOf<InitParam>(param, "UiRoomPhrase_Window");
    Place(*this, own.rect, own.tx, own.ty);
    Slide(*this, m_transition, kPartSlide);
    m_table.Create();
    m_caption = own.caption;
    m_callback = own.callback;
    m_context = own.context;
    // A list starts without input and gets it in Update after the screen has asked for activation.
    DisableInput();
    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, ui::CursorBase::kModeList, kCursorFile, kCursorScale, cursor);
}

UiRoomPhrase_Window::~UiRoomPhrase_Window() = default;

// Replaces the rows and the cursor items together, since row i and item i must stay the same
// entry. kCategoryList lists the categories, a positive id the phrases of that category, and other
// ids leave the list empty. Without a table the phrase list is empty and the category list keeps
// only its first row.
void UiRoomPhrase_Window::SetList(int32_t id, int32_t selection) {
    m_rows.clear();
    m_cursor.ClearItems();
    m_listId = id;
    m_selection = selection;
    if (id == kCategoryList) {
        // Row 0 stands for no phrase, which shifts the categories by one: three of them give rows
        // with values 0 to 3. A category's value is thus also the id of its phrase list, while
        // phrase values count from 0.
        m_rows.push_back(Row{SettingText(u"Online_Phrase_None"), 0, kFirstRowY});
        const net::RoomPhraseTable* table = m_table.Get().get();
        const int32_t categories = table ? table->Document().GetEntryCount(0) : 0;
        for (int32_t i = 0; i < categories; ++i)
            m_rows.push_back(Row{m_table.GetPhraseText(0, i), i + 1, kFirstRowY + kRowHeight * (i + 1)});
    } else if (id > 0) {
        const net::RoomPhraseTable* table = m_table.Get().get();
        const int32_t phrases = table ? table->Document().GetEntryCount(id) : 0;
        for (int32_t i = 0; i < phrases; ++i)
            m_rows.push_back(Row{m_table.GetPhraseText(id, i), i, kFirstRowY + kRowHeight * i});
    }
    const int32_t width = GetRect() ? GetRect()->width - 2 * kRowX : 0;
    for (const Row& row : m_rows) {
        ui::CursorBase::ItemDesc item;
        item.rect = {kRowX, row.y, width, kRowHeight};
        item.value = static_cast<uint64_t>(static_cast<uint32_t>(row.value));
        m_cursor.AddItem(item);
    }
    if (!m_rows.empty()) {
        // The selection is set before ScrollTarget, which reads the cursor's index. The clamp
        // turns an unset selection of -1 into row 0 and one past the end into the last row. The
        // scroll jumps to its target here; the easing is left to Update.
        m_cursor.SetSelection(0, std::clamp(selection, 0, static_cast<int32_t>(m_rows.size()) - 1));
        m_scroll = ScrollTarget();
        UiScrollIndicator::LayoutParam layout;
        layout.top = static_cast<float>(kBandInset);
        layout.contentLength = static_cast<float>(kRowHeight * static_cast<int32_t>(m_rows.size()));
        layout.align = 1;
        layout.bottomAdjust = -static_cast<float>(kBandInset);
        m_indicator.Layout(this, layout);
        m_indicatorShown = true;
    } else {
        m_scroll = 0.0f;
        m_indicatorShown = false;
    }
    PlaceRows();
}

int32_t UiRoomPhrase_Window::GetCursorValue() const {
    if (m_rows.empty()) return -1;
    const int32_t row = std::clamp(m_cursor.GetIndex(), 0, static_cast<int32_t>(m_rows.size()) - 1);
    return m_rows[static_cast<size_t>(row)].value;
}

// Moves the scroll just far enough to bring the cursor's whole row into the band. Taking 50 for
// kBandInset and 40 for kRowHeight, a row at 600 in a window 532 high allows 158 (640 - 482) to
// 550 (600 - 50): a scroll of 0 becomes 158, 200 stays, and 700 becomes 550.
float UiRoomPhrase_Window::ScrollTarget() const {
    if (m_rows.empty() || !GetRect()) return 0.0f;
    const int32_t row = std::clamp(m_cursor.GetIndex(), 0, static_cast<int32_t>(m_rows.size()) - 1);
    const float top = static_cast<float>(m_rows[static_cast<size_t>(row)].y);
    const float bandTop = static_cast<float>(kBandInset);
    const float bandBottom = static_cast<float>(GetRect()->height - kBandInset);
    // Scrolled by s the row spans top - s .. top + height - s.
    const float most = top - bandTop;
    const float least = top + static_cast<float>(kRowHeight) - bandBottom;
    return std::max(0.0f, std::min(most, std::max(least, m_scroll)));
}

// The cursor's items follow the scroll (they are where the highlight is drawn).
void UiRoomPhrase_Window::PlaceRows() {
    // Item places are computed afresh from the rows' own y, so rounding errors do not add up from
    // call to call.
    const int32_t offset = static_cast<int32_t>(std::lround(m_scroll));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (ui::CursorBase::Item* item = m_cursor.GetItem(static_cast<int32_t>(i))) item->rect.y = m_rows[i].y - offset;
    if (m_indicatorShown)
        m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
}

void UiRoomPhrase_Window::Report(int32_t code, int32_t value) {
    if (!m_callback) return;
    const Result result{code, value};
    const ui::Base::CommonCallbackResultImpl<Result> record(&result);
    // The callback may close this window; keep it alive through the call.
    const xgs::ui::ObjectHandle keep = LockSelf();
    m_callback(record, m_context);
}

void UiRoomPhrase_Window::Update(const UpdateParam& param) {
    // Input taken in this update is read from the next one: the press that
    // asked for it belongs to the screen that asked.
    const bool activated = m_activate;
    if (m_activate) {
        m_activate = false;
        EnableInput(-1);
    }
    UpdateTransition(param);
    if (m_indicatorShown) {
        // Half the remaining way per update, whatever the elapsed time: from 0 to 160 the scroll
        // passes 80, 120 and 140. It runs before the input is read, so a cursor move shows in the
        // scroll from the next update on.
        m_scroll += (ScrollTarget() - m_scroll) * 0.5f;
        PlaceRows();
    }
    const bool holds = HasInput() && !activated && hq::ReadsInput(*this, param);
    if (holds && !m_rows.empty()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        const int32_t value = GetCursorValue();
        if (pressed & xgs::kUiCancel) {
            PlayCancel();
            // Input is given up before the report, so whatever the screen's handler activates in
            // answer is not switched off again here.
            DisableInput();
            Report(kCancelled, value);
        } else if (pressed & xgs::kUiDecide) {
            ui::PlayMenuSe(u"決定");
            DisableInput();
            Report(kDecided, value);
        } else if (value != m_lastReported) {
            // Reported once for each change of value. A new list that puts the cursor on another
            // value reports too, without any key press, and for the categories this refreshes the
            // phrase list.
            m_lastReported = value;
            Report(kMoved, value);
        }
    }
    m_cursor.shownRole = HasInput() ? UiCursor_ModelSlot::kRoleSelected : UiCursor_ModelSlot::kRoleNormal;
    if (!m_rows.empty()) m_cursor.UpdateAnimations(param.elapsed);
}

void UiRoomPhrase_Window::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float width = static_cast<float>(GetRect()->width);
    const float bottom = static_cast<float>(GetRect()->height - kBandInset);
    if (m_indicatorShown) m_indicator.Draw(context);
    if (!m_rows.empty()) m_cursor.Draw(context);
    WithFont(*this, context, [&](ui::TextDrawParam& text) {
        ui::DrawTextAligned(text, ui::TextRect{0.0f, 0.0f, width, kCaptionHeight}, m_caption.c_str(),
                            ui::kTextCenterX | ui::kTextCenterY);
        // Only whole rows inside the band show.
        text.scale = kRowTextScale;
        for (const Row& row : m_rows) {
            // Half a unit of tolerance on each edge, because the eased scroll only approaches its
            // target: a row ending 0.4 past the band is drawn, one ending 0.6 past it is not.
            const float y = static_cast<float>(row.y) - m_scroll;
            if (y < static_cast<float>(kBandInset) - 0.5f || y + kRowHeight > bottom + 0.5f) continue;
            ui::DrawTextAligned(text,
                                ui::TextRect{kRowX + kRowTextInset, y, width - 2 * kRowX - 2 * kRowTextInset,
                                             static_cast<float>(kRowHeight)},
                                row.text.c_str(), ui::kTextCenterY | ui::kTextShrinkX);
        }
    });
    EndFrameDraw(context);
}

// ----------------------------------------------------------------- title

UiRoomPhrase_Title::UiRoomPhrase_Title(InitParamBase& param)
    : UiFrame_Model(param, UiRoomPhrase_Window::kWindowFile, kPhraseWindowCornerScale) {
    const InitParam& own = ui::DialogRecordOf<InitParam>(param, "UiRoomPhrase_Title");
    std::copy(std::begin(own.position), std::end(own.position), m_position);
    // Only the padding for now, 24 on the left and right and 12 above and below; SetText adds the
    // size of the text.
    const int32_t rect[4] = {static_cast<int32_t>(m_position[0]), static_cast<int32_t>(m_position[1]), 48, 24};
    Place(*this, rect, own.tx, own.ty);
    Slide(*this, m_transition, kPartSlide);
    DisableInput();
}

UiRoomPhrase_Title::~UiRoomPhrase_Title() = default;

// Fits the box to the text: a measured 200.3 by 30.5 is rounded up to 201 by 31 and gives a frame
// of 249 by 55. The position stays where the opener put it.
void UiRoomPhrase_Title::SetText(const std::u16string& text) {
    m_text = text;
    float width = 0.0f, height = 0.0f;
    ui::MeasureDialogText(UiResource::CurrentFont(), ui::DialogMeasureParam(0.0f), m_text, &width, &height);
    SetRect(static_cast<int32_t>(m_position[0]), static_cast<int32_t>(m_position[1]),
            static_cast<int32_t>(std::ceil(width)) + 48, static_cast<int32_t>(std::ceil(height)) + 24);
}

void UiRoomPhrase_Title::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiRoomPhrase_Title::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    WithFont(*this, context, [&](ui::TextDrawParam& text) {
        ui::DrawTextAligned(text,
                            ui::TextRect{24.0f, 12.0f, static_cast<float>(GetRect()->width - 24),
                                         static_cast<float>(GetRect()->height - 12)},
                            m_text.c_str(), 0);
    });
    EndFrameDraw(context);
}

// ----------------------------------------------------------- description

UiRoomPhrase_Description::UiRoomPhrase_Description(InitParamBase& param)
    : UiFrame_Model(param, UiRoomPhrase_Window::kWindowFile, kPhraseWindowCornerScale) {
    const InitParam& own = ui::DialogRecordOf<InitParam>(param, "UiRoomPhrase_Description");
    Place(*this, own.rect, own.tx, own.ty);
    Slide(*this, m_transition, kPartSlide);
    DisableInput();
}

UiRoomPhrase_Description::~UiRoomPhrase_Description() = default;

void UiRoomPhrase_Description::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiRoomPhrase_Description::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    WithFont(*this, context, [&](ui::TextDrawParam& text) {
        for (size_t k = 0; k < m_rows.size(); ++k) {
            // Line k starts at 80 + 100k, so the two slots stand at 80 and 180.
            const float y = 80.0f + 100.0f * static_cast<float>(k);
            ui::DrawTextAligned(text, ui::TextRect{20.0f, y, 200.0f, 40.0f}, m_rows[k].first.c_str(), ui::kTextShrinkX);
            ui::DrawTextAligned(text, ui::TextRect{240.0f, y, 500.0f, 40.0f}, m_rows[k].second.c_str(),
                                ui::kTextShrinkX);
        }
    });
    EndFrameDraw(context);
}

// ------------------------------------------------------------ the screen

UiRoomPhrase_Main::UiRoomPhrase_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    const InitParam& own = ui::DialogRecordOf<InitParam>(param, "UiRoomPhrase_Main");
    for (int32_t s = 0; s < kSlots; ++s) m_phrases[s] = own.phrases[s];
    m_callback = own.callback;
    m_context = own.context;
    const int32_t rect[4] = {0, 0, kPhraseButtonWidth, kButtons[2].y + kPhraseButtonHeight};
    Place(*this, rect, kMenuX, kMenuY);
    Slide(*this, m_transition, kMenuSlide);
    EnableInput(-1);
    m_table.Create();

    xgs::ui::SystemCore* core = GetOwner();
    // Without an owner neither header nor parts are created, which is why each use of a part below
    // checks its pointer.
    if (core) {
        UiFrame_MenuHeader::InitParam header;
        header.text = SettingText(u"RoomSetting_FixedPhrase1");
        header.barY = hq::kHeaderY;
        header.centerX = 374.0f;
        header.textScale = 1.0f;
        header.textPos[0] = 64.0f;
        header.textPos[1] = 24.0f;
        m_header = core->Create<UiFrame_MenuHeader>(header);
    }
    m_footer = hq::OpenFooter(SettingText(xgs::controller::UsePadScheme ? u"Sys_Control_Description"
                                                                         : u"Sys_Control_KeyboardDescription"),
                              630.0f, 0.7f, 740.0f, 30.0f);
    if (core) {
        const xgs::ui::ObjectWeak weak = GetWeakSelf();
        // A list window; its answers reach the screen while it lives.
        const auto window = [&](bool category, const int32_t (&rect)[4], float tx, const char16_t* captionKey) {
            UiRoomPhrase_Window::InitParam list;
            std::copy(std::begin(rect), std::end(rect), list.rect);
            list.tx = tx;
            list.ty = kPartsY;
            list.caption = SettingText(captionKey);
            // The window can answer long after this constructor has returned, so the lambda takes
            // the weak handle and the flag by value and looks the screen up again for each answer.
            list.callback = [weak, category](const ui::Base::CommonCallbackResult& result, void*) {
                const auto* answer = result.GetResultAs<UiRoomPhrase_Window::Result>();
                const auto screen = xgs::ui::LockAs<UiRoomPhrase_Main>(weak);
                if (!answer || !screen) return;
                if (category) screen->OnCategory(answer->code, answer->value);
                else screen->OnPhrase(answer->code, answer->value);
            };
            return core->Create<UiRoomPhrase_Window>(list);
        };
        UiRoomPhrase_Title::InitParam title;
        title.tx = kPartsX;
        title.ty = kPartsY;
        m_title = core->Create<UiRoomPhrase_Title>(title);
        // Placed side by side: the categories span -160 to 160, and the phrases start at 180 and
        // end at 830.
        m_categoryWindow = window(true, {-160, -121, 320, 532}, kPartsX, u"FilterSetting_Category");
        m_phraseWindow = window(false, {0, -121, 650, 532}, kPhraseWindowX, u"FilterSetting_info");
        UiRoomPhrase_Description::InitParam description;
        const int32_t descriptionRect[4] = {-160, -106, 970, 300};
        std::copy(std::begin(descriptionRect), std::end(descriptionRect), description.rect);
        description.tx = kPartsX;
        description.ty = kPartsY;
        m_description = core->Create<UiRoomPhrase_Description>(description);
    }

    UiCursor_Model::Param cursor = hq::MenuButtonParam(20, 12);
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, UiOnlineLobby_SettingBase::kButtonScale, cursor);
    for (const MenuButton& button : kButtons) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, button.y, kPhraseButtonWidth, kPhraseButtonHeight};
        item.value = static_cast<uint64_t>(button.value);
        m_cursor.AddButton(item, SettingText(button.key).c_str(), true, false);
    }
    // The lists are still empty here; Preview fills them and from then on decides what is hidden.
    if (UiRoomPhrase_Title* part = Title()) part->SetHidden(false);
    if (UiRoomPhrase_Window* part = CategoryWindow()) part->SetHidden(false);
    if (UiRoomPhrase_Window* part = PhraseWindow()) part->SetHidden(false);
    if (UiRoomPhrase_Description* part = Description()) part->SetHidden(true);
}

UiRoomPhrase_Main::~UiRoomPhrase_Main() = default;

UiRoomPhrase_Window* UiRoomPhrase_Main::CategoryWindow() const { return Part<UiRoomPhrase_Window>(m_categoryWindow); }
UiRoomPhrase_Window* UiRoomPhrase_Main::PhraseWindow() const { return Part<UiRoomPhrase_Window>(m_phraseWindow); }
UiRoomPhrase_Title* UiRoomPhrase_Main::Title() const { return Part<UiRoomPhrase_Title>(m_title); }
UiRoomPhrase_Description* UiRoomPhrase_Main::Description() const {
    return Part<UiRoomPhrase_Description>(m_description);
}

int32_t UiRoomPhrase_Main::GetMenuValue() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    return item ? static_cast<int32_t>(item->value) : -1;
}

// Derived from who holds input rather than stored. After a category is decided it still says
// kStateCategory until the phrase list has taken its input in its own Update.
UiRoomPhrase_Main::State UiRoomPhrase_Main::GetState() const {
    if (m_menuActive) return kStateMenu;
    const UiRoomPhrase_Window* phrases = PhraseWindow();
    return phrases && phrases->HasInput() ? kStatePhrase : kStateCategory;
}

// With the slot at category 2, index 5, this gives 5 for category 2 and 0 for any other.
int32_t UiRoomPhrase_Main::SelectionIn(int32_t category) const {
    const Phrase& slot = m_phrases[m_slot];
    return category == slot.category ? slot.index : 0;
}

// Shows what the menu entry stands for without changing a phrase. A slot entry brings up the title
// and both lists, and any other value, -1 included, the description with both phrases. The
// contents are set before the parts are shown or hidden.
void UiRoomPhrase_Main::Preview(int32_t entry) {
    UiRoomPhrase_Title* title = Title();
    UiRoomPhrase_Window* categories = CategoryWindow();
    UiRoomPhrase_Window* phrases = PhraseWindow();
    UiRoomPhrase_Description* description = Description();
    const bool slot = entry == 0 || entry == 1;
    if (slot) {
        const Phrase& phrase = m_phrases[entry];
        if (title) title->SetText(SettingText(kSlotKeys[entry]));
        // The category id serves directly as the row to select, because row 0 is the entry for no
        // phrase; an unset -1 lands there through the clamp in SetList.
        if (categories) categories->SetList(UiRoomPhrase_Window::kCategoryList, phrase.category);
        if (phrases) phrases->SetList(phrase.category, phrase.index);
    } else {
        if (categories) categories->SetList(UiRoomPhrase_Window::kEmptyList, 0);
        if (phrases) phrases->SetList(UiRoomPhrase_Window::kEmptyList, 0);
        if (description) {
            // Emptied first, or each visit to the entry would add the lines again.
            description->ClearRows();
            for (int32_t s = 0; s < kSlots; ++s)
                description->AddRow(SettingText(kSlotKeys[s]),
                                    m_table.GetPhraseText(m_phrases[s].category, m_phrases[s].index));
        }
    }
    if (title) title->SetHidden(!slot);
    if (categories) categories->SetHidden(!slot);
    if (phrases) phrases->SetHidden(!slot);
    if (description) description->SetHidden(slot);
}

// m_resumed makes the next Update skip the menu's input once, so the press that ended the list is
// not taken as a menu press as well.
void UiRoomPhrase_Main::MenuTakesInput() {
    m_menuActive = true;
    m_resumed = true;
    EnableInput(-1);
}

void UiRoomPhrase_Main::OnCategory(int32_t code, int32_t value) {
    Phrase& slot = m_phrases[m_slot];
    UiRoomPhrase_Window* phrases = PhraseWindow();
    switch (code) {
    case UiRoomPhrase_Window::kMoved:
        if (!phrases) break;
        if (value > 0) phrases->SetList(value, SelectionIn(value));
        else phrases->SetList(UiRoomPhrase_Window::kEmptyList, 0);
        break;
    case UiRoomPhrase_Window::kDecided:
        if (value > 0) {
            if (phrases) {
                phrases->RequestActivation();
                // SelectionIn compares with the slot's old category, so it has to run before the
                // assignment below. With category 2, index 5 stored and 3 decided it gives 0;
                // after the assignment it would give 5.
                phrases->SetList(value, SelectionIn(value));
            }
            slot.category = value;
        } else {
            // The entry for no phrase needs no second list, so the menu takes over at once with
            // both numbers at -1.
            slot = Phrase{-1, -1};
            MenuTakesInput();
        }
        break;
    case UiRoomPhrase_Window::kCancelled:
        // Undoes a category decided earlier in the same visit, as the phrase list can be left by
        // cancel after slot.category was written.
        slot = m_before[m_slot];
        // -1 matches no menu entry, so the menu's next input update runs Preview again and the
        // lists show the restored phrase.
        m_previewed = -1;
        MenuTakesInput();
        break;
    default:
        break;
    }
}

// Moves in the phrase list need no answer and are ignored. A decide completes the pair whose
// category OnCategory has stored, and a cancel goes back one step to the categories, not to the
// menu.
void UiRoomPhrase_Main::OnPhrase(int32_t code, int32_t value) {
    if (code == UiRoomPhrase_Window::kDecided) {
        m_phrases[m_slot].index = value;
        MenuTakesInput();
    } else if (code == UiRoomPhrase_Window::kCancelled) {
        if (UiRoomPhrase_Window* categories = CategoryWindow()) categories->RequestActivation();
        m_previewed = -1;
    }
}

// The flag is set before the call, so a second report is impossible even from within the callback.
// A cancelled result still carries the phrases as they stand, marked by the leading 0.
void UiRoomPhrase_Main::Report(bool decided) {
    if (m_reported) return;
    m_reported = true;
    const Result result{static_cast<uint8_t>(decided ? 1 : 0), m_phrases[0].category, m_phrases[0].index,
                        m_phrases[1].category, m_phrases[1].index};
    ReportToOpener<Result>(*this, result, nullptr, m_callback, m_context);
}

void UiRoomPhrase_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const bool resumed = m_resumed;
    m_resumed = false;
    const bool reads = m_menuActive && !resumed && !m_reported && hq::ReadsInput(*this, param);
    m_cursor.SetHideHighlight(!m_menuActive);
    if (reads) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiCancel) {
            PlayCancel();
            // Update returns right after a report, without touching the screen again, since the
            // opener may close it in the callback.
            Report(false);
            return;
        }
        if (!m_cursor.IsDeciding()) {
            if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
            if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        }
        const int32_t value = GetMenuValue();
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
            if (value == 0 || value == 1) {
                // Saved before the lists can change the slot, for OnCategory to restore on cancel.
                // m_slot is set with it because both handlers write to m_phrases[m_slot].
                m_before[value] = m_phrases[value];
                m_slot = value;
                m_menuActive = false;
                if (UiRoomPhrase_Window* categories = CategoryWindow()) {
                    categories->RequestActivation();
                    categories->SetList(UiRoomPhrase_Window::kCategoryList, m_phrases[value].category);
                }
            } else if (value == kEntryOk) {
                Report(true);
                return;
            }
        } else if (value != m_previewed) {
            // Preview rebuilds both lists, so it runs on a change of entry and not in every
            // update.
            m_previewed = value;
            Preview(value);
        }
    }
    m_cursor.Update(param.elapsed);
}

void UiRoomPhrase_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// The parts were created as separate objects, so closing the screen has to close each of them
// here.
void UiRoomPhrase_Main::OnCloseRequest() {
    ui::CloseAndRelease(m_title);
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_categoryWindow);
    ui::CloseAndRelease(m_phraseWindow);
    ui::CloseAndRelease(m_header);
    ui::CloseAndRelease(m_footer);
}

}  // namespace netscreens
