/*
 * Serialises model, material-animation and archive specs into bytes, and builds small models and
 * shader effects to use with them. WriteMdb and WriteMtab reserve zeroed record tables, append the
 * data behind them and patch each offset once the position is known, so the order of appends is
 * the file's layout. The effect functions pair GLSL text with tables of variables, bindings and
 * inputs that have to agree with it, then encode both through WriteShaderBlob and WriteEffectDoc.
 * The window-style models share NodeQuadModel for nodes and materials and NodeQuads for geometry.
 * Specs come back by value and can be adjusted before writing.
 */
#include "tools/datakit/mdb/MdbWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "base/data/ByteOrder.h"
#include "base/text/Utf.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"
#include "tools/datakit/effectdoc/EffectDocWriter.h"
#include "tools/datakit/ssa/SsaWriter.h"

namespace datakit {

namespace {

// Points the 32-bit field at field (in a record starting at record) to the
// current end of the writer, relative to the record.
void PatchRel(ByteWriter& w, size_t record, size_t field) {
    // The distance counts from the start of the record, not from the field. Call this right before
    // appending the target data and after any alignment, or the offset will name the padding.
    w.PatchU32(record + field, static_cast<uint32_t>(w.Size() - record));
}

// Text goes out one code unit at a time, so a surrogate pair is simply two units. An empty text
// still takes its two-byte terminator.
void Utf16Z(ByteWriter& w, const std::u16string& text) {
    for (char16_t c : text) w.U16(c);
    w.U16(0);
}

void Floats(ByteWriter& w, const float* values, int count) {
    for (int i = 0; i < count; ++i) w.F32(values[i]);
}

}  // namespace

// Rebuilds the child and sibling links from the parent links alone, discarding earlier values. A
// parent must be -1 or a valid index, and must stand before its children. With parents -1, 0, 0,
// node 0 gets child 1 and node 1 gets sibling 2.
void LinkMdbNodes(std::vector<MdbNodeSpec>& nodes) {
    for (MdbNodeSpec& n : nodes) n.child = n.sibling = -1;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int32_t parent = nodes[i].parent;
        // The previous node with the same parent gets this one as sibling.
        for (size_t k = i; k-- > 0;) {
            // Nodes with parent -1 match each other too, so several roots are chained as siblings.
            if (nodes[k].parent == parent) {
                nodes[k].sibling = static_cast<int32_t>(i);
                break;
            }
            // Siblings come after their parent, so once the walk back reaches the parent this node
            // is its first child.
            if (static_cast<int32_t>(k) == parent) break;
        }
        // Only an unset child is filled, which leaves the lowest-numbered child as the head of the
        // sibling chain.
        if (parent >= 0 && nodes[static_cast<size_t>(parent)].child < 0)
            nodes[static_cast<size_t>(parent)].child = static_cast<int32_t>(i);
    }
}

// Writes the header, then all five record tables, then the data they point to. Positions are kept
// as numbers and not as pointers, because the buffer may move each time it grows.
std::vector<uint8_t> WriteMdb(const MdbSpec& spec) {
    ByteWriter w(spec.endian);
    w.U32(tpk::MakeMagic('M', 'D', 'B', '0'));
    w.U32(spec.version);
    const size_t header = 8;
    // Five pairs of count and offset, eight bytes each, filled in by `table` below.
    w.Zeros(40);
    // Fills header pair `index` and reserves the zeroed records. The offset stored here counts
    // from the start of the file, while those written by PatchRel count from their own record.
    auto table = [&](int index, size_t count, size_t recordSize) {
        w.PatchU32(header + 8 * index, static_cast<uint32_t>(count));
        w.PatchU32(header + 8 * index + 4, static_cast<uint32_t>(w.Size()));
        const size_t at = w.Size();
        w.Zeros(count * recordSize);
        return at;
    };
    // The tables lie back to back from byte 48. With two names and one node, the names start at
    // 48, the nodes at 48 + 8 = 56 and the meshes at 56 + 192 = 248.
    const size_t names = table(0, spec.names.size(), 4);
    const size_t nodes = table(1, spec.nodes.size(), 192);
    const size_t meshes = table(2, spec.meshes.size(), 16);
    const size_t materials = table(3, spec.materials.size(), 32);
    const size_t textures = table(4, spec.textures.size(), 16);

    for (size_t i = 0; i < spec.names.size(); ++i) {
        // Text is made of two-byte units and can end off a four-byte boundary, so the next one is
        // aligned before its offset is taken.
        w.Align(4);
        PatchRel(w, names + 4 * i, 0);
        Utf16Z(w, spec.names[i]);
    }
    for (size_t i = 0; i < spec.nodes.size(); ++i) {
        const MdbNodeSpec& n = spec.nodes[i];
        // The record is assembled in a side writer of the same byte order and then copied over its
        // reserved slot. It has to come to exactly 192 bytes: 32 for the links and flags, 128 for
        // the two matrices and 32 for the two vectors. A longer record would overwrite the next
        // node.
        ByteWriter r(spec.endian);
        r.I32(static_cast<int32_t>(i));
        r.I32(n.parent);
        r.I32(n.sibling);
        r.I32(n.child);
        r.I32(n.name);
        r.I32(0);
        r.U8(0);
        r.U8(static_cast<uint8_t>(n.value));
        r.U8(n.boxFlag);
        r.Zeros(5);
        Floats(r, n.local, 16);
        Floats(r, n.inverseBind, 16);
        Floats(r, n.halfExtents, 4);
        Floats(r, n.centre, 4);
        std::copy(r.Bytes().begin(), r.Bytes().end(), w.Bytes().begin() + static_cast<long>(nodes + 192 * i));
    }
    for (size_t i = 0; i < spec.meshes.size(); ++i) {
        const MdbMeshSpec& m = spec.meshes[i];
        // The mesh's sub-mesh records are reserved together before any of their data, so they stay
        // contiguous and can be indexed at 40 bytes each.
        const size_t rec = meshes + 16 * i;
        w.PatchU32(rec, static_cast<uint32_t>(m.id));
        w.PatchU32(rec + 4, static_cast<uint32_t>(m.node));
        w.PatchU32(rec + 8, static_cast<uint32_t>(m.subMeshes.size()));
        w.Align(4);
        PatchRel(w, rec, 12);
        const size_t subs = w.Size();
        w.Zeros(40 * m.subMeshes.size());
        for (size_t s = 0; s < m.subMeshes.size(); ++s) {
            const MdbSubMeshSpec& sm = m.subMeshes[s];
            const size_t sr = subs + 40 * s;
            // Single bytes have no byte order, so they are stored straight into the buffer.
            w.Bytes()[sr] = sm.strip;
            w.Bytes()[sr + 1] = sm.skinned;
            w.Bytes()[sr + 2] = static_cast<uint8_t>(sm.variant);
            w.PatchU32(sr + 4, static_cast<uint32_t>(sm.material));
            w.PatchU16(sr + 16, sm.stride);
            w.PatchU16(sr + 18, static_cast<uint16_t>(sm.elements.size()));
            w.PatchU32(sr + 20, static_cast<uint32_t>(sm.vertexCount));
            w.PatchU32(sr + 24, static_cast<uint32_t>(sm.instancingKey));
            w.PatchU32(sr + 32, static_cast<uint32_t>(sm.indices.size()));
            w.Align(4);
            PatchRel(w, sr, 12);
            const size_t elements = w.Size();
            w.Zeros(16 * sm.elements.size());
            for (size_t e = 0; e < sm.elements.size(); ++e) {
                const size_t er = elements + 16 * e;
                w.PatchU32(er, static_cast<uint32_t>(sm.elements[e].format));
                w.PatchU32(er + 4, static_cast<uint32_t>(sm.elements[e].offset));
                w.PatchU32(er + 8, static_cast<uint32_t>(sm.elements[e].semanticIndex));
                // Semantic names follow each other unaligned behind the element records; the Align
                // after the loop restores the boundary for the vertices.
                PatchRel(w, er, 12);
                w.AsciiZ(sm.elements[e].semantic);
            }
            w.Align(4);
            PatchRel(w, sr, 28);
            std::vector<uint8_t> vertices = sm.vertices;
            // Makes the data agree with the stated count: short vertex data is padded with zeros
            // and long data is cut. A count of 3 at stride 24 always takes 72 bytes. A negative
            // count gives no bytes here, though the count field keeps the value as given.
            vertices.resize(static_cast<size_t>(std::max(sm.vertexCount, 0)) * sm.stride, 0);
            w.Raw(vertices.data(), vertices.size());
            w.Align(4);
            PatchRel(w, sr, 36);
            // Indices are 16 bits wide, so a sub-mesh can address vertices 0 to 65535.
            for (uint16_t index : sm.indices) w.U16(index);
        }
    }
    for (size_t i = 0; i < spec.materials.size(); ++i) {
        const MdbMaterialSpec& m = spec.materials[i];
        // Counts are written into the record as each list is reached, and every offset is taken
        // after an Align. An empty list still gets an offset, which then points at whatever comes
        // next, so the count decides whether there is anything to read.
        const size_t rec = materials + 32 * i;
        w.PatchU16(rec, m.id);
        w.Bytes()[rec + 2] = static_cast<uint8_t>(m.drawOrder);
        w.Bytes()[rec + 3] = m.blendMode;
        w.PatchU32(rec + 4, static_cast<uint32_t>(m.name));
        w.Bytes()[rec + 28] = m.flags;
        w.Align(4);
        PatchRel(w, rec, 8);
        Utf16Z(w, m.templateName);
        w.Align(4);
        PatchRel(w, rec, 12);
        w.PatchU32(rec + 16, static_cast<uint32_t>(m.params.size()));
        const size_t params = w.Size();
        w.Zeros(32 * m.params.size());
        for (size_t p = 0; p < m.params.size(); ++p) {
            const size_t pr = params + 32 * p;
            // Each component is encoded by a small writer of the file's byte order and copied over
            // the reserved bytes, which places a float in the middle of data already written. The
            // four values fill bytes 0 to 15 of the 32-byte record.
            for (int k = 0; k < 4; ++k) {
                ByteWriter f(spec.endian);
                f.F32(m.params[p].value[k]);
                std::copy(f.Bytes().begin(), f.Bytes().end(), w.Bytes().begin() + static_cast<long>(pr + 4 * k));
            }
            w.Bytes()[pr + 28] = m.params[p].type;
            PatchRel(w, pr, 24);
            w.AsciiZ(m.params[p].name);
        }
        w.Align(4);
        PatchRel(w, rec, 20);
        w.PatchU32(rec + 24, static_cast<uint32_t>(m.textures.size()));
        const size_t refs = w.Size();
        w.Zeros(28 * m.textures.size());
        for (size_t t = 0; t < m.textures.size(); ++t) {
            const MdbTextureRefSpec& r = m.textures[t];
            // The fields add up to the 28 bytes reserved per reference: 4 + 4 + 2 + 2 + 4 + 12.
            // The second word is a placeholder for the slot name's offset.
            ByteWriter b(spec.endian);
            b.I32(r.id);
            b.I32(0);
            b.U16(r.overrides);
            b.U16(static_cast<uint16_t>(r.filter));
            b.U8(static_cast<uint8_t>(r.addressU));
            b.U8(static_cast<uint8_t>(r.addressV));
            b.U8(static_cast<uint8_t>(r.addressW));
            b.U8(static_cast<uint8_t>(r.maxAnisotropy));
            b.F32(r.minLod);
            b.F32(r.maxLod);
            b.F32(r.mipBias);
            const size_t rr = refs + 28 * t;
            std::copy(b.Bytes().begin(), b.Bytes().end(), w.Bytes().begin() + static_cast<long>(rr));
            // Must come after the copy above, whose zero placeholder would otherwise wipe out the
            // offset.
            PatchRel(w, rr, 4);
            w.AsciiZ(r.slot);
        }
    }
    // Only the id and the file name's offset are filled in; the record's second and fourth words
    // stay zero.
    for (size_t i = 0; i < spec.textures.size(); ++i) {
        const size_t rec = textures + 16 * i;
        w.PatchU32(rec, static_cast<uint32_t>(spec.textures[i].id));
        w.Align(4);
        PatchRel(w, rec, 8);
        Utf16Z(w, spec.textures[i].file);
    }
    // The last file name may end off a boundary, so the file is padded to a multiple of four
    // bytes.
    w.Align(4);
    return w.Bytes();
}

