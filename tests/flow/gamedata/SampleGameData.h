#pragma once
// The sample game data for tests: the base package as "BASE.TPO" and its
// tables (upper-case names, as the test file systems read them) written by
// the caller's writer into the folder mounted at "app:/", and the manager
// created over them. The caller destroys the manager.
#include <cctype>
#include <string>
#include <vector>

#include "flow/gamedata/GameDataMgr.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/GameDataTables.h"

namespace samplegamedata {

template <typename Writer>
GameDataMgr* Create(Writer&& write) {
    write(std::string("BASE.TPO"), sampledata::BasePackage());
    for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::GameDataEntries>()) {
        std::string path = file.directory + "/" + file.name;
        for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        write(path, file.data);
    }
    return GameDataMgr::CreateInstance(u"app:/base.tpo");
}

}  // namespace samplegamedata
