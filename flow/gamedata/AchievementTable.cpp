/*
 * Builds achievement conditions from a parameter document, tests them when a variable changes, and
 * moves the state to and from a fixed save image. Load reads the variables first, since each event
 * row refers to one by name and takes its type from it. A variable lists its achievements by
 * index, so both containers are filled and cleared together. Values and thresholds travel as
 * 32-bit patterns, and the variable's kind decides whether they are read as int or float.
 */
#include "flow/gamedata/AchievementTable.h"

#include <cmath>
#include <cstring>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/store/AchievementUtility.h"

namespace {

// The position in this list is the operator number that Load stores, Compare switches on and
// DumpLog prints, so the three change together.
constexpr const char16_t* kOperatorTexts[] = {u"==", u"!=", u">", u"<", u">=", u"<="};
// The image starts with 200 unlocked bytes, one per achievement, followed by 200 values of 4
// bytes: 200 + 4 * 200 = 1000, which is kImageSize. A change to kMaxEntries moves this offset too.
constexpr int32_t kValueOffset = 200;

// Takes the number's bits without converting between int and float. The number in the file
// therefore has to be written in the type of its variable: an int 1 read for a FLOAT variable
// would be the pattern 0x00000001, not 1.0. Null and other value types give 0.
uint32_t RawBits(const tpk::TpoValue* value) {
    if (!value || !(value->Is(tpk::TpoValueType::Int) || value->Is(tpk::TpoValueType::Float))) return 0;
    return static_cast<uint32_t>(value->value);
}

const char16_t* Text(const tpk::TpoValue* entry, int32_t index) {
    const tpk::TpoValue* value = entry ? entry->GetElement(index) : nullptr;
    const char16_t* text = value ? value->GetString() : nullptr;
    return text ? text : u"";
}

std::u16string UpperAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

template <typename T>
bool Compare(int32_t op, T value, T threshold) {
    switch (op) {
    case 0: return value == threshold;
    case 1: return value != threshold;
    case 2: return value > threshold;
    case 3: return value < threshold;
    case 4: return value >= threshold;
    case 5: return value <= threshold;
    default: return false;
    }
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

// Bits and SetBits copy the float's pattern instead of converting it, so a value written to the
// image and read back is the same to the last bit: 1.0f travels as 0x3F800000.
uint32_t AchievementVariableEntry::Bits() const {
    if (kind == 1) {
        uint32_t bits;
        std::memcpy(&bits, &floatValue, 4);
        return bits;
    }
    return static_cast<uint32_t>(intValue);
}

void AchievementVariableEntry::SetBits(uint32_t bits) {
    if (kind == 1) {
        floatValue = FloatOf(bits);
    } else {
        intValue = static_cast<int32_t>(bits);
    }
}

bool CompareAchievementInt(int32_t op, int32_t value, int32_t threshold) { return Compare(op, value, threshold); }
bool CompareAchievementFloat(int32_t op, float value, float threshold) { return Compare(op, value, threshold); }

bool AchievementTable::Load(const char16_t* path) {
    Clear();
    if (!path || !tpk::fs::FileExists(tpk::fs::PathKey(path).Text())) {
        tpk::DebugPrint(u"File not found[%ls]\n", path ? path : u"");
        return false;
    }
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(path)) || file.Size() == 0) {
        tpk::DebugPrint(u"%ls 実績TPOファイルの読み込み失敗", path);
        return false;
    }
    // The document converts the blob in place: work on a copy of the cached bytes.
    std::vector<uint32_t> blob((static_cast<size_t>(file.Size()) + 3) / 4);
    // The buffer's word count is rounded up, so a 10-byte file gets 3 words and the copy fits; the
    // spare bytes stay zero. Attach is still given the true size.
    std::memcpy(blob.data(), file.Data(), static_cast<size_t>(file.Size()));
    tpk::TpoDocument document;
    if (!document.Attach(blob.data(), static_cast<size_t>(file.Size()))) {
        tpk::DebugPrint("invalid TPO data : %X", blob.empty() ? 0u : blob[0]);
        return false;
    }
    const tpk::TpoValue* variables = document.FindValue(u"AchievementVariable");
    const int32_t variableCount = variables ? variables->GetArrayCount() : 0;
    bool complete = true;
    for (int32_t i = 0; i < variableCount && complete; ++i) {
        const tpk::TpoValue* entry = variables->GetElement(i);
        const std::u16string name = Text(entry, 0);
        const std::u16string type = UpperAscii(Text(entry, 1));
        if (type != u"INT" && type != u"FLOAT") {
            tpk::DebugPrint(u"Unknown Achievement Variable Type [%ls]\n", Text(entry, 1));
            complete = false;
            break;
        }
        // Only a new name takes a place in the image. A repeated name passes even at 200
        // variables, and its later row replaces the type and value of the earlier one.
        if (!m_variables.count(name) && static_cast<int32_t>(m_variables.size()) >= kMaxEntries) {
            tpk::DebugPrint(u"Achievement variable [%ls] beyond the %d the save image holds\n", name.c_str(),
                            kMaxEntries);
            complete = false;
            break;
        }
        AchievementVariableEntry& variable = m_variables[name];
        variable.kind = type == u"INT" ? 0 : 1;
        variable.SetBits(RawBits(entry ? entry->GetElement(2) : nullptr));
    }
    // Numbered after the loop because a name inserted later could sort before the others: "B" then
    // "A" end as B = 1, A = 0. This runs before the early return, so the variables kept from an
    // incomplete file have their image positions as well. Adding or renaming a variable shifts the
    // positions that older images were written with.
    int32_t ordinal = 0;
    for (auto& [name, variable] : m_variables) variable.ordinal = ordinal++;
    if (!complete) return false;

