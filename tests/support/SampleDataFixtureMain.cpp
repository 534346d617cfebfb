// vexara_test_sampledata <folder>: CTest's fixture that writes the sample data
// set once per test run for the suites that use it (tests/support/
// SampleDataCache.h). The same writer code as the test binaries', linked in
// the same build, without the logo movie's encoder, as they run it. A folder
// this build already wrote whole is left as it is. Built with
// VEXARA_FIXTURE_WITH_MOVIE (vexara_test_sampledata_movie) it writes the set
// with the logo movie, as the movie tests install its encoder.
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "base/text/DebugPrint.h"
#include "tests/support/SampleDataCache.h"
#if VEXARA_FIXTURE_WITH_MOVIE
#include "tools/sampledata/LogoMovie.h"
#include "tools/sampledata/MovieData.h"
#endif

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: vexara_test_sampledata <folder>\n");
        return 2;
    }
    // A failure is for the person reading the test log.
    tpk::SetTraceSink(&tpk::TraceToStderr, nullptr);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        std::fprintf(stderr, "vexara_test_sampledata: cannot find its own file\n");
        return 1;
    }
    self[length] = '\0';
#if VEXARA_FIXTURE_WITH_MOVIE
    sampledata::UseLogoMovieEncoder(&sampledata::LogoMovie);
#endif
    bool upToDate = false;
    if (!testsupport::WriteSharedSampleData(argv[1], self, &upToDate)) {
        std::fprintf(stderr, "vexara_test_sampledata: could not write the sample data into %s\n", argv[1]);
        return 1;
    }
    std::printf("vexara_test_sampledata: %s: %s\n", argv[1], upToDate ? "up to date" : "written");
    return 0;
}
