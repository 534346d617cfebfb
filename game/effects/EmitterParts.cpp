/*
 * Supplies the sizing, texture, box and random steps that the emitter cores build on. A core sizes
 * its ring once at setup from the worst-case emission. The box is rebuilt in a fixed order: Begin,
 * Widen for each live record, then Finish, after which Matrix may read the result. Random draws
 * advance a state the caller owns, so equal seeds and equal call order repeat the same effect.
 */
#include "game/effects/EmitterParts.h"

#include <cfloat>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"

namespace effects {

uint32_t EmitterCapacity(const char* who, int32_t initialCount, bool continuous, int32_t emitCount,
                         int32_t interval, uint32_t lifeMax) {
    uint64_t capacity = CountOf(initialCount);
    if (continuous) {
        const uint64_t count = CountOf(emitCount);
        // The countdown fires once every interval + 1 steps, hence the added 1, which also keeps
        // the divisor above zero. With a count of 2, an interval of 4 and lives of 60, the
        // addition is 2 + 60 x 2 / 5 = 26 slots. The product of a 32-bit life and a 31-bit count
        // fits in 64 bits.
        const uint64_t period = static_cast<uint64_t>(interval > 0 ? interval : 0) + 1;
        capacity += count + static_cast<uint64_t>(lifeMax) * count / period;
    }
    if (capacity > kMaxRingCapacity) {
        tpk::DebugPrint("%s: ring capacity %llu is above %llu; the emitter holds nothing\n", who,
                        static_cast<unsigned long long>(capacity), static_cast<unsigned long long>(kMaxRingCapacity));
        return 0;
    }
    return static_cast<uint32_t>(capacity);
}

void EmitterTexture::Setup(const xgl::gs::TextureFile& given, const char16_t* name) {
    m_texture = given;
    // The file is tried only when the given texture has no handle; a failed load is traced and
    // setup carries on to the sampler.
    if (!m_texture.Handle() && name != nullptr && !m_texture.Load(tpk::fs::PathKey(name)))
        tpk::DebugPrint(u"effects::EmitterTexture: texture not loaded : %ls\n", name);
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated()) return;
    xgl::gs::SamplerStateDesc desc;
    desc.Filter = pal::gpu::Filter::MinMagMipLinear;
    desc.AddressU = desc.AddressV = desc.AddressW = pal::gpu::AddressMode::Wrap;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 1;
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    if (!m_sampler.CreateFromDesc(device, desc)) tpk::DebugPrint("effects::EmitterTexture: no sampler state\n");
}

void EmitterTexture::Bind(xgl::gs::Context& context) const {
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_texture);
}

void EmitterTexture::Release() {
    m_sampler.Release();
    m_texture.Release();
}

void EmitterBounds::Reset(const tpk::mt::Vector& center) {
    m_center = center;
    m_halfExtent = {1.0f, 1.0f, 1.0f, 1.0f};
}

void EmitterBounds::Begin() {
    for (int i = 0; i < 3; ++i) {
        // Inverted extremes, so the first Widen replaces both ends whatever its position.
        m_min[i] = FLT_MAX;
        m_max[i] = -FLT_MAX;
    }
    m_any = false;
}

void EmitterBounds::Finish() {
    constexpr float kLeast = 0.0001f;
    if (!m_any) {
        m_center = {0.0f, 0.0f, 0.0f, 1.0f};
        m_halfExtent = {kLeast, kLeast, kLeast, 1.0f};
        return;
    }
    float center[3], half[3];
    for (int i = 0; i < 3; ++i) {
        center[i] = (m_max[i] + m_min[i]) * 0.5f;
        half[i] = (m_max[i] - m_min[i]) * 0.5f;
        // Written as a negated test so that NaN also falls to the minimum; a single point of
        // radius 0 gets 0.0001 instead of a flat box.
        if (!(half[i] >= kLeast)) half[i] = kLeast;
    }
    m_center = {center[0], center[1], center[2], 1.0f};
    m_halfExtent = {half[0], half[1], half[2], 1.0f};
}

void EmitterBounds::Matrix(tpk::mt::Matrix& out, const tpk::mt::Matrix& world) const {
    const float half[3] = {m_halfExtent.x, m_halfExtent.y, m_halfExtent.z};
    const tpk::mt::Vector center = tpk::mt::Vector::Transform(m_center, world);
    for (int r = 0; r < 3; ++r) {
        // Each axis row is scaled by its own half extent, so corners at -1 and 1 in box space land
        // on the box's faces.
        for (int c = 0; c < 3; ++c) out.m[r][c] = world.m[r][c] * half[r];
        out.m[r][3] = world.m[r][3];
    }
    out.SetRow(3, center);
}

void DrawUniforms(float* r, int32_t count, uint64_t& state) {
    // One state step per number: changing count shifts every later draw from the same seed.
    for (int32_t i = 0; i < count; ++i) r[i] = tpk::mt::RandomFloat(state);
}

bool DrawNegativeSign(uint64_t& state) { return tpk::mt::RandomInt(state, 0, 100) >= 50; }

uint64_t NextGlobalSeed() { return tpk::mt::RandomStep(xgs::GlobalRandomSeed()); }

}  // namespace effects
