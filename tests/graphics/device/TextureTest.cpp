/*
 * Tests the texture classes on the null device: which views a texture gets, when it gets a record
 * per array slice, and who keeps the GPU objects alive. A texture points to a shared record that
 * holds the resource and its views, and copies share that record. Releasing or rebinding empties
 * or changes the texture at once, while the old record is destroyed later, when the device reaches
 * a safe point. That is why the tests call WaitIdle before they compare reference counts or the
 * number of live objects.
 */
#include "graphics/device/Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/graphics/device/DeviceTestSupport.h"

namespace gpu = pal::gpu;
using namespace xgl::gs;

namespace {

// A window that keeps a 16:9 picture with letterbox bars.
class TextureTest : public devicetest::DeviceFixture {
protected:
    // The bars are set before the base SetUp brings up the device. The back buffer test expects
    // them to be taken off both sides of the picture.
    void SetUp() override {
        m_window.keep16by9 = true;
        m_window.letterboxLeft = 40;
        m_window.letterboxTop = 10;
        DeviceFixture::SetUp();
    }
    // Width and height differ so that a mix-up of the two would show in the size checks.
    static gpu::Texture2DDesc Desc(uint32_t arraySize, uint32_t bind, gpu::Format format = gpu::Format::R8G8B8A8_Unorm) {
        gpu::Texture2DDesc d;
        d.Width = 64;
        d.Height = 32;
        d.MipLevels = 1;
        d.ArraySize = arraySize;
        d.Format = format;
        d.BindFlags = bind;
        return d;
    }
};

TEST_F(TextureTest, RenderTargetArrayGetsOneViewPairPerSlice) {
    Texture texture;
    // All three bind flags are set, so each slice should get a render target, a shader and an
    // unordered view.
    ASSERT_TRUE(texture.CreateRenderTarget(
        Desc(6, gpu::kBindRenderTarget | gpu::kBindShaderResource | gpu::kBindUnorderedAccess)));
    ASSERT_TRUE(texture.Resource());
    EXPECT_EQ(texture.Width(), 64u);
    EXPECT_EQ(texture.Height(), 32u);
    EXPECT_TRUE(texture.Resource()->RenderTargetView());
    EXPECT_TRUE(texture.Resource()->unorderedView);
    ASSERT_TRUE(texture.Slices());
    ASSERT_EQ(texture.Slices()->Count(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TextureResource& entry = (*texture.Slices())[i];
        // A slice record carries views and a size; the texture itself is held by the main record
        // alone.
        EXPECT_FALSE(entry.resource);
        ASSERT_TRUE(entry.RenderTargetView());
        ASSERT_TRUE(entry.shaderView);
        ASSERT_TRUE(entry.unorderedView);
        gpu::RenderTargetViewDesc rd;
        entry.RenderTargetView()->GetDesc(&rd);
        EXPECT_EQ(rd.FirstSlice, i);
        EXPECT_EQ(rd.SliceCount, 1u);
        EXPECT_EQ(rd.MipSlice, 0u);
        gpu::ShaderResourceViewDesc sd;
        entry.shaderView->GetDesc(&sd);
        // The view of a single slice still has the array dimension, because that is the form that
        // can name a first slice: slice 4 is FirstArraySlice 4 with ArraySize 1.
        EXPECT_EQ(sd.ViewDimension, gpu::SrvDimension::Texture2DArray);
        EXPECT_EQ(sd.Texture.FirstArraySlice, i);
        EXPECT_EQ(sd.Texture.ArraySize, 1u);
        gpu::UnorderedAccessViewDesc ud;
        entry.unorderedView->GetDesc(&ud);
        EXPECT_EQ(ud.FirstSlice, i);
        EXPECT_EQ(ud.SliceCount, 1u);
        EXPECT_EQ(entry.width, 64u);
        EXPECT_EQ(entry.height, 32u);
    }
}

// The dimension of the view decides whether slices are made, not the texture's ArraySize: this
// texture has 4 slices but is viewed as a plain Texture2D.
TEST_F(TextureTest, ArrayViewedAsPlainTextureGetsNoSlices) {
    gpu::Device* native = Dev().GetGpuDevice();
    gpu::Texture2D* raw = nullptr;
    ASSERT_EQ(native->CreateTexture2D(Desc(4, gpu::kBindShaderResource), nullptr, &raw), gpu::kOk);
    gpu::Ref<gpu::Texture2D> array;
    array.Attach(raw);
    gpu::ShaderResourceViewDesc plain;
    plain.Format = gpu::Format::R8G8B8A8_Unorm;
    plain.ViewDimension = gpu::SrvDimension::Texture2D;
    plain.Texture.MipLevels = 1;
    gpu::ShaderResourceView* view = nullptr;
    ASSERT_EQ(native->CreateShaderResourceView(array.Get(), &plain, &view), gpu::kOk);
    gpu::Ref<gpu::ShaderResourceView> held;
    // held now owns the reference from creation. SetResource adds the record's own, which makes
    // the 2 checked at the end.
    held.Attach(view);

    TextureBase texture;
    texture.SetResource(Dev(), array.Get(), view, nullptr);
    EXPECT_EQ(texture.ShaderView(), view);
    EXPECT_FALSE(texture.Slices());
    // The record holds its own references.
    EXPECT_EQ(view->RefCount(), 2u);
}

// A typeless format says nothing about how its bits are read, so each view names its own: the same
// 32 bits are written as D32_Float and read as R32_Float.
TEST_F(TextureTest, TypelessDepthIsWrittenAsDepthAndReadAsColour) {
    gpu::ShaderResourceViewDesc read;
    read.Format = gpu::Format::R32_Float;
    read.ViewDimension = gpu::SrvDimension::Texture2D;
    read.Texture.MipLevels = 1;
    gpu::DepthStencilViewDesc write;
    write.Format = gpu::Format::D32_Float;
    write.ViewDimension = gpu::DsvDimension::Texture2D;
    Texture depth;
    ASSERT_TRUE(depth.CreateDepthStencil(Dev(), Desc(1, gpu::kBindDepthStencil | gpu::kBindShaderResource,
                                                     gpu::Format::R32_Typeless),
                                         &read, &write));
    ASSERT_TRUE(depth.Resource()->DepthStencilView());
    EXPECT_FALSE(depth.Resource()->RenderTargetView());
    gpu::DepthStencilViewDesc dd;
    depth.Resource()->DepthStencilView()->GetDesc(&dd);
    EXPECT_EQ(dd.Format, gpu::Format::D32_Float);
    gpu::ShaderResourceViewDesc sd;
    depth.ShaderView()->GetDesc(&sd);
    EXPECT_EQ(sd.Format, gpu::Format::R32_Float);
    EXPECT_EQ(depth.GetDevice(), &Dev());
}

TEST_F(TextureTest, FailedViewLeavesTheTextureEmpty) {
    // failing names the device call that is made to fail, and renderTarget picks the creating
    // method that reaches it.
    struct Case {
        const char* name;
        const char* failing;
        bool renderTarget;
    };
    const Case kCases[] = {
        {"shader texture view", "CreateShaderResourceView", false},
        {"render target view", "CreateRenderTargetView", true},
        {"render target texture", "CreateTexture2D", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Drains releases still queued from the previous case, which would otherwise lower the
        // live count during this one.
        Dev().WaitIdle();
        const int64_t live = Null().GetCounters().live;
        Texture texture;
        Null().FailNextCreate(c.failing, 1);
        const bool made = c.renderTarget
                              ? texture.CreateRenderTarget(Desc(1, gpu::kBindRenderTarget | gpu::kBindShaderResource))
                              : texture.Create(Desc(1, gpu::kBindShaderResource));
        EXPECT_FALSE(made);
        EXPECT_FALSE(texture.Resource());
        EXPECT_EQ(texture.GetDevice(), nullptr);
        // Compared without another WaitIdle: what was created before the failing call has to be
        // gone by now, not waiting in the queue.
        EXPECT_EQ(Null().GetCounters().live, live);
    }
}

TEST_F(TextureTest, CopiesShareTheRecordUntilTheLastGoes) {
    auto texture = std::make_unique<Texture>();
    ASSERT_TRUE(texture->Create(Desc(1, gpu::kBindShaderResource)));
    Texture copy(*texture);
    EXPECT_EQ(copy.Resource().Get(), texture->Resource().Get());
    // Unlike Attach, building a Ref from a raw pointer adds a reference, so the view can still be
    // examined after the textures let go of it.
    gpu::Ref<gpu::ShaderResourceView> view(copy.ShaderView());
    texture.reset();
    // The count is read after the device has been idle, so a queued release cannot disturb it.
    Dev().WaitIdle();
    EXPECT_EQ(view->RefCount(), 2u);  // the copy's record and ours
    copy.Release();
    Dev().WaitIdle();
    EXPECT_EQ(view->RefCount(), 1u);
    EXPECT_FALSE(copy.Resource());
}

TEST_F(TextureTest, BackBufferReportsTheLetterboxedPicture) {
    ASSERT_NE(Dev().GetSwapChain(), nullptr);
    TextureBackBuffer back;
    ASSERT_TRUE(back.BindSwapChain(Dev().GetSwapChain(), Dev()));
    // The bars come off both sides: 640 - 80 = 560 wide and 360 - 20 = 340 high. The dummy below
    // reports the full 640 by 360.
    EXPECT_EQ(back.Width(), 640u - 2 * 40);
    EXPECT_EQ(back.Height(), 360u - 2 * 10);
    EXPECT_TRUE(back.Resource()->RenderTargetView());
    EXPECT_EQ(back.GetSwapChain(), Dev().GetSwapChain());

    DummyTextureBackBuffer dummy;
    ASSERT_TRUE(dummy.BindSwapChain(Dev().GetSwapChain(), Dev()));
    EXPECT_EQ(dummy.Width(), 640u);
    EXPECT_EQ(dummy.Height(), 360u);
    // The dummy's texture is its own, not the swap chain's buffer.
    gpu::Texture2D* buffer = nullptr;
    ASSERT_EQ(Dev().GetSwapChain()->GetBuffer(0, &buffer), gpu::kOk);
    EXPECT_NE(dummy.Resource()->resource.Get(), buffer);
    EXPECT_EQ(back.Resource()->resource.Get(), buffer);
    // GetBuffer returned the buffer with a reference of its own, which has to be given back.
    buffer->Release();
}

TEST_F(TextureTest, ReleaseLeavesTheTextureEmptyOnEveryThread) {
    struct Case {
        const char* name;
        bool loaderThread;  // neither the main nor the render thread
    };
    const Case kCases[] = {{"main thread", false}, {"loader thread", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Dev().WaitIdle();
        const int64_t live = Null().GetCounters().live;
        Texture texture;
        ASSERT_TRUE(texture.CreateRenderTarget(Desc(6, gpu::kBindRenderTarget | gpu::kBindShaderResource)));
        ASSERT_TRUE(texture.Slices());
        // The join comes before the checks, so the texture is never used by two threads at once.
        // What is tested is the thread that releases, not a race.
        if (c.loaderThread) std::thread([&] { texture.Release(); }).join();
        else texture.Release();
        // The texture is empty right away on either thread, even though its record may still be
        // waiting for destruction.
        EXPECT_FALSE(texture.Resource());
        EXPECT_FALSE(texture.Slices());
        EXPECT_EQ(texture.ShaderView(), nullptr);
        EXPECT_EQ(texture.GetDevice(), nullptr);
        // The records themselves go at the device's next safe point.
        Dev().WaitIdle();
        EXPECT_EQ(Dev().PendingReleaseCount(), 0u);
        EXPECT_EQ(Null().GetCounters().live, live);
    }
}

TEST_F(TextureTest, RebindingAnArrayAsAPlainTextureDropsItsSlices) {
    gpu::Device* native = Dev().GetGpuDevice();
    gpu::Texture2D* rawArray = nullptr;
    gpu::Texture2D* rawPlain = nullptr;
    ASSERT_EQ(native->CreateTexture2D(Desc(4, gpu::kBindShaderResource), nullptr, &rawArray), gpu::kOk);
    ASSERT_EQ(native->CreateTexture2D(Desc(1, gpu::kBindShaderResource), nullptr, &rawPlain), gpu::kOk);
    gpu::Ref<gpu::Texture2D> array, plain;
    array.Attach(rawArray);
    plain.Attach(rawPlain);
    gpu::ShaderResourceViewDesc arrayDesc;
    arrayDesc.Format = gpu::Format::R8G8B8A8_Unorm;
    arrayDesc.ViewDimension = gpu::SrvDimension::Texture2DArray;
    arrayDesc.Texture.MipLevels = 1;
    arrayDesc.Texture.ArraySize = 4;
    gpu::ShaderResourceView* arrayView = nullptr;
    gpu::ShaderResourceView* plainView = nullptr;
    ASSERT_EQ(native->CreateShaderResourceView(array.Get(), &arrayDesc, &arrayView), gpu::kOk);
    // With no description the view takes its form from the texture, here a plain 2D texture with
    // one slice.
    ASSERT_EQ(native->CreateShaderResourceView(plain.Get(), nullptr, &plainView), gpu::kOk);
    gpu::Ref<gpu::ShaderResourceView> heldArrayView, heldPlainView;
    heldArrayView.Attach(arrayView);
    heldPlainView.Attach(plainView);

    TextureBase texture;
    // The view has the array dimension, so this binding creates slices. Without them the second
    // binding would have nothing to drop.
    texture.SetResource(Dev(), array.Get(), arrayView, nullptr);
    ASSERT_TRUE(texture.Slices());
    texture.SetResource(Dev(), plain.Get(), plainView, nullptr);
    EXPECT_EQ(texture.ShaderView(), plainView);
    EXPECT_FALSE(texture.Slices());
    Dev().WaitIdle();
    // Only our own reference and the new record's are left on the array's view.
    EXPECT_EQ(arrayView->RefCount(), 1u);
}

}  // namespace
