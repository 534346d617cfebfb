/*
 * Reads the versus map table and turns its rows into the keys, picture names and weather flags
 * that the setup screens show. MapTable::Open must succeed before its accessors yield rows; until
 * then counts are 0 and lookups null. The mode's path and the stored indices come from GameDataMgr
 * at each call, with a default path or index 0 when there is no instance.
 */
#include "ui/screens/VersusCommon.h"

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/model/ModelResource.h"

namespace versus {

namespace {
// Rejects a row that is not an array, so callers may pass the result straight to TpoText.
const tpk::TpoValue* Row(const tpk::TpoValue* list, int32_t index) {
    const tpk::TpoValue* row = list ? list->GetElement(index) : nullptr;
    return row && row->Is(tpk::TpoValueType::Array) ? row : nullptr;
}
int32_t Rows(const tpk::TpoValue* list) {
    return list && list->Is(tpk::TpoValueType::Array) ? list->GetArrayCount() : 0;
}
}  // namespace

bool MapTable::Open(const char16_t* path) {
    // Cleared before the file is touched, because the old pointers belong to the previously opened
    // document and a failed open must not leave them behind.
    m_maps = m_weathers = nullptr;
    if (!m_file.Open(path)) {
        tpk::DebugPrint(u"versus::MapTable( not readable : %ls )\n", path ? path : u"");
        return false;
    }
    m_maps = m_file.document.FindValue(u"MapTable");
    m_weathers = m_file.document.FindValue(u"WeatherTable");
    return true;
}

int32_t MapTable::MapCount() const { return Rows(m_maps); }
int32_t MapTable::WeatherCount() const { return Rows(m_weathers); }
const char16_t* MapTable::MapKey(int32_t map) const { return TpoText(Row(m_maps, map), 0); }
const char16_t* MapTable::WeatherKey(int32_t weather) const { return TpoText(Row(m_weathers, weather), 0); }
const char16_t* MapTable::WeatherSuffix(int32_t weather) const { return TpoText(Row(m_weathers, weather), 1); }

// A null result makes AllowedWeathers flag no weather at all for that map.
const tpk::TpoValue* MapTable::AllowedList(int32_t map) const {
    const tpk::TpoValue* row = Row(m_maps, map);
    const tpk::TpoValue* list = row ? row->GetElement(2) : nullptr;
    return list && list->Is(tpk::TpoValueType::Array) ? list : nullptr;
}

std::u16string ModeMapTablePath() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* path = data ? TpoText(data->GetTable().modeEntry, kModeMapTableValue) : nullptr;
    // An empty path counts as none and also falls back to the default.
    return path && *path ? path : kDefaultMapTable;
}

// With count 8, a stored 7 stays 7 while 8 and -1 become 0. With count 0 the result is still 0, so
// it does not prove that a row exists.
int32_t IndexWithin(int32_t stored, int32_t count) { return stored >= 0 && stored < count ? stored : 0; }

int32_t StoredMap(const MapTable& table) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? IndexWithin(data->Progress().versus[0], table.MapCount()) : 0;
}

int32_t StoredWeather(const MapTable& table) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? IndexWithin(data->Progress().versus[1], table.WeatherCount()) : 0;
}

std::u16string PictureName(int32_t map, const char16_t* suffix) {
    // Map index 0 with suffix "a" gives "vsmap01_a.dds".
    return tpk::FormatWideString(u"vsmap%02d_%ls.dds", map + 1, suffix ? suffix : u"");
}

std::vector<uint8_t> AllowedWeathers(const tpk::TpoValue* weathers, const tpk::TpoValue* allowed) {
    std::vector<uint8_t> flags(static_cast<size_t>(Rows(weathers)), 0);
    // Flags keep the index of the weather row: suffixes a, b, c with allowed c, a give 1, 0, 1. A
    // row without a suffix keeps its place as 0.
    for (int32_t i = 0; i < Rows(weathers); ++i) {
        const char16_t* suffix = TpoText(Row(weathers, i), 1);
        if (!suffix) continue;
        for (int32_t k = 0; k < Rows(allowed); ++k) {
            const char16_t* name = TpoText(allowed, k);
            if (name && std::u16string_view(name) == suffix) {
                flags[static_cast<size_t>(i)] = 1;
                break;
            }
        }
    }
    return flags;
}

bool FindPicture(const tpm::res::ResourceArchive& archive, const std::u16string& name,
                 xgl::gs::TextureFile& texture) {
    // The cast also yields null for a resource of another type, which is then handled like a
    // missing picture.
    auto* found = archive.IsOpen()
                      ? dynamic_cast<tpm::res::TextureResource*>(archive.FindResource(u"Texture", name.c_str()))
                      : nullptr;
    if (!found) {
        tpk::DebugPrint(u"NotFound:%ls\n", name.c_str());
        return false;
    }
    texture = found->texture;
    return true;
}

void PlayVoice(const char* cue) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) {
        sound->PlaySingleVoice(cue);
        return;
    }
    tpk::DebugPrint("PlaySingleVoice->%s ( no sound controller )\n", cue);
}

}  // namespace versus
