/*
 * Builds the game mode list and its two companion windows, and turns a decide into a mode index
 * handed to the UI as the closing result. The constructor reads the rows from GameDataMgr, and
 * after that Update drives everything: it steps the wait for a second pad first, then reads input,
 * then advances the cursor, whose callback makes the actual decision. That callback ends the
 * selection, opens the player-count window or starts the wait. Both screens run the wait through
 * the same static helpers, each on its own SecondPlayerWait, while the chosen player count is
 * shared through GameDataMgr.
 */
#include "ui/screens/UiModeSelect.h"

#include <algorithm>
#include <new>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SoundController.h"
#include "base/data/Tpo.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/gamedata/GameDataTable.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/UiInput.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelResource.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/hq/HqCommon.h"

namespace {

namespace gpu = pal::gpu;

// Values of a mode row.
constexpr int32_t kModeName = 0;
constexpr int32_t kModeDescription = 1;
constexpr int32_t kModePicture = 2;
constexpr int32_t kModeNumber = 8;
constexpr int32_t kModeKind = 9;
// This value is an array: its length decides whether the player-count window opens, and its first
// element is read when it is the only one.
constexpr int32_t kModePlayerCounts = 11;
constexpr int32_t kKindOnline = 1;

constexpr float kModeOpenOffset[4] = {0.0f, 400.0f, 0.0f, 1.0f};
constexpr int32_t kModeFirstPlayer = 0;
// Given to EnableInput by the player-count window, whose Update then reads the pad bindings of its
// own input group instead of player one's.
constexpr int32_t kModeAnyPlayer = -1;
constexpr float kModeFramesPerSecond = 60.0f;
constexpr const char16_t* kModeWaitKey = u"GameMode_Player2Assign";
constexpr float kModeWaitMinWidth = 600.0f;
constexpr float kModeWaitMinHeight = 80.0f;
constexpr float kModeWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A null key gives an empty string, so a row without a name or description text still builds.
std::u16string ModeText(const char16_t* key) { return key ? ui::DialogText(key) : std::u16string(); }

void ModeSound(const char16_t* preset) { ui::PlayMenuSe(preset); }

// Yields null when the game data does not exist, so callers test the result before touching the
// row.
const GameDataMgr::ModeItem* ModeAt(int32_t index) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetModeItem(index) : nullptr;
}

// A textured quad over (x0, y0) to (x1, y1) of the frame, the whole texture.
void ModeQuad(xgl::gs::Context& context, const xgl::gs::SamplerState& sampler, const xgl::gs::TextureFile& texture,
              float x0, float y0, float x1, float y1) {
    // Each vertex is x, y, z, u, v. The order is that of a triangle strip: the two corners at y0,
    // then the two at y1, left before right both times. Swapping the last two would fold the quad
    // over itself.
    const float quad[4][5] = {{x0, y0, 0.0f, 0.0f, 0.0f},
                              {x1, y0, 0.0f, 1.0f, 0.0f},
                              {x0, y1, 0.0f, 0.0f, 1.0f},
                              {x1, y1, 0.0f, 1.0f, 1.0f}};
    xgl::ren::DrawUtility::SetColorTexture(context, sampler, texture);
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kModeWhite,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), quad, 4);
}

// The frame receives the transition's address, so the transition has to live as long as the frame
// may use it; the callers pass a member of the same object. One offset serves all three slots, 400
// along the second axis.
void ModeAttachSlide(ui::FrameBase& frame, UiTransition_Transform& transition) {
    transition.SetOffsets(kModeOpenOffset, kModeOpenOffset, kModeOpenOffset);
    frame.SetTransition(&transition);
}

// Translation sits in the fourth row of the matrix. Callers that also need a scale write the
// diagonal afterwards, which leaves the translation as given.
tpk::mt::Matrix ModePlace(float x, float y, float z) {
    tpk::mt::Matrix place = tpk::mt::kIdentityMatrix;
    place.m[3][0] = x;
    place.m[3][1] = y;
    place.m[3][2] = z;
    return place;
}

// The input a screen may read this frame: none while its transition is not
// open (sliding out or covered).
const xgs::UiInput* ModeInput(const ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param) {
    const ui::TransitionBase* transition = frame.GetTransition();
    // A frame without a transition passes this test and reads input normally. Callers must handle
    // the null returned here, as it is the ordinary result for a screen that is not in front.
    if (transition && transition->state != ui::TransitionBase::kOpening) return nullptr;
    return param.activeInput;
}

class ModeSelectFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiModeSelect_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // A failed allocation gives a null object instead of an exception, so the caller of Create
        // receives null.
        return new (std::nothrow) UiModeSelect_Main(param);
    }
};

class OnlineModeSelectFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiOnlineModeSelect_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return new (std::nothrow) UiOnlineModeSelect_Main(param);
    }
};

}  // namespace

// ---- UiModeSelect_Base ----

UiModeSelect_Base::UiModeSelect_Base(InitParamBase& param, bool online) : UiFrame_Transparent(param), m_online(online) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-150, -50, 300, 224);
    SetTransform(ModePlace(-275.0f, -100.0f, -500.0f));
    // A missing archive is only logged. The rows are still built and can be chosen, but pictures
    // named as archive entries stay empty.
    if (!m_pictures.Open(kPictureArchive))
        tpk::DebugPrint(u"UiModeSelect_Base( picture archive not read : %ls )\n", kPictureArchive);
    BuildItems();

    UiCursor_Model::Param settings;
    settings.scrollList = 0;
    settings.clip = 1;
    settings.slide = 0;
    settings.centerLabel = 0;
    settings.labelOffsetX = 20;
    settings.labelOffsetY = 5;
    settings.labelScaleX = settings.labelScaleY = 0.6f;
    settings.letterSpacing = 4.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    // The cursor calls back through a plain function pointer, so the screen travels as the untyped
    // context and DecideMode casts it back to UiModeSelect_Base.
    settings.decided = &DecideMode;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, 15.0f, settings);
    for (size_t i = 0; i < m_items.size(); ++i) {
        ui::CursorBase::ItemDesc item;
        // Rows start 60 apart and are 32 high, so row 2 begins at y 120 and 28 units stay free
        // between neighbours.
        item.rect = {0, kRowPitch * static_cast<int32_t>(i), 360, 32};
        // The button carries the row's position in m_items, not its mode index; Update copies it
        // into m_highlighted, and DecideMode uses that to index m_items.
        item.value = i;
        m_cursor.AddButton(item, m_items[i].name.c_str(), m_items[i].enabled != 0, false);
    }
    ModeAttachSlide(*this, m_transition);
    EnableInput(kModeFirstPlayer);

    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiModeSelect_Description::InitParam window;
        window.leftX = -415.0f;
        window.topY = 25.0f;
        window.lowerRowOffset = 45.0f;
        // The window must use the same pitch as the buttons, or its tabs would drift away from the
        // highlighted row as the cursor moves down.
        window.rowPitch = static_cast<float>(kRowPitch);
        m_description = system->Create<UiModeSelect_Description>(window);
    }
    m_header = hq::OpenHeader(ModeText(u"GameMode_Title"), 360.0f, 64.0f, 24.0f, -230.0f);
    m_footer = hq::OpenFooter(ModeText(hq::ControlHelpKey(u"Description").c_str()), 700.0f, 0.7f, 750.0f, 30.0f);
    // Row 0 matches the initial m_highlighted. Without this call the window would stay blank until
    // the first cursor move.
    if (!m_items.empty()) Describe(0);
}

UiModeSelect_Base::~UiModeSelect_Base() = default;

// The -1 handed to the reads matches neither 0 nor kind 1. The two lists can overlap: a row of
// kind 1 with number 0 appears both offline and online, while kind 1 with number 3 appears online
// only.
bool UiModeSelect_Base::Lists(const tpk::TpoValue* mode, bool online) {
    if (!mode) return false;
    const int32_t kind = TpoInteger(mode, kModeKind, -1);
    if (online) return kind == kKindOnline;
    return TpoInteger(mode, kModeNumber, -1) == 0 || kind == 0;
}

// The suffix replaces the extension, whatever it was: "duel.tga" in language 1 becomes
// "duel_en.dds". Any language other than 1 or 2 gets the name back unchanged.
std::u16string UiModeSelect_Base::PictureName(const std::u16string& name, int32_t language) {
    const char16_t* suffix = language == 1 ? u"_en.dds" : language == 2 ? u"_cn.dds" : nullptr;
    if (!suffix) return name;
    const size_t dot = name.find_last_of(u'.');
    const size_t slash = name.find_last_of(u"/\\");
    // A dot counts as an extension mark only after the last slash. For "set.1/duel" the dot
    // belongs to the folder, so language 2 gives "set.1/duel_cn.dds" and the folder name stays
    // whole.
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + suffix;
}

