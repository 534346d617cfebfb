#pragma once
// The versus setup menu ("ui_versus"), the hub of the local two-player
// versus mode: Start, the equipment of player 1 and of player 2, Map (and
// weather), Radar, Option and Return to title, with a description frame
// showing the chosen map's picture in the chosen weather, the two radar
// switches and the weather. Start hands the game flow code 0 through the
// group close (the battle then reads the settings from the game data); a
// confirmed Return hands it code 1. The return question cannot be
// cancelled, and the menu itself has no cancel.
//
// Both players' pads drive it. When a sub-screen closes and the menu gets
// its input back, the description is refreshed and the grey-out that dimmed
// the menu behind the map select is removed.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; children are held by weak handles and close with the group.
#include <cstdint>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/screens/VersusCommon.h"

class UiVersus_Main : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kFactoryName = u"ui_versus";
    // VersusMenuAction: the buttons' item values.
    enum Action : uint64_t {
        kStart = 0,
        kEquipment1 = 1,
        kEquipment2 = 2,
        kMap = 3,
        kRadar = 4,
        kOption = 5,
        kReturnTitle = 6,
    };
    static constexpr int32_t kActions = 7;
    static constexpr int32_t kReturnY = 448;
    // The group close's codes.
    static constexpr int32_t kCodeStart = 0;
    static constexpr int32_t kCodeTitle = 1;

    explicit UiVersus_Main(InitParamBase& param);
    ~UiVersus_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // The menu's children close through the group close.
    void OnCloseRequest() override {}

    // The cursor's decided callback (context: the menu).
    static void OnDecide(ui::CursorBase::Item* item, void* context);

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetGrayOut() const { return m_grayOut; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }

private:
    void RunAction(uint64_t action);

    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_grayOut;
    xgs::ui::ObjectWeak m_question;
    uint8_t m_hadInput = 1;
};

// The side frame: the picture of the stored map in the stored weather, the
// radar lines of both players, the weather name and the map's description.
// With an empty or missing table it shows no picture, map text or weather.
class UiVersus_Description : public UiFrame_Model {
public:
    explicit UiVersus_Description(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Re-reads the settings; a picture missing from the archive keeps the
    // previous one (traced "NotFound:").
    void Refresh();

    const std::u16string& GetWeatherName() const { return m_weatherName; }
    const std::u16string& GetMapDescription() const { return m_mapDescription; }
    const std::u16string& GetRadarLine(int32_t player) const { return m_radarLines[player == 0 ? 0 : 1]; }
    // The picture name last asked for (empty when none was).
    const std::u16string& GetPictureName() const { return m_pictureName; }
    bool HasPicture() const { return static_cast<bool>(m_picture.Handle()); }

private:
    UiTransition_Transform m_transition;
    tpm::res::ResourceArchive m_archive;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
    xgl::gs::TextureFile m_picture;
    versus::MapTable m_table;
    std::u16string m_weatherName;
    std::u16string m_mapDescription;
    std::u16string m_radarLines[2];
    std::u16string m_pictureName;
};

namespace versus {
// "ui_versus" into the UI layer's screen factories (UiStartup's install).
void ProvideVersusFactories();
}  // namespace versus
