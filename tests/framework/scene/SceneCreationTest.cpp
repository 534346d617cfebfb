/*
 * Covers how scene objects come into being: through a factory found by name, from parameter files,
 * and in the object heap. A created object waits in a pending list until the next Step makes it
 * live, and after Remove its memory and file reference are given back by a later step or the
 * scene's end. Failed creations return null and add nothing to the pending list. The fixture maps
 * app:/ paths to a temporary folder, so files written through m_dir are read back through the
 * system's file cache.
 */
#include <cstring>
#include "SceneRig.h"

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "platform/physics/PhysicsHeap.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace scenetest {
namespace {

// Notes its id in a list shared with the test before making a plain object, so the test can tell
// which of several factories answered to a name.
class NamedFactory : public SceneObject::FactoryBase {
public:
    NamedFactory(const char16_t* name, int id, std::vector<int>& made) : m_name(name), m_id(id), m_made(made) {}
    const char16_t* GetName() const override { return m_name; }
    void Create(SceneObject::InitParamBase& param) override {
        m_made.push_back(m_id);
        new SceneObject(param);
    }

private:
    // Kept as a bare pointer, so the text must outlive the factory; the tests pass string
    // literals.
    const char16_t* m_name;
    int m_id;
    std::vector<int>& m_made;
};

class SceneCreationTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Turns a path such as app:/ant.tpo into a file under m_dir. The mount has to exist before
        // a test loads anything.
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_system->SetFileCache(&m_cache);
    }
    void TearDown() override {
        SceneTest::TearDown();
        // The converter goes last, once the base class has finished with the system that loads
        // through it.
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // Writes a parameter file whose class key holds the given value.
    void WriteParams(const std::string& file, datakit::TpoNode classValue, datakit::Endian endian) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", std::move(classValue));
        writer.Add(u"speed", datakit::TpoNode::Int(42));
        // A failed ASSERT leaves only this helper, so the calling test carries on and then fails
        // where it needs the file.
        ASSERT_TRUE(m_dir.Write(file, writer.Write(endian)));
    }

    testsupport::TempDir m_dir;
    tpk::fs::FileBufferCacheBase m_cache;
};

TEST_F(SceneCreationTest, FirstFactoryOfANameWinsAndNamesAreCaseSensitive) {
    std::vector<int> made;
    m_system->RegisterFactory(tpk::ut::MakeShared<NamedFactory>(u"Ant", 1, made));
    m_system->RegisterFactory(tpk::ut::MakeShared<NamedFactory>(u"Ant", 2, made));
    m_system->RegisterFactory(tpk::ut::MakeShared<NamedFactory>(u"ant", 3, made));
    m_system->RegisterFactory(tpk::ut::MakeShared<NamedFactory>(u"AntHill", 4, made));
    struct Case {
        const char16_t* name;
        int id;
    };
    // Id 2 is absent because the first factory registered as Ant keeps answering. AntHill gives 4,
    // so names are compared whole and not by prefix.
    const Case kCases[] = {{u"Ant", 1}, {u"ant", 3}, {u"AntHill", 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.name));
        SceneObject::InitParamBase param;
        ASSERT_NE(m_system->CreateSceneObject(nullptr, m_system->GetSceneObjectFactory(c.name), param), nullptr);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back(), c.id);
        EXPECT_EQ(param.selfHolder, nullptr);
    }
    testsupport::TraceCapture trace;
    EXPECT_EQ(m_system->GetSceneObjectFactory(u"ANT"), nullptr);
    EXPECT_TRUE(trace.Contains("xgs::game::System::GetSceneObjectFactory( not found. : ANT)"));
}

TEST_F(SceneCreationTest, CreatedObjectsGoLiveAtTheNextStepOnly) {
    m_system->BeginScene();
    SceneObject* object = Create("a");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(m_system->LiveObjects().empty());
    EXPECT_EQ(m_system->PendingCount(), 1u);
    // A step of zero updates is enough to move pending objects to the live list.
    m_system->Step(0);
    ASSERT_EQ(m_system->LiveObjects().size(), 1u);
    EXPECT_EQ(m_system->LiveObjects()[0], object);
}

