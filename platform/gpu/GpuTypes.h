/*
 * Supplies the vocabulary that callers exchange with a GPU backend: status codes, format and state
 * enums, flag bits and descriptor structs. A caller fills a descriptor, passes it to a create call
 * and can read the same struct back through the object's GetDesc. Resource descriptors start with
 * zero sizes, which the null device refuses, while the state descriptors start as usable states.
 * Several members bear the name of their own type, so types inside the structs are written with
 * gpu:: to keep naming the type.
 */
#pragma once
// Plain descriptors and constants of the GPU layer. They keep the shape and
// the numeric values that the graphics code and its data files use (format
// codes, bind and misc flags, view dimensions), so callers fill them field by
// field as they always have. Value types; any thread.
#include <cstdint>

namespace pal::gpu {

using Result = int32_t;
// Results are signed: a failure code has its top bit set and so turns negative when cast to
// int32_t, while zero and above count as success.
constexpr Result kOk = 0;
constexpr Result kFalse = 1;                                        // query data not ready yet
constexpr Result kErrorInvalidArg = static_cast<Result>(0x80070057);
constexpr Result kErrorOutOfMemory = static_cast<Result>(0x8007000E);
constexpr Result kErrorFail = static_cast<Result>(0x80004005);
constexpr Result kErrorUnsupported = static_cast<Result>(0x887A0004);
// kFalse is 1 and therefore passes as success. Code that polls a query has to compare with kOk to
// learn that data has arrived.
inline bool Succeeded(Result r) { return r >= 0; }
inline bool Failed(Result r) { return r < 0; }

// Pixel and element formats (numeric codes as stored in texture and model files).
enum class Format : uint32_t {
    // The view checks of the null device accept Unknown as a format that fits any texture, and
    // structured buffer views require it.
    Unknown = 0,
    R32G32B32A32_Typeless = 1,
    R32G32B32A32_Float = 2,
    R32G32B32A32_Uint = 3,
    R32G32B32A32_Sint = 4,
    R32G32B32_Typeless = 5,
    R32G32B32_Float = 6,
    R32G32B32_Uint = 7,
    R32G32B32_Sint = 8,
    R16G16B16A16_Typeless = 9,
    R16G16B16A16_Float = 10,
    R16G16B16A16_Unorm = 11,
    R16G16B16A16_Uint = 12,
    R16G16B16A16_Snorm = 13,
    R16G16B16A16_Sint = 14,
    R32G32_Typeless = 15,
    R32G32_Float = 16,
    R32G32_Uint = 17,
    R32G32_Sint = 18,
    R32G8X24_Typeless = 19,
    D32_Float_S8X24_Uint = 20,
    // The numbering has gaps, here from 20 to 23, so each value is spelled out. An entry added
    // without a number would take the previous code plus one.
    R10G10B10A2_Typeless = 23,
    R10G10B10A2_Unorm = 24,
    R10G10B10A2_Uint = 25,
    R11G11B10_Float = 26,
    R8G8B8A8_Typeless = 27,
    R8G8B8A8_Unorm = 28,
    R8G8B8A8_Unorm_Srgb = 29,
    R8G8B8A8_Uint = 30,
    R8G8B8A8_Snorm = 31,
    R8G8B8A8_Sint = 32,
    R16G16_Typeless = 33,
    R16G16_Float = 34,
    R16G16_Unorm = 35,
    R16G16_Uint = 36,
    R16G16_Snorm = 37,
    R16G16_Sint = 38,
    R32_Typeless = 39,
    D32_Float = 40,
    R32_Float = 41,
    R32_Uint = 42,
    R32_Sint = 43,
    R24G8_Typeless = 44,
    D24_Unorm_S8_Uint = 45,
    R24_Unorm_X8_Typeless = 46,
    R8G8_Typeless = 48,
    R8G8_Unorm = 49,
    R8G8_Uint = 50,
    R8G8_Snorm = 51,
    R8G8_Sint = 52,
    R16_Typeless = 53,
    R16_Float = 54,
    D16_Unorm = 55,
    R16_Unorm = 56,
    R16_Uint = 57,
    R16_Snorm = 58,
    R16_Sint = 59,
    R8_Typeless = 60,
    R8_Unorm = 61,
    R8_Uint = 62,
    R8_Snorm = 63,
    R8_Sint = 64,
    A8_Unorm = 65,
    R1_Unorm = 66,
    R9G9B9E5_SharedExp = 67,
    // One element covers two neighbouring pixels of a row, so an odd width rounds up: a row of 5
    // pixels takes 3 elements.
    R8G8_B8G8_Unorm = 68,
    G8R8_G8B8_Unorm = 69,
    // The BC formats store 4x4 blocks. BC1 and BC4 take 8 bytes a block, the others 16, so a 5x5
    // BC1 image needs 2x2 blocks or 32 bytes.
    BC1_Typeless = 70,
    BC1_Unorm = 71,
    BC1_Unorm_Srgb = 72,
    BC2_Typeless = 73,
    BC2_Unorm = 74,
    BC2_Unorm_Srgb = 75,
    BC3_Typeless = 76,
    BC3_Unorm = 77,
    BC3_Unorm_Srgb = 78,
    BC4_Typeless = 79,
    BC4_Unorm = 80,
    BC4_Snorm = 81,
    BC5_Typeless = 82,
    BC5_Unorm = 83,
    BC5_Snorm = 84,
    B5G6R5_Unorm = 85,
    B5G5R5A1_Unorm = 86,
    B8G8R8A8_Unorm = 87,
    B8G8R8X8_Unorm = 88,
    B8G8R8A8_Typeless = 90,
    B8G8R8A8_Unorm_Srgb = 91,
    B8G8R8X8_Typeless = 92,
    B8G8R8X8_Unorm_Srgb = 93,
    BC6H_Typeless = 94,
    BC6H_UF16 = 95,
    BC6H_SF16 = 96,
    BC7_Typeless = 97,
    BC7_Unorm = 98,
    BC7_Unorm_Srgb = 99,
    // Planar, so FormatBytes gives 0 and the null device refuses to make a texture of it.
    NV12 = 103,
    YUY2 = 107,
    B4G4R4A4_Unorm = 115,
};
// Bits per pixel by format number (any code 1..115, named above or not); 0
// for other values. Block formats count 4 or 8 bits, planar video formats
// their average.
uint32_t FormatBitsPerPixel(Format format);
// Bytes per element of an uncompressed format, per 4x4 block of a block
// format, or per pair of pixels of a packed pair format; 0 when unknown or
// planar.
uint32_t FormatBytes(Format format);
// When this holds, widths and heights must be rounded up to whole blocks before multiplying by
// FormatBytes: 10 texels make 3 blocks.
bool IsBlockFormat(Format format);
// Formats that store two pixels of a row in one element (R8G8_B8G8,
// G8R8_G8B8, YUY2, Y210, Y216).
bool IsPackedPairFormat(Format format);

// The usage limits the CPU access and bind flags that may go with it. In the null device Dynamic
// needs exactly write access, Staging needs some CPU access and no bind flag, and Immutable needs
// initial data and no CPU access.
enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

// Bind flags.
constexpr uint32_t kBindVertexBuffer = 0x1;
constexpr uint32_t kBindIndexBuffer = 0x2;
// The null device wants this flag alone, on a byte width that is a multiple of 16.
constexpr uint32_t kBindConstantBuffer = 0x4;
constexpr uint32_t kBindShaderResource = 0x8;
constexpr uint32_t kBindStreamOutput = 0x10;
constexpr uint32_t kBindRenderTarget = 0x20;
constexpr uint32_t kBindDepthStencil = 0x40;
constexpr uint32_t kBindUnorderedAccess = 0x80;
// CPU access flags.
constexpr uint32_t kCpuAccessWrite = 0x10000;
constexpr uint32_t kCpuAccessRead = 0x20000;
// Misc flags.
constexpr uint32_t kMiscGenerateMips = 0x1;
// The array size then counts faces and must be a multiple of 6; 12 slices are two cubes.
constexpr uint32_t kMiscTextureCube = 0x4;
constexpr uint32_t kMiscDrawIndirectArgs = 0x10;
// Allows views of 4-byte words with format R32_Typeless. The byte width must be a multiple of 4,
// and the flag excludes kMiscBufferStructured.
constexpr uint32_t kMiscBufferAllowRawViews = 0x20;
constexpr uint32_t kMiscBufferStructured = 0x40;

// StructureByteStride matters only together with kMiscBufferStructured; it must then be a multiple
// of 4 that divides ByteWidth.
struct BufferDesc {
    uint32_t ByteWidth = 0;
    gpu::Usage Usage = gpu::Usage::Default;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
    uint32_t StructureByteStride = 0;
};

// Initial contents: for textures one record per subresource.
struct SubresourceData {
    // For textures the null device skips a record whose pointer is null, which leaves that
    // subresource zero.
    const void* pSysMem = nullptr;
    // Bytes from one source row to the next; for block formats a row is a row of blocks. The null
    // device reads 0 as tightly packed.
    uint32_t SysMemPitch = 0;
    uint32_t SysMemSlicePitch = 0;
};

struct SampleDesc {
    uint32_t Count = 1;
    uint32_t Quality = 0;
};
constexpr uint32_t kStandardMultisamplePattern = 0xFFFFFFFFu;

struct Texture1DDesc {
    uint32_t Width = 0;
    // Zero asks for the full chain down to one texel: a width of 256 gives 9 levels.
    uint32_t MipLevels = 0;
    uint32_t ArraySize = 0;
    gpu::Format Format = gpu::Format::Unknown;
    gpu::Usage Usage = gpu::Usage::Default;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
};

struct Texture2DDesc {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t MipLevels = 0;
    // For cube textures this counts faces, not cubes.
    uint32_t ArraySize = 0;
    gpu::Format Format = gpu::Format::Unknown;
    // With more than one sample the null device insists on MipLevels being exactly 1, so the
    // full-chain value 0 is refused too.
    gpu::SampleDesc SampleDesc;
    gpu::Usage Usage = gpu::Usage::Default;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
};

struct Texture3DDesc {
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Depth halves along the mip chain as width and height do, so a view's range of depth slices
    // depends on the mip it names.
    uint32_t Depth = 0;
    uint32_t MipLevels = 0;
    gpu::Format Format = gpu::Format::Unknown;
    gpu::Usage Usage = gpu::Usage::Default;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
};

// Shader, render-target and unordered-access dimensions use the same number for the same shape;
// DsvDimension does not.
enum class SrvDimension : uint32_t {
    Unknown = 0,
    Buffer = 1,
    Texture1D = 2,
    Texture1DArray = 3,
    Texture2D = 4,
    Texture2DArray = 5,
    Texture2DMS = 6,
    Texture2DMSArray = 7,
    Texture3D = 8,
    TextureCube = 9,
    TextureCubeArray = 10,
    // The null device honours the raw flag of a shader view only under this dimension; under
    // Buffer the flag has no effect.
    BufferEx = 11,
};
constexpr uint32_t kBufferExSrvFlagRaw = 0x1;
constexpr uint32_t kBufferUavFlagRaw = 0x1;

// Counted in elements, not bytes. With 16-byte elements, FirstElement 4 and NumElements 8 cover
// bytes 64 to 192. A count of 0 is refused by the null device.
struct BufferRange {
    uint32_t FirstElement = 0;
    uint32_t NumElements = 0;
    uint32_t Flags = 0;  // raw flag for extended buffer views and UAVs
};
struct MipRange {
    uint32_t MostDetailedMip = 0;
    // All ones means from MostDetailedMip to the end of the chain.
    uint32_t MipLevels = 0;
    uint32_t FirstArraySlice = 0;
    // For cube arrays this counts whole cubes while FirstArraySlice still counts faces: the second
    // cube alone is slice 6, size 1.
    uint32_t ArraySize = 0;
};

// Shader-resource view: the dimension says which of the ranges applies.
struct ShaderResourceViewDesc {
    gpu::Format Format = gpu::Format::Unknown;
    gpu::SrvDimension ViewDimension = gpu::SrvDimension::Unknown;
    gpu::BufferRange Buffer;  // Buffer and BufferEx
    gpu::MipRange Texture;    // every texture dimension
};

// The value jumps from 5 to 8 because multisampled shapes have no unordered-access view, and
// Texture3D keeps its number from the other view enums.
enum class UavDimension : uint32_t { Unknown = 0, Buffer = 1, Texture1D = 2, Texture1DArray = 3, Texture2D = 4,
                                     Texture2DArray = 5, Texture3D = 8 };
struct UnorderedAccessViewDesc {
    gpu::Format Format = gpu::Format::Unknown;
    gpu::UavDimension ViewDimension = gpu::UavDimension::Unknown;
    gpu::BufferRange Buffer;
    uint32_t MipSlice = 0;
    uint32_t FirstSlice = 0;  // array slice or first W slice
    // The default of 0 is refused for array and 3D views. For 3D views all ones means up to the
    // last depth slice of the mip.
    uint32_t SliceCount = 0;
};

enum class RtvDimension : uint32_t { Unknown = 0, Buffer = 1, Texture1D = 2, Texture1DArray = 3, Texture2D = 4,
                                     Texture2DArray = 5, Texture2DMS = 6, Texture2DMSArray = 7, Texture3D = 8 };
struct RenderTargetViewDesc {
    gpu::Format Format = gpu::Format::Unknown;
    gpu::RtvDimension ViewDimension = gpu::RtvDimension::Unknown;
    uint32_t MipSlice = 0;
    uint32_t FirstSlice = 0;
    uint32_t SliceCount = 0;
};

// Numbered on its own, without a buffer entry: Texture2D is 3 here but 4 in the other view enums,
// so values must not be cast between them.
enum class DsvDimension : uint32_t { Unknown = 0, Texture1D = 1, Texture1DArray = 2, Texture2D = 3,
                                     Texture2DArray = 4, Texture2DMS = 5, Texture2DMSArray = 6 };
constexpr uint32_t kDsvReadOnlyDepth = 0x1;
constexpr uint32_t kDsvReadOnlyStencil = 0x2;
struct DepthStencilViewDesc {
    gpu::Format Format = gpu::Format::Unknown;
    gpu::DsvDimension ViewDimension = gpu::DsvDimension::Unknown;
    uint32_t Flags = 0;
    uint32_t MipSlice = 0;
    uint32_t FirstSlice = 0;
    uint32_t SliceCount = 0;
};

// Each comparison filter is the plain one plus 0x80: MinMagMipLinear 0x15 becomes 0x95.
enum class Filter : uint32_t {
    MinMagMipPoint = 0,
    MinMagPointMipLinear = 0x1,
    MinMagLinearMipPoint = 0x14,
    MinMagMipLinear = 0x15,
    Anisotropic = 0x55,
    ComparisonMinMagMipPoint = 0x80,
    ComparisonMinMagLinearMipPoint = 0x94,
    ComparisonMinMagMipLinear = 0x95,
};
// Starts at 1, as several state enums here do, so a descriptor filled with zero bytes holds no
// valid mode. Rely on the member defaults instead.
enum class AddressMode : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
enum class ComparisonFunc : uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6,
                                       GreaterEqual = 7, Always = 8 };

