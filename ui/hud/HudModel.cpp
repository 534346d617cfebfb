/*
 * Loads a model from a parameter file, passes material values to it and draws it at a given root
 * matrix. File, document and model form a chain in which each later part may rely on the one
 * before, so they are built in that order and dropped in reverse. Calls made while no model is
 * loaded do nothing or return false.
 */
#include "ui/hud/HudModel.h"

#include <bit>
#include <cstring>
#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "ui/framework/UiFrame.h"

namespace {
constexpr const char16_t* kModelKey = u"animation_model";
}  // namespace

// Constructor and destructor are defined here because the header only declares AnimationModel, and
// unique_ptr needs the complete type to delete it.
HudModel::HudModel() = default;

HudModel::~HudModel() { Release(); }

void HudModel::Release() {
    // The model may point into the file's bytes.
    m_model.reset();
    m_document.Detach();
    m_file.Release();
}

bool HudModel::Load(const char16_t* path, const char16_t* owner) {
    // Dropping the old model first means a failed load leaves the widget without a model, not with
    // the previous one.
    Release();
    if (!path || !m_file.Open(tpk::fs::PathKey(path)) || !m_file.Data()) {
        tpk::DebugPrint(u"%ls( file not read : %ls )\n", owner, path ? path : u"");
        m_file.Release();
        return false;
    }
    // Attach writes "invalid TPO data" itself when the check fails.
    if (!m_document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        tpk::DebugPrint(u"%ls( not a parameter file : %ls )\n", owner, path);
        Release();
        return false;
    }
    auto model = std::make_unique<AnimationModel>();
    const bool made = model->CreateFromParameter(tpk::mt::kIdentityMatrix, m_document, kModelKey, 0);
    if (!made || model->Nodes().nodes.empty()) {
        tpk::DebugPrint(u"%ls( no model : %ls )\n", owner, path);
        Release();
        return false;
    }
    m_model = std::move(model);
    return true;
}

void HudModel::SetVector(const char16_t* material, const char16_t* parameter, const float (&value)[4]) {
    if (!m_model) return;
    uint32_t words[4];
    // The parameter is passed as raw 32-bit words, so the float's bits are kept, not its rounded
    // value: 1.0 becomes 0x3F800000.
    for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(value[i]);
    m_model->SetMaterialParameter(material, parameter, words);
}

void HudModel::SetFloat(const char16_t* material, const char16_t* parameter, float value) {
    // The other three components are written as zero, so this suits only parameters whose y, z and
    // w are unused.
    const float vector[4] = {value, 0.0f, 0.0f, 0.0f};
    SetVector(material, parameter, vector);
}

bool HudModel::GetVector(const char16_t* material, const char16_t* parameter, float (&out)[4]) const {
    // A null material is refused here, though SetVector takes it to mean every material: a read
    // needs one source.
    if (!m_model || !material || !parameter) return false;
    tpm::InstanceMaterial* found = m_model->Draw().FindMaterial(material);
    if (!found || !found->material) return false;
    const int64_t index = found->material->FindParameter(tpk::text::Utf16ToUtf8(parameter));
    if (index < 0) return false;
    // A parameter shorter than four floats reads as far as it goes.
    float words[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!found->material->GetParameter(index, words, sizeof(words))) return false;
    // `out` is written only on success, so a caller's defaults survive a failed read.
    std::memcpy(out, words, sizeof(words));
    return true;
}

void HudModel::Draw(xgl::gs::Context& context, const tpk::mt::Matrix& root) {
    if (!m_model) return;
    tpm::ModelGpuData& nodes = m_model->Nodes();
    // The root must be set before the palette is copied, or the model would be drawn with the
    // matrices of its previous placement.
    nodes.SetWorldMatrix(root);
    nodes.CopyWorldMatricesToPalette();
    ui::DrawFrameModel(context, *m_model);
}
