#pragma once
// The difficulty of the chosen mission: five buttons, Easy to Inferno, the
// highlight starting on the game data's current difficulty (clamped to the
// five), the highlighted one's description beside them and a menu voice
// announcing the choice. Decide hands {difficulty, 1, pass-through, screen}
// to the opener's callback after the press; the screen stays until its
// opener closes it. Cancel fades the voice and closes without a result.
//
// Main thread but for Draw (render thread), as ui::FrameBase.
#include <cstdint>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/UiVoicePlayer.h"
#include "ui/hq/HqCommon.h"

class UiHQ_MissionDifficulty : public UiFrame_Model {
public:
    static constexpr int32_t kDifficulties = 5;
    static constexpr const char16_t* kVoiceSetting = u"Select_Difficulty";

    struct InitParam : InitParamBase {
        int32_t player = 0;
        int32_t passThrough = 0;
        hq::ResultCallback callback;
        uint64_t user = 0;
    };
    using Result = hq::Result;

    explicit UiHQ_MissionDifficulty(InitParamBase& param);
    ~UiHQ_MissionDifficulty() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnClose() override;

    int32_t GetHighlighted() const { return m_highlighted; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const UiVoicePlayer& GetVoice() const { return m_voice; }
    // The label key of a difficulty ("LevelSelect_Easy" ...), null outside 0 to 4.
    static const char16_t* LabelKey(int32_t difficulty);

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);

    InitParam m_param;
    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    int32_t m_highlighted = 0;
    UiVoicePlayer m_voice;
};
