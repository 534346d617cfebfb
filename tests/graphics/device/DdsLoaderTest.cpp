/*
 * Builds DDS files in memory with the datakit writer, loads them through DdsLoader on a null GPU
 * device, and checks the resulting texture, view and stored bytes. The fixture's Load parses the
 * header first and then creates the texture from the bytes behind it, leaving the results in
 * m_texture and m_view for the helpers to inspect. Each Load drops the results of the one before.
 * Tests can also replace the device with one of another feature level, or make its next creation
 * call fail, to reach the loader's fallback and cleanup paths.
 */
#include "graphics/device/DdsLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/NullGpu.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace gpu = pal::gpu;
using xgl::gs::DdsHeader;
using xgl::gs::DdsLoader;
using datakit::DdsSpec;

namespace {

// A null device of a chosen feature level, without the render thread.
class DdsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { MakeDevice(gpu::FeatureLevel::Level11_0); }

    // Replaces the device and context with new ones. The requested level is the only candidate
    // passed, so the backend cannot choose a different one from a list.
    void MakeDevice(gpu::FeatureLevel level) {
        m_device.Reset();
        m_context.Reset();
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        gpu::FeatureLevel chosen{};
        ASSERT_EQ(gpu::null::Backend().create(gpu::DriverType::Hardware, &level, 1, &device, &chosen, &context),
                  gpu::kOk);
        // Attach takes over the reference that creation returned, without adding another.
        m_device.Attach(device);
        m_context.Attach(context);
    }
    // Looked up from the current device on each call, so it stays correct after MakeDevice. A
    // failure injected earlier belongs to the device that was current then.
    gpu::null::Control& Null() { return *gpu::null::AsNull(m_device.Get()); }

    // A member, so it is in place before SetUp creates the device and lasts until the test ends.
    gpu::null::ScopedCallLog m_callLog;

    // Loads a file the way the texture cache does; keeps the results.
    gpu::Result Load(const std::vector<uint8_t>& file) {
        // Cleared before parsing, so a file refused at any stage leaves both empty; the refusal
        // tests depend on this.
        m_texture.Reset();
        m_view.Reset();
        DdsHeader header;
        size_t offset = 0;
        // ReadHeader also reports where the pixel data starts: 128 bytes into a plain file, 148
        // with the extension header.
        if (!DdsLoader::ReadHeader(file.data(), file.size(), &header, &offset)) return kNotDds;
        gpu::Resource* texture = nullptr;
        gpu::ShaderResourceView* view = nullptr;
        const gpu::Result r =
            DdsLoader::CreateTexture(m_device.Get(), header, file.data() + offset, file.size() - offset,
                                     gpu::Usage::Default, gpu::kBindShaderResource, 0, 0, &texture, &view);
        // Attached whatever the result, so anything the loader hands out is owned and released
        // here, and a failed load shows up as empty references.
        m_texture.Attach(texture);
        m_view.Attach(view);
        return r;
    }
    // Needs a preceding Load that succeeded with a 2D texture; cube maps count as 2D textures with
    // six slices per cube.
    gpu::Texture2DDesc Desc2D() const {
        gpu::Texture2DDesc d;
        EXPECT_EQ(m_texture->GetKind(), gpu::ResourceKind::Texture2D);
        static_cast<gpu::Texture2D*>(m_texture.Get())->GetDesc(&d);
        return d;
    }
    gpu::ShaderResourceViewDesc ViewDesc() const {
        gpu::ShaderResourceViewDesc d;
        m_view->GetDesc(&d);
        return d;
    }

    // The fixture's own code for a file that ReadHeader refuses. It has to differ from the
    // loader's results, so that a table can tell a header refusal from a creation failure.
    static constexpr gpu::Result kNotDds = 12345;
    gpu::Ref<gpu::Device> m_device;
    gpu::Ref<gpu::Context> m_context;
    gpu::Ref<gpu::Resource> m_texture;
    gpu::Ref<gpu::ShaderResourceView> m_view;
};