// Nests tracks, channels and key lists, each level reserving its whole table before the data of
// its first entry. All offsets count from the record that holds them.
std::vector<uint8_t> WriteMtab(const MtabSpec& spec) {
    ByteWriter w(spec.endian);
    w.U32(spec.loop ? 1u : 0u);
    w.F32(spec.length);
    w.U32(0);
    w.U32(static_cast<uint32_t>(spec.tracks.size()));
    w.U32(tpk::MakeMagic('M', 'T', 'A', 'B'));
    w.U32(0x200);
    w.U32(0);
    // Seven words have been written, so the field at 24 receives 28, the start of the track table.
    PatchRel(w, 0, 24);
    const size_t tracks = w.Size();
    w.Zeros(12 * spec.tracks.size());
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        const MtabTrackSpec& track = spec.tracks[t];
        const size_t tr = tracks + 12 * t;
        w.PatchU32(tr, static_cast<uint32_t>(track.channels.size()));
        PatchRel(w, tr, 4);
        Utf16Z(w, track.material);
        // The material name is UTF-16 and may end on a half word, so the channel table needs
        // aligning.
        w.Align(4);
        PatchRel(w, tr, 8);
        const size_t channels = w.Size();
        w.Zeros(12 * track.channels.size());
        for (size_t c = 0; c < track.channels.size(); ++c) {
            const MtabChannelSpec& channel = track.channels[c];
            const size_t cr = channels + 12 * c;
            w.PatchU32(cr, static_cast<uint32_t>(channel.lists.size()));
            PatchRel(w, cr, 4);
            w.AsciiZ(channel.parameter);
            w.Align(4);
            PatchRel(w, cr, 8);
            const size_t lists = w.Size();
            w.Zeros(20 * channel.lists.size());
            for (size_t l = 0; l < channel.lists.size(); ++l) {
                const MtabKeyListSpec& list = channel.lists[l];
                const size_t lr = lists + 20 * l;
                // The stride counts 32-bit words, not bytes: a key takes 32 bytes for
                // interpolation 4 and 16 bytes otherwise.
                const uint32_t stride = list.interpolation == 4 ? 8 : 4;
                w.PatchU32(lr, static_cast<uint32_t>(list.interpolation));
                w.PatchU32(lr + 4, static_cast<uint32_t>(list.keys.size()));
                w.PatchU32(lr + 8, stride);
                w.PatchU32(lr + 12, static_cast<uint32_t>(list.component));
                // No Align is needed here, since the list records and every key are whole words
                // long and the list table itself starts aligned.
                PatchRel(w, lr, 16);
                for (const auto& [time, value] : list.keys) {
                    w.F32(time);
                    w.F32(value);
                    // Time and value use two words and zeros fill the rest of the stride, 24 bytes
                    // for interpolation 4 and 8 bytes otherwise.
                    w.Zeros(4 * (stride - 2));
                }
            }
        }
    }
    return w.Bytes();
}

