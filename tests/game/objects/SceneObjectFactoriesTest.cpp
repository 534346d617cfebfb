// The table of classes created by name: its 135 names in order, exact
// lookups, a second registration that keeps the first factories, the rows
// still unbound, and the table registered at its step of the real start-up.
#include "game/objects/SceneObjectFactories.h"

#include <set>
#include <string>

#include "GameObjectRig.h"
#include "game/objects/GameObjectStartup.h"
#include "tests/framework/app/HeadlessAppFixture.h"

namespace scene_object_factories_test {

using gameobjtest::GameObjectTest;
using xgs::game::SceneObject;

TEST(SceneObjectFactoryTableTest, HoldsTheNamesInRegistrationOrder) {
    const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
    std::set<std::u16string> names;
    for (size_t i = 0; i < kSceneObjectFactoryCount; ++i) names.insert(rows[i].name);
    // A set drops duplicates, so its size equals the row count only if no name occurs twice.
    EXPECT_EQ(names.size(), kSceneObjectFactoryCount);
    struct Case {
        // Counted from 1, so the lookup below subtracts one.
        size_t position;
        const char16_t* name;
    };
    // The first and last row of each family and the two names that differ
    // from their class.
    const Case kCases[] = {
        {1, u"AssultSoldier"},        {5, u"People"},
        {6, u"Weapon_BasicShoot"},    {19, u"Weapon_VehicleRailGun"},
        {20, u"SolidBullet01"},       {36, u"ShockWaveBullet02Exp"},
        {52, u"DecoyBulletHit01"},    {54, u"SentryGunBullet_Open01"},
        {58, u"ClusterBullet01"},     {59, u"ShellCase_RB"},
        {66, u"TestMuzzleFlash"},     {67, u"GiantBee"},
        {69, u"GiantAnt"},            {71, u"SpiderNet"},
        {72, u"Ufo10"},               {74, u"UfoRobo"},
        {75, u"AlienTrailer"},        {91, u"VuvedoFootParts_Toe"},
        {92, u"UfoCarrier301"},       {110, u"UfoMother401_GunBattery_PlasmaCannon"},
        {111, u"AntHill"},            {112, u"BigNest"},
        {115, u"Monster501"},         {116, u"VehicleHelicopter302"},
        {128, u"VehicleRescueTank"},  {129, u"Transporter"},
        {135, u"DemoAirStrike"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(std::u16string(rows[c.position - 1].name), c.name);
    }
    // Near misses that must not be rows: ShockWaveBullet02Exp is in the table at position 36,
    // while ShockWaveBullet02 is not.
    for (const char16_t* absent : {u"UfoSmall401", u"DecoyBody01", u"ShockWaveBullet02", u"InsectBase"})
        EXPECT_EQ(names.count(absent), 0u);
}

// A factory whose objects are never made; it counts how many of its kind live.
class CountingFactory : public SceneObject::FactoryBase {
public:
    // Counting up here and down in the destructor lets a test see whether a refused factory was
    // really destroyed, which the lookup alone could not tell.
    explicit CountingFactory(const char16_t* name) : m_name(name) { ++s_alive; }
    ~CountingFactory() override { --s_alive; }
    const char16_t* GetName() const override { return m_name; }
    void Create(SceneObject::InitParamBase&) override {}
    // Shared by all instances. The exact counts in the registration test hold because no other
    // test here makes a CountingFactory.
    static inline int s_alive = 0;

private:
    // Only the pointer is kept, so the name must outlive the factory; the string literals in the
    // rows do.
    const char16_t* m_name;
};

// Has the shape a row's make pointer needs: it takes the name and returns the new factory as its
// base class.
template <typename F>
tpk::ut::SmartPtr<SceneObject::FactoryBase> MakeCounting(const char16_t* name) {
    return tpk::ut::MakeShared<F>(name);
}

class SceneObjectFactoriesTest : public GameObjectTest {};

TEST_F(SceneObjectFactoriesTest, RegisteringAgainKeepsTheFirstFactoriesAndDestroysTheNew) {
    // The row without a make function sits between two bound ones, so registration has to step
    // over it and carry on: three rows give a result of 2.
    const SceneObjectFactoryRow rows[] = {
        {u"First", &MakeCounting<CountingFactory>},
        {u"Unbound", nullptr},
        {u"Second", &MakeCounting<CountingFactory>},
    };
    EXPECT_EQ(RegisterSceneObjectFactoryRows(*m_system, rows, 3), 2u);
    EXPECT_EQ(CountingFactory::s_alive, 2);
    SceneObject::FactoryBase* first = m_system->GetSceneObjectFactory(u"First");
    SceneObject::FactoryBase* second = m_system->GetSceneObjectFactory(u"Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_system->GetSceneObjectFactory(u"Unbound"), nullptr);

    // The result counts bound rows, not newly accepted ones, so it is 2 again. The second pair is
    // made and then destroyed, which brings s_alive back to 2.
    EXPECT_EQ(RegisterSceneObjectFactoryRows(*m_system, rows, 3), 2u);
    EXPECT_EQ(CountingFactory::s_alive, 2);
    // Comparing addresses shows that the first factory was kept, not replaced by an equal one.
    EXPECT_EQ(m_system->GetSceneObjectFactory(u"First"), first);
    EXPECT_EQ(m_system->GetSceneObjectFactory(u"Second"), second);
}

TEST_F(SceneObjectFactoriesTest, BoundRowsAreFoundByTheirExactNameOnlyAndUnboundRowsNotAtAll) {
    // The capture has to be open before registration, since the summary line is traced during that
    // call.
    testsupport::TraceCapture trace;
    const size_t bound = RegisterSceneObjectFactories(*m_system);
    const std::vector<const char16_t*> unbound = UnboundSceneObjectFactoryNames();
    // Holds however many rows are bound, so binding another class needs no change here.
    EXPECT_EQ(bound + unbound.size(), kSceneObjectFactoryCount);
    if (!unbound.empty()) {
        EXPECT_TRUE(trace.Contains("RegisterSceneObjectFactories : " + std::to_string(unbound.size()) + " of 135"));
    }
    // Stored as strings so that names are compared by their text and not by the address of a
    // literal.
    const std::set<std::u16string> unboundSet(unbound.begin(), unbound.end());
    const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
    for (size_t i = 0; i < kSceneObjectFactoryCount; ++i) {
        const std::u16string name = rows[i].name;
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(name));
        SceneObject::FactoryBase* factory = m_system->GetSceneObjectFactory(name.c_str());
        if (unboundSet.count(name)) {
            EXPECT_EQ(factory, nullptr);
            continue;
        }
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(std::u16string(factory->GetName()), name);
        std::u16string lower = name;
        // Lowers the letters A to Z only. A name without a capital would come out unchanged, be
        // found, and fail the next check.
        for (char16_t& ch : lower) ch = (ch >= u'A' && ch <= u'Z') ? char16_t(ch - u'A' + u'a') : ch;
        EXPECT_EQ(m_system->GetSceneObjectFactory(lower.c_str()), nullptr);
        // The added space shows that the lookup neither trims its input nor accepts a name that
        // merely begins with a known one.
        EXPECT_EQ(m_system->GetSceneObjectFactory((name + u" ").c_str()), nullptr);
    }
}

// Checks the registration as the application performs it, where the other tests call it directly.
// InstallGameObjects has to run before the test body constructs the Application, because the
// constructor already runs the start-up. Teardown undoes the two steps in reverse order.
class SceneObjectFactoriesStartupTest : public testsupport::HeadlessAppFixture {
protected:
    void SetUp() override {
        HeadlessAppFixture::SetUp();
        InstallGameObjects();
    }
    void TearDown() override {
        UninstallGameObjects();
        HeadlessAppFixture::TearDown();
    }
};

TEST_F(SceneObjectFactoriesStartupTest, TheTableIsRegisteredAtItsStartupStep) {
    testsupport::TraceCapture trace;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    const std::vector<const char16_t*> unbound = UnboundSceneObjectFactoryNames();
    // With no row bound there would be nothing to look up, so the loop is skipped and only the
    // trace check below remains.
    if (unbound.size() < kSceneObjectFactoryCount) {
        for (size_t i = 0; i < kSceneObjectFactoryCount; ++i) {
            const SceneObjectFactoryRow& row = SceneObjectFactoryTable()[i];
            if (row.make) {
                EXPECT_NE(xgs::game::System::GetInstance()->GetSceneObjectFactory(row.name), nullptr);
            }
        }
    }
    // Tests both directions: the summary line must appear when rows are unbound and must be absent
    // when none are.
    EXPECT_EQ(trace.Contains("RegisterSceneObjectFactories : "), !unbound.empty());
}

}  // namespace scene_object_factories_test

namespace scene_object_factories_test {

// A class whose own record adds a field with a default.
class RecordKeeper : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {
        // The unusual default shows where a value came from: 7 means the factory built this record
        // itself, anything else that the caller's record was used.
        int32_t extra = 7;
    };
    explicit RecordKeeper(InitParam& param) : GameObjectBase(param), extra(param.extra) {}
    int32_t extra;
};

// A plain InitParamBase has no extra field, yet RecordKeeper's constructor needs its own
// InitParam. The factory therefore has to supply a full record when handed a plain one, and must
// pass on a record that already has the right type.
TEST_F(SceneObjectFactoriesTest, ATableFactoryTakesThePlainRecordThatSpawnersAndFilesHand) {
    m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<RecordKeeper>>(u"RecordKeeper"));
    SceneObject::FactoryBase* factory = m_system->GetSceneObjectFactory(u"RecordKeeper");
    ASSERT_NE(factory, nullptr);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // Row 3 of the matrix is the position, so the object should report x = 4 even though the plain
    // record says nothing about it.
    world.SetRow(3, {4.0f, 0.0f, 0.0f, 1.0f});
    SceneObject::InitParamBase plain;
    auto* fromPlain = dynamic_cast<RecordKeeper*>(m_system->CreateSceneObject(&world, factory, plain));
    ASSERT_NE(fromPlain, nullptr);
    EXPECT_EQ(fromPlain->extra, 7);
    EXPECT_FLOAT_EQ(fromPlain->GetPosition().x, 4.0f);
    RecordKeeper::InitParam own;
    own.extra = 3;
    auto* fromOwn = dynamic_cast<RecordKeeper*>(m_system->CreateSceneObject(&world, factory, own));
    ASSERT_NE(fromOwn, nullptr);
    // The caller's 3 survives, so the factory did not swap in a fresh record with the default 7.
    EXPECT_EQ(fromOwn->extra, 3);
    testsupport::TraceCapture trace;
    // Calling Create directly bypasses CreateSceneObject. The expected outcome is a trace line
    // that names the class.
    factory->Create(plain);  // no self holder
    EXPECT_TRUE(trace.Contains("RecordKeeper"));
}

}  // namespace scene_object_factories_test