// Spec for a block-compressed format, whose size is counted per 4 x 4 block rather than per pixel.
DdsSpec Blocks(const char code[4], uint32_t blockBytes) {
    DdsSpec s;
    s.pixelFormat = datakit::ddsformat::FourCC(code);
    s.blockBytes = blockBytes;
    return s;
}

DdsSpec Plain(datakit::DdsPixelFormat format, uint32_t bits) {
    DdsSpec s;
    s.pixelFormat = format;
    s.bitsPerPixel = bits;
    return s;
}

TEST_F(DdsLoaderTest, LegacyPixelFormatsPickTheirFormat) {
    using namespace datakit::ddsformat;
    struct Case {
        const char* name;
        DdsSpec spec;
        gpu::Format format;
    };
    // The masks come in the order red, green, blue, alpha, while the format names start at the
    // lowest bits. A file with blue in 0x1F and red in 0xF800 is therefore B5G6R5. The R10G10B10A2
    // row departs from this: its red mask covers the high colour bits, 20 to 29, yet the expected
    // format is the one that keeps red lowest.
    const Case kCases[] = {
        {"RGBA8", Plain(Rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), 32), gpu::Format::R8G8B8A8_Unorm},
        {"BGRA8", Plain(Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 32), gpu::Format::B8G8R8A8_Unorm},
        {"BGRX8", Plain(Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0), 32), gpu::Format::B8G8R8X8_Unorm},
        {"R10G10B10A2", Plain(Rgb(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000), 32), gpu::Format::R10G10B10A2_Unorm},
        {"R5G6B5", Plain(Rgb(16, 0xF800, 0x7E0, 0x1F, 0), 16), gpu::Format::B5G6R5_Unorm},
        {"A1R5G5B5", Plain(Rgb(16, 0x7C00, 0x3E0, 0x1F, 0x8000), 16), gpu::Format::B5G5R5A1_Unorm},
        {"A4R4G4B4", Plain(Rgb(16, 0xF00, 0xF0, 0xF, 0xF000), 16), gpu::Format::B4G4R4A4_Unorm},
        {"L8", Plain(Luminance(8, 0xFF, 0), 8), gpu::Format::R8_Unorm},
        {"L16", Plain(Luminance(16, 0xFFFF, 0), 16), gpu::Format::R16_Unorm},
        {"A8L8", Plain(Luminance(16, 0xFF, 0xFF00), 16), gpu::Format::R8G8_Unorm},
        {"A8", Plain(Alpha8(), 8), gpu::Format::A8_Unorm},
        {"DXT1", Blocks("DXT1", 8), gpu::Format::BC1_Unorm},
        {"DXT3", Blocks("DXT3", 16), gpu::Format::BC2_Unorm},
        {"DXT5", Blocks("DXT5", 16), gpu::Format::BC3_Unorm},
        {"ATI1", Blocks("ATI1", 8), gpu::Format::BC4_Unorm},
        {"BC4S", Blocks("BC4S", 8), gpu::Format::BC4_Snorm},
        {"ATI2", Blocks("ATI2", 16), gpu::Format::BC5_Unorm},
        {"RGBG", Plain(FourCC("RGBG"), 16), gpu::Format::R8G8_B8G8_Unorm},
        {"YUY2", Plain(FourCC("YUY2"), 16), gpu::Format::YUY2},
        {"code 113", Plain(FourCCValue(113), 64), gpu::Format::R16G16B16A16_Float},
        {"code 116", Plain(FourCCValue(116), 128), gpu::Format::R32G32B32A32_Float},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DdsSpec spec = c.spec;
        // The levels are 8 x 6, 4 x 3 and 2 x 1, so compressed formats meet sizes that are not
        // multiples of 4 and must round up to whole blocks: 6 rows take two rows of blocks, and 3
        // rows take one.
        spec.width = 8;
        spec.height = 6;
        spec.mipCount = 3;
        const std::vector<uint8_t> file = datakit::WriteDds(spec);
        ASSERT_EQ(Load(file), gpu::kOk);
        const gpu::Texture2DDesc d = Desc2D();
        EXPECT_EQ(d.Format, c.format);
        EXPECT_EQ(d.Width, 8u);
        EXPECT_EQ(d.Height, 6u);
        EXPECT_EQ(d.MipLevels, 3u);
        EXPECT_EQ(d.ArraySize, 1u);
        EXPECT_EQ(d.BindFlags, gpu::kBindShaderResource);
        EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::Texture2D);
        EXPECT_EQ(ViewDesc().Format, c.format);
        EXPECT_EQ(ViewDesc().Texture.MipLevels, 3u);
        // The last level's bytes are the file's last bytes.
        std::vector<uint8_t> last;
        // With a single slice the subresource index equals the level, so 2 is the last of three.
        ASSERT_TRUE(Null().ReadContents(m_texture.Get(), 2, &last));
        ASSERT_FALSE(last.empty());
        ASSERT_LE(last.size(), file.size());
        // Comparing from the end of the file also tests the sizes of the earlier levels, since an
        // error there would shift where this level is read from.
        EXPECT_EQ(0, std::memcmp(last.data(), file.data() + file.size() - last.size(), last.size()));
    }
}