// Makes one technique per name, each holding `passes` copies of the same pass. `passes` becomes a
// vector size, so it must not be negative; zero gives techniques without passes.
std::vector<uint8_t> WriteModelEffect(const std::vector<std::string>& techniques, bool instancing, int passes) {
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    // The variables end at byte 20, and the block is 32 bytes because std140 rounds it up to a
    // multiple of 16.
    ShaderBufferSpec block{"Material", 32, {}};
    block.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, floats({1, 1, 1, 1})});
    block.variables.push_back({"gloss", 16, 4, 0x2, 0, 3, 1, 1, 0, floats({8})});
    EffectDocSpec doc;
    for (const std::string& name : techniques) {
        ShaderBlobSpec vs;
        vs.stage = 0;
        // The technique's name goes into the source as a comment, so the vertex blobs of two
        // techniques differ even though the shaders do the same.
        vs.glsl = "#version 450\n// " + name + "\nvoid main() {}\n";
        vs.buffers = {block};
        vs.resources = {{"Material", 0, 2, 1, 0, 0}};
        vs.inputs = {{"POSITION", 0, 0, 3, 0x7}};
        ShaderBlobSpec ps;
        ps.stage = 4;
        ps.buffers = {block};
        ps.resources = {{"Material", 0, 2, 1, 0, 0}, {"diffuse", 2, 0, 1, 4, 0}, {"diffuse_sampler", 3, 0, 1, 0, 0}};
        EffectPassSpec pass;
        // The slot in `stages` equals the blob's own stage number, 0 for the vertex shader and 4
        // for the pixel shader.
        pass.stages[0] = WriteShaderBlob(vs);
        pass.stages[4] = WriteShaderBlob(ps);
        doc.techniques.push_back({tpk::text::Utf8ToUtf16(name), std::vector<EffectPassSpec>(passes, pass)});
    }
    if (instancing) {
        InstancingInfoSpec matrix;
        matrix.first = 4;
        matrix.second = 4;
        matrix.name = u"INSTANCING_MATRIX";
        doc.instancing.push_back(matrix);
    }
    return WriteEffectDoc(doc, Endian::Little);
}

namespace {

// The shared blocks as the model shaders read them; only the members up to
// the last one used need declaring, the layout being std140.
const char* const kLitSystemBlock = R"(
struct XglLight { vec3 m_vector; float m_pad0; vec3 m_color; float m_pad1; vec3 m_specular_color; float m_pad2; };
layout(std140, binding = 0) uniform xgl_system {
    mat4 g_xgl_view;
    mat4 g_xgl_view_inverse;
    mat4 g_xgl_projection;
    mat4 g_xgl_view_projection;
    mat4 g_xgl_view_projection_inverse;
    float g_xgl_time;
    float g_pad0, g_pad1, g_pad2;
    XglLight g_xgl_light[4];
    vec3 g_xgl_ambient_color;
};
)";

// Vectors stand on the left of the matrices, so swapping the operands would apply the transpose.
// The normal's w of 0 keeps the translation out of it. The view-projection matrix comes from
// kLitSystemBlock, which has to be placed before this text.
const char* const kLitVertex = R"(
layout(std140, binding = 1) uniform xgl_transform { mat4 g_xgl_world; };
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec3 v_normal;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    vec4 world = vec4(position, 1.0) * g_xgl_world;
    gl_Position = world * g_xgl_view_projection;
    v_normal = (vec4(normal, 0.0) * g_xgl_world).xyz;
}
)";

// A light counts when the normal points against its vector, hence the minus. A normal of (0, 1, 0)
// under a light vector of (0, -1, 0) gives 1, full strength, while a surface turned away is
// clamped to 0 and keeps only the ambient colour.
const char* const kLitForward = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 change_color; int interior_random_seed; };
layout(location = 0) in vec3 v_normal;
layout(location = 0) out vec4 target;
void main() {
    vec3 n = normalize(v_normal);
    vec3 light = g_xgl_ambient_color;
    for (int i = 0; i < 4; ++i) light += clamp(-dot(n, g_xgl_light[i].m_vector), 0.0, 1.0) * g_xgl_light[i].m_color;
    target = vec4(color.rgb * change_color.rgb * light, color.a);
}
)";

// The deferred technique's body: the six G-buffer targets over the given
// material block, with the albedo and the emissive light given as GLSL
// expressions after `prelude` (statements of main).
std::string DeferredBody(const char* block, const char* prelude, const char* albedo, const char* light) {
    // Returns text without a version line or the system block, which LitPassesEffect puts in
    // front. The prelude is either empty or whole statements, and the two expressions may use
    // names it declares. InstancedPixel searches for the v_normal input line by its exact text, so
    // its spelling and spacing matter.
    return std::string("\n") + block +
           "layout(location = 0) in vec3 v_normal;\n"
           "layout(location = 0) out vec4 o_albedo;\n"
           "layout(location = 1) out vec4 o_specular;\n"
           "layout(location = 2) out vec4 o_normal;\n"
           "layout(location = 3) out vec4 o_smooth_reflection_power;\n"
           "layout(location = 4) out vec4 o_light;\n"
           "layout(location = 5) out vec4 o_specular_light;\n"
           "void main() {\n" +
           prelude + "    o_albedo = " + albedo +
           ";\n"
           "    o_specular = vec4(0.0, 0.0, 0.0, 1.0);\n"
           "    o_normal = vec4(normalize(v_normal), 1.0);\n"
           "    o_smooth_reflection_power = vec4(0.0, 0.0, 10.0, 1.0);\n"
           "    o_light = " + light +
           ";\n"
           "    o_specular_light = vec4(0.0);\n"
           "}\n";
}

// The same block is spelled out in kLitForward, and LitEffect describes its byte offsets. A change
// to one has to be made in all three.
const char* const kLitBlock =
    "layout(std140, binding = 2) uniform Material { vec4 color; vec4 change_color; int interior_random_seed; };\n";
// Built during start-up, when the kLitBlock pointer is already in place. The string lives for the
// whole run, so the c_str() that LitEffect passes on stays valid.
const std::string kLitDeferred =
    DeferredBody(kLitBlock, "", "vec4(color.rgb * change_color.rgb, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)");

// The lamps' material (the saucers' glow and the motherships' lights): a
// colour, the owner's light colour and the scroll whose y drives a pulse.
const char* const kLampBlock =
    "layout(std140, binding = 2) uniform Material { vec4 color; vec4 light0_color; vec4 scroll_light0; };\n";
// Declared early because LampMaterialBlock uses it. The definition is in a later unnamed
// namespace, which is the same namespace within one source file.
std::vector<uint8_t> WhiteDefault();
// Describes kLampBlock: three vec4 values at 0, 16 and 32, 48 bytes in all. With the scroll at
// zero the sine terms vanish, so the defaults give a steady light at the middle of the pulse.
ShaderBufferSpec LampMaterialBlock() {
    ShaderBufferSpec material{"Material", 48, {}};
    const std::vector<uint8_t> white = WhiteDefault();
    material.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, white});
    material.variables.push_back({"light0_color", 16, 16, 0x2, 1, 3, 1, 4, 0, white});
    material.variables.push_back({"scroll_light0", 32, 16, 0x2, 1, 3, 1, 4, 0, std::vector<uint8_t>(16, 0)});
    return material;
}

}  // namespace

namespace {

// The instanced vertex shader: the placement rows and the tint come from the
// instance stream.
const char* const kLitInstancedVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 i_row0;
layout(location = 3) in vec4 i_row1;
layout(location = 4) in vec4 i_row2;
layout(location = 5) in vec3 i_tint;
layout(location = 0) out vec3 v_normal;
layout(location = 1) out vec3 v_tint;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    vec4 p = vec4(position, 1.0);
    vec4 n = vec4(normal, 0.0);
    gl_Position = vec4(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p), 1.0) * g_xgl_view_projection;
    v_normal = vec3(dot(i_row0, n), dot(i_row1, n), dot(i_row2, n));
    v_tint = i_tint;
}
)";

