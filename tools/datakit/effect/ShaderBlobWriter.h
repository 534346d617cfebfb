#pragma once
// The data tools' name for the shader-blob writer; the program and the tools
// share one writer in platform/gpu so their blobs cannot drift apart.
#include "platform/gpu/ShaderBlobWriter.h"

namespace datakit {

using ShaderVariableSpec = ::platform::gpu::ShaderVariableSpec;
using ShaderBufferSpec = ::platform::gpu::ShaderBufferSpec;
using ShaderResourceSpec = ::platform::gpu::ShaderResourceSpec;
using ShaderInputSpec = ::platform::gpu::ShaderInputSpec;
using ShaderBlobSpec = ::platform::gpu::ShaderBlobSpec;
using ::platform::gpu::WriteShaderBlob;

}  // namespace datakit
