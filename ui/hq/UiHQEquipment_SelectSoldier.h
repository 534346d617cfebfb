#pragma once
// The soldier select of one player's equipment menu: a button per soldier
// entry of the game data (its name's text), the cursor on the player's
// current entry; beside it a window with a slide show of the highlighted
// soldier's pictures and its description. Moving speaks the soldier's name
// ("Select_<key>"); after the cursor has rested 1.0 s on an entry the
// player's soldier view and status panel preview it (message 3 {player,
// entry}); decide (from any player's controller) writes the entry as the
// player's soldier and sends 3 with it; cancel (likewise) sends 3 with the
// entry the player had and fades the voice. Both close the list with its
// window, header and footer.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; its children are held by weak handles and closed with it.
// Units: frame pixels, seconds of the UI update's elapsed time.
#include <cstdint>
#include <string>

#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/UiVoicePlayer.h"

class UiHQEquipment_SelectSoldier final : public UiFrame_Transparent {
public:
    static constexpr float kRestSeconds = 1.0f;
    static constexpr const char16_t* kOpenVoice = u"Select_SoldierType_Open";

    struct InitParam : InitParamBase {
        int32_t player = 0;
        xgs::ui::ObjectWeak ownerHandle;
    };

    explicit UiHQEquipment_SelectSoldier(InitParamBase& param);
    ~UiHQEquipment_SelectSoldier() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    int32_t GetHighlighted() const { return m_highlighted; }
    int32_t GetOpeningEntry() const { return m_opening; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const UiVoicePlayer& GetVoice() const { return m_voice; }

private:
    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    UiVoicePlayer m_voice;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_owner;
    int32_t m_player = 0;
    int32_t m_highlighted = 0;
    int32_t m_opening = 0;
    uint8_t m_decidePending = 0;
    uint8_t m_previewSent = 1;
    float m_restDelay = kRestSeconds;
    float m_previewTime = 0.0f;
    float m_runningTime = 0.0f;
};

// The window beside the list: the soldier's pictures fading in (0.5 s),
// held (3 s) and fading out (0.5 s) to black in turn, and its description
// ("<key>_Info"). A soldier without a picture archive, pictures or a picture
// that resolves shows none.
class UiHQEquipment_SelectSoldierDescription final : public UiFrame_Model {
public:
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kHoldSeconds = 3.0f;
    enum Phase : int32_t { kFadeIn = 0, kFadeOut = 1, kHold = 2 };

    struct InitParam : InitParamBase {
        int32_t player = 0;
    };

    explicit UiHQEquipment_SelectSoldierDescription(InitParamBase& param);
    ~UiHQEquipment_SelectSoldierDescription() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Shows that soldier entry: its description and its first picture, the
    // slide show from its start.
    void SetSoldierClass(int32_t entry);

    int32_t GetShownEntry() const { return m_class; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetPhase() const { return m_phase; }
    float GetBrightness() const { return m_brightness; }
    int32_t GetPictureIndex() const { return m_picture; }
    int32_t GetPictureCount() const { return m_pictureCount; }
    bool HasPicture() const { return m_hasPicture; }
    float GetAspect() const { return m_aspect; }

private:
    void SlideStep();
    // The picture of that index of the shown entry's list, from the group
    // "Texture" of its archive; none when any of it is missing.
    void TakePicture(int32_t index);

    UiTransition_Transform m_transition;
    std::u16string m_text;
    tpm::res::ResourceArchive m_archive;
    xgl::gs::SamplerState m_sampler;
    bool m_samplerMade = false;
    xgl::gs::TextureFile m_texture;
    bool m_hasPicture = false;
    float m_aspect = 0.0f;
    int32_t m_phase = kFadeIn;
    float m_time = 0.0f;
    float m_duration = 0.0f;
    float m_brightness = 0.0f;
    int32_t m_picture = 0;
    int32_t m_pictureCount = 0;
    int32_t m_class = 0;
    int32_t m_player = 0;
};

namespace hq {
// Registers the soldier select as the equipment menu's soldier item.
void ProvideSoldierSelect();
}  // namespace hq