// The instanced pixel shaders read the tint the vertex shader passes on in
// place of the material's.
std::string InstancedPixel(const char* text) {
    // Replaces each use of the material's tint, so "color.rgb * change_color.rgb" becomes
    // "color.rgb * v_tint". The block's declaration has no ".rgb" after the name and is left
    // alone, which keeps the material's layout unchanged. The search can resume at the same
    // position because the new text does not contain the old.
    std::string glsl = text;
    const std::string from = "change_color.rgb";
    for (size_t at = glsl.find(from); at != std::string::npos; at = glsl.find(from, at))
        glsl.replace(at, from.size(), "v_tint");
    const std::string input = "layout(location = 0) in vec3 v_normal;\n";
    // The text must contain this exact input line. Without it find returns npos, and replace
    // throws std::out_of_range.
    glsl.replace(glsl.find(input), input.size(), input + "layout(location = 1) in vec3 v_tint;\n");
    return glsl;
}

// The default of a float4 colour variable: opaque white.
std::vector<uint8_t> WhiteDefault() {
    std::vector<uint8_t> white(16);
    const float ones[4] = {1, 1, 1, 1};
    std::memcpy(white.data(), ones, 16);
    return white;
}

// The lit models' passes ("Forward", "Deferred", "ZPass", and with
// `instanced` their "_Instancing" forms) over the given material block and
// pixel bodies.
std::vector<uint8_t> LitPassesEffect(const ShaderBufferSpec& material, const char* forward, const char* deferred,
                                     bool instanced) {
    // The members declared in kLitSystemBlock take 544 bytes under std140: 320 for the matrices,
    // 16 for the time and padding, 192 for the lights and 16 for the ambient colour. They fit
    // within the 576 stated here.
    const ShaderBufferSpec system{"xgl_system", 576, {}};
    const ShaderBufferSpec transform{"xgl_transform", 64, {}};
    ShaderBlobSpec vs;
    vs.stage = 0;
    vs.glsl = std::string("#version 450\n") + kLitSystemBlock + kLitVertex;
    vs.buffers = {system, transform};
    // The third value of each row is the GLSL binding: 0 for the system block, 1 for the transform
    // and, in the pixel stage, 2 for the material.
    vs.resources = {{"xgl_system", 0, 0, 1, 0, 0}, {"xgl_transform", 0, 1, 1, 0, 0}};
    // The third value is the GLSL location and the last one a mask of components in use, 0x7 for a
    // vec3 and 0xF for a vec4.
    vs.inputs = {{"POSITION", 0, 0, 3, 0x7}, {"NORMAL", 0, 1, 3, 0x7}};
    const std::vector<uint8_t> vertex = WriteShaderBlob(vs);
    ShaderBlobSpec ivs;
    ivs.stage = 0;
    ivs.glsl = std::string("#version 450\n") + kLitSystemBlock + kLitInstancedVertex;
    // There is no transform block here, as the placement comes from the three row inputs. These
    // share one semantic and are told apart by index 0 to 2, at locations 2 to 4.
    ivs.buffers = {system};
    ivs.resources = {{"xgl_system", 0, 0, 1, 0, 0}};
    ivs.inputs = {{"POSITION", 0, 0, 3, 0x7},          {"NORMAL", 0, 1, 3, 0x7},
                  {"INSTANCING_MATRIX", 0, 2, 3, 0xF}, {"INSTANCING_MATRIX", 1, 3, 3, 0xF},
                  {"INSTANCING_MATRIX", 2, 4, 3, 0xF}, {"change_color", 0, 5, 3, 0x7}};
    const std::vector<uint8_t> instancedVertex = WriteShaderBlob(ivs);
    EffectDocSpec doc;
    // The plain techniques come first, then the instanced ones, giving three or six in a fixed
    // order.
    for (const bool perInstance : {false, true}) {
        if (perInstance && !instanced) break;
        for (const char* name : {"Forward", "Deferred", "ZPass"}) {
            ShaderBlobSpec ps;
            ps.stage = 4;
            const std::string technique = name;
            if (technique == "ZPass") {
                // The depth pass writes no colour, so its pixel shader is empty and needs no
                // buffers.
                ps.glsl = "#version 450\nvoid main() {}\n";
            } else {
                const char* body = technique == "Forward" ? forward : deferred;
                ps.glsl = std::string("#version 450\n") + kLitSystemBlock + (perInstance ? InstancedPixel(body) : body);
                ps.buffers = {system, material};
                ps.resources = {{"xgl_system", 0, 0, 1, 0, 0}, {"Material", 0, 2, 1, 0, 0}};
            }
            EffectPassSpec pass;
            // Each vertex blob is encoded once above and shared by the three techniques of its
            // kind.
            pass.stages[0] = perInstance ? instancedVertex : vertex;
            pass.stages[4] = WriteShaderBlob(ps);
            const std::string full = perInstance ? technique + "_Instancing" : technique;
            doc.techniques.push_back({tpk::text::Utf8ToUtf16(full), {pass}});
        }
    }
    if (instanced) {
        // Three rows of four components match the vec4 inputs i_row0 to i_row2, and the tint's one
        // row of three matches i_tint. Changing the vertex shader's instance inputs means changing
        // these numbers too.
        InstancingInfoSpec rows;
        rows.first = 3;
        rows.second = 4;
        rows.name = u"INSTANCING_MATRIX";
        InstancingInfoSpec tint;
        tint.first = 1;
        tint.second = 3;
        tint.name = u"change_color";
        InstancingInfoSpec seed;
        seed.type = u"int";
        seed.first = 1;
        seed.second = 1;
        seed.name = u"interior_random_seed";
        doc.instancing = {rows, tint, seed};
    }
    return WriteEffectDoc(doc, Endian::Little);
}

// Lays out the block of kLitForward and kLitBlock. The members end at 32 + 4 = 36 bytes, which
// std140 rounds up to the 48 given here. The tint defaults to white and so leaves the colour as it
// is.
std::vector<uint8_t> LitEffect(bool instanced) {
    ShaderBufferSpec material{"Material", 48, {}};
    const std::vector<uint8_t> white = WhiteDefault();
    material.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, white});
    // Per-instance tint and seed, written by the map's model holders.
    material.variables.push_back({"change_color", 16, 16, 0x2, 1, 3, 1, 4, 0, white});
    // The values 0, 2 describe a scalar integer, where the float colours above carry 1, 3.
    material.variables.push_back({"interior_random_seed", 32, 4, 0x2, 0, 2, 1, 1, 0, std::vector<uint8_t>(4, 0)});
    return LitPassesEffect(material, kLitForward, kLitDeferred.c_str(), instanced);
}

// The window models' shader: each vertex follows the one node its bone
// index names (the frame moves the corner nodes), in the material's colour
// times its control colour (which screens set to show or hide a panel),
// unlit. The node matrices come as three rows per node from the model's
// bone buffer (vertex slot 1), which the instance binds for skinned meshes.
// The bone block and the clamp are sized for `nodes` nodes.
std::string WindowVertex(int32_t nodes) {
    // The caller must pass at least 1. Five nodes give an array of 15 rows and a clamp to node 4,
    // so a bone number out of range reads the last node's rows and not past the array. Adding 0.5
    // before the cast rounds the float back to the intended node.
    return "\nlayout(std140, binding = 1) uniform xgl_bones { vec4 g_bones[" + std::to_string(3 * nodes) +
           "]; };\n" + R"(layout(location = 0) in vec3 position;
layout(location = 1) in float bone;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    int b = clamp(int(bone + 0.5), 0, )" +
           std::to_string(nodes - 1) + R"() * 3;
    vec4 p = vec4(position, 1.0);
    vec4 world = vec4(dot(g_bones[b], p), dot(g_bones[b + 1], p), dot(g_bones[b + 2], p), 1.0);
    gl_Position = world * g_xgl_view_projection;
}
)";
}

// Both factors default to white, so a material whose control colour is left unset shows its own
// colour unchanged.
const char* const kWindowPixel = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 prog_control_color; };
layout(location = 0) out vec4 target;
void main() { target = color * prog_control_color; }
)";