bool UiModeSelect_Base::IsVirtualPicturePath(const std::u16string& path) {
    // A root name of two or more letters and digits (a drive letter is one),
    // then ':'; nothing else may hold ':' or climb a folder.
    const size_t colon = path.find(u':');
    // Refuses a path with no colon, a root of fewer than two characters, or a second colon.
    // "c:/a.dds" fails here because its colon is at position 1.
    if (colon == std::u16string::npos || colon < 2 || path.find(u':', colon + 1) != std::u16string::npos) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = path[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // The first character of the root must be a letter; digits and underscores are accepted
        // from the second one on. So "app2:" passes and "2app:" does not.
        if (!letter && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'_'))) return false;
    }
    size_t start = colon + 1;
    // Walks the path piece by piece, split at either kind of slash. Only a piece that is exactly
    // ".." is refused, so a name such as "a..b" passes. When the last piece ends at the end of the
    // path, start becomes size + 1 and the loop stops.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"/\\", start);
        if (end == std::u16string::npos) end = path.size();
        if (path.compare(start, end - start, u"..") == 0) return false;
        start = end + 1;
    }
    for (char16_t c : path)
        if (c < 0x20) return false;
    // Only a root the file system maps is a virtual path.
    const tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance();
    // A path that the converter hands back unchanged has no mapping and is refused, as is every
    // path while there is no converter.
    return converter && converter->Convert(path) != path;
}

// Keeps the game data's order but skips rows that Lists rejects, so row positions and mode indices
// differ. If modes 0, 2 and 5 are listed, row 1 has modeIndex 2, and that index is what the
// selection reports.
void UiModeSelect_Base::BuildItems() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    for (int32_t index = 0; index < data->GetModeCount(); ++index) {
        const GameDataMgr::ModeItem* mode = data->GetModeItem(index);
        if (!mode || !Lists(mode->entry, m_online)) continue;
        ModeSelectItem item;
        item.name = ModeText(TpoText(mode->entry, kModeName));
        item.description = ModeText(TpoText(mode->entry, kModeDescription));
        item.modeIndex = index;
        item.enabled = 1;
        LoadPicture(item, mode->entry);
        m_items.push_back(std::move(item));
    }
}

// Fills the picture from one of two sources: a name with a colon is loaded as a file of its own,
// any other name is looked up in the open archive. Every failure leaves the picture empty and the
// row in the list.
void UiModeSelect_Base::LoadPicture(ModeSelectItem& item, const tpk::TpoValue* mode) {
    const char16_t* name = TpoText(mode, kModePicture);
    if (!name || !*name) return;
    const std::u16string picture(name);
    if (picture.find(u':') != std::u16string::npos) {
        // Tested before the load, so a refused path never reaches the file system. This branch
        // also skips PictureName, so a virtual path is the same in every language.
        if (!IsVirtualPicturePath(picture)) {
            tpk::DebugPrint(u"UiModeSelect_Base( picture path refused : %ls )\n", picture.c_str());
            return;
        }
        if (!item.picture.Load(tpk::fs::PathKey(picture.c_str())))
            tpk::DebugPrint(u"UiModeSelect_Base( picture not loaded : %ls )\n", picture.c_str());
        return;
    }
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Without game data the language falls back to 0, which keeps the name as written.
    const std::u16string entry = PictureName(picture, data ? data->GetTextLanguage() : 0);
    // The dynamic_cast also accepts a null lookup result, so a missing entry and an entry of
    // another type both end as null and are logged below.
    auto* found = m_pictures.IsOpen() ? dynamic_cast<tpm::res::TextureResource*>(
                                            m_pictures.FindResource(u"Texture", entry.c_str()))
                                      : nullptr;
    if (found)
        item.picture = found->texture;
    else
        tpk::DebugPrint(u"UiModeSelect_Base( no picture : %ls )\n", entry.c_str());
}

void UiModeSelect_Base::Describe(uint64_t index) {
    if (index >= m_items.size()) return;
    // The window is held weakly and may be gone or never have been created; then nothing is
    // updated and the list works on without it.
    if (auto window = xgs::ui::LockAs<UiModeSelect_Description>(m_description)) {
        window->SetContent(m_items[index].description, m_items[index].picture);
        window->SetRow(static_cast<int32_t>(index));
    }
}

// Progress depends on the state alone. The dialog is stored only so that the poll can close it
// when the wait ends. The caller must keep stepping the wait every frame, since nothing else moves
// it on.
void UiModeSelect_Base::OpenSecondPlayerWait(SecondPlayerWait& wait) {
    UiCommonDialog_ProcessWait::Handle handle;
    UiCommonDialog_ProcessWait::OpenRequest request;
    request.message = ModeText(kModeWaitKey);
    request.minSize[0] = kModeWaitMinWidth;
    request.minSize[1] = kModeWaitMinHeight;
    UiCommonDialog_ProcessWait::Open(handle, request);
    wait.state = SecondPlayerWait::kWaiting;
    wait.dialog = handle.dialog;
}

