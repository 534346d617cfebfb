/*
 * Draws the menus' title bar and control line as a stretched model with text and icons over it.
 * The constructors do the one-time work: they load the model, look up its anchor nodes, copy the
 * creation record and, for the footer, parse the line and load the icons. Each Draw then runs one
 * bracket: BeginFrameDraw places the anchors and draws the model, BeginBarText and EndBarText
 * enclose the text, and EndFrameDraw closes the frame. The footer's text pass also writes each
 * item's x, which its icon pass reads afterwards.
 */
#include "ui/framework/UiFrame_HeaderModel.h"

#include <algorithm>
#include <cfloat>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiResource.h"

namespace {

using tpk::mt::Matrix;
namespace gpu = pal::gpu;

constexpr float kBarNodeScale = 10.0f;
constexpr float kBarSlideSeconds = 0.15f;
constexpr float kBarTextColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBarEdgeColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBarEdgeWidth = 2.0f;
// Where a footer's line must end: short of the bar's right end.
constexpr float kFooterRightMargin = 20.0f;

// What both bars do with their record: kind 2 in the menu space with scaled
// text (layer 3), the 1000 x 80 rectangle around the centre, placed at
// (0, barY, -500), sliding by `slide` in y, no input.
void SetUpBar(UiFrame_HeaderModel& bar, UiTransition_Transform& transition, const UiMenuBarRecord& record,
              float slide) {
    bar.SetKind(ui::Base::kKindScreen, ui::Base::kSpaceMenuScaledText);
    // This spans x -500 to 500 and y -40 to 40, so the bar's middle falls on the translation set
    // below. Anchors and text count from the left end instead, from 0 to 1000.
    bar.SetRect(-500, -40, 1000, 80);
    Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][1] = record.barY;
    transform.m[3][2] = -500.0f;
    bar.SetTransform(transform);
    // One pose fills all three slots, so a bar leaves towards the side it came from. The header
    // passes -100 and the footer 100, with y growing downwards.
    Matrix pose = tpk::mt::kIdentityMatrix;
    pose.m[3][1] = slide;
    transition.SetMatrices(&pose, &pose, &pose, kBarSlideSeconds);
    // The transition is passed by address and is a member of the derived bar. This set-up
    // therefore runs in the derived constructor's body, when that member exists, and not in the
    // base constructor.
    bar.SetTransition(&transition);
    bar.DisableInput();
    bar.SetCenterX(record.centerX);
}

// Picks the record by its dynamic type. With any other type the bar gets a static default record
// (empty text, positions 0, text scale 1) and still opens. The result may refer into the caller's
// param, so the constructors copy what they keep.
template <typename Param>
const UiMenuBarRecord& RecordOf(xgs::ui::ObjectInitParamBase& param, const char* bar) {
    static const UiMenuBarRecord kAbsent;
    if (const auto* own = dynamic_cast<Param*>(&param)) return *own;
    tpk::DebugPrint("%s( no bar record : empty text )\n", bar);
    return kAbsent;
}

}  // namespace

bool ui::CreateIconSampler(xgl::gs::SamplerState& sampler) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated()) return false;
    xgl::gs::SamplerStateDesc desc;
    desc.Filter = gpu::Filter::MinMagMipLinear;
    desc.AddressU = desc.AddressV = desc.AddressW = gpu::AddressMode::Wrap;
    desc.MaxAnisotropy = 1;
    // The full float range leaves the choice of mip level unclamped.
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    return sampler.CreateFromDesc(device, desc);
}

// ---- UiFrame_HeaderModel ----

const char16_t* const UiFrame_HeaderModel::kAnchorNodes[kAnchors] = {u"LT", u"RB", u"Center"};

UiFrame_HeaderModel::UiFrame_HeaderModel(InitParamBase& param, const char16_t* barFile, float nodeScale)
    : FrameBase(param), m_nodeScale(nodeScale) {
    m_model = ui::LoadFrameModel(barFile, m_file, m_document, u"UiFrame_HeaderModel");
    // Without a model the indices keep their initial -1, and BeginFrameDraw skips DrawBar.
    if (!m_model) return;
    for (int32_t i = 0; i < kAnchors; ++i) m_anchorNodes[i] = m_model->Nodes().FindNodeIndex(kAnchorNodes[i]);
}

UiFrame_HeaderModel::~UiFrame_HeaderModel() {
    // The model may point into the file's bytes.
    m_model.reset();
    // The document is detached while the file's bytes are still held; releasing the file comes
    // last.
    m_document.Detach();
    m_file.Release();
}