// The gauge models' shader: the root node's matrix from the bone buffer
// (three rows), the fill coordinate passed on.
const char* const kGaugeVertex = R"(
layout(std140, binding = 1) uniform xgl_bones { vec4 g_bones[3]; };
layout(location = 0) in vec3 position;
layout(location = 1) in float bone;
layout(location = 2) in vec2 fill;
layout(location = 0) out vec2 v_fill;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    vec4 p = vec4(position, 1.0);
    vec4 world = vec4(dot(g_bones[0], p), dot(g_bones[1], p), dot(g_bones[2], p), 1.0);
    gl_Position = world * g_xgl_view_projection;
    v_fill = fill + vec2(0.0 * bone);
}
)";

// Pixels whose fill coordinate exceeds the threshold are dropped, so 0.25 leaves the left quarter
// of a bar. Plain quads sit at coordinate 0 and stay visible for any threshold from 0 up. The
// second coordinate shades a bar from 0.7 at its bottom edge to full colour at its top.
const char* const kGaugePixel = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 prog_control_color; float threshold; };
layout(location = 0) in vec2 v_fill;
layout(location = 0) out vec4 target;
void main() {
    if (v_fill.x > threshold) discard;
    target = vec4(color.rgb * (0.7 + 0.3 * v_fill.y), color.a) * prog_control_color;
}
)";

// The gradient bars' shader: the window models' nodes, and a blend weight
// of 0 on the left corners and 1 on the right ones (nodes 2 "RT" and 4 "RB"
// of the corner-node layout), so a bar between its four corners runs from
// one control colour to the other.
const char* const kGradientVertex = R"(
layout(std140, binding = 1) uniform xgl_bones { vec4 g_bones[15]; };
layout(location = 0) in vec3 position;
layout(location = 1) in float bone;
layout(location = 0) out float v_along;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    int node = clamp(int(bone + 0.5), 0, 4);
    int b = node * 3;
    vec4 p = vec4(position, 1.0);
    vec4 world = vec4(dot(g_bones[b], p), dot(g_bones[b + 1], p), dot(g_bones[b + 2], p), 1.0);
    gl_Position = world * g_xgl_view_projection;
    v_along = (node == 2 || node == 4) ? 1.0 : 0.0;
}
)";

// The weight is interpolated across the quad, so the middle of a bar shows the average of the two
// control colours.
const char* const kGradientPixel = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 prog_control_color_1; vec4 prog_control_color_2; };
layout(location = 0) in float v_along;
layout(location = 0) out vec4 target;
void main() { target = color * mix(prog_control_color_1, prog_control_color_2, v_along); }
)";

}  // namespace

std::vector<uint8_t> WriteLitModelEffect() { return LitEffect(false); }

namespace {

// Lights drawn by their own glow, not by the scene's lights: the colour
// times "light0_color" (which owners raise to flash and lower to dim), with
// a soft pulse that runs along "scroll_light0"'s second component.
const char* const kGlowForward = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 light0_color; vec4 scroll_light0; };
layout(location = 0) in vec3 v_normal;
layout(location = 0) out vec4 target;
void main() {
    float pulse = 0.8 + 0.2 * sin(62.831853 * scroll_light0.y);
    target = vec4(min(color.rgb * light0_color.rgb * pulse, vec3(1.0)), color.a);
}
)";

// The factor 62.831853 is ten times two pi, so the pulse runs through ten cycles for each unit of
// scroll, between 0.6 and 1.0. At a scroll of 0.025 the sine is 1 and the pulse is at its peak.
// The capped glow goes to both the albedo and the light target, which keeps it visible without
// scene lights.
const std::string kGlowDeferred = DeferredBody(
    kLampBlock,
    "    float pulse = 0.8 + 0.2 * sin(62.831853 * scroll_light0.y);\n"
    "    vec3 glow = min(color.rgb * light0_color.rgb * pulse, vec3(1.0));\n",
    "vec4(glow, 1.0)", "vec4(glow, 1.0)");

}  // namespace

// Uses the three plain techniques only; the lamp bodies do not mention change_color, which the
// instanced forms replace.
std::vector<uint8_t> WriteGlowModelEffect() {
    return LitPassesEffect(LampMaterialBlock(), kGlowForward, kGlowDeferred.c_str(), false);
}

std::vector<uint8_t> WriteInstancedLitModelEffect() { return LitEffect(true); }

namespace {

// One cycle per unit of scroll, with the band between 0.5 and 1.0. With the extra half, the colour
// is scaled by 0.5 at a scroll of 0.25 and by 0.25 at 0.75. Unlike kGlowForward, the result is not
// capped at 1.
const char* const kLightForward = R"(
layout(std140, binding = 2) uniform Material { vec4 color; vec4 light0_color; vec4 scroll_light0; };
layout(location = 0) in vec3 v_normal;
layout(location = 0) out vec4 target;
void main() {
    float band = 0.75 + 0.25 * sin(6.2831853 * scroll_light0.y);
    target = vec4(color.rgb * light0_color.rgb * 0.5 * band, color.a);
}
)";

// The albedo is held to 0 to 1, while the light target receives the same glow unclamped, so a
// light colour raised above 1 still adds brightness there.
const std::string kLightDeferred = DeferredBody(
    kLampBlock,
    "    float band = 0.75 + 0.25 * sin(6.2831853 * scroll_light0.y);\n"
    "    vec3 glow = color.rgb * light0_color.rgb * 0.5 * band;\n",
    "vec4(clamp(glow, 0.0, 1.0), 1.0)", "vec4(glow, 1.0)");

}  // namespace

std::vector<uint8_t> WriteLightModelEffect() {
    return LitPassesEffect(LampMaterialBlock(), kLightForward, kLightDeferred.c_str(), false);
}

namespace {

// An unlit effect of one pass (technique "Forward_Skinning1"): the vertex
// stage over the system block with the given inputs, the pixel stage over
// the material block.
std::vector<uint8_t> UnlitNodeEffect(const ShaderBufferSpec& material, const char* vertex, const char* pixel,
                                     std::vector<ShaderInputSpec> inputs) {
    // The system block is placed before the vertex text only, so a pixel text passed in cannot use
    // its members. The vertex text declares the bone block itself at binding 1. The order of
    // `inputs` must follow the locations in that text.
    const ShaderBufferSpec system{"xgl_system", 576, {}};
    ShaderBlobSpec vs;
    vs.stage = 0;
    vs.glsl = std::string("#version 450\n") + kLitSystemBlock + vertex;
    vs.buffers = {system};
    vs.resources = {{"xgl_system", 0, 0, 1, 0, 0}};
    vs.inputs = std::move(inputs);
    ShaderBlobSpec ps;
    ps.stage = 4;
    ps.glsl = std::string("#version 450\n") + pixel;
    ps.buffers = {material};
    ps.resources = {{"Material", 0, 2, 1, 0, 0}};
    EffectPassSpec pass;
    pass.stages[0] = WriteShaderBlob(vs);
    pass.stages[4] = WriteShaderBlob(ps);
    EffectDocSpec doc;
    doc.techniques.push_back({u"Forward_Skinning1", {pass}});
    return WriteEffectDoc(doc, Endian::Little);
}

}  // namespace

std::vector<uint8_t> WriteWindowModelEffect() { return WriteWindowModelEffect(kWindowNodes); }

std::vector<uint8_t> WriteWindowModelEffect(int32_t nodes) {
    ShaderBufferSpec material{"Material", 32, {}};
    material.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, WhiteDefault()});
    material.variables.push_back({"prog_control_color", 16, 16, 0x2, 1, 3, 1, 4, 0, WhiteDefault()});
    // At least one node, since zero would declare an empty bone array and clamp to an upper bound
    // of -1.
    const std::string vertex = WindowVertex(std::max(nodes, 1));
    return UnlitNodeEffect(material, vertex.c_str(), kWindowPixel,
                           {{"POSITION", 0, 0, 3, 0x7}, {"BLENDINDICES", 0, 1, 3, 0x1}});
}

