#pragma once
// Shared set-up of the model library tests: the null device with a render
// context begun on the test thread (rendertest::RenderFixture), a temporary
// folder reached through "APP:/" holding the material templates (file names
// upper-cased, as path keys are), the model library set up, and builders of
// effects and models through tools/datakit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/ModelResource.h"
#include "tests/graphics/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbModels.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace modeltest {

inline std::vector<uint8_t> Effect(const std::vector<std::string>& techniques, bool instancing = false,
                                   int passes = 1) {
    return datakit::WriteModelEffect(techniques, instancing, passes);
}

inline std::vector<std::string> AllTechniques() {
    std::vector<std::string> out;
    for (const char* base : {"Forward", "Deferred", "ZPass"}) {
        out.push_back(base);
        for (int v = 1; v <= 4; ++v) out.push_back(std::string(base) + "_Skinning" + std::to_string(v));
    }
    return out;
}

using datakit::OneMeshModel;

class ModelFixture : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        // The default material draws forward and in the depth phases only.
        WriteTemplate("TEST_TPM", Effect({"Forward", "Forward_Skinning1", "Forward_Skinning2", "ZPass",
                                          "ZPass_Skinning1", "ZPass_Skinning2"}));
        WriteTemplate("LIT", Effect(AllTechniques()));
        WriteTemplate("FWD", Effect({"Forward", "ZPass"}));
        WriteTemplate("INST", Effect({"Forward", "Deferred", "ZPass", "Forward_Instancing", "Deferred_Instancing",
                                      "ZPass_Instancing"},
                                     true, 2));
    }
    void TearDown() override {
        tpm::SetRenderSystemResource({});
        tpk::fs::IoPathConverter::DestroyInstance();
        RenderFixture::TearDown();
    }
    void WriteTemplate(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/" + name + ".TPO", std::string(bytes.begin(), bytes.end())));
    }
    // Loads a model straight from its bytes; null when the load fails.
    tpk::ut::SmartPtr<tpm::res::ModelResource> Load(const std::vector<uint8_t>& bytes,
                                                      tpm::res::ResourceGroup* textures = nullptr) {
        auto model = tpk::ut::MakeShared<tpm::res::ModelResource>();
        if (!model->Load(&Dev(), tpm::GetRenderSystemResource().Get(), bytes.data(), bytes.size(), textures))
            return {};
        return model;
    }
    // The native vertex shader of a technique's first pass in a material.
    static const void* VertexShaderOf(const xgl::ren::Material& material, const char* technique) {
        const xgl::ren::MaterialProgram* p = material.Program();
        const xgl::ren::ProgramPass* pass = p ? p->GetPass(p->FindTechnique(technique), 0) : nullptr;
        return pass && pass->shaders[0] >= 0 ? p->shaders[static_cast<size_t>(pass->shaders[0])].native : nullptr;
    }
    // Whether the log binds the technique's vertex shader.
    static bool Bound(const xgl::ren::Material& material, const char* technique) {
        const void* shader = VertexShaderOf(material, technique);
        if (!shader) return false;
        for (const std::string& line : Calls("SetShader(0,"))
            if (line == "SetShader(0," + Ptr(shader) + ")") return true;
        return false;
    }

    testsupport::TempDir m_dir;
};

}  // namespace modeltest