TEST_F(DdsLoaderTest, PixelDataIsCopiedLevelByLevel) {
    DdsSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.mipCount = 2;
    const std::vector<uint8_t> file = datakit::WriteDds(spec);
    ASSERT_EQ(Load(file), gpu::kOk);
    std::vector<uint8_t> top, next;
    ASSERT_TRUE(Null().ReadContents(m_texture.Get(), 0, &top));
    ASSERT_TRUE(Null().ReadContents(m_texture.Get(), 1, &next));
    // 4 x 2 pixels of 4 bytes are 32 bytes, and the 2 x 1 level below is 8.
    ASSERT_EQ(top.size(), 32u);
    ASSERT_EQ(next.size(), 8u);
    // The plain header ends at byte 128, so level 1 starts at 128 + 32 = 160.
    EXPECT_EQ(0, std::memcmp(top.data(), file.data() + 128, 32));
    EXPECT_EQ(0, std::memcmp(next.data(), file.data() + 160, 8));
}

TEST_F(DdsLoaderTest, AKitMipChainOfAnArrayLoadsEveryLevelOfEverySliceAsAverages) {
    DdsSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.dx10 = true;
    spec.arraySize = 2;
    // Slice 0 grey levels 0, 10, ... 70; slice 1 the same plus 100. Alpha 255.
    for (uint32_t slice = 0; slice < 2; ++slice)
        for (uint32_t i = 0; i < 8; ++i) {
            // The largest value is 7 * 10 + 100 = 170, so no grey wraps in a byte.
            const auto v = static_cast<uint8_t>(i * 10 + slice * 100);
            spec.pixels.insert(spec.pixels.end(), {v, v, v, 255});
        }
    ASSERT_TRUE(datakit::AddMipChain(spec));
    // The chain runs 4 x 2, 2 x 1, 1 x 1.
    EXPECT_EQ(spec.mipCount, 3u);
    ASSERT_EQ(Load(datakit::WriteDds(spec)), gpu::kOk);
    EXPECT_EQ(Desc2D().MipLevels, 3u);
    EXPECT_EQ(Desc2D().ArraySize, 2u);
    struct Case {
        uint32_t slice, level;
        std::vector<uint8_t> greys;
    };
    // Rows (0 10 20 30 / 40 50 60 70): 2 x 2 averages 25 and 45 (rounded),
    // then their average 35.
    const Case kCases[] = {{0, 1, {25, 45}}, {0, 2, {35}}, {1, 1, {125, 145}}, {1, 2, {135}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "slice " << c.slice << " level " << c.level);
        std::vector<uint8_t> bytes;
        // Subresources are numbered slice by slice with 3 levels each; slice 1, level 2 is index
        // 5.
        ASSERT_TRUE(Null().ReadContents(m_texture.Get(), c.slice * 3 + c.level, &bytes));
        ASSERT_EQ(bytes.size(), c.greys.size() * 4);
        for (size_t k = 0; k < c.greys.size(); ++k) {
            EXPECT_EQ(bytes[k * 4], c.greys[k]);
            EXPECT_EQ(bytes[k * 4 + 3], 255);
        }
    }
    // What has no plain level 0 to average keeps its spec.
    DdsSpec compressed = Blocks("DXT1", 8);
    // Copied after AddMipChain ran, so it already has three levels and must not be given another
    // chain.
    DdsSpec chained = spec;
    DdsSpec truncated = spec;
    // Set back to one level, so that missing pixels are the only reason to refuse it: 32 bytes
    // remain, but two slices of 8 pixels need 64.
    truncated.mipCount = 1;
    truncated.pixels.resize(8 * 4);
    for (DdsSpec* refused : {&compressed, &chained, &truncated}) {
        // Taken before the call, to show that a refusal leaves neither a new level count nor
        // partly added pixels.
        const DdsSpec before = *refused;
        EXPECT_FALSE(datakit::AddMipChain(*refused));
        EXPECT_EQ(refused->mipCount, before.mipCount);
        EXPECT_EQ(refused->pixels, before.pixels);
    }
}