// The two control colours start out white, so a bar shows its plain colour until they are set. The
// bone array in kGradientVertex is fixed at 15 rows, which is five nodes of three rows.
std::vector<uint8_t> WriteGradientModelEffect() {
    ShaderBufferSpec material{"Material", 48, {}};
    const std::vector<uint8_t> white = WhiteDefault();
    material.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, white});
    material.variables.push_back({"prog_control_color_1", 16, 16, 0x2, 1, 3, 1, 4, 0, white});
    material.variables.push_back({"prog_control_color_2", 32, 16, 0x2, 1, 3, 1, 4, 0, white});
    return UnlitNodeEffect(material, kGradientVertex, kGradientPixel,
                           {{"POSITION", 0, 0, 3, 0x7}, {"BLENDINDICES", 0, 1, 3, 0x1}});
}

std::vector<uint8_t> WriteGaugeModelEffect() {
    ShaderBufferSpec material{"Material", 48, {}};
    const std::vector<uint8_t> white = WhiteDefault();
    material.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, white});
    material.variables.push_back({"prog_control_color", 16, 16, 0x2, 1, 3, 1, 4, 0, white});
    // The first four bytes of the white colour are one float of 1.0. As the threshold's default
    // this draws the gauge full.
    const std::vector<uint8_t> one(white.begin(), white.begin() + 4);
    material.variables.push_back({"threshold", 32, 4, 0x2, 0, 3, 1, 1, 0, one});
    // The fill input at location 2 has two components, hence the mask 0x3: the coordinate compared
    // with the threshold and the shade.
    return UnlitNodeEffect(material, kGaugeVertex, kGaugePixel,
                           {{"POSITION", 0, 0, 3, 0x7}, {"BLENDINDICES", 0, 1, 3, 0x1}, {"TEXCOORD", 0, 2, 3, 0x3}});
}

namespace {

using NodeVertex = NodeQuadVertex;

// Quads as four vertices in order round their edge, in one skinned
// sub-mesh; each is drawn from both sides, since frames are seen mirrored
// or not depending on their space.
MdbSubMeshSpec NodeQuads(int32_t materialIndex, const std::vector<std::array<NodeVertex, 4>>& quads) {
    MdbSubMeshSpec s;
    s.skinned = 1;
    s.variant = 1;
    s.material = materialIndex;
    // The position takes three floats from byte 0 and the node number one float at byte 12.
    // Together they make the stride of 16, the size of `words` below.
    s.elements = {MdbElementSpec{4, 0, 0, "POSITION"}, MdbElementSpec{30, 12, 0, "BLENDINDICES"}};
    s.stride = 16;
    s.vertexCount = static_cast<int32_t>(quads.size() * 4);
    // Drops any indices the default sub-mesh carries, so that the list holds only those of the
    // quads.
    s.indices.clear();
    for (size_t q = 0; q < quads.size(); ++q) {
        // Vertex numbers are 16 bits wide and each quad uses four, so one sub-mesh can hold up to
        // 16384 quads.
        const auto base = static_cast<uint16_t>(4 * q);
        // Two triangles, then the same two with the winding reversed, so one pair faces the viewer
        // from either side. The second quad, with base 4, gives 4 5 6, 4 6 7, 4 6 5 and 4 7 6.
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) s.indices.push_back(static_cast<uint16_t>(base + i));
        for (const NodeVertex& v : quads[q]) {
            const float words[4] = {v.x, v.y, v.z, v.bone};
            const size_t offset = s.vertices.size();
            s.vertices.resize(offset + sizeof(words));
            std::memcpy(s.vertices.data() + offset, words, sizeof(words));
        }
    }
    return s;
}

// Nodes "Root" and its children, named by the first entries of `names`
// after "Root"; materials of template "ui_window" in the given colours,
// named by the entries after the nodes, drawn in their order (with
// blending, each over the ones before).
MdbSpec NodeQuadModel(std::vector<std::u16string> names, int32_t nodes,
                      const std::vector<const float*>& colours) {
    // `names` needs an entry for every node and then one for every colour. With 5 nodes and 2
    // colours, entries 0 to 4 name the nodes and entries 5 and 6 the materials. The root is
    // counted in `nodes`, and no mesh is added here.
    MdbSpec spec;
    spec.names = std::move(names);
    spec.nodes.resize(static_cast<size_t>(nodes));
    for (int32_t i = 0; i < nodes; ++i) {
        spec.nodes[static_cast<size_t>(i)].name = i;
        // Every node but the first hangs directly from the root, so moving one leaves the others
        // where they are.
        spec.nodes[static_cast<size_t>(i)].parent = i == 0 ? -1 : 0;
    }
    LinkMdbNodes(spec.nodes);
    for (size_t m = 0; m < colours.size(); ++m) {
        MdbMaterialSpec material;
        material.id = static_cast<uint16_t>(m);
        material.drawOrder = static_cast<int8_t>(m);
        material.name = nodes + static_cast<int32_t>(m);
        material.templateName = u"ui_window";
        // Each pointer must lead to four floats. They are copied into the parameter at once, so
        // the arrays need to live only for the duration of the call.
        const float* colour = colours[m];
        material.params.push_back({{colour[0], colour[1], colour[2], colour[3]}, "color", 3});
        spec.materials.push_back(material);
    }
    return spec;
}

}  // namespace

// `material` is the index into the spec's materials, not a name index. Quads for different nodes
// may be mixed in one call, because each vertex carries its own node.
MdbSubMeshSpec NodeQuadSubMesh(int32_t material, const std::vector<std::array<NodeQuadVertex, 4>>& quads) {
    return NodeQuads(material, quads);
}

MdbSpec NodeQuadModelSpec(std::vector<std::u16string> names, int32_t nodes, const std::vector<const float*>& colours) {
    return NodeQuadModel(std::move(names), nodes, colours);
}

namespace {

// The corner-node panel of the windows and the panel buttons: a rim `rim`
// corner-units wide and, at each corner, an L-shaped bracket `bracket` wide
// and `arm` long; `fillName` names the panel's material.
MdbSpec CornerPanelModel(const float (&edge)[4], const float (&fill)[4], float rim, float bracket, float arm,
                         const char16_t* fillName) {
    // The fill colour comes first and so becomes material 0 with draw order 0, and the edge is
    // blended over it as material 1. The four corner names become nodes 1 to 4.
    MdbSpec spec = NodeQuadModel({u"Root", u"LT", u"RT", u"LB", u"RB", fillName, u"Edge"}, 5, {fill, edge});
    // Each vertex: a position in its corner node's space (one unit is one
    // corner-scale of pixels, pointing into the window) and the node.
    // Corner c's inward directions: LT (+, +), RT (-, +), LB (+, -), RB (-, -).
    auto at = [](int32_t corner, float in, float down) {
        // Bit 0 of the corner marks the right side and bit 1 the bottom, so a positive distance
        // always leads into the panel. For corner 3, at(3, 2.5, 0.6) gives (-2.5, -0.6) on node 4.
        const float sx = (corner & 1) ? -1.0f : 1.0f;
        const float sy = (corner & 2) ? -1.0f : 1.0f;
        return NodeVertex{sx * in, sy * down, 0.0f, static_cast<float>(corner + 1)};
    };
    constexpr int32_t kLT = 0, kRT = 1, kLB = 2, kRB = 3;
    // The panel under everything: the whole rectangle.
    const std::vector<std::array<NodeVertex, 4>> panel = {{at(kLT, 0, 0), at(kRT, 0, 0), at(kRB, 0, 0), at(kLB, 0, 0)}};
    // A thin rim round the rectangle and an L-shaped bracket at each corner.
    std::vector<std::array<NodeVertex, 4>> edgeQuads;
    // Each rim runs between two corner nodes, so its length follows the nodes while its thickness
    // stays at `rim` units from them.
    edgeQuads.push_back({at(kLT, 0, 0), at(kRT, 0, 0), at(kRT, 0, rim), at(kLT, 0, rim)});
    edgeQuads.push_back({at(kLB, 0, 0), at(kRB, 0, 0), at(kRB, 0, rim), at(kLB, 0, rim)});
    edgeQuads.push_back({at(kLT, 0, 0), at(kLB, 0, 0), at(kLB, rim, 0), at(kLT, rim, 0)});
    edgeQuads.push_back({at(kRT, 0, 0), at(kRB, 0, 0), at(kRB, rim, 0), at(kRT, rim, 0)});
    for (int32_t c = 0; c < 4; ++c) {
        // The two arms of a bracket meet without overlapping, since the second starts `bracket`
        // units further in. Overlapping arms would be blended twice and show a darker or brighter
        // corner when the colour is translucent.
        edgeQuads.push_back({at(c, 0, 0), at(c, arm, 0), at(c, arm, bracket), at(c, 0, bracket)});
        edgeQuads.push_back({at(c, 0, bracket), at(c, bracket, bracket), at(c, bracket, arm), at(c, 0, arm)});
    }
    MdbMeshSpec mesh;
    mesh.node = 0;
    // The panel first, the edge drawn over it.
    mesh.subMeshes = {NodeQuads(0, panel), NodeQuads(1, edgeQuads)};
    spec.meshes.push_back(mesh);
    return spec;
}

}  // namespace