struct SamplerDesc {
    gpu::Filter Filter = gpu::Filter::MinMagMipLinear;
    gpu::AddressMode AddressU = gpu::AddressMode::Clamp;
    gpu::AddressMode AddressV = gpu::AddressMode::Clamp;
    gpu::AddressMode AddressW = gpu::AddressMode::Clamp;
    float MipLODBias = 0.0f;
    uint32_t MaxAnisotropy = 1;
    gpu::ComparisonFunc ComparisonFunc = gpu::ComparisonFunc::Never;
    float BorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The lowest and highest finite floats as limits leave the mip selection unclamped.
    float MinLOD = -3.402823466e+38f;
    float MaxLOD = 3.402823466e+38f;
};

enum class Blend : uint32_t { Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
                              DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
                              BlendFactor = 14, InvBlendFactor = 15 };
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
// The defaults compute source * 1 + destination * 0, so the source replaces the target even if
// blending is switched on without further changes.
struct RenderTargetBlendDesc {
    uint32_t BlendEnable = 0;
    gpu::Blend SrcBlend = gpu::Blend::One;
    gpu::Blend DestBlend = gpu::Blend::Zero;
    gpu::BlendOp BlendOp = gpu::BlendOp::Add;
    gpu::Blend SrcBlendAlpha = gpu::Blend::One;
    gpu::Blend DestBlendAlpha = gpu::Blend::Zero;
    gpu::BlendOp BlendOpAlpha = gpu::BlendOp::Add;
    uint8_t RenderTargetWriteMask = 0xF;
};
struct BlendDesc {
    uint32_t AlphaToCoverageEnable = 0;
    uint32_t IndependentBlendEnable = 0;
    gpu::RenderTargetBlendDesc RenderTarget[8];
};

