#pragma once
// The menus' title bar at the top and control-description bar at the bottom
// of the perspective menu space. Both are model frames: a bar model named by
// a parameter file ("animation_model") whose anchor nodes "LT", "RB" and
// "Center" are moved, at every draw, to the bar's left end, right end and
// centre (scaled by the node scale), so one model fits any bar.
// - UiFrame_HeaderModel: the common base.
// - UiFrame_MenuHeader ("app:/Menu/Header01.tpo"): the title, drawn as text.
// - UiFrame_MenuFooter ("app:/Menu/Footer01.tpo"): a line of texts and
//   button icons from a description such as "<\u25CB>Select <\u00D7>Back"
//   (ControlDescription.h), the icons from "app:/Menu/PadButtons.dds".
// Screens make one of each with SystemCore::Create, change the footer's line
// with SetDescription as their state changes and close both with
// ui::CloseAndRelease. The bars slide in (the header from above, the footer
// from below) and out again over 0.15 s; they take no input.
//
// Threads: construction, Update and SetDescription on the main thread; Draw
// on the render thread after the frame's updates (the frame loop keeps them
// apart). Each bar owns its file, model, transition, texture and sampler.
// Units: frame pixels (the bars are 1000 x 80 around their centre, at
// z -500); the node scale is the factor the anchors are scaled by.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "ui/framework/ControlDescription.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiTransition.h"

class AnimationModel;

namespace xgl {
class Font;
}

class UiFrame_HeaderModel : public ui::FrameBase {
public:
    static constexpr int32_t kAnchors = 3;
    // The anchor nodes in the order LT, RB, Center.
    static const char16_t* const kAnchorNodes[kAnchors];

    // A file that cannot be read, is no parameter document or names no
    // model leaves the bar without a model (traced once): it still opens,
    // closes and draws its content.
    UiFrame_HeaderModel(InitParamBase& param, const char16_t* barFile, float nodeScale);
    ~UiFrame_HeaderModel() override;

    // False when not visible; otherwise the draw state, the bar model with
    // its anchors placed, and in space mode 1 the scissor over the frame.
    bool BeginFrameDraw(xgl::gs::Context& context) override;
    void EndFrameDraw(xgl::gs::Context& context) override;

    bool HasBar() const { return m_model != nullptr; }
    // The index of anchor i's node in the model, -1 when it lacks it (that
    // node is then left where the model put it).
    int32_t GetAnchorNode(int32_t anchor) const { return m_anchorNodes[anchor]; }
    // Anchor i's placement for the frame's current size: the node scale,
    // moved to (0, h / 2), (w, h / 2) or (centerX, h / 2).
    tpk::mt::Matrix AnchorPlacement(int32_t anchor) const;
    float GetNodeScale() const { return m_nodeScale; }
    float GetCenterX() const { return m_centerX; }
    void SetCenterX(float x) { m_centerX = x; }
    AnimationModel* GetBarModel() const { return m_model.get(); }

protected:
    // The menu font with the bars' text state (black edge of width 2, wrap
    // at the frame's width, the scale in both directions), its draw bracket
    // opened through this frame's camera; null without a font.
    xgl::Font* BeginBarText(xgl::gs::Context& context, float textScale);
    // Closes the bracket; the font goes back to plain text.
    void EndBarText(xgl::Font& font, xgl::gs::Context& context);

private:
    void DrawBar(xgl::gs::Context& context);

    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
    int32_t m_anchorNodes[kAnchors] = {-1, -1, -1};
    float m_nodeScale = 1.0f;
    float m_centerX = 0.0f;
};

namespace ui {
// The menus' icon sampler: linear filtering, wrapping addresses. False,
// sampler left empty, without a device.
bool CreateIconSampler(xgl::gs::SamplerState& sampler);
}  // namespace ui

// The creation record both bars read (each bar its own type, so that one
// bar's record counts as absent for the other).
struct UiMenuBarRecord {
    std::u16string text;       // the title, or the footer's description line
    float barY = 0.0f;         // y of the bar's translation (negative above the centre)
    float centerX = 0.0f;      // x of the "Center" node
    float textScale = 1.0f;    // in both directions
    float textPos[4] = {};     // x and y of the text (the footer's icons share y)
};

class UiFrame_MenuHeader : public UiFrame_HeaderModel {
public:
    static constexpr const char16_t* kBarFile = u"app:/Menu/Header01.tpo";

    struct InitParam : InitParamBase, UiMenuBarRecord {};

    explicit UiFrame_MenuHeader(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    // The title at textPos in white with a black edge, as plain text.
    void Draw(xgl::gs::Context& context) override;

    const std::u16string& GetTitle() const { return m_title; }
    // A new title shows from the next draw (menus re-read it every frame).
    void SetTitle(const std::u16string& title) { m_title = title; }

private:
    UiTransition_Transform m_transition;
    std::u16string m_title;
    float m_textPos[4] = {};
    float m_textScale = 1.0f;
};

class UiFrame_MenuFooter : public UiFrame_HeaderModel {
public:
    static constexpr const char16_t* kBarFile = u"app:/Menu/Footer01.tpo";
    static constexpr const char16_t* kIconTexture = u"app:/Menu/PadButtons.dds";
    static constexpr uint32_t kReservedItems = 256;
    static constexpr float kIconSize = 27.0f;

    struct InitParam : InitParamBase, UiMenuBarRecord {};
    using Item = ui::ControlDescriptionItem;
    // An icon's quad: placement {x, y, width, height} (x written at each
    // draw) and its rectangle of the texture {u, v, width, height}.
    struct Icon {
        float placement[4] = {};
        float texture[4] = {};
    };

    explicit UiFrame_MenuFooter(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    // The runs in white at the pen, then the icons as 27 x 27 quads; an
    // icon name the table lacks draws nothing (the pen still moves on).
    void Draw(xgl::gs::Context& context) override;

    // Replaces the line; it shows from the next draw.
    void SetDescription(const char16_t* text);
    const std::vector<Item>& GetItems() const { return m_items; }
    const std::map<std::u16string, Icon>& GetIcons() const { return m_icons; }
    const std::u16string& GetDescription() const { return m_description; }

private:
    std::vector<Item> m_items;
    UiTransition_Transform m_transition;
    std::u16string m_description;
    float m_textPos[4] = {};
    float m_textScale = 1.0f;
    xgl::gs::SamplerState m_sampler;
    xgl::gs::TextureFile m_texture;
    std::map<std::u16string, Icon> m_icons;
};
