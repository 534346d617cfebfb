// The sample data's effect archives as the effect utility reads them: every
// texture name the effect spawns use is found.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "game/effects/EffectGenUtil.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/EffectData.h"

namespace effect_sample_data_test {

class EffectSampleDataTest : public deferredtest::DeviceOn {};

TEST_F(EffectSampleDataTest, TheEffectArchiveHoldsEveryTextureTheSpawnsName) {
    ASSERT_TRUE(Start("null"));
    testsupport::TempDir dir;
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));
    tpm::SetupModelLibrary();
    // The mounted folder holds the upper-case names the path converter asks for.
    for (const datakit::CpkFileSpec& file : sampledata::EffectEntries()) {
        std::string path = file.directory + "/" + file.name;
        for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_TRUE(dir.Write(path, std::string(file.data.begin(), file.data.end())));
    }
    testsupport::TraceCapture trace;
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_FALSE(trace.Contains("archive")) << "both archives open";
    for (const char16_t* name : {u"火炎_01.dds", u"煙_01.dds", u"土砂_01.dds", u"血飛沫_01.dds", u"BloodSplash_01.dds",
                                 u"Particle3_k.dds", u"マズルフラッシュ01.dds", u"spark_01.dds"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
    // The bullet impacts' textures.
    for (const char16_t* name : {u"spark_01.dds", u"Particle3_k.dds", u"建物へ着弾_破片_01.DDS", u"ガラス片小_01.dds",
                                 u"ガラス片小_02.dds", u"ガラス片大_01.dds", u"草飛散_01.dds", u"煙_01.DDS"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
    EffectGenUtil::DestroyInstance();
    tpk::fs::IoPathConverter::DestroyInstance();
}

}  // namespace effect_sample_data_test
