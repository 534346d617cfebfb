/*
 * Saves a chosen frame as a PPM file and traces where the game objects stand in it. The command
 * checks the name and frame count and leaves a request with the module, whose EndFrame counts down
 * once per frame. When the count runs out, a callback on the command ring reads the back buffer
 * while the main thread waits for the device to go idle. The boxes are then projected with the
 * picture's own size and traced, and the file is written last. Because the command only places the
 * request, later failures show up in the trace alone.
 */
#include "devtools/console/FramePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/scene/System.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/soldiers/HumanBase.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/device/Device.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Context.h"

namespace db {

namespace mt = tpk::mt;
namespace gpu = pal::gpu;

namespace {

// The half size of the stand-in box of an object without a model box.
constexpr float kStandInHalf = 1.0f;

// The back buffer's texels as RGBA rows top down (render thread); empty
// when it cannot be read.
std::vector<uint8_t> ReadBackBuffer(xgl::gs::Context& context, uint32_t* width, uint32_t* height) {
    // Stays empty on every early return, which is how the caller recognises failure. Width and
    // height are written only on success.
    std::vector<uint8_t> out;
    const tpk::ut::SmartPtr<xgl::gs::TextureBase>& back = xgl::gs::Device::Get().GetBackBuffer();
    if (!back || !back->Resource() || !back->Resource()->resource) return out;
    gpu::Resource* resource = back->Resource()->resource.Get();
    // The kind has to be checked before the static_cast below, which does no checking of its own.
    if (resource->GetKind() != gpu::ResourceKind::Texture2D) return out;
    gpu::Texture2DDesc desc;
    static_cast<gpu::Texture2D*>(resource)->GetDesc(&desc);
    gpu::Ref<gpu::Texture2D> resolved;
    // A multisampled texture cannot be copied straight into a single-sample staging one, so its
    // samples are first resolved into a plain texture of the same size and format.
    if (desc.SampleDesc.Count > 1) {
        gpu::Texture2DDesc plain = desc;
        plain.SampleDesc = {1, 0};
        plain.BindFlags = gpu::kBindShaderResource;
        gpu::Texture2D* raw = nullptr;
        if (gpu::Failed(context.GpuDevice()->CreateTexture2D(plain, nullptr, &raw))) return out;
        // The holder is declared outside this block because the resource pointer is aimed at the
        // new texture, which must live until the copy further down.
        resolved.Attach(raw);
        context.Immediate()->ResolveSubresource(raw, 0, resource, 0, desc.Format);
        resource = raw;
    }
    // The CPU cannot map the back buffer itself, so its content goes through a staging copy with
    // read access. Staging textures may have no bind flags, hence the 0.
    gpu::Texture2DDesc stagingDesc = desc;
    stagingDesc.SampleDesc = {1, 0};
    stagingDesc.Usage = gpu::Usage::Staging;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = gpu::kCpuAccessRead;
    gpu::Texture2D* raw = nullptr;
    if (gpu::Failed(context.GpuDevice()->CreateTexture2D(stagingDesc, nullptr, &raw))) return out;
    gpu::Ref<gpu::Texture2D> staging;
    staging.Attach(raw);
    context.Immediate()->CopyResource(raw, resource);
    gpu::MappedSubresource mapped;
    if (gpu::Failed(context.Immediate()->Map(raw, 0, gpu::MapType::Read, 0, &mapped)) || !mapped.pData) return out;
    // Texels are taken as four bytes each. The mapped rows may be padded: at a width of 1366 a row
    // holds 5464 bytes, while the pitch could be 5632. Copying row by row drops the padding; one
    // block copy would shift each row against the one before.
    const uint32_t rowBytes = desc.Width * 4;
    const uint32_t pitch = mapped.RowPitch ? mapped.RowPitch : rowBytes;
    out.resize(static_cast<size_t>(rowBytes) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * rowBytes], static_cast<const uint8_t*>(mapped.pData) + size_t{y} * pitch,
                    rowBytes);
    // The mapped pointer is valid only until this call, so the rows have to be copied out before
    // it.
    context.Immediate()->Unmap(raw, 0);
    // Blue first in the texel: the PPM takes red first.
    if (desc.Format == gpu::Format::B8G8R8A8_Unorm || desc.Format == gpu::Format::B8G8R8A8_Unorm_Srgb ||
        desc.Format == gpu::Format::B8G8R8A8_Typeless) {
        // Swaps the first and third byte of each texel and leaves green and alpha: 10 20 30 255
        // becomes 30 20 10 255.
        for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    }
    *width = desc.Width;
    *height = desc.Height;
    return out;
}

// Expects width * height * 4 bytes of pixels. The text header carries the size and the top value
// 255, and the rows follow as three bytes per pixel without padding.
bool WritePpm(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fprintf(file, "P6\n%u %u\n255\n", width, height) > 0;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t* in = &rgba[static_cast<size_t>(y) * width * 4];
        // Copies three of every four bytes, which leaves out alpha: a row of 2 pixels shrinks from
        // 8 bytes to 6.
        for (uint32_t x = 0; x < width; ++x) std::memcpy(&row[size_t{x} * 3], &in[size_t{x} * 4], 3);
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // The close comes first in the expression so that the file is closed even after a failed
    // write. Its result counts as well, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// The first matching cast decides the word, and anything that is none of the three is a plain
// "object".
const char* KindOf(xgs::game::SceneObject& object) {
    if (dynamic_cast<SoldierBase*>(&object)) return "soldier";
    if (dynamic_cast<InsectBase*>(&object)) return "insect";
    if (dynamic_cast<VehicleBase*>(&object)) return "vehicle";
    return "object";
}

// The points that outline the object: its model's nodes (the joints of a
// figure, the parts of a machine) where it has a model, else the corners of
// a 2-unit cube round its place.
std::vector<mt::Vector> OutlineOf(GameObjectBase& object) {
    const tpm::ModelGpuData* model = nullptr;
    // The casts are tried in turn and the first match supplies the nodes. An object matching none
    // of them, or one whose model has no nodes, falls through to the cube.
    if (auto* human = dynamic_cast<HumanBase*>(&object)) model = &human->Model().Nodes();
    else if (auto* insect = dynamic_cast<InsectBase*>(&object)) model = &insect->Model().Nodes();
    else if (auto* vehicle = dynamic_cast<VehicleBase*>(&object)) model = &vehicle->Model().Nodes();
    std::vector<mt::Vector> points;
    if (model && !model->nodes.empty()) {
        // Row 3 of a node's world matrix holds its translation, that is, the node's place in the
        // world.
        for (const tpm::InstanceNode& node : model->nodes) points.push_back(node.world.GetRow(3));
        return points;
    }
    const mt::Vector at = object.GetPosition();
    // The bits of the corner number choose the sides: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 lies at x + 1, y + 0, z + 1. Height runs from 0 to 2, so the object's place is the
    // middle of the cube's bottom face, not its centre.
    for (int corner = 0; corner < 8; ++corner)
        points.push_back({at.x + (corner & 1 ? kStandInHalf : -kStandInHalf),
                          at.y + (corner & 2 ? 2.0f * kStandInHalf : 0.0f),
                          at.z + (corner & 4 ? kStandInHalf : -kStandInHalf), 1.0f});
    return points;
}

// The picture rectangle the points in front of the camera cover, cut to the
// picture; false when none of it is on the picture.
bool ProjectOutline(const std::vector<mt::Vector>& points, const mt::Matrix& viewProjection, float viewWidth,
                    float viewHeight, uint32_t width, uint32_t height, int32_t out[4]) {
    // The limits start inside out, so the first visible point sets all four of them.
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    bool any = false;
    for (const mt::Vector& p : points) {
        ScreenPoint screen;
        // A point behind the camera has no usable place on the screen and would stretch the box
        // wrongly, so it is left out. The box then covers the remaining points only.
        if (ProjectToScreen(screen, p, viewProjection, viewWidth, viewHeight, false, 0.0f) & ScreenFlag::Behind)
            continue;
        any = true;
        // Converts from the camera's view size to the picture's pixels. With a view 1280 wide and
        // a picture 1920 wide, x = 640 becomes 960.
        const float x = screen.x * static_cast<float>(width) / viewWidth;
        const float y = screen.y * static_cast<float>(height) / viewHeight;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Without a visible point the limits still hold their starting values, so that case is tested
    // first. The others are boxes lying wholly beyond one border.
    if (!any || right < 0.0f || bottom < 0.0f || left >= static_cast<float>(width) || top >= static_cast<float>(height))
        return false;
    // The edges are pixel positions that include the last one: in a picture 1920 wide, a box from
    // 1900 to 2000 becomes 1900 to 1919. Clamping before the cast also keeps far-off values within
    // the int range.
    out[0] = static_cast<int32_t>(std::max(left, 0.0f));
    out[1] = static_cast<int32_t>(std::max(top, 0.0f));
    out[2] = static_cast<int32_t>(std::min(right, static_cast<float>(width - 1)));
    out[3] = static_cast<int32_t>(std::min(bottom, static_cast<float>(height - 1)));
    return true;
}

// Every networked game object's box in a picture of that size.
void TraceBoxes(xgs::game::System& scene, uint32_t width, uint32_t height) {
    auto* camera = dynamic_cast<CharacterGhostCamera*>(scene.GetView(0).LockActive().Get());
    mt::Matrix viewProjection;
    float viewWidth = 0.0f, viewHeight = 0.0f;
    // The boxes need this camera type for its matrix and view size. Without it only this line is
    // traced, and the caller still writes the picture.
    if (!camera || !camera->ComputeViewProjection(viewProjection, viewWidth, viewHeight)) {
        tpk::DebugPrint("frame_picture : view 0 has no character camera; no boxes\n");
        return;
    }
    for (xgs::game::SceneObject* live : scene.LiveObjects()) {
        auto* object = dynamic_cast<GameObjectBase*>(live);
        // Live objects that are no game objects, or that have no info record and so no key to
        // print, are passed over without a trace.
        if (!object || !object->GetInfo()) continue;
        const std::string key = object->GetInfo()->key.ToString();
        const char* own = object->IsRemoteCopy() ? "copy" : "own";
        int32_t box[4];
        if (!ProjectOutline(OutlineOf(*object), viewProjection, viewWidth, viewHeight, width, height, box)) {
            tpk::DebugPrint("frame_picture : %s %s %s off screen\n", key.c_str(), KindOf(*object), own);
            continue;
        }
        // Where the game keeps the object (the place a copy takes from its
        // owner's records), as against where its figure is drawn; it may lie
        // beyond the picture's border.
        ScreenPoint at;
        // The box can be visible while the origin is not, for instance when a large model reaches
        // round the camera. The place is therefore projected separately and is not cut to the
        // picture.
        if (ProjectToScreen(at, object->GetPosition(), viewProjection, viewWidth, viewHeight, false, 0.0f) &
            ScreenFlag::Behind) {
            tpk::DebugPrint("frame_picture : %s %s %s box %d %d %d %d behind\n", key.c_str(), KindOf(*object), own,
                            box[0], box[1], box[2], box[3]);
            continue;
        }
        tpk::DebugPrint("frame_picture : %s %s %s box %d %d %d %d at %d %d\n", key.c_str(), KindOf(*object), own,
                        box[0], box[1], box[2], box[3],
                        static_cast<int32_t>(std::lround(at.x * static_cast<float>(width) / viewWidth)),
                        static_cast<int32_t>(std::lround(at.y * static_cast<float>(height) / viewHeight)));
    }
}

// Holds the one pending request. A non-empty name means that a picture is wanted, and the frame
// count has a meaning only then.
class FramePictureModule final : public xgs::debug::System::Module {
public:
    // The newest module registers itself here, which is how the console command finds it.
    FramePictureModule() : Module(u"FramePicture") { s_instance = this; }
    ~FramePictureModule() override {
        // Only the registered module clears the pointer, so destroying an older one does not
        // unhook its successor.
        if (s_instance == this) s_instance = nullptr;
    }
    static FramePictureModule* Get() { return s_instance; }

    // Overwrites both values, so a later request also restarts the countdown.
    void Ask(std::string name, int32_t frames) {
        m_name = std::move(name);
        m_frames = frames;
    }

    // The frame's draws are done and not yet presented.
    void EndFrame() override {
        // The name is tested first, so the counter stands still while nothing is pending. A count
        // of 1 falls to 0 and takes the picture at the next EndFrame; a count of 3 returns twice
        // and takes it at the third.
        if (m_name.empty() || --m_frames > 0) return;
        const std::string name = std::move(m_name);
        // A moved-from string has unspecified content, so it is cleared explicitly; otherwise the
        // next frame could count as a new request. The request is used up here whether or not the
        // picture succeeds.
        m_name.clear();
        xgl::gs::Device& device = xgl::gs::Device::Get();
        if (!device.IsCreated()) {
            tpk::DebugPrint("frame_picture : %s not written: no graphics device\n", name.c_str());
            return;
        }
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0;
        // Carries pointers to this function's locals to the render thread, as the callback
        // captures nothing.
        struct Read {
            std::vector<uint8_t>* rgba;
            uint32_t* width;
            uint32_t* height;
        } read{&rgba, &width, &height};
        device.Ring().PushCallback([](void* owner, xgl::gs::CommandRing::Reader& reader) {
            auto* target = static_cast<Read*>(reader.ReadPointer());
            *target->rgba = ReadBackBuffer(*xgl::gs::Device::ContextOf(owner), target->width, target->height);
        });
        // The pointer follows the callback into the ring, where the callback fetches it with
        // ReadPointer. The two pushes must stay together and in this order.
        device.Ring().PushPointer(&read);
        // The callback writes into locals of this function, so returning or reading them before
        // this wait would be a race.
        device.WaitIdle();
        if (rgba.empty()) {
            tpk::DebugPrint("frame_picture : %s not written: the back buffer cannot be read\n", name.c_str());
            return;
        }
        xgs::game::System* scene = xgs::game::System::GetInstance();
        // The boxes are traced before the file is written, so they appear even when the writing
        // fails.
        if (scene) TraceBoxes(*scene, width, height);
        if (!WritePpm(name, rgba, width, height)) {
            tpk::DebugPrint("frame_picture : %s not written: the file cannot be written\n", name.c_str());
            return;
        }
        tpk::DebugPrint("frame_picture : %s %ux%u step %d written\n", name.c_str(), width, height,
                        scene ? scene->GetStepCounter() : 0);
    }

private:
    static inline FramePictureModule* s_instance = nullptr;
    std::string m_name;
    int32_t m_frames = 0;
};

}  // namespace

// The length test comes first so that front() and the extension's substr are valid. It also
// refuses a bare ".ppm", while "a.ppm" passes. The extension must be in lower case.
bool IsPictureName(std::u16string_view name) {
    constexpr std::u16string_view kExtension = u".ppm";
    if (name.size() <= kExtension.size() || name.size() > kMaxPictureName || name.front() == u'.' ||
        name.substr(name.size() - kExtension.size()) != kExtension)
        return false;
    // Slashes, backslashes and colons are not in this set, which keeps folders and drives out of
    // the name.
    return std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-' || c == u'.';
    });
}