// With a corner scale of 10 pixels, the rim is 2 pixels thick and the bracket 6 pixels wide with
// arms of 25.
MdbSpec WindowModelSpec(const float (&edge)[4], const float (&fill)[4], const char16_t* fillName) {
    return CornerPanelModel(edge, fill, 0.2f, 0.6f, 2.5f, fillName);
}

// The same shape with a finer rim and shorter brackets: at a scale of 10 pixels the arms are 5
// pixels long, so they still fit a small button.
MdbSpec PanelButtonModelSpec(const float (&edge)[4], const float (&fill)[4]) {
    return CornerPanelModel(edge, fill, 0.08f, 0.2f, 0.5f, u"Fill");
}

MdbSpec ButtonModelSpec(const float (&edge)[4], const float (&fill)[4]) {
    MdbSpec spec = NodeQuadModel({u"Root", u"left", u"right", u"Fill", u"Edge"}, 3, {fill, edge});
    // These are node numbers and must match the places of "left" and "right" in the name list
    // above.
    constexpr float kLeft = 1.0f, kRight = 2.0f;
    constexpr float kHalf = 1.5f, kRim = 0.2f, kCap = 0.5f;
    auto at = [](float node, float x, float y) { return NodeVertex{x, y, 0.0f, node}; };
    // The bar from end to end, its rims along both long sides, and a cap at
    // its left end.
    const std::vector<std::array<NodeVertex, 4>> bar = {
        {at(kLeft, 0, -kHalf), at(kRight, 0, -kHalf), at(kRight, 0, kHalf), at(kLeft, 0, kHalf)}};
    // The rims lie inside the bar's height of -1.5 to 1.5. The cap hangs from the left node alone
    // and so keeps its width of 0.5 when the right node moves.
    const std::vector<std::array<NodeVertex, 4>> edges = {
        {at(kLeft, 0, -kHalf), at(kRight, 0, -kHalf), at(kRight, 0, -kHalf + kRim), at(kLeft, 0, -kHalf + kRim)},
        {at(kLeft, 0, kHalf - kRim), at(kRight, 0, kHalf - kRim), at(kRight, 0, kHalf), at(kLeft, 0, kHalf)},
        {at(kLeft, 0, -kHalf), at(kLeft, kCap, -kHalf), at(kLeft, kCap, kHalf), at(kLeft, 0, kHalf)}};
    MdbMeshSpec mesh;
    mesh.node = 0;
    mesh.subMeshes = {NodeQuads(0, bar), NodeQuads(1, edges)};
    spec.meshes.push_back(mesh);
    return spec;
}

// The whole badge follows the single node 1, so it moves and scales as one piece and does not
// stretch between anchors. Here the top edge is the negative one, with y running down.
MdbSpec BadgeModelSpec(const char16_t* node, float halfWidth, float halfHeight, float rim, const float (&edge)[4],
                       const float (&fill)[4]) {
    MdbSpec spec = NodeQuadModel({u"Root", node, u"Fill", u"Edge"}, 2, {fill, edge});
    auto quad = [](float left, float top, float right, float bottom) {
        return std::array<NodeVertex, 4>{NodeVertex{left, top, 0.0f, 1.0f}, NodeVertex{right, top, 0.0f, 1.0f},
                                         NodeVertex{right, bottom, 0.0f, 1.0f}, NodeVertex{left, bottom, 0.0f, 1.0f}};
    };
    const float w = halfWidth, h = halfHeight;
    const std::vector<std::array<NodeVertex, 4>> face = {quad(-w, -h, w, h)};
    // The strips are laid inside the face: with a half width of 2 and a rim of 0.25, the left one
    // covers -2 to -1.75.
    const std::vector<std::array<NodeVertex, 4>> edges = {quad(-w, -h, w, -h + rim), quad(-w, h - rim, w, h),
                                                          quad(-w, -h, -w + rim, h), quad(w - rim, -h, w, h)};
    MdbMeshSpec mesh;
    mesh.node = 0;
    mesh.subMeshes = {NodeQuads(0, face), NodeQuads(1, edges)};
    spec.meshes.push_back(mesh);
    return spec;
}

MdbSpec MenuBarModelSpec(const float (&edge)[4], const float (&fill)[4], float halfHeight) {
    MdbSpec spec = NodeQuadModel({u"Root", u"LT", u"RB", u"Center", u"Fill", u"Edge"}, 4, {fill, edge});
    // Positions in the anchor's space, one unit one node-scale of pixels,
    // y down; the anchors sit at half the bar's height.
    constexpr float kLT = 1.0f, kRB = 2.0f, kCenter = 3.0f;
    auto quad = [](float node, float left, float top, float right, float bottom) {
        return std::array<NodeVertex, 4>{NodeVertex{left, top, 0.0f, node}, NodeVertex{right, top, 0.0f, node},
                                         NodeVertex{right, bottom, 0.0f, node}, NodeVertex{left, bottom, 0.0f, node}};
    };
    // A band from end to end: its left corners follow "LT", its right "RB".
    auto band = [](float top, float bottom) {
        return std::array<NodeVertex, 4>{NodeVertex{0.0f, top, 0.0f, kLT}, NodeVertex{0.0f, top, 0.0f, kRB},
                                         NodeVertex{0.0f, bottom, 0.0f, kRB}, NodeVertex{0.0f, bottom, 0.0f, kLT}};
    };
    // The caps reach half a unit beyond the bar above and below, and the divider stays within it.
    // For a half height of 2 the caps span -2.5 to 2.5 and the divider -1.4 to 1.4.
    const float kHalf = halfHeight, kCapHalf = halfHeight + 0.5f, kDivider = halfHeight * 0.7f;
    constexpr float kRim = 0.25f, kCap = 0.8f;
    const std::vector<std::array<NodeVertex, 4>> panel = {band(-kHalf, kHalf)};
    // Both caps point inwards, from 0 to 0.8 on the left anchor and from -0.8 to 0 on the right
    // one, so the bar's ends stay exactly on the anchors.
    const std::vector<std::array<NodeVertex, 4>> edges = {
        band(-kHalf, -kHalf + kRim),
        band(kHalf - kRim, kHalf),
        quad(kLT, 0.0f, -kCapHalf, kCap, kCapHalf),
        quad(kRB, -kCap, -kCapHalf, 0.0f, kCapHalf),
        // A divider standing at the centre node.
        quad(kCenter, -0.15f, -kDivider, 0.15f, kDivider),
    };
    MdbMeshSpec mesh;
    mesh.node = 0;
    mesh.subMeshes = {NodeQuads(0, panel), NodeQuads(1, edges)};
    spec.meshes.push_back(mesh);
    return spec;
}

