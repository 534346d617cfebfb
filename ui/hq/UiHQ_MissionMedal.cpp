/*
 * Lays out a table of clear marks and draws it with two models, one for a cleared slot and one for
 * an empty one. The owner picks mission and mode; each Draw then asks LayOutSlots and LayOutLabels
 * for positions worked out afresh from the game data, so new clears need no notice. Both layouts
 * share m_origin and the same row height, which keeps names and slots aligned. The constructor
 * loads the models and starts the medal's track, and Update advances it.
 */
#include "ui/hq/UiHQ_MissionMedal.h"

#include <algorithm>

#include "animation_physics/animation/AnimationModel.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"

UiHQ_MissionMedal::UiHQ_MissionMedal(InitParamBase& param) : UiFrame_Transparent(param) {
    InitParam record;
    if (auto* own = dynamic_cast<InitParam*>(&param)) record = *own;
    hq::PlaceFrame(*this, static_cast<int32_t>(record.rect[0]), static_cast<int32_t>(record.rect[1]),
                   static_cast<int32_t>(record.rect[2]), static_cast<int32_t>(record.rect[3]), record.yaw,
                   record.position[0], record.position[1]);
    // PlaceFrame is given only x and y, so the depth is put into the transform afterwards.
    tpk::mt::Matrix placement = GetTransform();
    placement.m[3][2] = record.position[2];
    SetTransform(placement);
    m_origin[0] = record.placement[0];
    m_origin[1] = record.placement[1];

    m_medal = ui::LoadFrameModel(kMedalFile, m_medalFile, m_medalDocument, u"UiHQ_MissionMedal");
    m_box = ui::LoadFrameModel(kBoxFile, m_boxFile, m_boxDocument, u"UiHQ_MissionMedal");
    if (m_medal) m_medalNode = m_medal->Nodes().FindNodeIndex(u"Medal");
    if (m_box) m_boxNode = m_box->Nodes().FindNodeIndex(u"Medal_Box");
    if (m_medal) {
        // The track set is tied to the medal's drawing instance before Load reads the tracks.
        // m_medalTrack stays -1 when there is no track, and Update then skips it.
        m_medalTracks.SetInstance(&m_medal->Draw());
        if (const tpk::TpoValue* tracks = m_medalDocument.FindValue(u"material_animation")) {
            const int32_t first = m_medalTracks.Load(tracks);
            if (m_medalTracks.GetTrack(first)) {
                m_medalTrack = first;
                m_medalTracks.Play(first, 2);
            }
        }
    }

    // All three matrices are the same pose, so the frame does not slide between them.
    m_transition.SetMatrices(&record.pose, &record.pose, &record.pose, hq::kSlideSeconds);
    m_transition.duration = hq::kSlideSeconds;
    SetStartDelay(record.openDelay);
    SetTransition(&m_transition);
    const GameDataMgr* data = GameDataMgr::GetInstance();
    m_mission = data ? data->GetMissionIndex() : 0;
}

// Taken down from user to used: the track, the models, the documents, then the file handles.
UiHQ_MissionMedal::~UiHQ_MissionMedal() {
    // The models and the track may point into their files' bytes.
    m_medalTracks = tpm::MaterialAnimation();
    m_medal.reset();
    m_box.reset();
    m_medalDocument.Detach();
    m_boxDocument.Detach();
    m_medalFile.Release();
    m_boxFile.Release();
}

void UiHQ_MissionMedal::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Track time runs in frames of a sixtieth of a second.
    if (m_medalTrack >= 0) m_medalTracks.Update(0, param.elapsed * 60.0f);
}

float UiHQ_MissionMedal::GetMedalTrackTime() {
    const tpm::MaterialAnimation::Track* track = m_medalTracks.GetTrack(m_medalTrack);
    return track ? track->state.time : -1.0f;
}

// Held to 10, the rows of the clear table, since the layouts use each number below the result as a
// row index.
int32_t UiHQ_MissionMedal::ClassCount() const {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? std::clamp(data->GetTable().GetSoldierCount(), 0, kMaxClasses) : 0;
}

// Four classes give 4 x 32 = 128 pixels in mode 0. The mission select keeps this much free below
// its description text.
float UiHQ_MissionMedal::GetTableHeight() const {
    return m_mode == 0 ? static_cast<float>(ClassCount()) * kRowHeight : kRowHeight;
}