TEST_F(SceneCreationTest, ObjectsLiveInTheCrowdHeapAndGoBackToIt) {
    pal::physics::PhysicsHeap& heap = pal::physics::PhysicsHeap::Objects();
    // Counts are compared with this starting value, not with zero, because the heap is reached
    // through a shared accessor and may already hold other blocks.
    const size_t before = heap.GetStats().liveBlocks;
    m_system->BeginScene();
    SceneObject* object = Create("a");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(heap.Owns(object));
    EXPECT_EQ(heap.GetStats().liveBlocks, before + 1);
    m_system->Step(0);
    object->Remove();
    m_system->Step(1);
    m_system->EndScene();
    EXPECT_EQ(heap.GetStats().liveBlocks, before);
    // An over-aligned class keeps its alignment, from the slabs and beyond.
    for (size_t alignment : {32u, 64u, 128u})
        for (size_t size : {40u, 700u, 3000u}) {
            // Calling the operators directly allows sizes and alignments that no test class has.
            // Forty bytes at 128 shows that alignment cannot be derived from the size alone.
            // Filling the block touches its whole length, and the delete must name the same
            // alignment as the new.
            void* p = SceneObject::operator new(size, std::align_val_t(alignment));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << size << " at " << alignment;
            std::memset(p, 0x5a, size);
            SceneObject::operator delete(p, std::align_val_t(alignment));
        }
    EXPECT_EQ(heap.GetStats().liveBlocks, before);
}

TEST_F(SceneCreationTest, ObjectRemovedInItsConstructorNeverGoesLive) {
    bool destroyed = false;
    TestObject::InitParam param;
    param.log = &m_log;
    param.removeInConstructor = true;
    param.destroyed = &destroyed;
    m_system->BeginScene();
    // Creation returns null because the object asked to be removed while it was being built, so
    // the caller never gets a pointer to it. The object may still wait for a step before it is
    // destroyed, so the destroyed flag has to stay in scope until then.
    EXPECT_EQ(m_system->CreateSceneObject(nullptr, Factory(), param), nullptr);
    EXPECT_EQ(m_log.Count("obj.remove"), 1u);
    m_system->Step(1);
    EXPECT_TRUE(m_system->LiveObjects().empty());
    EXPECT_TRUE(destroyed);
}

TEST_F(SceneCreationTest, ParameterFilesInEitherByteOrderCreateTheNamedClass) {
    // Called for its side effect: it registers the TestObject factory, which the class name in the
    // files is looked up against.
    Factory();
    struct Case {
        const char* name;
        const char* file;  // keys are upper-cased on the way to the disk
        const char16_t* path;
        datakit::Endian endian;
    };
    const Case kCases[] = {
        {"little", "OBJECT/LITTLE.TPO", u"app:/object/little.tpo", datakit::Endian::Little},
        {"big", "OBJECT/BIG.TPO", u"app:/object/big.tpo", datakit::Endian::Big},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteParams(c.file, datakit::TpoNode::String(u"TestObject"), c.endian);
        TestObject::InitParam param;
        param.log = &m_log;
        SceneObject* object = m_system->CreateSceneObjectFromParameters(nullptr, c.path, param);
        ASSERT_NE(object, nullptr);
        // The cast proves that the name in the file chose the class, since a plain SceneObject
        // would fail it.
        EXPECT_NE(dynamic_cast<TestObject*>(object), nullptr);
        EXPECT_TRUE(object->GetSource().IsValid());
        EXPECT_EQ(object->GetParameterDocument().GetInt(u"speed"), 42);
        // The object now reaches its file and document by itself, and the record must come back
        // with both pointers null.
        EXPECT_EQ(param.source, nullptr);
        EXPECT_EQ(param.params, nullptr);
    }
    EXPECT_EQ(m_system->PendingCount(), 2u);
}