// Builds a uniform scale with a translation from the current rectangle, so a new size or centre
// shows at the next draw. For a 1000 x 80 bar with centerX 300, the anchors land at (0, 40),
// (1000, 40) and (300, 40). An anchor outside the table gets x 0.
Matrix UiFrame_HeaderModel::AnchorPlacement(int32_t anchor) const {
    const Rect& rect = *GetRect();
    Matrix placement = tpk::mt::kIdentityMatrix;
    for (int k = 0; k < 3; ++k) placement.m[k][k] = m_nodeScale;
    const float x[kAnchors] = {0.0f, static_cast<float>(rect.width), m_centerX};
    placement.m[3][0] = anchor >= 0 && anchor < kAnchors ? x[anchor] : 0.0f;
    placement.m[3][1] = static_cast<float>(rect.height) / 2.0f;
    return placement;
}

bool UiFrame_HeaderModel::BeginFrameDraw(xgl::gs::Context& context) {
    // The Draw methods return on false without calling EndFrameDraw, so no clip may be set before
    // this test.
    if (!FrameBase::BeginFrameDraw(context)) return false;
    if (m_model) DrawBar(context);
    // The bars do not clip by stencil: their text may reach past them.
    if (GetSpaceMode() == kSpaceScreen) {
        const Rect& rect = *GetRect();
        const ui::ScissorRect scissor{rect.x, rect.y, rect.width, rect.height};
        ui::SetScissorRects(context, &scissor, 1);
    }
    return true;
}

void UiFrame_HeaderModel::EndFrameDraw(xgl::gs::Context& context) {
    if (GetSpaceMode() == kSpaceScreen) ui::EndFrameClip(context, kSpaceScreen);
}

void UiFrame_HeaderModel::DrawBar(xgl::gs::Context& context) {
    tpm::ModelGpuData& nodes = m_model->Nodes();
    for (int32_t i = 0; i < kAnchors; ++i) {
        const int32_t node = m_anchorNodes[i];
        // Passes over a node the model lacks (-1) and an index beyond its node list; the other
        // anchors are still placed.
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) continue;
        nodes.nodes[static_cast<size_t>(node)].world = AnchorPlacement(i);
    }
    // This copy must stand between placing and drawing, or the model would be drawn with its
    // anchors in their previous places.
    nodes.CopyWorldMatricesToPalette();
    ui::DrawFrameModel(context, *m_model);
}

// A non-null result must be paired with EndBarText. On null the caller skips its text, while the
// bar model has already been drawn.
xgl::Font* UiFrame_HeaderModel::BeginBarText(xgl::gs::Context& context, float textScale) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return nullptr;
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    font->SetBorder(xgl::Font::kMaterialBordered, kBarEdgeColour, kBarEdgeWidth);
    font->SetWrapWidth(static_cast<uint32_t>(GetRect()->width));
    font->SetScale(textScale, textScale);
    return font;
}

void UiFrame_HeaderModel::EndBarText(xgl::Font& font, xgl::gs::Context& context) {
    font.EndDraw(context);
    // The edge is the bars' own: the next user of the menu font starts plain.
    font.SetBorder(xgl::Font::kMaterialPlain, kBarEdgeColour, 0.0f);
}

// ---- UiFrame_MenuHeader ----

UiFrame_MenuHeader::UiFrame_MenuHeader(InitParamBase& param)
    : UiFrame_HeaderModel(param, kBarFile, kBarNodeScale) {
    const UiMenuBarRecord& record = RecordOf<InitParam>(param, "UiFrame_MenuHeader");
    m_title = record.text;
    std::copy(std::begin(record.textPos), std::end(record.textPos), m_textPos);
    m_textScale = record.textScale;
    SetUpBar(*this, m_transition, record, -100.0f);
}

void UiFrame_MenuHeader::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiFrame_MenuHeader::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = BeginBarText(context, m_textScale)) {
        // The title is text as it stands: a "%" in it is no format.
        Matrix at = tpk::mt::kIdentityMatrix;
        at.m[3][0] = m_textPos[0];
        at.m[3][1] = m_textPos[1];
        font->DrawText(context, &at.m[0][0], kBarTextColour, m_title.c_str());
        EndBarText(*font, context);
    }
    EndFrameDraw(context);
}

// ---- UiFrame_MenuFooter ----