// Ends the wait by setting kCancelled or kAssigned and closing the dialog; StepSecondPlayerWait
// acts on the new state. Cancel is tested first, so it wins over a Start pressed in the same
// frame.
void UiModeSelect_Base::PollSecondPlayerPad(SecondPlayerWait& wait, const xgs::UiInput* input) {
    if (!input || wait.state != SecondPlayerWait::kWaiting) return;
    if (input->GetPadBindings(kModeFirstPlayer).words[xgs::UiInput::kPressed] & xgs::kUiCancel) {
        ModeSound(UiCommonDialog_Message::kCancelSe);
        // The count was already set to 2 when the wait opened, so a cancel has to take it back.
        if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetLocalPlayerCount(1);
        wait.state = SecondPlayerWait::kCancelled;
        ui::CloseAndRelease(wait.dialog);
        return;
    }
    // Starts at 1, which keeps device 0 from being given to player two. If two devices press Start
    // in one frame, the lower number gets the place, because the loop returns at the first.
    for (int32_t device = 1; device < xgs::UiInput::kSetCount; ++device) {
        const xgs::controller::InputBinding* start = xgs::UiInput::FindBinding(input->sets[device], u"Start");
        if (!start || !start->pressed) continue;
        ModeSound(ui::kCursorDecideSe);
        if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance())
            controllers->AssignPlayerDevice(1, device);
        wait.state = SecondPlayerWait::kAssigned;
        ui::CloseAndRelease(wait.dialog);
        return;
    }
}

// Runs the poll and handles its outcome in the same call, so kAssigned and kCancelled do not last
// into the next frame. The result is true in every case but a cancel, including when no wait is
// running.
bool UiModeSelect_Base::StepSecondPlayerWait(SecondPlayerWait& wait, const xgs::UiInput* input, int32_t mode,
                                             uint8_t& inputEnabled) {
    if (wait.state == SecondPlayerWait::kWaiting) PollSecondPlayerPad(wait, input);
    if (wait.state == SecondPlayerWait::kAssigned) {
        // Once: the group is closing.
        wait.state = SecondPlayerWait::kIdle;
        // Turned off before the close is requested, because the caller goes on with its Update
        // after this and would otherwise still read a decide or cancel in the same frame.
        inputEnabled = 0;
        ui::CloseScreensWithResult(mode);
    } else if (wait.state == SecondPlayerWait::kCancelled) {
        // Back to idle, so a later decide can start a new wait. The false return matters: the
        // cancel press is still set in this frame's input, and the caller would take it as a
        // cancel of its own screen.
        wait.state = SecondPlayerWait::kIdle;
        return false;
    }
    return true;
}

void UiModeSelect_Base::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const xgs::UiInput* input = ModeInput(*this, param);
    // Has to come before the list reads its input. On a cancelled wait the whole rest of the frame
    // is skipped, the cursor update included.
    if (!StepSecondPlayerWait(m_wait, input, m_pendingMode, m_inputEnabled)) return;
    // While player two is awaited the list stands still: a second decide
    // would open a second wait.
    if (input && m_inputEnabled && !m_cursor.IsDeciding() && m_wait.state == SecondPlayerWait::kIdle) {
        const xgs::UiInput::DeviceSet& set = input->GetPadBindings(kModeFirstPlayer);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        // The repeat bits go to the cursor directly as its direction flags, masked to the two it
        // needs. The player-count window has to translate left and right first.
        if (m_cursor.Move(repeat & (ui::CursorBase::kDirPrevious | ui::CursorBase::kDirNext), 0)) {
            if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) m_highlighted = current->value;
            Describe(m_highlighted);
        }
        if (pressed & xgs::kUiDecide) {
            // Nothing to decide on an empty list.
            if (!m_items.empty()) {
                // Input stays off while the cursor plays the decision; DecideMode turns it on
                // again. The IsDeciding test above guards the same span.
                m_inputEnabled = 0;
                m_cursor.Decide();
            }
        } else if (pressed & xgs::kUiCancel) {
            ModeSound(UiCommonDialog_Message::kCancelSe);
            ui::CloseScreensWithResult(-1);
        }
    }
    m_cursor.Update(param.elapsed);
}