TEST_F(DdsLoaderTest, HeaderFaultsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        gpu::Result result;
    };
    const std::vector<uint8_t> good = datakit::WriteDds(DdsSpec{});
    // Overwrites one 32-bit header field in a copy of the good file. This allows values that the
    // pixel data does not match, such as a width of 16385, without writing that many pixels.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + at, &value, 4);
        return f;
    };
    DdsSpec dx10;
    dx10.dx10 = true;
    // Applies one change to an extension-header spec and writes the file from it, so each row
    // differs from a plain extension file only in what it names.
    auto ext = [&](auto change) {
        DdsSpec s = dx10;
        change(s);
        return datakit::WriteDds(s);
    };
    // Many rows sit one step outside a limit: 127 of 128 header bytes, 147 of 148 with the
    // extension, 16 mips where 15 is the most, 2049 slices where 2048 is. The kNotDds rows must
    // fail in ReadHeader and the others in CreateTexture. The huge cube array patches its slice
    // count in the file because 0x40000000 cubes of 6 faces are 0x180000000 slices, more than 32
    // bits hold.
    const Case kCases[] = {
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 127), kNotDds},
        {"wrong magic", patched(0, 0x20534443), kNotDds},
        {"header size 123", patched(4, 123), kNotDds},
        {"pixel format size 31", patched(76, 31), kNotDds},
        {"extension header cut", [&] {
             auto f = ext([](DdsSpec&) {});
             f.resize(147);
             return f;
         }(), kNotDds},
        {"24-bit RGB", patched(88, 24), DdsLoader::kErrorNotSupported},
        {"array size 0", ext([](DdsSpec& s) { s.arraySize = 0; }), DdsLoader::kErrorInvalidData},
        {"format 111", ext([](DdsSpec& s) { s.dxgiFormat = 111; }), DdsLoader::kErrorNotSupported},
        {"format 200", ext([](DdsSpec& s) { s.dxgiFormat = 200; }), DdsLoader::kErrorNotSupported},
        {"1D with height 2", ext([](DdsSpec& s) { s.dimension = 2; s.height = 2; }), DdsLoader::kErrorInvalidData},
        {"3D without volume flag", ext([](DdsSpec& s) { s.dimension = 4; }), DdsLoader::kErrorInvalidData},
        {"3D array", ext([](DdsSpec& s) { s.dimension = 4; s.depth = 2; s.arraySize = 2; }),
         DdsLoader::kErrorNotSupported},
        {"dimension 5", ext([](DdsSpec& s) { s.dimension = 5; }), DdsLoader::kErrorNotSupported},
        {"16 mips", ext([](DdsSpec& s) { s.mipCount = 16; s.width = s.height = 1; }), DdsLoader::kErrorNotSupported},
        {"width 16385", patched(16, 16385), DdsLoader::kErrorNotSupported},
        {"array size 2049", ext([](DdsSpec& s) { s.arraySize = 2049; s.width = s.height = 1; }),
         DdsLoader::kErrorNotSupported},
        {"huge cube array", [&] {
             auto f = ext([](DdsSpec& s) { s.miscFlag = 4; });
             const uint32_t huge = 0x40000000;
             std::memcpy(f.data() + 140, &huge, 4);
             return f;
         }(), DdsLoader::kErrorNotSupported},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.file), c.result);
        EXPECT_FALSE(m_texture);
        EXPECT_FALSE(m_view);
    }
    // The unpatched file still loads, so the patched rows fail because of their one changed field.
    EXPECT_EQ(Load(good), gpu::kOk);
}