enum class StencilOp : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7,
                                  Decr = 8 };
// The defaults pass each test and keep the stored stencil value.
struct StencilOpDesc {
    gpu::StencilOp StencilFailOp = gpu::StencilOp::Keep;
    gpu::StencilOp StencilDepthFailOp = gpu::StencilOp::Keep;
    gpu::StencilOp StencilPassOp = gpu::StencilOp::Keep;
    gpu::ComparisonFunc StencilFunc = gpu::ComparisonFunc::Always;
};
struct DepthStencilDesc {
    uint32_t DepthEnable = 1;
    uint32_t DepthWriteMask = 1;  // 0 none, 1 all
    gpu::ComparisonFunc DepthFunc = gpu::ComparisonFunc::Less;
    uint32_t StencilEnable = 0;
    uint8_t StencilReadMask = 0xFF;
    uint8_t StencilWriteMask = 0xFF;
    gpu::StencilOpDesc FrontFace;
    gpu::StencilOpDesc BackFace;
};

enum class FillMode : uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint32_t { None = 1, Front = 2, Back = 3 };
struct RasterizerDesc {
    gpu::FillMode FillMode = gpu::FillMode::Solid;
    gpu::CullMode CullMode = gpu::CullMode::Back;
    uint32_t FrontCounterClockwise = 0;
    int32_t DepthBias = 0;
    float DepthBiasClamp = 0.0f;
    float SlopeScaledDepthBias = 0.0f;
    uint32_t DepthClipEnable = 1;
    uint32_t ScissorEnable = 0;
    uint32_t MultisampleEnable = 0;
    uint32_t AntialiasedLineEnable = 0;
};

