#pragma once
// The mission select: the missions of the current mode the players have
// reached, each playable (cleared, or the next after a run of cleared ones),
// playable but marked as not cleared, or locked ("???", refused with a
// notice); beside it the highlighted mission's description and its medal
// table. Decide hands the mission to the opener's callback after the press
// (mode 0 the main menu, 1 an online host); mode 2 only views. Cancel
// closes it and its side frames without a result. Y (pad) or the Y key
// switches the medal table between the first player's class and all
// classes; Page Down / right trigger and Page Up / RB or the mouse wheel
// scroll the description.
//
// Main thread but for Draw (render thread), as ui::FrameBase.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/HqCommon.h"

namespace hq {

// MissionState.
enum MissionState : int32_t { kPlayable = 0, kNotCleared = 1, kLocked = 2 };

// The listed missions' states from the clear table (rows soldier class,
// bytes mission, bits 0 to 4 the difficulties), the soldier-class count,
// the mode's mission count (-1 without a mission table) and the current
// mission. The reach runs to the highest mission any row has a clear of,
// bounded by the table; the current mission is clamped to the table (0 to
// min(count, 512) - 1, 0 without one) before entries up to it are added.
std::vector<int32_t> BuildMissionStates(const uint8_t (&clears)[10][512], int32_t soldierClasses,
                                        int32_t missionCount, int32_t currentMission);

// The mission's description in the game data's text language (column
// 2 x language + 1 of the mission text table); empty when the table lacks it.
std::u16string MissionDescriptionText(int32_t mission);

// A mission's picture as the mission screens show it: the texture the
// mission table names (its element 1 + ".dds") in group "Texture" of the
// mode's mission-image archive (element 2 of the mode's file list), drawn
// across a frame's full width standing on its bottom edge. Textures need
// the device: without one the names are still chosen and nothing loads.
// Main thread but for Draw (render thread).
class MissionImage {
public:
    // Opens the archive and makes the sampler (traced with the owner's name
    // when the archive cannot be read).
    void Open(const char* owner);
    // Releases the shown texture and looks up the mission's; true when one
    // was found. The name is kept either way.
    bool Load(int32_t mission);
    // Shows another texture (the locked picture) under the given name.
    void Show(const xgl::gs::TextureFile& texture, const std::u16string& name);
    void Release();
    void Draw(xgl::gs::Context& context, float width, float height) const;

    bool HasImage() const { return m_hasImage; }
    float GetAspect() const { return m_aspect; }
    const std::u16string& GetName() const { return m_name; }

private:
    void Measure();

    tpm::res::ResourceArchive m_archive;
    xgl::gs::SamplerState m_sampler;
    xgl::gs::TextureFile m_image;
    std::u16string m_name;
    bool m_samplerMade = false;
    bool m_hasImage = false;
    float m_aspect = 0.0f;
};

}  // namespace hq

class UiHQ_MissionSelect : public UiFrame_Transparent {
public:
    static constexpr float kRowHeight = 64.0f;

    struct InitParam : InitParamBase {
        int32_t mode = 0;
        hq::ResultCallback callback;
        uint64_t user = 0;
    };
    using Result = hq::Result;

    explicit UiHQ_MissionSelect(InitParamBase& param);
    ~UiHQ_MissionSelect() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    const std::vector<int32_t>& GetStates() const { return m_states; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetMedals() const { return m_medals; }
    const xgs::ui::ObjectWeak& GetNotice() const { return m_notice; }
    int32_t GetMode() const { return m_param.mode; }

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);
    static void OnRefused(ui::CursorBase::Item* item, void* context);
    void Highlighted(int32_t mission);

    InitParam m_param;
    std::vector<int32_t> m_states;
    UiCursor_Model m_cursor;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_medals;
    xgs::ui::ObjectWeak m_notice;
    UiTransition_Transform m_transition;
    float m_scroll = 0.0f;
    float m_scrollTarget = 0.0f;
    int32_t m_reached = 0;
    UiScrollIndicator m_indicator;
};

// The highlighted mission's description: its text (the mission text
// table's description, or "MissionSelect_NotOpenMissionDesc" while
// locked), scrolled by the mission select, clipped to the window above the
// medal table, and its thumbnail across the window's bottom: the texture
// the mission table names (its element 1 + ".dds") in group "Texture" of
// the mode's thumbnail archive (element 2 of the mode's file list), or
// "app:/Menu/UnlockedMissionThumb.dds" while locked. A thumbnail missing
// from the archive leaves the window without image; the text still shows.
class UiHQ_MissionDescription : public UiFrame_Model {
public:
    static constexpr const char16_t* kLockedImage = u"app:/Menu/UnlockedMissionThumb.dds";

    struct InitParam : InitParamBase {
        int32_t mission = 0;
        uint8_t open = 1;
    };

    explicit UiHQ_MissionDescription(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetMission(int32_t mission, bool open);
    // Moves the text by down x 3 then up x 3 pixels, each clamped to the
    // scroll limit.
    void Scroll(float down, float up);
    void SetBottomMargin(float margin) { m_bottomMargin = margin; }
    const std::u16string& GetText() const { return m_text; }
    float GetScrollOffset() const { return m_scroll; }
    void SetScrollLimit(float limit) { m_limit = limit; }
    // The image chosen for the mission: its archive name ("S01.dds") or the
    // locked image's path; empty when the mission has none.
    const std::u16string& GetImageName() const { return m_image.GetName(); }
    // A texture stands behind the name (not without a device or a file).
    bool HasImage() const { return m_image.HasImage(); }
    // Height over width of the shown texture (0 without one).
    float GetImageAspect() const { return m_image.GetAspect(); }

private:
    std::u16string m_text;
    UiTransition_Transform m_transition;
    UiScrollIndicator m_indicator;
    hq::MissionImage m_image;
    xgl::gs::TextureFile m_lockedImage;
    float m_scroll = 0.0f;
    float m_limit = 0.0f;
    float m_bottomMargin = 0.0f;
};