    const tpk::TpoValue* events = document.FindValue(u"AchievementEvent");
    const int32_t eventCount = events ? events->GetArrayCount() : 0;
    for (int32_t i = 0; i < eventCount; ++i) {
        const tpk::TpoValue* entry = events->GetElement(i);
        const char16_t* variableName = Text(entry, 2);
        auto found = m_variables.find(variableName);
        if (found == m_variables.end()) {
            tpk::DebugPrint(u"Not Found Achievement Variable Name [%ls]\n", variableName);
            return false;
        }
        const std::u16string opText = Text(entry, 3);
        int32_t op = -1;
        for (int32_t k = 0; k < 6; ++k) {
            if (opText == kOperatorTexts[k]) op = k;
        }
        if (op < 0) {
            tpk::DebugPrint(u"Unknown Achievement Operator [%ls]\n", opText.c_str());
            return false;
        }
        AchievementVariableEntry& variable = found->second;
        if (variable.kind != 0 && variable.kind != 1) {
            tpk::DebugPrint(u"Unknown Achievement Variable Type :%ls\n", variableName);
            return false;
        }
        if (static_cast<int32_t>(m_achievements.size()) >= kMaxEntries) {
            tpk::DebugPrint(u"Achievement [%ls] beyond the %d the save image holds\n", Text(entry, 1), kMaxEntries);
            return false;
        }
        // The size before push_back is the index the new achievement gets. It is recorded after
        // the last check that can fail, so no variable refers to an achievement that was not
        // added.
        variable.dependents.push_back(m_achievements.size());
        AchievementEntry achievement;
        achievement.id = entry && entry->GetElement(0) ? entry->GetElement(0)->GetInt() : 0;
        achievement.name = Text(entry, 1);
        achievement.op = op;
        achievement.type = variable.kind;
        // Stored as raw bits; the type copied from the variable above tells how to read them.
        achievement.threshold = RawBits(entry ? entry->GetElement(4) : nullptr);
        m_achievements.push_back(std::move(achievement));
    }
    return true;
}

void AchievementTable::Clear() {
    m_achievements.clear();
    m_variables.clear();
}

AchievementVariableEntry* AchievementTable::FindVariable(const char16_t* name) {
    if (!name) return nullptr;
    auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : &found->second;
}

