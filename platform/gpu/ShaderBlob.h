#pragma once
// Our compiled shader blobs and their reflection. A blob carries the GLSL
// source of one stage for the GL backend and a reflection section that says
// what the engine's code would otherwise learn from the compiled program:
// constant buffers with their variables (offsets, sizes, defaults), bound
// resources (kind, slot, count) and the input signature. The byte layout is
// described in docs/shader-blobs.md; tools/datakit/effect writes it.
//
// ParseShaderBlob checks every count, offset and string of the blob against
// its length before anything is read through it. ShaderReflection is an
// immutable parsed copy (it owns its strings and defaults), reference counted
// like every GPU object; any thread may read it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace pal::gpu {

constexpr uint32_t kShaderBlobMagic = 0x42534856;  // "VHSB" read as bytes
constexpr uint32_t kShaderBlobVersion = 1;
constexpr uint32_t kShaderBlobHeaderBytes = 32;
constexpr uint32_t kShaderReflectionHeaderBytes = 48;
constexpr uint32_t kShaderBufferRecordBytes = 16;
constexpr uint32_t kShaderVariableRecordBytes = 28;
constexpr uint32_t kShaderResourceRecordBytes = 24;
constexpr uint32_t kShaderInputRecordBytes = 20;
constexpr uint32_t kShaderNoDefault = 0xFFFFFFFFu;

// Kinds of bound resources.
enum class ShaderInputType : uint32_t {
    ConstantBuffer = 0,
    TextureBuffer = 1,
    Texture = 2,
    Sampler = 3,
    UavTyped = 4,
    Structured = 5,
    UavStructured = 6,
    ByteAddress = 7,
    UavByteAddress = 8,
};

enum class ShaderVariableClass : uint32_t { Scalar = 0, Vector = 1, MatrixRows = 2, MatrixColumns = 3, Struct = 5 };
enum class ShaderVariableType : uint32_t { Void = 0, Bool = 1, Int = 2, Float = 3, Uint = 19 };
enum class RegisterComponentType : uint32_t { Unknown = 0, Uint32 = 1, Sint32 = 2, Float32 = 3 };

// Variable flag: the program reads the variable.
constexpr uint32_t kShaderVariableUsed = 0x2;

struct ShaderDesc {
    ShaderStage Stage = ShaderStage::Vertex;
    uint32_t ConstantBuffers = 0;
    uint32_t BoundResources = 0;
    uint32_t InputParameters = 0;
};

struct ShaderBufferDesc {
    const char* Name = nullptr;
    uint32_t Variables = 0;
    uint32_t Size = 0;  // bytes
};

struct ShaderTypeDesc {
    ShaderVariableClass Class = ShaderVariableClass::Scalar;
    ShaderVariableType Type = ShaderVariableType::Float;
    uint32_t Rows = 1;
    uint32_t Columns = 1;
    uint32_t Elements = 0;  // 0: not an array
};

struct ShaderVariableDesc {
    const char* Name = nullptr;
    uint32_t StartOffset = 0;  // bytes from the buffer's start
    uint32_t Size = 0;         // bytes
    uint32_t Flags = 0;
    const void* DefaultValue = nullptr;  // Size bytes, or null
    ShaderTypeDesc Type;
};

struct ShaderInputBindDesc {
    const char* Name = nullptr;
    ShaderInputType Type = ShaderInputType::ConstantBuffer;
    uint32_t BindPoint = 0;
    uint32_t BindCount = 1;
    SrvDimension Dimension = SrvDimension::Unknown;
    uint32_t Flags = 0;
};

struct SignatureParameterDesc {
    const char* SemanticName = nullptr;
    uint32_t SemanticIndex = 0;
    uint32_t Register = 0;
    RegisterComponentType ComponentType = RegisterComponentType::Unknown;
    uint8_t Mask = 0;  // components read, bit 0 = x
};

// The checked pieces of a blob; pointers point into the caller's bytes.
struct ShaderBlobView {
    ShaderStage stage = ShaderStage::Vertex;
    const char* glsl = nullptr;
    uint32_t glslBytes = 0;
    const uint8_t* reflection = nullptr;
    uint32_t reflectionBytes = 0;
};

// Checks the header and the two sections; false (with a trace line naming
// the fault) when anything lies outside the blob.
bool ParseShaderBlob(const void* bytes, size_t size, ShaderBlobView* view);

class ShaderReflection : public Object {
public:
    void GetDesc(ShaderDesc* desc) const;
    // kErrorInvalidArg for an index past the end.
    Result GetConstantBufferDesc(uint32_t index, ShaderBufferDesc* desc) const;
    Result GetVariableDesc(uint32_t buffer, uint32_t variable, ShaderVariableDesc* desc) const;
    Result GetResourceBindingDesc(uint32_t index, ShaderInputBindDesc* desc) const;
    Result GetResourceBindingDescByName(const char* name, ShaderInputBindDesc* desc) const;
    Result GetInputParameterDesc(uint32_t index, SignatureParameterDesc* desc) const;
    // Index of the constant buffer of a name, or -1.
    int32_t FindConstantBuffer(const char* name) const;

private:
    friend Result ReflectShader(const void*, size_t, ShaderReflection**);
    struct Variable {
        std::string name;
        uint32_t offset = 0, size = 0, flags = 0;
        ShaderTypeDesc type;
        bool hasDefault = false;
        std::vector<uint8_t> defaults;
    };
    struct Buffer {
        std::string name;
        uint32_t size = 0;
        std::vector<Variable> variables;
    };
    struct Bound {
        std::string name;
        ShaderInputBindDesc desc;
    };
    struct Input {
        std::string name;
        SignatureParameterDesc desc;
    };
    ShaderStage m_stage = ShaderStage::Vertex;
    std::vector<Buffer> m_buffers;
    std::vector<Bound> m_bound;
    std::vector<Input> m_inputs;
};

// Reads the reflection of a blob into a new object (one reference); a
// failure code and null when the blob does not parse.
Result ReflectShader(const void* bytecode, size_t size, ShaderReflection** reflection);

// True when every input of the vertex shader's signature is fed by one of the
// elements (semantic names compare without regard to ASCII case).
bool InputSignatureMatches(const ShaderReflection& reflection, const InputElementDesc* elements, uint32_t count);

}  // namespace pal::gpu
