/*
 * Builds unit spheres and boxes as indexed triangle strips, with a position and a normal per
 * vertex, and holds them in device buffers. CreateSphere and CreateBox fill CPU arrays through the
 * geometry functions; Finish then drops the previous mesh and uploads the new one. A failed build
 * therefore leaves the mesh empty, with an index count of 0. The shared box and sphere accessors
 * build no geometry themselves.
 */
#include "graphics/deferred/StaticMesh.h"

#include <cmath>
#include <vector>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::ren {
namespace {

constexpr float kPi = 3.1415927f;

struct BoxRow {
    float normal[3];
    float positions[4][3];
};
// Corners are repeated per face, 24 vertices in all, so that each face can carry its own flat
// normal.
constexpr BoxRow kBoxFaces[6] = {
    {{-1, 0, 0}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}}},
    {{1, 0, 0}, {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}},
    {{0, 1, 0}, {{1, 1, 1}, {-1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
    {{0, 0, 1}, {{1, -1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
};
// Faces are joined by repeating the last corner of one and the first of the next: 3, 3, 4, 4
// yields only zero-area triangles. Each face starts at a multiple of six, an even place, so the
// winding does not flip.
constexpr uint16_t kBoxStrip[StaticMesh::kBoxIndices] = {0,  1,  2,  3,  3,  4,  4,  5,  6,  7,  7,  8,
                                                          8,  9,  10, 11, 11, 12, 12, 13, 14, 15, 15, 16,
                                                          16, 17, 18, 19, 19, 20, 20, 21, 22, 23, 23};

}  // namespace

StaticMesh& SharedBoxMesh() {
    static StaticMesh s_box;
    return s_box;
}

StaticMesh& SharedSphereMesh() {
    static StaticMesh s_sphere;
    return s_sphere;
}

uint32_t StaticMesh::GetIndexCount() const {
    if (!m_resource) return 0;
    const gs::IndexBufferResource* r = m_resource->indexBuffer.Current();
    return r ? r->indexCount : 0;
}

void StaticMesh::Release() {
    // Finish sets this pointer and Release clears it, so a repeated call skips the device.
    if (m_device) {
        m_device->DestroyResource(m_resource);
        m_device = nullptr;
    }
    m_resource.Reset();
}

void StaticMesh::SphereGeometry(uint32_t s, uint32_t t, float* vertices, uint16_t* indices) {
    for (uint32_t j = 0; j <= t; ++j) {
        // Row 0 is the pole at y = -1, row t the one at y = 1.
        const float a = kPi - static_cast<float>(j) * kPi / static_cast<float>(t);
        for (uint32_t k = 0; k <= s; ++k) {
            const float b = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(s);
            const float p[3] = {std::sin(b) * std::sin(a), std::cos(a), std::cos(b) * std::sin(a)};
            float* v = vertices + (j * (s + 1) + k) * 6;
            for (int i = 0; i < 3; ++i) v[i] = v[3 + i] = p[i];
        }
    }
    uint16_t* out = indices;
    for (uint32_t r = 0; r < t; ++r) {
        // Column 0 is skipped because column s lies at the same place. The run into the next row
        // closes the seam: with s = 4, indices 4, 9, 6, 11 form its two triangles.
        for (uint32_t k = 1; k <= s; ++k) {
            *out++ = static_cast<uint16_t>(r * (s + 1) + k);
            *out++ = static_cast<uint16_t>((r + 1) * (s + 1) + k);
        }
    }
}

void StaticMesh::BoxGeometry(const tpk::mt::Vector& e, float* vertices, uint16_t* indices) {
    const float scale[3] = {e.x, e.y, e.z};
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t c = 0; c < 4; ++c) {
            float* v = vertices + (f * 4 + c) * 6;
            for (int i = 0; i < 3; ++i) {
                v[i] = kBoxFaces[f].positions[c][i] * scale[i];
                // Normals lie along the axes, so unequal extents do not tilt them.
                v[3 + i] = kBoxFaces[f].normal[i];
            }
        }
    }
    for (uint32_t i = 0; i < kBoxIndices; ++i) indices[i] = kBoxStrip[i];
}

bool StaticMesh::CreateSphere(uint32_t slices, uint32_t stacks) {
    // 255 x 255 gives exactly 65536 vertices, the last index being 65535.
    const uint64_t vertexCount = (static_cast<uint64_t>(stacks) + 1) * (static_cast<uint64_t>(slices) + 1);
    if (slices == 0 || stacks == 0 || vertexCount > 65536) {
        tpk::DebugPrint("StaticMesh::CreateSphere: %u x %u does not fit 16-bit indices\n", slices, stacks);
        Release();
        return false;
    }
    // Must match the number of indices SphereGeometry writes.
    const uint32_t indexCount = 2 * slices * stacks;
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * 6);
    std::vector<uint16_t> indices(indexCount);
    SphereGeometry(slices, stacks, vertices.data(), indices.data());
    return Finish(vertices.data(), static_cast<uint32_t>(vertexCount), indices.data(), indexCount);
}

bool StaticMesh::CreateBox(const tpk::mt::Vector& halfExtents) {
    float vertices[kBoxVertices * 6];
    uint16_t indices[kBoxIndices];
    BoxGeometry(halfExtents, vertices, indices);
    return Finish(vertices, kBoxVertices, indices, kBoxIndices);
}

bool StaticMesh::Finish(const float* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
    Release();
    m_resource = tpk::ut::MakeShared<Resource>();
    m_device = &gs::Device::Get();
    if (!m_resource->vertexBuffer.Create(m_device, vertexCount, kStride, vertices)) {
        tpk::DebugPrint("StaticMesh: vertex buffer of %u vertices could not be made\n", vertexCount);
        Release();
        return false;
    }
    // A missing index buffer leaves a mesh that draws nothing indexed.
    m_resource->indexBuffer.Create(m_device, indexCount, indices);
    m_resource->topology = kTopologyTriangleStrip;
    return true;
}

}  // namespace xgl::ren
