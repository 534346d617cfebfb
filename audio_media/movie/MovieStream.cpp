/*
 * Serves bytes held in memory as a stream, to direct calls and to queued reads. Both paths set the
 * source's position anew before reading, since a source read does not advance it and they share
 * one source; the stream lock keeps each seek and its read together. A queued read goes from the
 * pending to the completed list on the reader thread, then its callback runs and EndRead collects
 * the byte count. Queued reads are served only after Start, and Close joins the thread.
 */
#include "audio_media/movie/MovieStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text/StringUtil.h"

void IStreamBufferBase::AddRef() {
    std::lock_guard<std::mutex> guard(m_countLock);
    ++m_count;
}

void IStreamBufferBase::Release() {
    bool last;
    {
        std::lock_guard<std::mutex> guard(m_countLock);
        last = --m_count == 0;
    }
    // Outside the guard's scope, because the mutex is a member and must not be destroyed while
    // held.
    if (last) delete this;
}

int64_t CStreamBinary::Read(void* destination, int64_t length) {
    // Held to what is left: at position 8 of 10, a read of 4 copies 2; at the end n is 0.
    const int64_t n = std::min(length, m_size - m_position);
    if (n <= 0 || !destination) return 0;
    std::memcpy(destination, m_data + m_position, static_cast<size_t>(n));
    return n;
}

bool CStreamBinary::Seek(int32_t origin, int64_t offset) {
    if (origin == 0) {
        m_position = offset;
    } else if (origin == 1) {
        m_position += offset;
    }
    m_position = std::clamp<int64_t>(m_position, 0, m_size);
    return true;
}

CMFByteStream::CMFByteStream(IStreamBufferBase* source) : m_source(source) {
    if (m_source) m_source->AddRef();
}

CMFByteStream::~CMFByteStream() {
    // The reader thread uses the source, so it is joined before the reference is given up.
    Close();
    if (m_source) m_source->Release();
}

bool CMFByteStream::Start() {
    m_closing = 0;
    m_request.Reset();
    if (!tpk::th::Thread::Start()) return false;
    SetName("CMFByteStream");
    // Requests made before the thread existed are served first.
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    // The Reset above also wiped the signal of any earlier BeginRead, so it is raised again here.
    if (!m_pending.empty()) m_request.Set();
    return true;
}

void CMFByteStream::Close() {
    // Set before the signal below, so that the woken thread leaves Run instead of waiting again.
    m_closing = 1;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        m_pending.clear();
        m_completed.clear();
    }
    m_request.Set();
    Join();
}

int32_t CMFByteStream::GetCapabilities(uint32_t* capabilities) const {
    if (!capabilities) return kStreamPointer;
    if (!m_source) return kStreamNoHandle;
    *capabilities = 5;
    return kStreamOk;
}

int64_t CMFByteStream::GetLength() const { return m_source ? m_source->Size() : 0; }

uint64_t CMFByteStream::GetCurrentPosition() {
    std::lock_guard<std::recursive_mutex> guard(m_streamLock);
    return m_position;
}

void CMFByteStream::SetCurrentPosition(uint64_t position) { Seek(0, static_cast<int64_t>(position), nullptr); }

bool CMFByteStream::IsEndOfStream() {
    std::lock_guard<std::recursive_mutex> guard(m_streamLock);
    return static_cast<int64_t>(m_position) >= GetLength();
}

int32_t CMFByteStream::Seek(int32_t origin, int64_t offset, uint64_t* newPosition) {
    const int64_t size = GetLength();
    std::lock_guard<std::recursive_mutex> guard(m_streamLock);
    if (origin == 1) offset += static_cast<int64_t>(m_position);
    // At 900 of 1000, a relative seek of 200 ends at 1000, and one of -950 at 0.
    m_position = static_cast<uint64_t>(std::clamp<int64_t>(offset, 0, size));
    if (m_source) m_source->Seek(0, static_cast<int64_t>(m_position));
    if (newPosition) *newPosition = m_position;
    return kStreamOk;
}

