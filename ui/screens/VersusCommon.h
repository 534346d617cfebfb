#pragma once
// What the versus setup screens share: the versus map table (a parameter
// file with "MapTable" rows {text key, map resource, [allowed weather
// suffixes]} and "WeatherTable" rows {text key, suffix}) read from the path
// the current mode names at its value 10 ("app:/ETC/VersusMap.tpo" when it
// names none), so the menu's description and the map select always read the
// same table; the stored map and weather indices read back within that
// table (0 when outside); the map pictures "vsmap%02d_%ls.dds" of the group
// "Texture" of "app:/Menu/VsMapImage.rab"; the single voice of the menus.
//
// Main thread. The table holds its file open while its rows are read.
#include <cstdint>
#include <string>
#include <vector>

#include "flow/gamedata/GameDataTable.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"

namespace versus {

constexpr const char16_t* kDefaultMapTable = u"app:/ETC/VersusMap.tpo";
constexpr const char16_t* kPictureArchive = u"app:/Menu/VsMapImage.rab";
constexpr const char16_t* kArrowTexture = u"app:/Menu/triangle.dds";
// The mode value that names the map table.
constexpr int32_t kModeMapTableValue = 10;
constexpr const char16_t* kCancelSe = u"キャンセル";

class MapTable {
public:
    // Opens and checks the file (a file of another kind or version is
    // traced "invalid TPO data : %X"); false, and no rows, when it cannot.
    bool Open(const char16_t* path);
    bool IsOpen() const { return m_file.document.IsAttached(); }
    int32_t MapCount() const;
    int32_t WeatherCount() const;
    // Null for a row outside the table or a missing element.
    const char16_t* MapKey(int32_t map) const;
    const char16_t* WeatherKey(int32_t weather) const;
    const char16_t* WeatherSuffix(int32_t weather) const;
    // The "WeatherTable" value and a map row's allowed list (null when absent).
    const tpk::TpoValue* Weathers() const { return m_weathers; }
    const tpk::TpoValue* AllowedList(int32_t map) const;

private:
    TpoFile m_file;
    const tpk::TpoValue* m_maps = nullptr;
    const tpk::TpoValue* m_weathers = nullptr;
};

// The current mode's table path (value 10), else kDefaultMapTable.
std::u16string ModeMapTablePath();
// A stored index inside [0, count), else 0.
int32_t IndexWithin(int32_t stored, int32_t count);
// The stored map and weather (GameDataMgr's versus[0] and versus[1]) read
// against the table: 0 when outside it (or without game data).
int32_t StoredMap(const MapTable& table);
int32_t StoredWeather(const MapTable& table);
// "vsmap%02d_%ls.dds" with map + 1 and the suffix.
std::u16string PictureName(int32_t map, const char16_t* suffix);
// One byte per weather row: 1 when its suffix equals (exactly) one of the
// strings of the allowed list.
std::vector<uint8_t> AllowedWeathers(const tpk::TpoValue* weathers, const tpk::TpoValue* allowed);
// The picture's texture into `texture` when the archive's group "Texture"
// has it; otherwise "NotFound:%ls\n" is traced and `texture` stays. True
// when found.
bool FindPicture(const tpm::res::ResourceArchive& archive, const std::u16string& name,
                 xgl::gs::TextureFile& texture);
// The single voice of the menus (traced even without a sound controller).
void PlayVoice(const char* cue);

}  // namespace versus
