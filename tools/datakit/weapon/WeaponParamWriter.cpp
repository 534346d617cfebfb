/*
 * Keeps an ordered list of key and value pairs that starts out filled with defaults and is turned
 * into a blob only on request. The constructor fills it through Set, callers adjust it through Set
 * and Remove, and Write copies it into a fresh TpoWriter. Since Write changes nothing here, one
 * description can be written several times with different classes or byte orders.
 */
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace datakit {

WeaponParamWriter::WeaponParamWriter() {
    // Short helpers that keep the table below readable; each yields a node whose kind is stored in
    // the file, so i(0) and f(0) are different entries.
    auto s = [](const char16_t* text) { return TpoNode::String(text); };
    auto i = TpoNode::Int;
    auto f = TpoNode::Float;
    auto a = [](std::vector<TpoNode> v) { return TpoNode::Array(std::move(v)); };
    Set(u"animation_model", i(0));
    Set(u"ModelConstraint", a({s(u"")}));
    Set(u"BaseAnimation", s(u""));
    Set(u"WeaponIcon", s(u"icon"));
    Set(u"AngleAdjust", f(0));
    Set(u"Range", f(100));
    Set(u"use_underground", i(1));
    Set(u"FireCondition", i(0));
    Set(u"AmmoCount", i(10));
    Set(u"AmmoOwnerMove", f(0.5f));
    Set(u"ReloadType", i(0));
    Set(u"ReloadTime", i(60));
    Set(u"EnergyChargeRequire", f(0));
    Set(u"name", a({s(u"Rifle"), s(u"Gewehr"), s(u"Fusil")}));
    Set(u"FireType", i(0));
    Set(u"FireSpreadType", i(0));
    Set(u"FireSpreadWidth", f(0));
    Set(u"FireCount", i(1));
    Set(u"FireInterval", i(10));
    Set(u"FireBurstCount", i(1));
    Set(u"FireBurstInterval", i(0));
    Set(u"FireAccuracy", f(0));
    Set(u"FireRecoil", f(0.25f));
    // An empty array keeps the key present, with an element count of 0; Remove is what makes a key
    // absent.
    Set(u"FireSe", a({}));
    Set(u"FireLoadSe", a({}));
    Set(u"SecondaryFire_Type", i(0));
    Set(u"LockonType", i(0));
    Set(u"LockonTargetType", i(0));
    Set(u"Lockon_DistributionType", i(0));
    Set(u"Lockon_AutoTimeOut", i(0));
    Set(u"Lockon_FireEndToClear", i(0));
    Set(u"LockonAngle", a({f(0.1f), f(0.1f)}));
    Set(u"LockonRange", f(100));
    Set(u"LockonTime", i(60));
    Set(u"LockonFailedTime", i(10));
    Set(u"LockonHoldTime", i(300));
    Set(u"AmmoClass", s(u"RecordingBullet"));
    Set(u"AmmoSpeed", f(4));
    Set(u"AmmoGravityFactor", f(0));
    Set(u"AmmoAlive", i(90));
    Set(u"AmmoDamage", f(12));
    Set(u"AmmoExplosion", f(0));
    Set(u"AmmoIsPenetration", i(0));
    Set(u"AmmoSize", f(0.5f));
    Set(u"AmmoHitSizeAdjust", f(1));
    Set(u"AmmoHitImpulseAdjust", f(1));
    Set(u"AmmoColor", a({f(1), f(0.5f), f(0.25f), f(1)}));
    Set(u"AmmoHitSe", a({}));
    Set(u"MuzzleFlash", s(u""));
    Set(u"ShellCase", a({s(u""), s(u""), a({})}));
    Set(u"ShellCaseDischargeSe", a({}));
    Set(u"ChangeAnimation", s(u""));
    Set(u"ReloadAnimation", s(u""));
    Set(u"AimAnimation", s(u""));
    Set(u"Ammo_EquipVoice", a({}));
    Set(u"ReloadInit", f(1));
}

// Searches linearly and replaces in place, so a key occurs once and keeps its position: setting
// AmmoCount to 30 overwrites the default 10 without moving it. Returns the object so that calls
// can be chained.
WeaponParamWriter& WeaponParamWriter::Set(const std::u16string& key, TpoNode value) {
    for (auto& entry : m_values) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    m_values.emplace_back(key, std::move(value));
    return *this;
}

WeaponParamWriter& WeaponParamWriter::Remove(const std::u16string& key) {
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must stop here; one match is enough
            // because Set keeps keys unique. An unknown key changes nothing.
            m_values.erase(it);
            break;
        }
    }
    return *this;
}

std::vector<uint8_t> WeaponParamWriter::Write(const std::u16string& className, Endian endian) const {
    TpoWriter writer;
    // Added first, so the class name is value 0 and the listed keys follow from 1. It is not part
    // of m_values, so Remove cannot drop it.
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    for (const auto& [key, value] : m_values) writer.Add(key, value);
    return writer.Write(endian);
}

}  // namespace datakit