// Chooses by the length of the count array: two or more elements open the player-count window
// whatever their values, one element is the count itself, and an empty or missing array means one
// player.
void UiModeSelect_Base::DecideMode(ui::CursorBase::Item*, void* context) {
    auto* screen = static_cast<UiModeSelect_Base*>(context);
    if (!screen || screen->IsClosed()) return;
    // Restored before any of the returns below, so the list accepts input again if the player
    // backs out of the window or the wait.
    screen->m_inputEnabled = 1;
    if (screen->m_highlighted >= screen->m_items.size()) return;
    const int32_t mode = screen->m_items[screen->m_highlighted].modeIndex;
    const GameDataMgr::ModeItem* row = ModeAt(mode);
    const tpk::TpoValue* counts = row && row->entry ? row->entry->GetElement(kModePlayerCounts) : nullptr;
    const int32_t elements = counts ? counts->GetArrayCount() : 0;
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (elements > 1) {
        if (!system) return;
        UiModeSelect_PlayerNum::InitParam window;
        window.modeIndex = mode;
        screen->m_playerWindow = system->Create<UiModeSelect_PlayerNum>(window);
        return;
    }
    // A mode without a list plays alone; the game data holds one or two.
    const int32_t count = elements == 1 ? TpoInteger(counts, 0, 1) : 1;
    // The stored count is kept within 1 and 2 while the branch below tests the raw value: an
    // element of 0 stores 1 and ends the selection, an element of 4 stores 2 and waits for player
    // two.
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetLocalPlayerCount(std::clamp(count, 1, 2));
    if (count <= 1) {
        ui::CloseScreensWithResult(mode);
        return;
    }
    OpenSecondPlayerWait(screen->m_wait);
    // Update passes this to StepSecondPlayerWait as the closing result, so it must be set before
    // the next frame's poll. The player-count window uses its own m_modeIndex instead.
    screen->m_pendingMode = mode;
}

void UiModeSelect_Base::Draw(xgl::gs::Context& context) {
    // EndFrameDraw belongs only to a begin that succeeded, so a refused frame returns without it.
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// ---- UiModeSelect_Description ----

const char16_t* const UiModeSelect_Description::kTabNodes[kTabs] = {u"Tab_LT", u"Tab_RT", u"Tab_LB", u"Tab_RB"};

UiModeSelect_Description::UiModeSelect_Description(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    // A parameter block of another type leaves the default layout in place.
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_layout = *record;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-225, -180, 450, 360);
    SetTransform(ModePlace(200.0f, 0.0f, -500.0f));
    DisableInput();
    ModeAttachSlide(*this, m_transition);
    // The node indices are looked up once here and reused by every Draw. Without a model they stay
    // -1, which Draw skips.
    if (AnimationModel* model = GetWindowModel())
        for (int32_t i = 0; i < kTabs; ++i) m_tabNodes[i] = model->Nodes().FindNodeIndex(kTabNodes[i]);
    m_samplerReady = ui::CreateIconSampler(m_sampler);
}

void UiModeSelect_Description::Update(const UpdateParam& param) { UpdateTransition(param); }

// Keeps a copy of the text, so the row it came from is not needed again when the window draws. An
// empty picture clears the former one.
void UiModeSelect_Description::SetContent(const std::u16string& text, const xgl::gs::TextureFile& picture) {
    m_text = text;
    m_picture = picture;
}

void UiModeSelect_Description::Draw(xgl::gs::Context& context) {
    // The tabs join the window to the highlighted row before the window draws.
    if (AnimationModel* model = GetWindowModel()) {
        tpm::ModelGpuData& nodes = model->Nodes();
        // With topY 25 and a pitch of 60, row 2 puts the upper tabs at y 145 and, with an offset
        // of 45, the lower ones at 190. The left pair sits at leftX, the right pair at x 0.
        const float top = m_layout.topY + m_layout.rowPitch * static_cast<float>(m_row);
        const float bottom = top + m_layout.lowerRowOffset;
        const float places[kTabs][2] = {{m_layout.leftX, top}, {0.0f, top}, {m_layout.leftX, bottom}, {0.0f, bottom}};
        for (int32_t i = 0; i < kTabs; ++i) {
            const int32_t node = m_tabNodes[i];
            // Guards against a node that was not found and against an index beyond the model's
            // node list.
            if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
            tpk::mt::Matrix place = ModePlace(places[i][0], places[i][1], 0.0f);
            for (int k = 0; k < 3; ++k) place.m[k][k] = 10.0f;
            nodes.nodes[static_cast<size_t>(node)].world = place;
        }
    }
    if (!BeginFrameDraw(context)) return;
    // Needs both a sampler and a loaded picture. The quad leaves a margin of 10 inside the 450 by
    // 360 frame.
    if (m_samplerReady && m_picture.Handle()) ModeQuad(context, m_sampler, m_picture, 10.0f, 10.0f, 440.0f, 350.0f);
    if (xgl::Font* font = ui::GetMenuFont()) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.5f;
        const Rect& rect = *GetRect();
        // For this frame the text box is 430 by 85 and starts at y 257, over the lower part of the
        // picture, so the text must be drawn after it.
        ui::DrawTaggedText(text,
                           {10.0f, 257.0f, static_cast<float>(rect.width - 20), static_cast<float>(rect.height - 275)},
                           m_text.c_str(), true);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}

