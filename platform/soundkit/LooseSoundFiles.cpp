/*
 * Opens the file anew for each call, so no descriptor or read position is kept between calls; a
 * path that does not resolve or open gives -1.
 */
#include "platform/soundkit/LooseSoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/filekit/LoosePath.h"
#include "platform/os/Os.h"

namespace pal::soundkit {

namespace {

int OpenLoose(const char* path) {
    if (!path || !*path) return -1;
    std::string native;
    if (!filekit::ResolveLoosePath("", path, filekit::LooseLookup{}, &native)) return -1;
    // A regular file only, opened without a wait: a FIFO in a bank's place
    // would hold the sound thread.
    return pal::os::OpenRegularFile(native).fd;
}

}  // namespace

int64_t LooseSoundFiles::FileSize(const char* path) {
    const int fd = OpenLoose(path);
    if (fd < 0) return -1;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return ok ? static_cast<int64_t>(info.st_size) : -1;
}

int64_t LooseSoundFiles::ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) {
    const int fd = OpenLoose(path);
    if (fd < 0) return -1;
    size_t done = 0;
    // pread may return less than was asked, so the loop goes on until the buffer is full or the
    // file ends. Asking for 100 bytes at offset 950 of a 1000-byte file returns 50, which is not
    // an error.
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<int64_t>(done);
}

}  // namespace pal::soundkit