enum class InputClass : uint32_t { PerVertex = 0, PerInstance = 1 };
// All ones, so the marker cannot be mistaken for a real byte offset.
constexpr uint32_t kAppendAlignedElement = 0xFFFFFFFFu;
struct InputElementDesc {
    // A borrowed pointer. The null input layout copies the text, so there it has to live only
    // until the create call returns.
    const char* SemanticName = nullptr;
    uint32_t SemanticIndex = 0;
    gpu::Format Format = gpu::Format::Unknown;
    uint32_t InputSlot = 0;
    uint32_t AlignedByteOffset = 0;
    gpu::InputClass InputSlotClass = gpu::InputClass::PerVertex;
    uint32_t InstanceDataStepRate = 0;
};

// Shader stages, numbered as every per-stage table of the engine.
enum class ShaderStage : uint32_t { Vertex = 0, Hull = 1, Domain = 2, Geometry = 3, Pixel = 4, Compute = 5 };
// Must stay one above the last ShaderStage value: the null context checks a stage against it
// before indexing its per-stage tables.
constexpr uint32_t kShaderStageCount = 6;

enum class PrimitiveTopology : uint32_t { Undefined = 0, PointList = 1, LineList = 2, LineStrip = 3,
                                          TriangleList = 4, TriangleStrip = 5 };

