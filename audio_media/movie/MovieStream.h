#pragma once
// The byte side of movie playback: a movie file lies whole in memory
// (CStreamBinary) and the movie session reads it through CMFByteStream, a
// byte stream with a position of its own, synchronous reads and seeks, and
// asynchronous reads served in order by a reader thread of its own.
//
// Threads: the session reads synchronously from the thread that pumps it;
// BeginRead may come from any thread and completes on the reader thread,
// which calls the request's callback; the stream lock guards the position
// and the source, the queue lock the request lists. Positions and sizes are
// bytes.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/threads/Thread.h"
#include "platform/movie/Movie.h"
#include "platform/os/Os.h"

// A counted source of bytes.
class IStreamBufferBase {
public:
    void AddRef();
    void Release();
    // Copies up to `length` bytes from the position; the number copied.
    virtual int64_t Read(void* destination, int64_t length) = 0;
    // Origin 0 sets the position, 1 adds to it; it is then held to the size.
    virtual bool Seek(int32_t origin, int64_t offset) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t Size() const = 0;

protected:
    virtual ~IStreamBufferBase() = default;

private:
    std::mutex m_countLock;
    int32_t m_count = 1;
};

// Bytes in memory (the caller's; they must outlive the stream). A read does
// not move the position.
class CStreamBinary final : public IStreamBufferBase {
public:
    CStreamBinary(const uint8_t* data, int64_t size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    int64_t Read(void* destination, int64_t length) override;
    bool Seek(int32_t origin, int64_t offset) override;
    int64_t Tell() const override { return m_position; }
    int64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

// One asynchronous read: the caller's callback is called on the reader
// thread once the bytes are in.
struct MovieAsyncResult {
    void (*callback)(MovieAsyncResult* result, void* state) = nullptr;
    void* state = nullptr;
};

// Results of the byte stream's operations.
constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamFalse = 1;       // nothing read; no such request
constexpr int32_t kStreamPointer = -2;    // a required pointer was null
constexpr int32_t kStreamNoHandle = -3;   // no source

class CMFByteStream final : public pal::movie::ByteSource, public tpk::th::Thread {
public:
    // Takes a reference on the source.
    explicit CMFByteStream(IStreamBufferBase* source);
    ~CMFByteStream() override;

    // Makes the request event and starts the reader thread.
    bool Start();
    // Ends the reader thread and drops every request.
    void Close();

    int32_t GetCapabilities(uint32_t* capabilities) const;  // readable and seekable: 5
    int64_t GetLength() const;
    uint64_t GetCurrentPosition();
    void SetCurrentPosition(uint64_t position);
    bool IsEndOfStream();
    // Reads at the position and moves past what was read: kStreamFalse when
    // nothing was read.
    int32_t Read(void* buffer, uint32_t size, uint32_t* read);
    int32_t BeginRead(void* buffer, uint32_t size, MovieAsyncResult* result);
    int32_t EndRead(MovieAsyncResult* result, uint32_t* read);
    // Origin 0 from the start, 1 from the position; the position is held to
    // the size.
    int32_t Seek(int32_t origin, int64_t offset, uint64_t* newPosition);

    // pal::movie::ByteSource.
    int64_t Read(void* buffer, int64_t size) override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Size() override { return GetLength(); }

private:
    struct Request {
        MovieAsyncResult* result;
        void* buffer;
        uint32_t size;
        uint32_t read;
        uint64_t position;
    };
    void Run() override;

    int32_t m_closing = 0;
    uint64_t m_position = 0;
    IStreamBufferBase* m_source = nullptr;
    pal::os::Event m_request{false, false};
    std::recursive_mutex m_streamLock;
    std::recursive_mutex m_queueLock;
    std::vector<Request> m_pending;
    std::vector<Request> m_completed;
};

// The content type of a movie path, by the text after its last '.' when
// that comes after its last '/' or '\' (any case): "video/mp4",
// "video/x-ms-wmv", "video/x-msvideo"; null for others and for none.
const char* MovieContentType(const char16_t* path);