// ---- UiModeSelect_PlayerNum ----

const char16_t* const UiModeSelect_PlayerNum::kPanelNodeNames[kPanelNodes] = {
    u"LT", u"RT", u"LB", u"RB", u"CenterBar_Center", u"CenterBar_Right", u"CenterBar_Left"};

// Each resource is optional: without the panel file, the archive or the sampler the window still
// opens, and its two buttons still work.
UiModeSelect_PlayerNum::UiModeSelect_PlayerNum(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 20.0f) {
    if (auto* record = dynamic_cast<InitParam*>(&param)) m_modeIndex = record->modeIndex;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-400, -240, 800, 480);
    SetTransform(ModePlace(0.0f, 0.0f, -800.0f));
    // Any pad may move and decide here, but once the wait has begun its cancel is read from player
    // one's bindings alone.
    EnableInput(kModeAnyPlayer);
    ModeAttachSlide(*this, m_transition);

    UiCursor_Model::Param settings;
    settings.scrollList = 0;
    settings.clip = 1;
    settings.slide = 0;
    settings.centerLabel = 1;
    settings.labelOffsetX = 0;
    settings.labelOffsetY = 18;
    settings.labelScaleX = 0.8f;
    settings.labelScaleY = 0.9f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    // The same callback arrangement as in the list. The button values are the player counts 1 and
    // 2, not row positions.
    settings.decided = &DecidePlayerCount;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, 25.0f, settings);
    const struct {
        ui::CursorBase::Rect rect;
        uint64_t value;
        const char16_t* key;
    } kButtons[] = {{{30, 380, 340, 64}, 1, u"GameMode_OnePlayer"}, {{430, 380, 340, 64}, 2, u"GameMode_TwoPlayers"}};
    for (const auto& button : kButtons) {
        ui::CursorBase::ItemDesc item;
        item.rect = button.rect;
        item.value = button.value;
        m_cursor.AddButton(item, ModeText(button.key).c_str(), true, false);
    }

    // The file has to stay open after this, as the document is attached to its bytes and the
    // panels are created from the document. The destructor undoes the chain in reverse.
    if (m_panelFile.Open(tpk::fs::PathKey(kPanelFile)) && m_panelFile.Data() &&
        m_panelDocument.Attach(m_panelFile.Data(), static_cast<size_t>(m_panelFile.Size()))) {
        for (int32_t w = 0; w < 2; ++w) {
            auto panel = std::make_unique<AnimationModel>();
            // A failed panel ends the loop, leaving this one and any after it null; the drawing
            // code skips null panels.
            if (!panel->CreateFromParameter(tpk::mt::kIdentityMatrix, m_panelDocument, u"animation_model", 0)) break;
            m_tracks[w].SetInstance(&panel->Draw());
            if (const tpk::TpoValue* tracks = m_panelDocument.FindValue(u"material_animation"))
                m_firstTrack[w] = m_tracks[w].Load(tracks);
            m_panels[w] = std::move(panel);
        }
        if (m_panels[0])
            for (int32_t i = 0; i < kPanelNodes; ++i)
                m_panelNodes[i] = m_panels[0]->Nodes().FindNodeIndex(kPanelNodeNames[i]);
    } else {
        tpk::DebugPrint(u"UiModeSelect_PlayerNum( panel file not read : %ls )\n", kPanelFile);
    }
    if (m_panels[0] && m_panels[1]) {
        // Matches the initial m_selected and m_shown of 1: the left window starts on the highlight
        // track, the right one on the plain track. RefreshHighlight does nothing until the choice
        // changes, so this state must be set here.
        if (m_tracks[0].GetTrack(m_firstTrack[0] + kHighlightTrack)) m_tracks[0].Play(m_firstTrack[0] + kHighlightTrack, 2);
        if (m_tracks[1].GetTrack(m_firstTrack[1])) m_tracks[1].Play(m_firstTrack[1], 2);
    }

    if (m_archive.Open(kPictureArchive)) {
        const GameDataMgr* data = GameDataMgr::GetInstance();
        const int32_t language = data ? data->GetTextLanguage() : 0;
        for (int32_t w = 0; w < 2; ++w) {
            // Uses the list's naming rule, so language 1 looks for "1p_en.dds" and "2p_en.dds".
            const std::u16string name = UiModeSelect_Base::PictureName(w == 0 ? u"1p.dds" : u"2p.dds", language);
            if (auto* found = dynamic_cast<tpm::res::TextureResource*>(m_archive.FindResource(u"Texture", name.c_str())))
                m_pictures[w] = found->texture;
        }
    } else {
        tpk::DebugPrint(u"UiModeSelect_PlayerNum( picture archive not read : %ls )\n", kPictureArchive);
    }
    m_samplerReady = ui::CreateIconSampler(m_sampler);
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice(kVoiceCue);
}

