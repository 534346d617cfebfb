// UfoMother401_Panel01: the weighted draw of its batteries, their creation
// on the mounting points, and their placement, fire enable, team and
// strength.
#include "game/enemies/motherships/UfoMother401_Panel01.h"

#include <algorithm>
#include <string>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/motherships/UfoMother401_GunBatteryBase.h"

using tpk::mt::Matrix;

namespace {

// A missing row or a row without a second element weighs 0, so it adds nothing to the total in
// DrawParts. Integer weights are converted, because a table may write 3 as well as 3.0.
float RowWeight(const tpk::TpoValue* row) {
    const tpk::TpoValue* weight = row ? row->GetElement(1) : nullptr;
    if (!weight) return 0.0f;
    if (weight->Is(tpk::TpoValueType::Int)) return static_cast<float>(weight->GetInt());
    return weight->GetFloat();
}

}  // namespace

// The base constructor has already built the model and made its own draws on seed1. The batteries
// start again from the unadvanced creation seed, so a change in the number of base draws doesn't
// alter which parts are picked.
UfoMother401_Panel01::UfoMother401_Panel01(xgs::game::SceneObject::InitParamBase& param) : UfoMother401_PanelBase(param) {
    // The base's seed, before its draws: every peer chooses alike.
    uint64_t seed = 0;
    if (const auto* init = dynamic_cast<const InitParam*>(&param))
        seed = static_cast<uint64_t>(static_cast<int64_t>(init->seed));
    CreateBatteries(seed);
}

// The mounts hold weak handles, so clearing them destroys no battery.
UfoMother401_Panel01::~UfoMother401_Panel01() { m_mounts.clear(); }

// Each pick scales a random number to the weight total and subtracts row weights until nothing is
// left. With weights 1 and 3 the total is 4: a draw of 0.5 gives 2, row 0 leaves 1, row 1 leaves
// -2, so row 1 is chosen. If all weights are 0, f starts at 0 and row 0 is taken.
std::vector<int32_t> UfoMother401_Panel01::DrawParts(const tpk::TpoValue* table, uint64_t seed, int32_t mounts) {
    // A negative count would turn into a huge size_t, so it is clamped to an empty result.
    std::vector<int32_t> chosen(static_cast<size_t>(std::max(mounts, 0)), -1);
    const int32_t rows = table ? table->GetArrayCount() : 0;
    if (rows <= 0) return chosen;
    float total = 0.0f;
    for (int32_t i = 0; i < rows; ++i) total += RowWeight(table->GetElement(i));
    uint64_t state = seed;
    for (int32_t& pick : chosen) {
        float f = tpk::mt::RandomFloat(state) * total;
        // Rounding may leave f above 0 after the last row: the last row.
        pick = rows - 1;
        for (int32_t i = 0; i < rows; ++i) {
            f -= RowWeight(table->GetElement(i));
            if (f <= 0.0f) {
                pick = i;
                break;
            }
        }
    }
    return chosen;
}

// Works in three passes: collect the usable locators, draw for all of them at once, then create.
// Creation failures therefore can't shift the draws of later points.
void UfoMother401_Panel01::CreateBatteries(uint64_t seed) {
    partsSeed = seed;
    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::TpoValue* table = document.FindValue(kKeyPartsDefine);
    if (!table) return;
    std::vector<tpm::ModelLocator> points;
    const int32_t items = m_model.GetMabItemCount(0);
    for (int32_t i = 0; i < items; ++i) {
        tpm::ModelLocatorItem item;
        if (!m_model.GetMabItem(&item, 0, i) || !item.name || std::u16string(item.name) != kMountLocator) continue;
        if (!item.locator.IsValid()) {
            tpk::DebugPrint(u"UfoMother401_Panel01( mount without a node : %ls)\n", item.nodeName ? item.nodeName : u"(null)");
            // A locator without a node isn't counted in mountPoints and uses up no draw.
            continue;
        }
        points.push_back(item.locator);
    }
    mountPoints = static_cast<int32_t>(points.size());
    const std::vector<int32_t> chosen = DrawParts(table, seed, mountPoints);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    for (size_t i = 0; i < points.size(); ++i) {
        const tpk::TpoValue* row = table->GetElement(chosen[i]);
        const tpk::TpoValue* file = row ? row->GetElement(0) : nullptr;
        // The draw of this point is already spent, so skipping it leaves the other picks
        // unchanged.
        if (!scene || !file || !file->Is(tpk::TpoValueType::String)) continue;
        Matrix at;
        points[i].GetWorldMatrix(at);
        GameObjectBase::InitParam init;
        xgs::game::SceneObject* made = scene->CreateSceneObjectFromParameters(&at, file->GetString(), init);
        auto* battery = dynamic_cast<UfoMother401_GunBatteryBase*>(made);
        if (!battery) {
            // The point stays empty; the later draws were made already.
            tpk::DebugPrint(u"UfoMother401_Panel01( not a gun battery : %ls)\n", file->GetString());
            // An object of another type was still created in the scene, so it is removed here.
            if (made) made->Remove();
            continue;
        }
        AddRider(battery);
        // Only successful batteries are stored, so an index into m_mounts is not a locator index:
        // with three points and the middle one empty, index 1 is the third point.
        m_mounts.push_back({points[i], tpk::ut::WeakPtr<xgs::game::SceneObject>(battery->LockSelf())});
    }
}

// The strong handle ends with this call, so the returned pointer keeps nothing alive. The loops
// below look the battery up again on each pass instead of storing it.
UfoMother401_GunBatteryBase* UfoMother401_Panel01::Battery(size_t index) const {
    if (index >= m_mounts.size()) return nullptr;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> held = m_mounts[index].battery.Lock();
    return dynamic_cast<UfoMother401_GunBatteryBase*>(held.Get());
}

void UfoMother401_Panel01::Update(const xgs::game::UpdateContext& context) {
    // The base writes the root matrix and updates the node matrices. It has to run first, or the
    // locators below would give the batteries the previous step's placement.
    UfoMother401_PanelBase::Update(context);
    // Release and Destroy drop durability to 0 or less, so this also stops the batteries once the
    // panel is ending.
    fireEnable = docked && armed && durability > 0.0f ? 1 : 0;
    for (size_t i = 0; i < m_mounts.size(); ++i) {
        UfoMother401_GunBatteryBase* battery = Battery(i);
        if (!battery) continue;
        Matrix at;
        m_mounts[i].locator.GetWorldMatrix(at);
        battery->SetPlacement(at);
        battery->fireEnabled = fireEnable;
    }
}

// The register flag is ignored, and the batteries are passed true whatever the caller gave.
bool UfoMother401_Panel01::OnTeamChange(TeamID newTeam, bool) {
    for (size_t i = 0; i < m_mounts.size(); ++i)
        if (UfoMother401_GunBatteryBase* battery = Battery(i)) battery->SetTeam(newTeam, true);
    return false;
}

// Passes on the raw strength, not the durability the panel derived from it. The call made in the
// base constructor doesn't reach this override.
void UfoMother401_Panel01::OnStrengthSet(float strength) {
    for (size_t i = 0; i < m_mounts.size(); ++i)
        if (UfoMother401_GunBatteryBase* battery = Battery(i)) battery->SetStrength(strength);
}

// Called by Release but not by Destroy. The batteries' bodies leave physics at once, while the
// panel's own stay until ActionDissolve begins.
void UfoMother401_Panel01::OnReleased(float) {
    for (size_t i = 0; i < m_mounts.size(); ++i)
        if (UfoMother401_GunBatteryBase* battery = Battery(i)) battery->RemoveRagdollFromWorld();
}
