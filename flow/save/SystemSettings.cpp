/*
 * Fills, loads, repairs and saves the 80-byte settings record. A load queues a save job, blocks on
 * its event and passes the job's code and payload to ApplyLoaded, which copies the bytes, upgrades
 * other versions and replaces unusable values with those held before. The record therefore has to
 * hold sound values, as SetDefaults gives, before a load. A one-slot hand-over in file-scope
 * variables lets a second record use the first one's read without another job. Saving writes the
 * record GameDataMgr holds.
 */
#include "flow/save/SystemSettings.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "platform/store/Store.h"

void SystemSettings::SetDefaults() { SetDefaults(pal::store::GetGameLanguage()); }

void SystemSettings::SetDefaults(std::string_view storeLanguage) {
    // Zeroes unused4 and reserved too, since the record is stored byte for byte.
    std::memset(this, 0, sizeof *this);
    antiAlias = 1;
    shadow = 1;
    fullScreen = 1;
    letterBox = 1;
    textLanguage = 1;
    voiceLanguage = 1;
    version = kVersion;
    mouseSensitivity = 0.5f;
    width = 1920;
    height = 1080;
    textureLevel = 4;
    // strcasecmp needs a terminated string, which a string_view does not promise. A language
    // matching none of the three keeps the English pair set above.
    const std::string language(storeLanguage);
    if (strcasecmp(language.c_str(), "japanese") == 0) {
        textLanguage = 0;
        voiceLanguage = 0;
    } else if (strcasecmp(language.c_str(), "tchinese") == 0) {
        textLanguage = 2;
        voiceLanguage = 1;
    } else if (strcasecmp(language.c_str(), "english") == 0) {
        textLanguage = 1;
        voiceLanguage = 1;
    }
}

namespace {

bool g_handedOn = false;
SystemSettingsRead g_handedOnRead;

}  // namespace

void HandOnSystemSettingsRead(SystemSettingsRead read) {
    g_handedOnRead = std::move(read);
    g_handedOn = true;
}

bool TakeSystemSettingsRead(SystemSettingsRead* read) {
    if (!g_handedOn) return false;
    g_handedOn = false;
    *read = std::move(g_handedOnRead);
    // Moving leaves done and code as they were, so the slot is reset whole.
    g_handedOnRead = {};
    return true;
}

bool SystemSettings::LoadHandedOn() {
    SystemSettingsRead read;
    // A handed-on read that failed is final: its false is returned and no second job is queued.
    if (TakeSystemSettingsRead(&read)) return ApplyLoaded(read.code, read.payload);
    return Load();
}

bool SystemSettings::Load() { return Load(nullptr); }

bool SystemSettings::Load(SystemSettingsRead* read) {
    if (!GenericJobQueue::GetInstance()) {
        tpk::DebugPrint("SystemSettings : no job queue; the settings keep their defaults\n");
        return false;
    }
    SaveLoadHandle job = QueueSaveDataLoad(pal::store::GetUserId(), kFolder, kFile, this, kSize, -1,
                                           &OnSaveDataLoadDone, nullptr, 0);
    if (!job) return false;
    job->doneEvent.Wait();
    // Stands in when the job has no load result; its size, 0 instead of 80, then fails in
    // ApplyLoaded.
    static const std::vector<uint8_t> kNothing;
    const std::vector<uint8_t>& payload = job->loadResult ? job->loadResult->data : kNothing;
    if (read) *read = SystemSettingsRead{true, job->result, payload};
    return ApplyLoaded(job->result, payload);
}

bool SystemSettings::ApplyLoaded(int32_t code, const std::vector<uint8_t>& payload) {
    if (code < 0 || payload.size() != static_cast<size_t>(kSize)) return false;
    const SystemSettings before = *this;
    std::memcpy(this, payload.data(), kSize);
    if (code != 0) return false;
    // Version 2 loses only its texture level, version 1 also its size and letter box, and an
    // unknown version such as 0 or 4 its mouse sensitivity as well. Switches and languages stay as
    // stored.
    if (version != kVersion) {
        if (version == 1) {
            width = 1920;
            height = 1080;
            letterBox = 1;
        } else if (version != 2) {
            mouseSensitivity = 0.5f;
            width = 1920;
            height = 1080;
            letterBox = 1;
        }
        textureLevel = 4;
        version = kVersion;
    }
    // A stored value no code path can use falls back to what the record held.
    bool mended = false;
    auto fallBack = [&mended](auto& field, const auto& old) {
        field = old;
        mended = true;
    };
    if (textLanguage < 0 || textLanguage > 2) fallBack(textLanguage, before.textLanguage);
    if (voiceLanguage < 0 || voiceLanguage > 1) fallBack(voiceLanguage, before.voiceLanguage);
    if (textureLevel < 0 || textureLevel > 4) fallBack(textureLevel, before.textureLevel);
    // The two fall back together, so 1280 x 0 does not leave a stored width beside an earlier
    // height.
    if (width <= 0 || height <= 0) {
        fallBack(width, before.width);
        fallBack(height, before.height);
    }
    // Written as a negation so that NaN, which fails both comparisons, falls back too.
    if (!(mouseSensitivity >= 0.0f && mouseSensitivity <= 1.0f)) fallBack(mouseSensitivity, before.mouseSensitivity);
    if (mended) tpk::DebugPrint("SystemSettings : values out of range in %s replaced\n", kFile);
    return true;
}

SaveSaveHandle SystemSettings::Save(void* context, SaveCompletion done) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) data = GameDataMgr::CreateInstance();
    if (!data) return {};
    return QueueSaveDataSave(pal::store::GetUserId(), kFolder, kFile, &data->Settings(), kSize, -1, done, context, 1);
}

uint32_t SystemSettings::MaxAnisotropy() const {
    // The clamp keeps the shift count valid; level 3 gives 1 << 3 = 8.
    const int32_t level = textureLevel < 0 ? 0 : (textureLevel > 4 ? 4 : textureLevel);
    return 1u << level;
}

void SystemSettings::ApplyToStartup(xgs::StartupSettings& settings) const {
    settings.maxAnisotropy = MaxAnisotropy();
    settings.textureLevel = textureLevel < 0 ? 0 : (textureLevel > 4 ? 4 : textureLevel);
    settings.shadow = shadow;
    settings.mouseSensitivity = mouseSensitivity;
    settings.antiAliasing = antiAlias;
    settings.fullscreen = fullScreen;
    settings.keep16x9 = letterBox;
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // With a 1920 x 1080 desktop, 1280 x 720 is taken, but 1600 x 1200 is refused whole for its
    // height.
    if (width > 0 && height > 0 && w <= settings.width && h <= settings.height) {
        settings.width = w;
        settings.height = h;
    }
}