enum class QueryType : uint32_t { Event = 0, Occlusion = 1, Timestamp = 2, TimestampDisjoint = 3,
                                  PipelineStatistics = 4, OcclusionPredicate = 5 };
struct QueryDesc {
    gpu::QueryType Query = gpu::QueryType::Event;
    uint32_t MiscFlags = 0;
};

struct Viewport {
    float TopLeftX = 0.0f;
    float TopLeftY = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    float MinDepth = 0.0f;
    float MaxDepth = 1.0f;
};
// Six floats without padding. An added or widened field stops the build here.
static_assert(sizeof(Viewport) == 24);

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Half open: left, top and front are included, right, bottom and back are not, so equal ends make
// an empty box. Textures count in texels, buffers in bytes along left and right.
struct Box {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t front = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t back = 0;
};

// In the null device WriteDiscard and WriteNoOverwrite work only on Dynamic resources, and each
// type needs the matching CPU access flags.
enum class MapType : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };
struct MappedSubresource {
    void* pData = nullptr;
    uint32_t RowPitch = 0;
    uint32_t DepthPitch = 0;
};

constexpr uint32_t kClearDepth = 0x1;
constexpr uint32_t kClearStencil = 0x2;

// The top digit is the major version and the next one the minor, 0xA100 being 10.1, so a higher
// level also compares greater.
enum class FeatureLevel : uint32_t { Level9_1 = 0x9100, Level9_2 = 0x9200, Level9_3 = 0x9300, Level10_0 = 0xA000, Level10_1 = 0xA100, Level11_0 = 0xB000 };
// Driver types as the device's creation order names them; Null means "no device".
enum class DriverType : int32_t { Unknown = 0, Hardware = 1, Reference = 2, Null = 3, Software = 4, Warp = 5 };