std::vector<UiHQ_MissionMedal::Slot> UiHQ_MissionMedal::LayOutSlots() const {
    std::vector<Slot> slots;
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return slots;
    const bool inTable = m_mission >= 0 && m_mission < ProgressBlock::kMissions;
    auto row = [&](int32_t soldierClass, int32_t place) {
        // Bit i of the byte stands for difficulty i, so 5 (binary 00101) gives medals in slots 0
        // and 2 and boxes in the rest. A mission or class outside the table counts as 0, five
        // boxes, instead of reading past the array.
        const uint8_t bits = inTable && soldierClass >= 0 && soldierClass < kMaxClasses
                                 ? data->Progress().clears[soldierClass][m_mission]
                                 : 0;
        // With an origin of (240, 402) the centres lie at x 385, 419, 453, 487 and 521, and those
        // of row 3 at y 402 + 96 + 16 = 514.
        for (int32_t i = 0; i < 5; ++i)
            slots.push_back({m_origin[0] + kSlotStart + kSlotStep * static_cast<float>(i),
                             m_origin[1] + kRowHeight * static_cast<float>(place) + kRowHeight / 2.0f,
                             ((bits >> i) & 1) != 0});
    };
    if (m_mode == 0) {
        for (int32_t r = 0; r < ClassCount(); ++r) row(r, r);
    } else {
        row(data->GetSelectedSoldier(0), kSingleRowPlace);
    }
    return slots;
}

std::vector<UiHQ_MissionMedal::Label> UiHQ_MissionMedal::LayOutLabels() const {
    std::vector<Label> labels;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return labels;
    if (m_mode == 0) {
        for (int32_t r = 0; r < ClassCount(); ++r)
            labels.push_back({r, m_origin[0], m_origin[1] + kRowHeight * static_cast<float>(r)});
    } else {
        labels.push_back({data->GetSelectedSoldier(0), m_origin[0], m_origin[1] + kRowHeight * kSingleRowPlace});
    }
    return labels;
}

void UiHQ_MissionMedal::DrawModel(xgl::gs::Context& context, AnimationModel& model, int32_t node, const Slot& slot) {
    tpm::ModelGpuData& nodes = model.Nodes();
    // A model without its node draws where the model put it.
    if (node >= 0 && static_cast<size_t>(node) < nodes.nodes.size()) {
        // One model serves many slots, so its node is moved and the palette copied anew before
        // each draw. The world matrix is replaced, not multiplied, which drops whatever placement
        // the node had.
        tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
        for (int k = 0; k < 3; ++k) placement.m[k][k] = kModelScale;
        placement.m[3][0] = slot.x;
        placement.m[3][1] = slot.y;
        nodes.nodes[static_cast<size_t>(node)].world = placement;
        nodes.CopyWorldMatricesToPalette();
    }
    ui::DrawFrameModel(context, model);
}

void UiHQ_MissionMedal::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    for (const Slot& slot : LayOutSlots()) {
        AnimationModel* model = slot.medal ? m_medal.get() : m_box.get();
        if (model) DrawModel(context, *model, slot.medal ? m_medalNode : m_boxNode, slot);
    }
    const GameDataMgr* data = GameDataMgr::GetInstance();
    xgl::Font* font = UiResource::CurrentFont();
    if (font && data) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 2.0f);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        for (const Label& label : LayOutLabels()) {
            const std::u16string name = hq::Text(TpoText(data->GetTable().GetSoldier(label.soldierClass), 1)
                                                     ? TpoText(data->GetTable().GetSoldier(label.soldierClass), 1)
                                                     : u"");
            if (name.empty()) continue;
            // Shrunk to fit the 128 x 32 cell.
            float width = 0.0f, height = 0.0f;
            // Measured at scale 1, because the previous label left its own scale in the font.
            font->SetScale(1.0f, 1.0f);
            font->MeasureText(name.c_str(), &width, &height, xgl::Font::TextParam{}, false);
            // The height sets sy and also caps sx, so a tall name keeps its proportions while a
            // long one is narrowed further. A text of 200 x 40 gives sy = 32 / 40 = 0.8 and sx =
            // 128 / 200 = 0.64; one of 100 x 40 gives 0.8 for both.
            const float sy = height > 0.0f ? std::min(1.0f, kRowHeight / height) : 1.0f;
            const float sx = width > 0.0f ? std::min({1.0f, kLabelWidth / width, sy}) : sy;
            font->SetScale(sx, sy);
            tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
            at.m[3][0] = label.x;
            at.m[3][1] = label.y;
            font->DrawText(context, &at.m[0][0], kWhite, name.c_str());
        }
        font->EndDraw(context);
        font->SetScale(1.0f, 1.0f);
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}