TEST_F(SceneCreationTest, ObjectFromAFileRunsItsPassesAndLetsTheFileGoWhenDestroyed) {
    Factory();
    WriteParams("ANT.TPO", datakit::TpoNode::String(u"TestObject"), datakit::Endian::Big);
    bool destroyed = false;
    TestObject::InitParam param;
    param.log = &m_log;
    param.name = "ant";
    // Just these two passes are requested, and both are counted below.
    param.flags = SceneObject::UpdateFlags::PreUpdate | SceneObject::UpdateFlags::AiUpdate;
    param.destroyed = &destroyed;
    m_system->BeginScene();
    SceneObject* ant = m_system->CreateSceneObjectFromParameters(nullptr, u"app:/ant.tpo", param);
    ASSERT_NE(ant, nullptr);
    const tpk::fs::PathKey key(u"app:/ant.tpo");
    // The living object accounts for the one reference that holds the file in the cache.
    EXPECT_EQ(m_cache.ReferenceCount(key), 1);
    // Three updates a frame for 34 frames gives 34 * 3 = 102 calls of each pass.
    for (int frame = 0; frame < 34; ++frame) m_system->Step(3);
    EXPECT_EQ(m_log.Count("ant.pre"), 102u);
    EXPECT_EQ(m_log.Count("ant.ai"), 102u);
    ant->Remove();
    // The removed object must not run in this update, so its count stays at 102. Destroying it
    // drops the file's last reference.
    m_system->Step(1);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m_log.Count("ant.pre"), 102u);
    EXPECT_EQ(m_cache.ReferenceCount(key), 0);
}

TEST_F(SceneCreationTest, BadParameterFilesCreateNothing) {
    Factory();
    datakit::TpoWriter noKey;
    noKey.Add(u"speed", datakit::TpoNode::Int(1));
    ASSERT_TRUE(m_dir.Write("NOKEY.TPO", noKey.Write(datakit::Endian::Little)));
    ASSERT_TRUE(m_dir.Write("JUNK.TPO", std::string(64, 'x')));
    WriteParams("INT.TPO", datakit::TpoNode::Int(64), datakit::Endian::Little);
    WriteParams("UNKNOWN.TPO", datakit::TpoNode::String(u"Nobody"), datakit::Endian::Big);
    struct Case {
        const char* name;
        const char16_t* path;
        const char* trace;  // null: no line from the creation
    };
    // The files fail at different stages: opening, finding the class key, parsing, checking the
    // key's type and looking up the factory.
    const Case kCases[] = {
        {"missing file", u"app:/none.tpo", nullptr},
        {"no class key", u"app:/nokey.tpo", nullptr},
        {"not a parameter file", u"app:/junk.tpo", "invalid TPO data"},
        {"class key not a string", u"app:/int.tpo", "xgs_scene_object_class is not a string"},
        {"unregistered class", u"app:/unknown.tpo", "GetSceneObjectFactory( not found. : Nobody)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        TestObject::InitParam param;
        EXPECT_EQ(m_system->CreateSceneObjectFromParameters(nullptr, c.path, param), nullptr);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
    EXPECT_EQ(m_system->PendingCount(), 0u);
}

// A plain base record lacks the fields that TestObject's own record adds, so the factory must
// check the type before using it as one.
TEST_F(SceneCreationTest, FactoryRefusesARecordOfTheWrongType) {
    SceneObject::InitParamBase plain;
    testsupport::TraceCapture trace;
    EXPECT_EQ(m_system->CreateSceneObject(nullptr, Factory(), plain), nullptr);
    EXPECT_TRUE(trace.Contains("creation record of the wrong type"));
    EXPECT_EQ(m_system->PendingCount(), 0u);
}

}  // namespace
}  // namespace scenetest