bool FramePictureCommand(const xgs::debug::CommandArgs& args) {
    if (args.Empty()) return false;
    // A null text becomes an empty name, which the check below refuses.
    const std::u16string_view name = args[0].text ? args[0].text : u"";
    const int32_t frames = args.Count() >= 2 ? args[1].i : 1;
    if (!IsPictureName(name) || frames < 1 || frames > kMaxPictureFrames) {
        tpk::DebugPrint(u"frame_picture : \"%ls\" in %d frames refused (a plain name ending .ppm, 1 to %d frames)\n",
                        std::u16string(name).c_str(), frames, kMaxPictureFrames);
        return false;
    }
    FramePictureModule* module = FramePictureModule::Get();
    if (!module) {
        tpk::DebugPrint("frame_picture : no picture module\n");
        return false;
    }
    // An accepted name is plain ASCII, so the conversion to UTF-8 keeps it character for
    // character. The true returned next means that the request was taken, not that a file exists.
    module->Ask(tpk::ut::ch::Utf16ToUtf8(std::u16string(name)), frames);
    return true;
}

// Making the module also registers it, so the console command has nothing to ask until this has
// been called.
tpk::ut::SmartPtr<xgs::debug::System::Module> MakeFramePictureModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new FramePictureModule);
}

}  // namespace db