UiModeSelect_PlayerNum::~UiModeSelect_PlayerNum() {
    // The models and tracks may point into the file's bytes.
    for (int32_t w = 0; w < 2; ++w) {
        // The tracks go before the panel because SetInstance gave them a pointer to that panel's
        // draw data.
        m_tracks[w] = tpm::MaterialAnimation();
        m_panels[w].reset();
    }
    m_panelDocument.Detach();
    m_panelFile.Release();
}

// The result counts from the window's first track, so 0 is the plain track and 2 the highlighted
// one. The search ends at the first index without a track.
int32_t UiModeSelect_PlayerNum::PlayingTrack(int32_t window) {
    if (window < 0 || window > 1 || m_firstTrack[window] < 0) return -1;
    for (int32_t i = 0;; ++i) {
        const tpm::MaterialAnimation::Track* track = m_tracks[window].GetTrack(m_firstTrack[window] + i);
        if (!track) return -1;
        if (track->playing) return i;
    }
}

// Compares the choice with what is already shown, so a move that lands on the same button does not
// restart the animation.
void UiModeSelect_PlayerNum::RefreshHighlight() {
    if (m_selected == m_shown) return;
    for (int32_t w = 0; w < 2; ++w) {
        if (m_firstTrack[w] < 0) continue;
        // All tracks of both windows are stopped before any is played. Otherwise the old track
        // would remain marked as playing beside the new one, and PlayingTrack would report the
        // lower of the two.
        for (int32_t i = m_firstTrack[w]; tpm::MaterialAnimation::Track* track = m_tracks[w].GetTrack(i); ++i)
            track->playing = false;
    }
    // Choice 1 lights window 0, any other value window 1. With choice 2, window 0 plays its first
    // track and window 1 the track two further on.
    const int32_t lit = m_selected == 1 ? 0 : 1;
    for (int32_t w = 0; w < 2; ++w) {
        const int32_t track = m_firstTrack[w] + (w == lit ? kHighlightTrack : 0);
        if (m_firstTrack[w] >= 0 && m_tracks[w].GetTrack(track)) m_tracks[w].Play(track, 2);
    }
    m_shown = m_selected;
}

void UiModeSelect_PlayerNum::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const xgs::UiInput* input = ModeInput(*this, param);
    // Must run first, for the same reason as in the list: the cancel that ends the wait would
    // otherwise close this window too.
    if (!UiModeSelect_Base::StepSecondPlayerWait(m_wait, input, m_modeIndex, m_inputEnabled)) return;
    if (input && m_inputEnabled && !m_cursor.IsDeciding() && m_wait.state == SecondPlayerWait::kIdle) {
        const xgs::UiInput::DeviceSet& set = input->GetPadBindings(GetInputGroup());
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        uint32_t move = 0;
        // The two buttons stand side by side, so left and right become the cursor's previous and
        // next.
        if (repeat & xgs::kUiLeft) move |= ui::CursorBase::kDirPrevious;
        if (repeat & xgs::kUiRight) move |= ui::CursorBase::kDirNext;
        if (m_cursor.Move(move, 0)) {
            // The cursor value is the player count itself, which DecidePlayerCount reads later.
            if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) m_selected = current->value;
            RefreshHighlight();
        }
        if (pressed & xgs::kUiDecide) {
            m_inputEnabled = 0;
            m_cursor.Decide();
        } else if (pressed & xgs::kUiCancel) {
            ModeSound(UiCommonDialog_Message::kCancelSe);
            // Closes this window without giving a result, so the mode list below remains, unlike
            // the list's own cancel.
            OnCloseRequest();
            RequestClose();
        }
    }
    // The tracks advance whether or not input is accepted, so the highlight keeps moving during
    // the wait.
    for (int32_t w = 0; w < 2; ++w)
        if (m_firstTrack[w] >= 0) m_tracks[w].Update(0, param.elapsed * kModeFramesPerSecond);
    m_cursor.Update(param.elapsed);
}