// Runs after a variable was changed. The condition is tested against the current value only, and
// an achievement once marked stays marked even if the value later falls back, until Restore or a
// reload.
void AchievementTable::CheckVariable(AchievementVariableEntry& variable) {
    for (uint64_t index : variable.dependents) {
        if (index >= m_achievements.size()) continue;
        AchievementEntry& achievement = m_achievements[index];
        if (achievement.unlocked) continue;
        bool match = false;
        if (variable.kind == 0) {
            match = CompareAchievementInt(achievement.op, variable.intValue, static_cast<int32_t>(achievement.threshold));
        } else if (variable.kind == 1) {
            match = CompareAchievementFloat(achievement.op, variable.floatValue, FloatOf(achievement.threshold));
        }
        if (!match) continue;
        tpk::DebugPrint(u"Unlock Achievement Request (%ls)\n", achievement.name.c_str());
        // Set before the request, so a second check does not send it again, and whatever the
        // service writes through the pointer afterwards is not overwritten here.
        achievement.unlocked = 1;
        const std::string name = tpk::ut::ch::Utf16ToUtf8(achievement.name);
        if (AchievementUtility* service = AchievementUtility::GetInstance())
            service->UnlockTrophy(name.c_str(), &achievement.unlocked);
    }
}

// The image is zeroed first, so places without an achievement or variable hold 0 and not old
// memory. Achievements go by list index, variables by ordinal: ordinal 3 is written at 200 + 12 =
// 212, the last one, 199, at 996 to 999.
void AchievementTable::Store(uint8_t* image) const {
    std::memset(image, 0, kImageSize);
    for (size_t i = 0; i < m_achievements.size() && i < static_cast<size_t>(kMaxEntries); ++i)
        image[i] = m_achievements[i].unlocked;
    for (const auto& [name, variable] : m_variables) {
        if (variable.ordinal < 0 || variable.ordinal >= kMaxEntries) continue;
        const uint32_t bits = variable.Bits();
        std::memcpy(image + kValueOffset + 4 * variable.ordinal, &bits, 4);
    }
}

// Reads back the values only. With the flags cleared, the next CheckVariable of a variable whose
// condition holds sends its request again. Values are found by ordinal, so the image has to come
// from a table with the same variable names.
void AchievementTable::Restore(const uint8_t* image) {
    for (AchievementEntry& achievement : m_achievements) achievement.unlocked = 0;
    for (auto& [name, variable] : m_variables) {
        if (variable.ordinal < 0 || variable.ordinal >= kMaxEntries) continue;
        uint32_t bits;
        std::memcpy(&bits, image + kValueOffset + 4 * variable.ordinal, 4);
        variable.SetBits(bits);
    }
}

// An achievement does not know its variable, so the owner is searched through the dependents
// lists. Without an owner the value shows as -1 for an int and as NaN for a float.
void AchievementTable::DumpLog() const {
    for (size_t i = 0; i < m_achievements.size(); ++i) {
        const AchievementEntry& achievement = m_achievements[i];
        const AchievementVariableEntry* owner = nullptr;
        for (const auto& [name, variable] : m_variables) {
            for (uint64_t index : variable.dependents) {
                if (index == i) owner = &variable;
            }
        }
        const uint32_t value = owner ? owner->Bits() : 0xFFFFFFFFu;
        const char16_t* op = achievement.op >= 0 && achievement.op < 6 ? kOperatorTexts[achievement.op] : u"";
        const char16_t* state = achievement.unlocked ? u"Unlock" : u"Lock";
        if (achievement.type == 1) {
            tpk::DebugPrint(u"%ls %.2f %ls %.2f %ls\n", achievement.name.c_str(), static_cast<double>(FloatOf(value)),
                            op, static_cast<double>(FloatOf(achievement.threshold)), state);
        } else {
            tpk::DebugPrint(u"%ls %d %ls %d %ls\n", achievement.name.c_str(), static_cast<int32_t>(value), op,
                            static_cast<int32_t>(achievement.threshold), state);
        }
    }
}

// The pointer leads into m_achievements and is good until the table is loaded again, cleared or
// destroyed; a caller that waits longer has to look the name up anew.
uint8_t* AchievementTable::FindUnlockFlag(const std::string& utf8Name) {
    const std::u16string name = tpk::ut::ch::Utf8ToUtf16(utf8Name);
    for (AchievementEntry& achievement : m_achievements) {
        if (achievement.name == name) return &achievement.unlocked;
    }
    return nullptr;
}
