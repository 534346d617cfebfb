#pragma once
// The three sub-screens of the versus setup menu:
// - UiVersus_MapSelect: the maps of the mode's map table as panel buttons,
//   always starting on the first map, with the highlighted map's
//   description and its picture in the first weather; deciding a map opens
//   the weather select; cancel closes.
// - UiVersus_WeatherSelect: one button per weather, decidable only where
//   the chosen map allows that weather's suffix; moving onto an allowed one
//   previews it; deciding stores map and weather in the game data and
//   closes both screens; a disallowed decide does nothing; cancel returns
//   to the map list.
// - UiVersus_RaderSetting: two rows, the radar of player 1 and of player 2;
//   right on "on" switches it off (0), left on "off" switches it on (1),
//   stored at once; decide or cancel closes.
//
// Input from every pad. Main thread but for Draw (render thread), as
// ui::FrameBase; owned by the UI core.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/screens/VersusCommon.h"

class UiVersus_MapSelect : public UiFrame_Model {
public:
    static constexpr int32_t kItemHeight = 40;
    static constexpr int32_t kHeight = 400;

    explicit UiVersus_MapSelect(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The preview becomes the selected map in that weather (a missing
    // picture keeps the previous one, traced "NotFound:").
    void ShowPreview(int32_t weather);
    static void OnMapDecided(ui::CursorBase::Item* item, void* context);
    // Eases the content offset half the way towards the highlighted item.
    void UpdateScroll();

    int32_t GetSelectedMap() const { return m_selectedMap; }
    const versus::MapTable& GetTable() const { return m_table; }
    const UiCursor_PanelCursor& GetCursor() const { return m_cursor; }
    const std::u16string& GetDescriptionText() const { return m_description; }
    const std::u16string& GetPreviewName() const { return m_previewName; }
    const xgs::ui::ObjectWeak& GetWeatherSelect() const { return m_weatherSelect; }
    // Whether the arrows are drawn at the present scroll.
    bool ShowsUpArrow() const;
    bool ShowsDownArrow() const;

private:
    UiTransition_Transform m_transition;
    UiCursor_PanelCursor m_cursor;
    tpm::res::ResourceArchive m_archive;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
    xgl::gs::TextureFile m_preview;
    xgl::gs::TextureFile m_arrow;
    float m_scroll[2] = {0.0f, 0.0f};
    std::u16string m_description;
    std::u16string m_previewName;
    versus::MapTable m_table;
    int32_t m_selectedMap = 0;
    xgs::ui::ObjectWeak m_weatherSelect;
};

class UiVersus_WeatherSelect : public UiFrame_Model {
public:
    struct InitParam : InitParamBase {
        xgs::ui::ObjectWeak opener;
        const tpk::TpoValue* weathers = nullptr;
        const tpk::TpoValue* allowed = nullptr;
    };

    explicit UiVersus_WeatherSelect(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    static void OnWeatherDecided(ui::CursorBase::Item* item, void* context);

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const std::vector<uint8_t>& GetAllowed() const { return m_allowed; }

private:
    bool Allowed(uint64_t weather) const { return weather < m_allowed.size() && m_allowed[weather] != 0; }

    UiTransition_Transform m_transition;
    UiCursor_Model m_cursor;
    xgs::ui::ObjectWeak m_opener;
    std::vector<uint8_t> m_allowed;
};

class UiVersus_RaderSetting : public UiFrame_Model {
public:
    static constexpr int32_t kWidth = 1100;
    static constexpr int32_t kRows = 2;
    static constexpr const char16_t* kSelectBaseFile = u"app:/Menu/SelectBase.tpo";
    static constexpr const char16_t* kButtonFile = u"app:/Menu/Button01.tpo";
    static constexpr const char16_t* kArrowFile = u"app:/Menu/Arrow01.tpo";

    explicit UiVersus_RaderSetting(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetSelectedRow() const { return m_selected; }
    bool IsOn(int32_t row) const { return m_rows[row == 0 ? 0 : 1].on; }
    const std::u16string& GetLabel(int32_t row) const { return m_rows[row == 0 ? 0 : 1].label; }
    bool HasModels() const { return m_base.HasModel() && m_buttons[0].HasModel() && m_arrows[0].HasModel(); }

private:
    struct Row {
        std::u16string label;
        bool on = true;
    };
    void Switch(bool on);

    UiTransition_Transform m_transition;
    UiCursor_SimpleBox m_cursor;
    Row m_rows[kRows];
    UiCursor_File m_baseFile;
    UiCursor_File m_buttonFile;
    UiCursor_File m_arrowFile;
    UiCursor_ModelSlot m_base;
    UiCursor_ModelSlot m_buttons[2];
    UiCursor_ModelSlot m_arrows[2];
    int32_t m_selected = 0;
};