void UiModeSelect_PlayerNum::DecidePlayerCount(ui::CursorBase::Item*, void* context) {
    auto* window = static_cast<UiModeSelect_PlayerNum*>(context);
    if (!window || window->IsClosed()) return;
    const int32_t count = window->m_selected >= 2 ? 2 : 1;
    // Stored before the wait opens; if the wait is cancelled, the poll sets it back to 1.
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetLocalPlayerCount(count);
    window->m_inputEnabled = 1;
    if (count < 2) {
        ui::CloseScreensWithResult(window->m_modeIndex);
        return;
    }
    // The mode is not closed here. The wait lives in this window, and its Update closes the
    // screens with m_modeIndex once a second pad has joined.
    UiModeSelect_Base::OpenSecondPlayerWait(window->m_wait);
}

// Sets the world matrices of the panel's corner and bar nodes so the frame stretches to the window
// size. At 800 by 480, half is 400: the left panel's corners lie at x 25 and 375, y 109 and 455,
// and a shift of 400 moves the right panel's to 425 and 775.
void UiModeSelect_PlayerNum::PlacePanel(int32_t window, float shift) {
    AnimationModel* panel = m_panels[window].get();
    if (!panel) return;
    const Rect& rect = *GetRect();
    const float half = static_cast<float>(rect.width) / 2.0f;
    const float h = static_cast<float>(rect.height);
    // LT, RT, LB, RB, CenterBar_Center, CenterBar_Right, CenterBar_Left of
    // the left window; the right one is shifted by half the width.
    const float places[kPanelNodes][2] = {{25.0f, 109.0f},           {half - 25.0f, 109.0f}, {25.0f, h - 25.0f},
                                          {half - 25.0f, h - 25.0f}, {225.0f, 359.0f},       {half - 25.0f, 359.0f},
                                          {25.0f, 359.0f}};
    tpm::ModelGpuData& nodes = panel->Nodes();
    for (int32_t i = 0; i < kPanelNodes; ++i) {
        const int32_t node = m_panelNodes[i];
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
        tpk::mt::Matrix place = ModePlace(places[i][0] + shift, places[i][1], 0.0f);
        for (int k = 0; k < 3; ++k) place.m[k][k] = 25.0f;
        nodes.nodes[static_cast<size_t>(node)].world = place;
    }
    // Must follow the loop, since it carries the matrices just written into the palette; copied
    // earlier, it would hold the previous placement.
    nodes.CopyWorldMatricesToPalette();
}

void UiModeSelect_PlayerNum::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float w = static_cast<float>(GetRect()->width);
    for (int32_t window = 0; window < 2; ++window) {
        if (!m_panels[window]) continue;
        PlacePanel(window, window == 0 ? 0.0f : w / 2.0f);
        ui::DrawFrameModel(context, *m_panels[window]);
    }
    m_cursor.Draw(context);
    if (m_samplerReady) {
        // Spans x 30 to 370 at a width of 800, the same as the button below it; the second picture
        // covers 430 to 770. Both come after the panels and the cursor, so they lie on top of
        // them.
        if (m_pictures[0].Handle()) ModeQuad(context, m_sampler, m_pictures[0], 30.0f, 114.0f, w / 2.0f - 30.0f, 339.0f);
        if (m_pictures[1].Handle()) ModeQuad(context, m_sampler, m_pictures[1], w / 2.0f + 30.0f, 114.0f, w - 30.0f, 339.0f);
    }
    // The label pass is ended only when it began with a font, so without one the title is left
    // out.
    if (xgl::Font* font = ui::BeginCursorLabels(context, this, 3.0f, 0.0f)) {
        ui::CursorLabel title;
        title.centre = true;
        title.centreWidth = w;
        ui::DrawCursorLabel(*font, context, ModeText(u"GameMode_PlayerNumber"), title, 0.0f, 18.0f);
        ui::EndCursorLabels(*font, context);
    }
    EndFrameDraw(context);
}

namespace ui {

// Registers both screens under the names their factories return. They share one base class and
// differ in the online flag, which picks the rows.
void ProvideModeSelectFactories() {
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<ModeSelectFactory>());
    xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<OnlineModeSelectFactory>());
}

}  // namespace ui