// Everything hangs from the one root node. Material names follow "Root" in the table, so material
// m has name index m + 1, and its place in the list is also its draw order.
MdbSpec GaugeModelSpec(const std::vector<GaugeMaterialSpec>& materials, const std::vector<GaugeQuadSpec>& quads) {
    MdbSpec spec;
    spec.names = {u"Root"};
    spec.nodes[0].name = 0;
    for (size_t m = 0; m < materials.size(); ++m) {
        spec.names.push_back(materials[m].name);
        MdbMaterialSpec material;
        material.id = static_cast<uint16_t>(m);
        material.drawOrder = static_cast<int8_t>(m);
        material.name = static_cast<int32_t>(m + 1);
        material.templateName = u"ui_gauge";
        const float* c = materials[m].color;
        material.params.push_back({{c[0], c[1], c[2], c[3]}, "color", 3});
        spec.materials.push_back(material);
    }
    // One sub-mesh per material that has quads; each vertex: position,
    // node 0, fill coordinate and shade.
    MdbMeshSpec mesh;
    mesh.node = 0;
    // Removes the default sub-mesh, leaving only those built from the quads.
    mesh.subMeshes.clear();
    for (size_t m = 0; m < materials.size(); ++m) {
        MdbSubMeshSpec s;
        s.skinned = 1;
        s.variant = 1;
        s.material = static_cast<int32_t>(m);
        s.elements = {MdbElementSpec{4, 0, 0, "POSITION"}, MdbElementSpec{30, 12, 0, "BLENDINDICES"},
                      MdbElementSpec{12, 16, 0, "TEXCOORD"}};
        s.stride = 24;
        s.indices.clear();
        int32_t count = 0;
        for (const GaugeQuadSpec& q : quads) {
            // A quad whose index matches none of the materials is passed over on every round and
            // does not appear in the model.
            if (q.material != static_cast<int32_t>(m)) continue;
            // The count goes up after use, so the quads of a material start at vertices 0, 4, 8
            // and so on, whatever their places in `quads`.
            const auto base = static_cast<uint16_t>(4 * count++);
            for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
                s.indices.push_back(static_cast<uint16_t>(base + i));
            // Corners round the edge: top left, top right, bottom right,
            // bottom left. A plain quad sits at fill 0 in full colour.
            const float right = q.bar ? 1.0f : 0.0f, bottom = q.bar ? 0.0f : 1.0f;
            const float corners[4][4] = {{q.left, q.top, 0.0f, 1.0f},
                                         {q.right, q.top, right, 1.0f},
                                         {q.right, q.bottom, right, bottom},
                                         {q.left, q.bottom, 0.0f, bottom}};
            for (const auto& c : corners) {
                // Position, node 0, fill and shade make six floats, the 24-byte stride declared
                // above.
                const float words[6] = {c[0], c[1], 0.0f, 0.0f, c[2], c[3]};
                const size_t offset = s.vertices.size();
                s.vertices.resize(offset + sizeof(words));
                std::memcpy(s.vertices.data() + offset, words, sizeof(words));
            }
        }
        // An unused material gets no sub-mesh but remains in the spec, so the other sub-meshes'
        // material indices still fit.
        if (count == 0) continue;
        s.vertexCount = 4 * count;
        mesh.subMeshes.push_back(s);
    }
    spec.meshes.push_back(mesh);
    return spec;
}

MdbMeshSpec BoxMeshSpec(int32_t node, const float (&half)[3], const float (&centre)[3], int32_t material) {
    // Each face: its normal and four corners counter-clockwise seen from
    // outside, as signs of the half-extents.
    static const int kFaces[6][5][3] = {
        {{1, 0, 0}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, 0, 0}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{0, 1, 0}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{0, -1, 0}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{0, 0, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{0, 0, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    MdbMeshSpec mesh;
    mesh.node = node;
    // Fills in the sub-mesh that a default mesh already contains and does not add a second one.
    MdbSubMeshSpec& sub = mesh.subMeshes[0];
    sub.material = material;
    sub.elements = {MdbElementSpec{4, 0, 0, "POSITION"}, MdbElementSpec{4, 12, 0, "NORMAL"}};
    sub.stride = 24;
    // Four vertices for each of six faces. The corners are not shared between faces, since each
    // face needs its own normal for flat shading.
    sub.vertexCount = 24;
    sub.indices.clear();
    std::vector<float> vertices;
    for (int f = 0; f < 6; ++f) {
        for (int c = 1; c <= 4; ++c) {
            // The sign picks the side of the centre: with centre 5 and half-extent 2, a sign of -1
            // gives 3 and a sign of 1 gives 7.
            for (int k = 0; k < 3; ++k) vertices.push_back(centre[k] + static_cast<float>(kFaces[f][c][k]) * half[k]);
            for (int k = 0; k < 3; ++k) vertices.push_back(static_cast<float>(kFaces[f][0][k]));
        }
        const auto base = static_cast<uint16_t>(4 * f);
        // Only one winding is emitted, unlike in NodeQuads, so the corner order in kFaces decides
        // which side is the front.
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) sub.indices.push_back(static_cast<uint16_t>(base + i));
    }
    sub.vertices.resize(vertices.size() * sizeof(float));
    std::memcpy(sub.vertices.data(), vertices.data(), sub.vertices.size());
    return mesh;
}

// The same half-extents feed the mesh and the node's bounding box, which keeps the two in step.
// The mesh is centred on the node's origin.
MdbSpec BoxModelSpec(float halfX, float halfY, float halfZ, const float (&color)[4]) {
    const float half[3] = {halfX, halfY, halfZ};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    MdbSpec spec;
    spec.names = {u"Root", u"Box"};
    spec.nodes[0].name = 0;
    // The node's bounding box, which the instance's bounds follow.
    spec.nodes[0].boxFlag = 1;
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = half[k];
    spec.meshes.push_back(BoxMeshSpec(0, half, centre, 0));
    spec.materials.push_back(LitMaterialSpec(1, color));
    return spec;
}

// `name` is an index into the spec's name table, so that table must have an entry for it;
// BoxModelSpec passes 1 for "Box".
MdbMaterialSpec LitMaterialSpec(int32_t name, const float (&color)[4]) {
    MdbMaterialSpec m;
    m.name = name;
    m.templateName = u"lit";
    m.flags = 1;
    m.params.push_back({{color[0], color[1], color[2], color[3]}, "color", 3});
    return m;
}

// Each entry refers to its group by index, and groups are listed once in the order they first
// appear. Entries of groups a, b, a give the list a, b and the indices 0, 1, 0. The entries keep
// their own order.
std::vector<uint8_t> WriteModelArchive(const std::vector<ModelArchiveEntry>& entries, Endian endian) {
    SsaArchiveSpec spec;
    spec.endian = endian;
    for (const ModelArchiveEntry& e : entries) {
        auto it = std::find(spec.groups.begin(), spec.groups.end(), e.group);
        // insert returns an iterator to the new element, so `it` remains usable for the index
        // below even if the vector has moved.
        if (it == spec.groups.end()) it = spec.groups.insert(spec.groups.end(), e.group);
        SsaEntrySpec entry;
        entry.name = e.name;
        entry.data = e.data;
        entry.group = static_cast<uint32_t>(it - spec.groups.begin());
        entry.flags = e.flags;
        spec.entries.push_back(entry);
    }
    return WriteSsa(spec);
}

// Three nodes in a chain, with node 2 under node 1 under the root, so a change to the middle node
// also has to carry through to the last. The skinned sub-mesh uses material 0, which has a
// template and a colour.
MdbSpec SkinnedMdbSpec() {
    MdbSpec spec;
    spec.names = {u"Root", u"Body"};
    spec.nodes.resize(3);
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    LinkMdbNodes(spec.nodes);
    spec.meshes.push_back(MdbMeshSpec{});
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].variant = 1;
    spec.meshes[0].subMeshes[0].material = 0;
    MdbMaterialSpec material;
    material.name = 1;
    material.templateName = u"lit";
    material.params.push_back({{1, 1, 1, 1}, "color", 3});
    spec.materials.push_back(material);
    spec.materials.push_back(MdbMaterialSpec{});  // no template: the default material
    spec.textures.push_back({1, u"skin.dds"});
    return spec;
}

}  // namespace datakit
