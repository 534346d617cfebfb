// vexara_sampledata <output folder>: writes the sample game data set (the
// three game archives and the loose folders) for the program to run on.
#include <cstdio>

#include "base/text/DebugPrint.h"
#include "tools/sampledata/LogoMovie.h"
#include "tools/sampledata/MovieData.h"
#include "tools/sampledata/SampleData.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: vexara_sampledata <output folder>\n");
        return 2;
    }
    tpk::SetTraceSink(&tpk::TraceToStderr, nullptr);
    sampledata::UseLogoMovieEncoder(&sampledata::LogoMovie);
    sampledata::WriteReport report;
    if (!sampledata::WriteSampleData(argv[1], &report)) {
        std::fprintf(stderr, "vexara_sampledata: the sample data in %s is incomplete\n", argv[1]);
        return 1;
    }
    std::printf("vexara_sampledata: %s: %d files written, %d unchanged\n", argv[1], report.written, report.unchanged);
    return 0;
}
