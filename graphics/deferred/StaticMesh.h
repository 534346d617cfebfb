#pragma once
// Generated meshes that renderers draw with vertex declarations of their
// own: a unit-radius sphere and a box, each a vertex buffer of position and
// normal (24 bytes per vertex) and a 16-bit index buffer drawn as one
// triangle strip. The handle shares a record of both buffers; Release hands
// it to the device's deferred destruction so that draws already queued keep
// it. Created and released by its owner on the main thread; drawn on the
// render thread. Positions in world units of the mesh's own frame.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "graphics/device/Buffer.h"

namespace xgl::ren {

class StaticMesh {
public:
    static constexpr uint32_t kStride = 24;
    static constexpr uint32_t kTopologyTriangleStrip = 5;

    class Resource {
    public:
        Resource() = default;
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;
        ~Resource() = default;
        gs::VertexBuffer vertexBuffer;
        // Declared last so that it is released first.
        gs::IndexBuffer indexBuffer;
        uint32_t topology = 0;
    };

    StaticMesh() = default;
    StaticMesh(const StaticMesh&) = delete;
    StaticMesh& operator=(const StaticMesh&) = delete;
    ~StaticMesh() { ReleaseResource(); }

    // s slices around the y axis, t stacks from pole to pole: (t + 1)(s + 1)
    // vertices (at most 65,536) and 2ts indices. False, with a trace line,
    // for sizes the 16-bit indices cannot hold or when the vertex buffer
    // cannot be made.
    bool CreateSphere(uint32_t slices, uint32_t stacks);
    // 24 vertices (four per face, face normals) scaled by the half-extents
    // x, y, z, and 35 indices.
    bool CreateBox(const tpk::mt::Vector& halfExtents);
    // Hands the record to deferred destruction and forgets the device.
    void Release();
    // Drops the handle only.
    void ReleaseResource() { m_resource.Reset(); }

    const gs::VertexBuffer* GetVertexBuffer() const { return m_resource ? &m_resource->vertexBuffer : nullptr; }
    const gs::IndexBuffer* GetIndexBuffer() const { return m_resource ? &m_resource->indexBuffer : nullptr; }
    uint32_t GetTopology() const { return m_resource ? m_resource->topology : 0; }
    uint32_t GetIndexCount() const;
    const tpk::ut::SmartPtr<Resource>& GetResource() const { return m_resource; }
    gs::Device* GetDevice() const { return m_device; }

    // The generated geometry, for the CPU side (tests, bounds).
    static void SphereGeometry(uint32_t slices, uint32_t stacks, float* vertices, uint16_t* indices);
    static void BoxGeometry(const tpk::mt::Vector& halfExtents, float* vertices, uint16_t* indices);
    static constexpr uint32_t kBoxVertices = 24;
    static constexpr uint32_t kBoxIndices = 35;

private:
    bool Finish(const float* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);

    tpk::ut::SmartPtr<Resource> m_resource;
    gs::Device* m_device = nullptr;
};

// The process's shared meshes: a box of half-extents 1 and a sphere of 100
// slices and 100 stacks, made by the framework's set-up and released by its
// teardown (main thread); drawn by anyone on the render thread in between.
StaticMesh& SharedBoxMesh();
StaticMesh& SharedSphereMesh();

}  // namespace xgl::ren