int32_t CMFByteStream::Read(void* buffer, uint32_t size, uint32_t* read) {
    if (!buffer || !read) return kStreamPointer;
    std::lock_guard<std::recursive_mutex> guard(m_streamLock);
    if (!m_source) return kStreamNoHandle;
    const uint64_t start = m_position;
    m_source->Seek(0, static_cast<int64_t>(start));
    const int64_t n = m_source->Read(buffer, size);
    *read = static_cast<uint32_t>(n > 0 ? n : 0);
    m_position = start + *read;
    return *read == 0 ? kStreamFalse : kStreamOk;
}

int32_t CMFByteStream::BeginRead(void* buffer, uint32_t size, MovieAsyncResult* result) {
    if (!buffer || !result || !result->callback) return kStreamPointer;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        // The position is captured now, so a later seek does not move this read. The stream lock
        // is taken inside the queue lock here; taking them the other way round elsewhere could
        // deadlock.
        m_pending.push_back({result, buffer, size, 0, GetCurrentPosition()});
    }
    m_request.Set();
    return kStreamOk;
}

int32_t CMFByteStream::EndRead(MovieAsyncResult* result, uint32_t* read) {
    if (!result || !read) return kStreamPointer;
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    for (auto it = m_completed.begin(); it != m_completed.end(); ++it) {
        // Matched by the result pointer; the entry is removed, so each finished read is collected
        // once.
        if (it->result != result) continue;
        *read = it->read;
        m_completed.erase(it);
        return kStreamOk;
    }
    return kStreamFalse;
}

void CMFByteStream::Run() {
    for (;;) {
        m_request.Wait();
        if (m_closing) return;
        // One wake drains the list, since several requests may have raised the event before the
        // thread ran.
        for (;;) {
            Request request;
            {
                std::lock_guard<std::recursive_mutex> guard(m_queueLock);
                if (m_pending.empty()) break;
                request = m_pending.front();
                m_pending.erase(m_pending.begin());
            }
            {
                std::lock_guard<std::recursive_mutex> guard(m_streamLock);
                if (m_source) {
                    m_source->Seek(0, static_cast<int64_t>(request.position));
                    const int64_t n = m_source->Read(request.buffer, request.size);
                    request.read = static_cast<uint32_t>(n > 0 ? n : 0);
                }
                m_position = request.position + request.read;
            }
            {
                std::lock_guard<std::recursive_mutex> guard(m_queueLock);
                // A close during the read drops the request: it is neither listed nor called back.
                if (m_closing) return;
                m_completed.push_back(request);
            }
            // Called with no lock held and after the request is listed, so the callback can call
            // EndRead at once and find it.
            request.result->callback(request.result, request.result->state);
        }
    }
}

int64_t CMFByteStream::Read(void* buffer, int64_t size) {
    uint32_t read = 0;
    const uint32_t n = static_cast<uint32_t>(std::clamp<int64_t>(size, 0, 0x7FFFFFFF));
    const int32_t r = Read(buffer, n, &read);
    // The end of the stream gives 0; -1 stands for a null buffer or no source.
    return r == kStreamOk || r == kStreamFalse ? static_cast<int64_t>(read) : -1;
}

int64_t CMFByteStream::Seek(int64_t offset, int32_t origin) {
    // An offset from the end becomes one from the start: -100 in 1000 bytes is 900.
    if (origin == 2) offset += GetLength();
    if (origin == 2) origin = 0;
    if (origin != 0 && origin != 1) return -1;
    uint64_t position = 0;
    Seek(origin, offset, &position);
    return static_cast<int64_t>(position);
}

const char* MovieContentType(const char16_t* path) {
    if (!path) return nullptr;
    const std::u16string text(path);
    const size_t dot = text.rfind(u'.');
    const size_t slash = text.find_last_of(u"/\\");
    // A dot in a folder name is no extension: "clips.v2/intro" gives null, "clips/INTRO.MP4" gives
    // "video/mp4".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return nullptr;
    const std::u16string extension = tpk::ToLowerAscii(text.substr(dot + 1));
    struct Type {
        const char16_t* extension;
        const char* type;
    } static const kTypes[] = {{u"mp4", "video/mp4"}, {u"wmv", "video/x-ms-wmv"}, {u"avi", "video/x-msvideo"}};
    for (const Type& t : kTypes) {
        if (extension == t.extension) return t.type;
    }
    return nullptr;
}
