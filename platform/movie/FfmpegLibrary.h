#pragma once
// The FFmpeg functions the movie session calls, opened with dlopen when the
// first movie opens: a program that never plays a movie never loads FFmpeg
// (its libraries and theirs are many, and loading them is most of a process's
// start). The file names are the shared-object names of the FFmpeg the
// headers come from, so the table matches the headers' declarations.
//
// Internal to platform/movie (it includes FFmpeg's headers). Any thread; the
// process-wide table is opened once and never closed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>
#include <vector>

namespace pal::movie {

// Each entry: the library (index into the file names) and the function.
#define VEXARA_FFMPEG_FUNCTIONS(X)          \
    X(0, avformat_alloc_context)            \
    X(0, avformat_open_input)               \
    X(0, avformat_find_stream_info)         \
    X(0, avformat_close_input)              \
    X(0, av_find_input_format)              \
    X(0, av_read_frame)                     \
    X(0, avio_alloc_context)                \
    X(0, avio_context_free)                 \
    X(1, avcodec_find_decoder)              \
    X(1, avcodec_alloc_context3)            \
    X(1, avcodec_free_context)              \
    X(1, avcodec_parameters_to_context)     \
    X(1, avcodec_open2)                     \
    X(1, avcodec_send_packet)               \
    X(1, avcodec_receive_frame)             \
    X(1, av_packet_alloc)                   \
    X(1, av_packet_free)                    \
    X(1, av_packet_unref)                   \
    X(2, av_malloc)                         \
    X(2, av_free)                           \
    X(2, av_freep)                          \
    X(2, av_frame_alloc)                    \
    X(2, av_frame_free)                     \
    X(2, av_frame_unref)                    \
    X(2, av_log_set_callback)               \
    X(3, sws_getCachedContext)              \
    X(3, sws_scale)                         \
    X(3, sws_freeContext)                   \
    X(4, swr_alloc_set_opts2)               \
    X(4, swr_init)                          \
    X(4, swr_get_out_samples)               \
    X(4, swr_convert)                       \
    X(4, swr_free)

struct FfmpegLibrary {
#define VEXARA_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    VEXARA_FFMPEG_FUNCTIONS(VEXARA_FFMPEG_POINTER)
#undef VEXARA_FFMPEG_POINTER
};

// libavformat, libavcodec, libavutil, libswscale and libswresample, in the
// order the table's library indices use.
std::vector<std::string> DefaultFfmpegLibraryNames();

// Opens the five libraries and looks every function up. False, with `*why`
// naming the first library or function that is missing, when one fails.
bool OpenFfmpegLibrary(const std::vector<std::string>& names, FfmpegLibrary* out, std::string* why);

// The process-wide table, opened on the first call (one trace line when it
// cannot be); null while FFmpeg is missing.
const FfmpegLibrary* Ffmpeg();

}  // namespace pal::movie
