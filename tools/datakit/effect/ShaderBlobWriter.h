#pragma once
// The data tools' name for the shader-blob writer; the program and the tools
// share one writer in platform/gpu so their blobs cannot drift apart.
#include "platform/gpu/ShaderBlobWriter.h"

namespace datakit {

using ShaderVariableSpec = pal::gpu::ShaderVariableSpec;
using ShaderBufferSpec = pal::gpu::ShaderBufferSpec;
using ShaderResourceSpec = pal::gpu::ShaderResourceSpec;
using ShaderInputSpec = pal::gpu::ShaderInputSpec;
using ShaderBlobSpec = pal::gpu::ShaderBlobSpec;
using pal::gpu::WriteShaderBlob;

}  // namespace datakit