// Swap chain and display modes.
struct Rational {
    uint32_t Numerator = 0;
    uint32_t Denominator = 0;
};
enum class ScanlineOrder : uint32_t { Unspecified = 0, Progressive = 1 };
enum class Scaling : uint32_t { Unspecified = 0, Centered = 1, Stretched = 2 };
struct ModeDesc {
    uint32_t Width = 0;
    uint32_t Height = 0;
    gpu::Rational RefreshRate;
    gpu::Format Format = gpu::Format::Unknown;
    gpu::ScanlineOrder ScanlineOrdering = gpu::ScanlineOrder::Unspecified;
    gpu::Scaling Scaling = gpu::Scaling::Unspecified;
};
constexpr uint32_t kUsageRenderTargetOutput = 0x20;
constexpr uint32_t kSwapChainFlagAllowModeSwitch = 0x2;
constexpr uint32_t kWindowAssociationNoAltEnter = 0x2;
enum class SwapEffect : uint32_t { Discard = 0, Sequential = 1 };
// Native window of the presentation layer (an opaque pointer of the window layer).
using WindowHandle = void*;
struct SwapChainDesc {
    gpu::ModeDesc BufferDesc;
    gpu::SampleDesc SampleDesc;
    uint32_t BufferUsage = 0;
    // Has to be set: the null factory refuses the default of 0.
    uint32_t BufferCount = 0;
    WindowHandle OutputWindow = nullptr;
    uint32_t Windowed = 1;
    gpu::SwapEffect SwapEffect = gpu::SwapEffect::Discard;
    uint32_t Flags = 0;
};
struct OutputDesc {
    // The 32 UTF-16 units include the terminator.
    char16_t DeviceName[32] = {};
    gpu::Rect DesktopCoordinates;
    uint32_t AttachedToDesktop = 0;
};

}  // namespace pal::gpu
