#pragma once
// What the screen tests over sample archives share: a temporary folder
// holding the game's three archives (empty "Root.cpk" and "DX11.cpk", and
// "Chunk01.cpk" with the test's entries), the working folder moved into it
// and the game's file system started over it while the folder is open.
// Main thread; one open folder at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace archiverig {

class ArchiveFolder {
public:
    // False (with a test failure) when a file or the file system fails.
    bool Open(const std::vector<datakit::CpkFileSpec>& chunk) {
        datakit::CpkWriteOptions options;
        if (!m_dir.Write("Root.cpk", datakit::WriteCpk({}, options)) ||
            !m_dir.Write("DX11.cpk", datakit::WriteCpk({}, options)) ||
            !m_dir.Write("Chunk01.cpk", datakit::WriteCpk(chunk, options))) {
            ADD_FAILURE() << "the archives cannot be written";
            return false;
        }
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof(cwd)) == nullptr || ::chdir(m_dir.Path().c_str()) != 0) {
            ADD_FAILURE() << "the working folder cannot be moved";
            return false;
        }
        m_previousFolder = cwd;
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        m_fileSystem = tpk::fs::StartGameFileSystem();
        EXPECT_TRUE(m_fileSystem);
        return m_fileSystem;
    }
    void Close() {
        if (m_fileSystem) tpk::fs::StopGameFileSystem();
        m_fileSystem = false;
        tpk::fs::IoPathConverter::DestroyInstance();
        if (!m_previousFolder.empty()) {
            EXPECT_EQ(::chdir(m_previousFolder.c_str()), 0);
        }
        m_previousFolder.clear();
    }

private:
    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    bool m_fileSystem = false;
};

}  // namespace archiverig