UiFrame_MenuFooter::UiFrame_MenuFooter(InitParamBase& param)
    : UiFrame_HeaderModel(param, kBarFile, kBarNodeScale) {
    const UiMenuBarRecord& record = RecordOf<InitParam>(param, "UiFrame_MenuFooter");
    m_description = record.text;
    std::copy(std::begin(record.textPos), std::end(record.textPos), m_textPos);
    m_textScale = record.textScale;
    SetUpBar(*this, m_transition, record, 100.0f);
    m_items.reserve(kReservedItems);
    SetDescription(m_description.c_str());

    // The texture holds five icons side by side, a fifth of its width each.
    struct Entry {
        const char16_t* name;
        float u;
    };
    // The u value is the left edge of an icon's cell: 0.2 is the second cell, and the square at
    // 0.4 lies before the triangle at 0.6. The names are the map's keys, so they must match an
    // icon item's text exactly.
    constexpr Entry kTable[] = {
        {u"\u25CB", 0.0f}, {u"\u00D7", 0.2f}, {u"\u25B3", 0.6f}, {u"\u25A1", 0.4f}, {u"R1R2", 0.8f},
    };
    for (const Entry& entry : kTable) {
        Icon& icon = m_icons[entry.name];
        // Draw takes only the size and the texture rectangle from this entry; x comes from the
        // laid-out item and y from m_textPos.
        icon = Icon{{0.0f, m_textPos[1], kIconSize, kIconSize}, {entry.u, 0.0f, 0.2f, 1.0f}};
    }

    // The line is already parsed here, so the text still works without a device. The texture stays
    // without a handle, which makes Draw skip the icon pass.
    if (!xgl::gs::Device::Get().IsCreated()) {
        tpk::DebugPrint("UiFrame_MenuFooter( no device : icons not drawn )\n");
        return;
    }
    if (!m_texture.Load(tpk::fs::PathKey(kIconTexture)))
        tpk::DebugPrint(u"UiFrame_MenuFooter( icons not loaded : %ls)\n", kIconTexture);
    if (!ui::CreateIconSampler(m_sampler)) tpk::DebugPrint("UiFrame_MenuFooter( no icon sampler )\n");
}

void UiFrame_MenuFooter::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiFrame_MenuFooter::SetDescription(const char16_t* text) {
    // Null counts as an empty line.
    ui::ParseControlDescription(text ? std::u16string_view(text) : std::u16string_view(), m_items);
}

void UiFrame_MenuFooter::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = BeginBarText(context, m_textScale)) {
        // A line longer than the bar from its start is narrowed to end
        // before the bar does, so no word runs off the bar (and off the
        // screen, which the bar spans).
        const float right = static_cast<float>(GetRect()->width) - kFooterRightMargin;
        // For a bar 1000 wide, right is 980. The same squeeze must go into the layout and the draw
        // scale, or the runs would not fit the places laid out for them. Only the horizontal scale
        // shrinks: text scale 1 with squeeze 0.8 draws at 0.8 by 1.
        const float squeeze = ui::ControlDescriptionSqueeze(*font, m_items, m_textPos[0], m_textScale, right);
        ui::LayOutControlDescription(*font, m_items, m_textPos[0], m_textScale, squeeze);
        font->SetDrawScale(m_textScale * squeeze, m_textScale);
        for (const Item& item : m_items) {
            if (item.isIcon) continue;
            Matrix at = tpk::mt::kIdentityMatrix;
            at.m[3][0] = item.x;
            at.m[3][1] = m_textPos[1];
            font->DrawText(context, &at.m[0][0], kBarTextColour, item.text.c_str());
        }
        EndBarText(*font, context);
    }
    // Comes after the text pass because the layout there sets item.x.
    if (m_texture.Handle()) {
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_texture);
        for (const Item& item : m_items) {
            if (!item.isIcon) continue;
            const auto found = m_icons.find(item.text);
            if (found == m_icons.end()) continue;
            const float* uv = found->second.texture;
            // A cross at x 100, y 10 covers x 100 to 127 and y 10 to 37, with u from 0.2 to 0.4
            // and v from 0 to 1. The quad keeps its full width even when the text is squeezed.
            const float x = item.x, y = m_textPos[1];
            const float w = found->second.placement[2], h = found->second.placement[3];
            // Position and texture coordinate, as a strip.
            const float quad[4][5] = {{x + w, y, 0.0f, uv[0] + uv[2], uv[1]},
                                      {x, y, 0.0f, uv[0], uv[1]},
                                      {x + w, y + h, 0.0f, uv[0] + uv[2], uv[1] + uv[3]},
                                      {x, y + h, 0.0f, uv[0], uv[1] + uv[3]}};
            xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kBarTextColour,
                                                        static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip),
                                                        quad, 4);
        }
    }
    EndFrameDraw(context);
}