TEST_F(DdsLoaderTest, PixelDataOneByteShortIsEndOfFile) {
    struct Case {
        const char* name;
        DdsSpec spec;
    };
    // Each spec ends its data differently: the smallest mip level, the last cube face, the last
    // array slice and the last volume slice. The missing byte is noticed only if the loader counts
    // all of them.
    DdsSpec mips;
    mips.width = mips.height = 16;
    mips.mipCount = 5;
    DdsSpec cube = Blocks("DXT1", 8);
    cube.caps2 = 0xFE00;
    cube.mipCount = 2;
    DdsSpec array;
    array.dx10 = true;
    array.arraySize = 3;
    DdsSpec volume;
    volume.depth = 4;
    const Case kCases[] = {{"mip chain", mips}, {"cube", cube}, {"array", array}, {"volume", volume}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DdsSpec whole = c.spec;
        // The complete file must load first, which leaves the trimmed byte as the only cause of
        // the failure below.
        EXPECT_EQ(Load(datakit::WriteDds(whole)), gpu::kOk);
        DdsSpec cut = c.spec;
        cut.trimBytes = 1;
        // Drops the calls made by the complete load, so the log checked below covers the cut file
        // alone.
        Null().ClearCallLog();
        EXPECT_EQ(Load(datakit::WriteDds(cut)), DdsLoader::kErrorHandleEof);
        EXPECT_FALSE(m_texture);
        // Nothing reached the device.
        EXPECT_TRUE(Null().CallLog().empty());
    }
}

TEST_F(DdsLoaderTest, CubeMapsNeedAllFacesAndArraysMultiplyBySix) {
    DdsSpec partial;
    // The cube flag 0x200 with only two of the six face bits, 0x400 to 0x8000. All of them
    // together make the 0xFE00 used below.
    partial.caps2 = 0x200 | 0x400 | 0x800;
    EXPECT_EQ(Load(datakit::WriteDds(partial)), DdsLoader::kErrorNotSupported);

    DdsSpec cube;
    cube.caps2 = 0xFE00;
    ASSERT_EQ(Load(datakit::WriteDds(cube)), gpu::kOk);
    EXPECT_EQ(Desc2D().ArraySize, 6u);
    EXPECT_EQ(Desc2D().MiscFlags & gpu::kMiscTextureCube, gpu::kMiscTextureCube);
    EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::TextureCube);

    DdsSpec cubes;
    cubes.dx10 = true;
    // With an extension header the cube is marked here instead of in caps2, and arraySize counts
    // cubes. Two cubes become 12 texture slices, while the view counts 2 again.
    cubes.miscFlag = 0x4;
    cubes.arraySize = 2;
    ASSERT_EQ(Load(datakit::WriteDds(cubes)), gpu::kOk);
    EXPECT_EQ(Desc2D().ArraySize, 12u);
    EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::TextureCubeArray);
    EXPECT_EQ(ViewDesc().Texture.ArraySize, 2u);

    DdsSpec flat;
    flat.dx10 = true;
    flat.arraySize = 3;
    ASSERT_EQ(Load(datakit::WriteDds(flat)), gpu::kOk);
    EXPECT_EQ(Desc2D().ArraySize, 3u);
    EXPECT_EQ(Desc2D().MiscFlags & gpu::kMiscTextureCube, 0u);
    EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::Texture2DArray);
}

TEST_F(DdsLoaderTest, MipCountZeroIsOneLevelWithAFullView) {
    DdsSpec spec;
    spec.mipCount = 0;
    ASSERT_EQ(Load(datakit::WriteDds(spec)), gpu::kOk);
    EXPECT_EQ(Desc2D().MipLevels, 1u);
    // All bits set asks the view for every level from its first one on, so the view does not
    // repeat the texture's count of 1.
    EXPECT_EQ(ViewDesc().Texture.MipLevels, 0xFFFFFFFFu);
}

TEST_F(DdsLoaderTest, OneAndThreeDimensionalTextures) {
    DdsSpec line;
    line.dx10 = true;
    line.dimension = 2;
    line.width = 16;
    line.height = 1;
    // Two slices make the view an array view even though the texture kind stays 1D.
    line.arraySize = 2;
    ASSERT_EQ(Load(datakit::WriteDds(line)), gpu::kOk);
    ASSERT_EQ(m_texture->GetKind(), gpu::ResourceKind::Texture1D);
    EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::Texture1DArray);

    // This volume uses the plain header, without the extension that the 1D case needs. Its levels
    // are 8 x 4 x 4, 4 x 2 x 2 and 2 x 1 x 1.
    DdsSpec volume;
    volume.width = 8;
    volume.height = 4;
    volume.depth = 4;
    volume.mipCount = 3;
    ASSERT_EQ(Load(datakit::WriteDds(volume)), gpu::kOk);
    ASSERT_EQ(m_texture->GetKind(), gpu::ResourceKind::Texture3D);
    gpu::Texture3DDesc d;
    static_cast<gpu::Texture3D*>(m_texture.Get())->GetDesc(&d);
    EXPECT_EQ(d.Depth, 4u);
    EXPECT_EQ(d.MipLevels, 3u);
    EXPECT_EQ(ViewDesc().ViewDimension, gpu::SrvDimension::Texture3D);
}

TEST_F(DdsLoaderTest, FailedCreationRetriesWithoutTheLevelsBeyondTheLimit) {
    struct Case {
        const char* name;
        gpu::FeatureLevel level;
        DdsSpec spec;
        // What must remain after the retry. The wide levels are 16384 x 4, 8192 x 2 and 4096 x 1,
        // so a limit of 8192 drops one and leaves two, while 4096 drops two and leaves one. The
        // cube goes from 1024 to 512 and keeps two levels.
        uint32_t width, height, mips;
    };
    DdsSpec wide;
    wide.width = 16384;
    wide.height = 4;
    wide.mipCount = 3;
    DdsSpec cube = Blocks("DXT1", 8);
    cube.caps2 = 0xFE00;
    cube.width = cube.height = 1024;
    cube.mipCount = 3;
    const Case kCases[] = {
        {"level 11 keeps 8192", gpu::FeatureLevel::Level11_0, wide, 8192, 2, 2},
        {"level 9.3 keeps 4096", gpu::FeatureLevel::Level9_3, wide, 4096, 1, 1},
        {"level 9.1 cubes keep 512", gpu::FeatureLevel::Level9_1, cube, 512, 512, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.level);
        // Only one creation fails, so the loader's second attempt can succeed. It is set after
        // MakeDevice because it applies to the new device.
        Null().FailNextCreate("CreateTexture2D", 1);
        ASSERT_EQ(Load(datakit::WriteDds(c.spec)), gpu::kOk);
        EXPECT_EQ(Desc2D().Width, c.width);
        EXPECT_EQ(Desc2D().Height, c.height);
        EXPECT_EQ(Desc2D().MipLevels, c.mips);
    }
    // A single level has nothing to drop: the failure stands.
    MakeDevice(gpu::FeatureLevel::Level11_0);
    Null().FailNextCreate("CreateTexture2D", 1);
    EXPECT_TRUE(gpu::Failed(Load(datakit::WriteDds(DdsSpec{}))));
    // A failed view releases the texture.
    Null().FailNextCreate("CreateShaderResourceView", 1);
    // The failed load just before left m_texture and m_view empty, so the reset at the start of
    // Load frees nothing and cannot disturb this count. An equal count afterwards means that the
    // texture created before the failed view was released.
    const int64_t live = Null().GetCounters().live;
    EXPECT_TRUE(gpu::Failed(Load(datakit::WriteDds(DdsSpec{}))));
    EXPECT_EQ(Null().GetCounters().live, live);
}

}  // namespace
