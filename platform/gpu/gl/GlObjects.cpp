/*
 * Shares one OpenGL context between threads, one holder at a time, and builds GL buffers,
 * textures, views, samplers, vertex arrays and shader programs on first use. Constructors and the
 * texture setup calls only check and copy what the caller gives, so they need no context. Name(),
 * Realize(), Texture(), Vao() and Program() do the GL work and must run on the thread that got the
 * context from Runtime::Enter. Deletion goes the other way: names are queued with Bury on
 * whichever thread drops an object, and a thread that holds the context deletes them in
 * DrainGraveyard.
 */
#include "platform/gpu/gl/GlObjects.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/TraceLine.h"

namespace pal::gpu::gl {
namespace {

// Only the address matters: it differs between live threads and so serves as the thread's identity
// in m_holder and m_home. The value is not read.
thread_local char t_threadToken;

// Runtimes alive in the process, so that a thread that ends while holding a
// context gives it back: a context left current on a dead thread could never
// be made current again, nor be freed. Never destroyed, because threads may
// end during static destruction.
struct LiveRuntimes {
    // Taken before a runtime's own m_holdMutex when a thread ends, and after g_displayMutex at
    // exit. New code must keep that order, or two threads can deadlock.
    std::mutex mutex;
    std::vector<Runtime*> runtimes;
};
LiveRuntimes& Live() {
    static auto* live = new LiveRuntimes;
    return *live;
}

// Armed on a thread once it holds a context; gives back whatever the thread
// still holds when it ends.
struct ThreadExit {
    // Stays false on threads that never took a context, so their exit skips the global lock and
    // the walk over the runtimes.
    bool armed = false;
    ~ThreadExit() {
        if (!armed) return;
        LiveRuntimes& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        // Every live runtime is asked, since the thread may hold one context and be the home of
        // another. The list lock keeps a runtime from leaving the list, and so from being
        // destroyed, during the call.
        for (Runtime* runtime : live.runtimes) runtime->ThreadEnding();
    }
};
thread_local ThreadExit t_threadExit;

// One EGL display for the process: EGL displays are not counted, so the
// display stays initialised once started, until the process exits.
std::mutex g_displayMutex;
EGLDisplay g_display = EGL_NO_DISPLAY;
bool g_displayTried = false;

// Mesa's software rasteriser keeps worker threads for as long as its display
// lives. Left running into the process's exit, they were suspended and
// scanned by the leak checker's exit pass, whose tracer crashed now and then
// on a loaded machine. The display ends first: its threads are joined before
// the exit handlers of the sanitizers run (those were registered earlier, so
// they run later). A context still alive belongs to a thread that may still
// draw; the display is then left as it is.
// Ending the display unloads the driver; its few allocations that outlive it
// would then show in the leak report as coming from no known library, and no
// suppression could name them. Every library loaded so far stays mapped.
int PinLoadedLibrary(dl_phdr_info* info, size_t, void*) {
    // The main program is usually listed with an empty name and needs no pinning.
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        // RTLD_NOLOAD loads nothing new and RTLD_NODELETE marks the library as permanent. The
        // returned handle is dropped on purpose, as nothing will close it.
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // A non-zero result would stop dl_iterate_phdr before the remaining libraries are seen.
    return 0;
}

void TerminateDisplayAtExit() {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (g_display == EGL_NO_DISPLAY) return;
    {
        LiveRuntimes& live = Live();
        std::lock_guard<std::mutex> liveLock(live.mutex);
        if (!live.runtimes.empty()) return;
    }
    dl_iterate_phdr(&PinLoadedLibrary, nullptr);
    eglTerminate(g_display);
    eglReleaseThread();
    g_display = EGL_NO_DISPLAY;
}

EGLDisplay ProcessDisplay() {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    // The first attempt decides for the whole process: after a failure g_display is still
    // EGL_NO_DISPLAY, and later callers get that at once without another try.
    if (g_displayTried) return g_display;
    g_displayTried = true;
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        Trace("gl: EGL has no surfaceless platform\n");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        Trace("gl: EGL surfaceless display did not start (0x%x)\n", eglGetError());
        return EGL_NO_DISPLAY;
    }
    g_display = display;
    // Registered only after a successful start, which happens at most once, so the handler runs
    // once and has a display to end.
    std::atexit(&TerminateDisplayAtExit);
    return g_display;
}

// The formats whose sample counts are read at start. SampleCountSupported answers false for more
// than one sample of any format not listed here, so a new multisampled format must be added.
const uint32_t kMultisampleFormats[] = {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F, GL_RGBA32F, GL_R32F, GL_RG16F,
                                        GL_R11F_G11F_B10F, GL_RGB10_A2, GL_R8, GL_RG8, GL_DEPTH24_STENCIL8,
                                        GL_DEPTH32F_STENCIL8, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT16};

}  // namespace

// Returns null when any step fails. On success the context is current on no thread and m_holder is
// null, so whichever thread calls Enter first can take it.
Runtime* Runtime::Start() {
    EGLDisplay display = ProcessDisplay();
    if (display == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Trace("gl: EGL cannot bind the OpenGL API\n");
        return nullptr;
    }
    EGLConfig config = nullptr;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint configs = 0;
    // A missing config is not fatal: the context is then asked for with EGL_NO_CONFIG_KHR. No EGL
    // surface is ever bound with it here, so no config has to match one.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                          contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        Trace("gl: no OpenGL 4.5 core context (0x%x)\n", eglGetError());
        return nullptr;
    }
    auto* runtime = new Runtime();
    runtime->m_display = display;
    runtime->m_context = context;
    if (!runtime->MakeCurrent()) {
        Trace("gl: the new context cannot be made current (0x%x)\n", eglGetError());
        static_cast<Object*>(runtime)->Release();
        return nullptr;
    }
    // epoxy reports the version as major times ten plus minor: 4.5 is 45, while a 4.3 context
    // gives 43, is refused and is traced as 43 / 10 = 4 and 43 % 10 = 3. The call needs the
    // context current.
    if (epoxy_gl_version() < 45) {
        Trace("gl: OpenGL %d.%d is below 4.5\n", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        runtime->ReleaseCurrent();
        static_cast<Object*>(runtime)->Release();
        return nullptr;
    }
    runtime->ReadCapabilities();
    // m_holder was not set during start-up, so leaving the context current here would make Enter
    // fail on every other thread.
    runtime->ReleaseCurrent();
    {
        LiveRuntimes& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        // Listed last, so ending threads only ever meet a runtime that is fully set up.
        live.runtimes.push_back(runtime);
    }
    return runtime;
}

Runtime::~Runtime() {
    {
        LiveRuntimes& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        // Done before anything is torn down, so that a thread ending now cannot call into a
        // half-destroyed runtime. For a runtime that failed in Start the erase finds nothing.
        live.runtimes.erase(std::remove(live.runtimes.begin(), live.runtimes.end(), this), live.runtimes.end());
    }
    // The queued names can only be deleted with the context current, so it is used if this thread
    // holds it or taken if nobody does. If another thread holds it, the queue is left alone.
    if (m_context && (m_holder.load() == nullptr || m_holder.load() == &t_threadToken)) {
        // Recording this thread as holder lets the next test cover both cases, already held and
        // just taken.
        if (m_holder.load() == nullptr && MakeCurrent()) m_holder.store(&t_threadToken);
        if (m_holder.load() == &t_threadToken) {
            DrainGraveyard();
            ReleaseCurrent();
            m_holder.store(nullptr);
        }
    }
    if (m_context) eglDestroyContext(static_cast<EGLDisplay>(m_display), static_cast<EGLContext>(m_context));
}

// Binds the context without any surface, since drawing goes to framebuffer objects. Works on EGL
// state only; callers keep m_holder in step.
bool Runtime::MakeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_context));
}

void Runtime::ReleaseCurrent() {
    eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Runs once from Start with the context current. The state set at the end belongs to the context,
// not the thread, so it stays in force when another thread takes over.
void Runtime::ReadCapabilities() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_renderer = renderer ? renderer : "";
    for (uint32_t format : kMultisampleFormats) {
        GLint count = 0;
        // GL wants two calls: first the number of supported counts, then the list itself. A format
        // with none keeps an empty list, which later reads as no multisampling.
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
        SampleCounts entry{format, {}};
        if (count > 0) {
            entry.counts.resize(static_cast<size_t>(count));
            glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, format, GL_SAMPLES, count, entry.counts.data());
        }
        m_sampleCounts.push_back(std::move(entry));
    }
    // Without the extension m_maxAnisotropy keeps its initial value, and the sampler code sets
    // anisotropy only when the limit is above 1.
    if (epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
    m_polygonOffsetClamp = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp") ||
                           epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp");
    // Context-wide conventions: depth 0..1 with the origin at the top left,
    // seamless cube filtering and sRGB targets written in sRGB.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Affects only attachments with an sRGB format; writes to linear targets are unchanged.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Rows are packed without padding. GL's default alignment of 4 would expect a 3-byte row to
    // take 4 bytes, and each following row would be read from the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Empties the error flags, so that later glGetError checks do not report something left over
    // from start-up.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// A count must be listed exactly, not merely lie below the maximum: with counts 8, 4 and 2, a
// request for 3 is false. Zero and one mean a single sample and are always accepted.
bool Runtime::SampleCountSupported(uint32_t internalFormat, uint32_t count) const {
    if (count <= 1) return true;
    for (const auto& entry : m_sampleCounts) {
        if (entry.internalFormat != internalFormat) continue;
        for (int32_t c : entry.counts)
            if (static_cast<uint32_t>(c) == count) return true;
        return false;
    }
    return false;
}

// Gives the calling thread the context or refuses at once; it never waits for another holder.
// guest becomes true only when this call took the context on a thread other than the home, so a
// nested call on the holding thread gets false.
bool Runtime::Enter(bool* guest, const char* operation) {
    const void* self = &t_threadToken;
    *guest = false;
    // Needs no lock: a thread stores only its own token and only the thread itself clears it, so
    // reading our token here cannot be outdated.
    if (m_holder.load(std::memory_order_acquire) == self) {
        // The flag is just a cheap hint. Seeing it late merely postpones the deletions to a later
        // call, as the queue itself is guarded by m_graveMutex.
        if (m_graveFull.load(std::memory_order_relaxed)) DrainGraveyard();
        return true;
    }
    std::lock_guard<std::mutex> lock(m_holdMutex);
    if (m_holder.load() != nullptr) {
        Trace("gl: %s refused: another thread holds the GL context\n", operation);
        return false;
    }
    if (!MakeCurrent()) {
        Trace("gl: %s refused: the GL context cannot be made current (0x%x)\n", operation, eglGetError());
        return false;
    }
    m_holder.store(self, std::memory_order_release);
    // From here on the thread's exit gives the context back, even if it never calls Leave.
    t_threadExit.armed = true;
    // The first thread to take the context becomes its home until HandBack names another or the
    // home thread ends.
    if (!m_home) m_home = self;
    *guest = m_home != self;
    DrainGraveyard();
    return true;
}

// Does nothing on a thread that is not the holder. The context is unbound before m_holder is
// cleared, so a null holder means it is current nowhere. The home stays as it was.
void Runtime::Leave() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    if (m_holder.load() != &t_threadToken) return;
    ReleaseCurrent();
    m_holder.store(nullptr, std::memory_order_release);
}

// Called for each live runtime from the ending thread itself, as both the token comparison and the
// EGL release refer to the calling thread.
void Runtime::ThreadEnding() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    // A later thread may be given the same token address; it must not
    // inherit the home.
    if (m_home == &t_threadToken) m_home = nullptr;
    if (m_holder.load() != &t_threadToken) return;
    ReleaseCurrent();
    m_holder.store(nullptr, std::memory_order_release);
}

// Like Leave, but also moves the home here, so this thread's next Enter does not report it as a
// guest.
void Runtime::HandBack() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    if (m_holder.load() != &t_threadToken) return;
    // The presenting thread is the one that draws: it keeps the context
    // through its calls from now on.
    m_home = &t_threadToken;
    ReleaseCurrent();
    m_holder.store(nullptr, std::memory_order_release);
}

// Callable from any thread, with or without the context, because it only records the name. The
// caller must not use the name afterwards.
void Runtime::Bury(Kind kind, uint32_t name) {
    std::lock_guard<std::mutex> lock(m_graveMutex);
    m_grave.emplace_back(kind, name);
    m_graveFull.store(true, std::memory_order_relaxed);
}

void Runtime::BurySync(void* sync) {
    std::lock_guard<std::mutex> lock(m_graveMutex);
    // A sync is a pointer, not a 32-bit name, which is why the queue stores uintptr_t.
    m_grave.emplace_back(Kind::Sync, reinterpret_cast<uintptr_t>(sync));
    m_graveFull.store(true, std::memory_order_relaxed);
}

// Must run with the context current on the calling thread.
void Runtime::DrainGraveyard() {
    std::vector<std::pair<Kind, uintptr_t>> grave;
    {
        std::lock_guard<std::mutex> lock(m_graveMutex);
        // Swapped out under the lock and deleted outside it, so Bury on other threads does not
        // wait for the driver. The flag is cleared under the same lock, so a name buried just
        // afterwards raises it again and is not forgotten.
        grave.swap(m_grave);
        m_graveFull.store(false, std::memory_order_relaxed);
    }
    for (const auto& [kind, value] : grave) {
        // Right for every kind but Sync, whose case uses the full value instead of this narrowed
        // one.
        const GLuint name = static_cast<GLuint>(value);
        switch (kind) {
            case Kind::Buffer: glDeleteBuffers(1, &name); break;
            case Kind::Texture: glDeleteTextures(1, &name); break;
            case Kind::Sampler: glDeleteSamplers(1, &name); break;
            case Kind::Framebuffer: glDeleteFramebuffers(1, &name); break;
            case Kind::VertexArray: glDeleteVertexArrays(1, &name); break;
            case Kind::Program: glDeleteProgram(name); break;
            case Kind::Pipeline: glDeleteProgramPipelines(1, &name); break;
            case Kind::Query: glDeleteQueries(1, &name); break;
            case Kind::Sync: glDeleteSync(reinterpret_cast<GLsync>(value)); break;
        }
    }
}

// ---- buffers ---------------------------------------------------------------

GlBuffer::GlBuffer(Runtime* runtime, const BufferDesc& desc, const void* initial)
    : Native(runtime), m_desc(desc) {
    if (initial) {
        const auto* bytes = static_cast<const uint8_t*>(initial);
        // Copied because the GL buffer is made later, when the caller's memory may be gone. The
        // caller must supply at least ByteWidth bytes.
        m_initial.assign(bytes, bytes + desc.ByteWidth);
    }
}

GlBuffer::~GlBuffer() {
    // The last reference may go on a thread without the context, so the name is queued instead of
    // deleted. A buffer that was never realised has nothing to queue.
    if (m_name) Rt().Bury(Runtime::Kind::Buffer, m_name);
}

uint32_t GlBuffer::Name() {
    if (m_realized) return m_name;
    // Set before the attempt, so a refused buffer is not tried again at each use; later calls
    // return 0.
    m_realized = true;
    glCreateBuffers(1, &m_name);
    const GLenum usage = m_desc.Usage == Usage::Dynamic   ? GL_DYNAMIC_DRAW
                         : m_desc.Usage == Usage::Staging ? GL_DYNAMIC_READ
                                                          : GL_STATIC_DRAW;
    glNamedBufferData(m_name, m_desc.ByteWidth, m_initial.empty() ? nullptr : m_initial.data(), usage);
    if (glGetError() != GL_NO_ERROR) {
        Trace("gl: buffer of %u bytes refused\n", m_desc.ByteWidth);
        glDeleteBuffers(1, &m_name);
        m_name = 0;
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_initial);
    return m_name;
}

// ---- textures ----------------------------------------------------------------

size_t TextureCore::StoredBytes(uint32_t mip) const {
    // The size of one mip level in the tight stored layout, all depth slices included. A 128 by 64
    // level of 4-byte texels and depth 1 takes 512 * 64 = 32768 bytes. SourceRows counts rows of
    // blocks for block formats, so those work out too.
    return static_cast<size_t>(StoredRowBytes(format, MipWidth(mip))) * SourceRows(format, MipHeight(mip)) *
           MipDepth(mip);
}

// Checks the description and fills in the fields without touching GL. On false some fields are
// already set, so the object must not be used.
bool TextureCore::Init(ResourceKind k, Format f, uint32_t w, uint32_t h, uint32_t d, uint32_t mipLevels,
                       uint32_t arraySize, uint32_t sampleCount, Usage u, uint32_t bind, uint32_t misc) {
    kind = k;
    format = f;
    // The bind flags matter here: a typeless format bound as depth stencil gets depth storage,
    // otherwise the ordinary kind.
    info = GetFormatInfo(f, (bind & kBindDepthStencil) != 0);
    if (!info.internalFormat) {
        Trace("gl: texture format %u is not supported\n", static_cast<uint32_t>(f));
        return false;
    }
    if (w == 0 || h == 0 || d == 0 || w > 16384 || h > 16384 || d > 2048 || arraySize > 2048) {
        Trace("gl: texture size %ux%ux%u (%u slices) refused\n", w, h, d, arraySize);
        return false;
    }
    width = w;
    height = h;
    depth = d;
    layers = std::max(1u, arraySize);
    samples = std::max(1u, sampleCount);
    usage = u;
    bindFlags = bind;
    miscFlags = misc;
    uint32_t full = 1;
    // Counts the halvings of the largest side down to 1: 256 by 64 takes 8, so the full chain has
    // 9 levels. Depth counts only for 3D textures, as array layers do not shrink.
    for (uint32_t m = std::max({w, h, k == ResourceKind::Texture3D ? d : 1u}); m > 1; m >>= 1) ++full;
    // Zero asks for the full chain and larger requests are cut to it: 12 levels for a 256 by 64
    // texture become 9.
    mips = mipLevels == 0 ? full : std::min(mipLevels, full);
    // Checked after zero has been resolved, so a multisampled texture larger than 1 by 1 must ask
    // for exactly one level.
    if (samples > 1 && (mips != 1 || k != ResourceKind::Texture2D)) {
        Trace("gl: multisampled texture with %u mip levels refused\n", mips);
        return false;
    }
    switch (k) {
        case ResourceKind::Texture1D: target = layers > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D; break;
        case ResourceKind::Texture3D: target = GL_TEXTURE_3D; break;
        default:
            // Multisampling wins over the cube flag. With that flag, 6 layers make a cube and 12
            // an array of two cubes, while 5 layers fall through to a plain 2D array.
            if (samples > 1)
                target = layers > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
            else if ((misc & kMiscTextureCube) && layers % 6 == 0)
                target = layers == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
            else
                target = layers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
            break;
    }
    return true;
}

// Packs the caller's data into pending, to be uploaded by Realize. Init must have succeeded first,
// and initial must have one entry per subresource, all mips of layer 0 first, then those of layer
// 1.
bool TextureCore::TakeInitial(const SubresourceData* initial) {
    if (!initial) return true;
    if (samples > 1) {
        Trace("gl: initial contents of a multisampled texture ignored\n");
        return true;
    }
    pending.resize(Subresources());
    for (uint32_t sub = 0; sub < Subresources(); ++sub) {
        const uint32_t mip = sub % mips;
        const SubresourceData& data = initial[sub];
        if (!data.pSysMem) {
            Trace("gl: initial contents of subresource %u missing\n", sub);
            return false;
        }
        const uint32_t w = MipWidth(mip), rows = SourceRows(format, MipHeight(mip)), slices = MipDepth(mip);
        std::vector<uint8_t>& out = pending[sub];
        std::vector<uint8_t> slice;
        for (uint32_t z = 0; z < slices; ++z) {
            // Depth slices lie SysMemSlicePitch bytes apart at the source but directly after one
            // another in pending, which is how Upload hands a 3D level to GL.
            const auto* source = static_cast<const uint8_t*>(data.pSysMem) + static_cast<size_t>(z) * data.SysMemSlicePitch;
            if (!PackRows(format, w, rows, source, data.SysMemPitch, &slice)) {
                Trace("gl: row pitch %u of subresource %u is below a row\n", data.SysMemPitch, sub);
                return false;
            }
            out.insert(out.end(), slice.begin(), slice.end());
        }
    }
    return true;
}

// Creates the storage once and uploads what TakeInitial kept. A failure is remembered: the name
// stays 0 and later calls return it without trying again.
uint32_t TextureCore::Realize(Runtime&) {
    if (realized) return name;
    realized = true;
    // Older errors are dropped first, so the check after the storage call speaks of this texture
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glCreateTextures(target, 1, &name);
    const GLenum internal = info.internalFormat;
    const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    const GLsizei l = static_cast<GLsizei>(layers), m = static_cast<GLsizei>(mips);
    switch (target) {
        case GL_TEXTURE_1D: glTextureStorage1D(name, m, internal, w); break;
        // GL treats a 1D array as a 2D image whose height is the number of layers.
        case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(name, m, internal, w, l); break;
        case GL_TEXTURE_2D:
        // One 2D call allocates all six faces of a cube.
        case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(name, m, internal, w, h); break;
        case GL_TEXTURE_2D_ARRAY:
        // For cube arrays the last size counts faces, not cubes: two cubes pass 12.
        case GL_TEXTURE_CUBE_MAP_ARRAY: glTextureStorage3D(name, m, internal, w, h, l); break;
        case GL_TEXTURE_3D: glTextureStorage3D(name, m, internal, w, h, static_cast<GLsizei>(depth)); break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            // Fixed sample locations are used for both multisampled targets, because GL requires
            // all textures attached to one framebuffer to agree on this setting.
            glTextureStorage2DMultisample(name, static_cast<GLsizei>(samples), internal, w, h, GL_TRUE);
            break;
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
            glTextureStorage3DMultisample(name, static_cast<GLsizei>(samples), internal, w, h, l, GL_TRUE);
            break;
        default: break;
    }
    if (glGetError() != GL_NO_ERROR) {
        Trace("gl: texture %ux%u format %u refused\n", width, height, static_cast<uint32_t>(format));
        glDeleteTextures(1, &name);
        name = 0;
        pending.clear();
        return 0;
    }
    for (uint32_t sub = 0; sub < pending.size(); ++sub) {
        const uint32_t mip = sub % mips;
        if (!pending[sub].empty())
            Upload(sub, 0, 0, 0, MipWidth(mip), MipHeight(mip), MipDepth(mip), pending[sub].data());
    }
    std::vector<std::vector<uint8_t>>().swap(pending);
    return name;
}

// Writes a box of one subresource from tightly packed, already converted bytes. With 9 mips,
// subresource 20 is mip 20 % 9 = 2 of layer 20 / 9 = 2. z and d count only for 3D textures;
// elsewhere the layer takes the place of z.
void TextureCore::Upload(uint32_t sub, uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t h, uint32_t d,
                         const void* bytes) {
    if (!name || samples > 1) return;
    const GLint mip = static_cast<GLint>(sub % mips);
    const GLint layer = static_cast<GLint>(sub / mips);
    const GLint ix = static_cast<GLint>(x), iy = static_cast<GLint>(y), iz = static_cast<GLint>(z);
    const GLsizei sw = static_cast<GLsizei>(w), sh = static_cast<GLsizei>(h), sd = static_cast<GLsizei>(d);
    if (info.compressed) {
        // GL checks this size against the region. For a format with 8-byte blocks of 4 by 4
        // texels, 64 by 64 is 16 blocks a row, 128 bytes, times 16 rows: 2048.
        const GLsizei size = static_cast<GLsizei>(SourceRowBytes(format, w) * SourceRows(format, h) * d);
        if (target == GL_TEXTURE_2D)
            glCompressedTextureSubImage2D(name, mip, ix, iy, sw, sh, info.internalFormat, size, bytes);
        else if (target == GL_TEXTURE_3D)
            glCompressedTextureSubImage3D(name, mip, ix, iy, iz, sw, sh, sd, info.internalFormat, size, bytes);
        else
            glCompressedTextureSubImage3D(name, mip, ix, iy, layer, sw, sh, 1, info.internalFormat, size, bytes);
    } else {
        const GLenum f = info.clientFormat, t = info.clientType;
        switch (target) {
            case GL_TEXTURE_1D: glTextureSubImage1D(name, mip, ix, sw, f, t, bytes); break;
            case GL_TEXTURE_1D_ARRAY: glTextureSubImage2D(name, mip, ix, layer, sw, 1, f, t, bytes); break;
            case GL_TEXTURE_2D: glTextureSubImage2D(name, mip, ix, iy, sw, sh, f, t, bytes); break;
            case GL_TEXTURE_3D: glTextureSubImage3D(name, mip, ix, iy, iz, sw, sh, sd, f, t, bytes); break;
            // Takes in 2D arrays, cubes and cube arrays: these direct-access calls address a cube
            // face as a z offset, so the layer index works for all three.
            default: glTextureSubImage3D(name, mip, ix, iy, layer, sw, sh, 1, f, t, bytes); break;
        }
    }
    if (glGetError() != GL_NO_ERROR) Trace("gl: upload into subresource %u of a texture refused\n", sub);
}

// Null for a null resource and for one that is not a texture, so callers can use it as a type
// test.
TextureCore* CoreOf(Resource* resource) {
    if (!resource) return nullptr;
    if (auto* t = dynamic_cast<GlTexture2D*>(resource)) return &t->core;
    if (auto* t = dynamic_cast<GlTexture1D*>(resource)) return &t->core;
    if (auto* t = dynamic_cast<GlTexture3D*>(resource)) return &t->core;
    return nullptr;
}

GlBuffer* BufferOf(Resource* resource) { return dynamic_cast<GlBuffer*>(resource); }

// Gives the texture name to bind: the view's own if it needed one, otherwise that of the resource.
// Needs the context, since both may be created here. A storage view of a buffer has no texture and
// yields 0.
uint32_t ViewTarget::Texture(Runtime& runtime) {
    if (core && !core->realized) core->Realize(runtime);
    if (realized) return viewName ? viewName : (core ? core->name : 0);
    realized = true;
    // A typed view is a buffer texture over a range of the buffer. It shares the buffer's memory,
    // so later writes show through it without any copy.
    if (buffer && !storage) {
        const GLuint bufferName = buffer->Name();
        if (bufferName) {
            glCreateTextures(GL_TEXTURE_BUFFER, 1, &viewName);
            glTextureBufferRange(viewName, viewInternal, bufferName, offset, size);
            if (glGetError() != GL_NO_ERROR) {
                Trace("gl: typed buffer view refused\n");
                glDeleteTextures(1, &viewName);
                viewName = 0;
            }
        }
        return viewName;
    }
    if (core && needsView && core->name) {
        // glGenTextures and not glCreateTextures: glTextureView wants a name that has no target
        // yet. It also demands immutable storage in the original, which the glTextureStorage calls
        // in Realize provide.
        glGenTextures(1, &viewName);
        glTextureView(viewName, viewTarget, core->name, viewInternal, firstMip, mipCount, firstLayer, layerCount);
        if (glGetError() != GL_NO_ERROR) {
            Trace("gl: texture view (format %u, mips %u+%u, slices %u+%u) refused\n", static_cast<uint32_t>(format),
                  firstMip, mipCount, firstLayer, layerCount);
            glDeleteTextures(1, &viewName);
            viewName = 0;
            return 0;
        }
        return viewName;
    }
    return core ? core->name : 0;
}

// ---- samplers, layouts, shaders --------------------------------------------

namespace {

GLenum AddressOf(AddressMode mode) {
    switch (mode) {
        case AddressMode::Wrap: return GL_REPEAT;
        case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
        case AddressMode::Border: return GL_CLAMP_TO_BORDER;
        case AddressMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_CLAMP_TO_EDGE;
    }
}

}  // namespace

uint32_t CompareOf(ComparisonFunc func) {
    switch (func) {
        case ComparisonFunc::Never: return GL_NEVER;
        case ComparisonFunc::Less: return GL_LESS;
        case ComparisonFunc::Equal: return GL_EQUAL;
        case ComparisonFunc::LessEqual: return GL_LEQUAL;
        case ComparisonFunc::Greater: return GL_GREATER;
        case ComparisonFunc::NotEqual: return GL_NOTEQUAL;
        case ComparisonFunc::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The filter value is read as bits: 0x1 linear between mips, 0x4 linear magnification, 0x10 linear
// minification, 0x40 anisotropic, 0x80 comparison. So 0x14 gives GL_LINEAR_MIPMAP_NEAREST with
// linear magnification, and 0x40 turns all three linear on.
uint32_t GlSamplerState::Name() {
    if (m_name) return m_name;
    glCreateSamplers(1, &m_name);
    const uint32_t f = static_cast<uint32_t>(m_desc.Filter);
    const bool anisotropic = (f & 0x40) != 0;
    const bool mipLinear = (f & 0x1) || anisotropic;
    const bool magLinear = (f & 0x4) || anisotropic;
    const bool minLinear = (f & 0x10) || anisotropic;
    const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                       : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(m_name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(m_desc.AddressU)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(m_desc.AddressV)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressOf(m_desc.AddressW)));
    glSamplerParameterf(m_name, GL_TEXTURE_LOD_BIAS, m_desc.MipLODBias);
    glSamplerParameterf(m_name, GL_TEXTURE_MIN_LOD, m_desc.MinLOD);
    glSamplerParameterf(m_name, GL_TEXTURE_MAX_LOD, m_desc.MaxLOD);
    glSamplerParameterfv(m_name, GL_TEXTURE_BORDER_COLOR, m_desc.BorderColor);
    // Without the compare mode the sampler would return the stored depth instead of the result of
    // the comparison.
    if (f & 0x80) {
        glSamplerParameteri(m_name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(m_name, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(CompareOf(m_desc.ComparisonFunc)));
    }
    // The request is raised to at least 1 and capped by the driver's limit: 16 on a device that
    // allows 8 becomes 8.
    if (anisotropic && Rt().MaxAnisotropy() > 1.0f)
        glSamplerParameterf(m_name, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(static_cast<float>(std::max(1u, m_desc.MaxAnisotropy)), Rt().MaxAnisotropy()));
    return m_name;
}

// Records formats and slots only. Vertex buffers are not part of it, so one array serves whatever
// buffers are bound to its slots.
uint32_t GlInputLayout::Vao() {
    if (m_vao) return m_vao;
    glCreateVertexArrays(1, &m_vao);
    for (const Attribute& a : attributes) {
        glEnableVertexArrayAttrib(m_vao, a.location);
        if (a.format.integer)
            glVertexArrayAttribIFormat(m_vao, a.location, a.format.size, a.format.type, a.offset);
        else
            glVertexArrayAttribFormat(m_vao, a.location, a.format.size, a.format.type,
                                      a.format.normalized ? GL_TRUE : GL_FALSE, a.offset);
        glVertexArrayAttribBinding(m_vao, a.location, a.slot);
        // The divisor belongs to the slot, not to the attribute: attributes sharing a slot must
        // carry the same one, as the last one set counts. Zero steps per vertex, n once every n
        // instances.
        glVertexArrayBindingDivisor(m_vao, a.slot, a.divisor);
    }
    return m_vao;
}

// Builds a separable program with this single stage, which can be combined with others in a
// program pipeline. A failed build is not repeated; later calls return 0.
uint32_t GlShader::Program() {
    if (m_tried) return m_program;
    m_tried = true;
    // Indexed by the numeric value of m_stage, so the order must follow that enumeration.
    static const GLenum kTypes[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                    GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    const char* source = m_source.c_str();
    const GLuint program = glCreateShaderProgramv(kTypes[static_cast<uint32_t>(m_stage)], 1, &source);
    GLint linked = GL_FALSE;
    if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[512] = {};
        if (program) glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        Trace("gl: shader of stage %u did not build: %s\n", static_cast<uint32_t>(m_stage), log);
        if (program) glDeleteProgram(program);
        return 0;
    }
    m_program = program;
    GLint blocks = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = -1;
        glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
        // Collects the constant-buffer slots the linked shader really uses as a bit mask: bindings
        // 0 and 3 give 1 + 8 = 9. Bindings from 32 up do not fit and are left out.
        if (binding >= 0 && binding < 32) m_uniformSlots |= 1u << binding;
    }
    m_source.clear();
    m_source.shrink_to_fit();
    return m_program;
}

// Picks the mode nearest in size and uses the refresh rate only to break ties. False, with closest
// untouched, when there are no modes.
bool ClosestMode(const ModeDesc* modes, uint32_t count, const ModeDesc& wanted, ModeDesc* closest) {
    if (!modes || count == 0) return false;
    auto distance = [&wanted](const ModeDesc& m) {
        const int64_t dw = static_cast<int64_t>(m.Width) - wanted.Width;
        const int64_t dh = static_cast<int64_t>(m.Height) - wanted.Height;
        // Squared distance in 64 bits, so negative differences and large squares are handled. For
        // 1920 by 1080 wanted, 1920 by 1200 scores 120 * 120 = 14400 and beats 1600 by 900 with
        // 102400 + 32400 = 134800.
        return dw * dw + dh * dh;
    };
    auto refreshGap = [&wanted](const ModeDesc& m) -> double {
        // With no wanted rate every mode has gap 0, so size alone decides.
        if (!wanted.RefreshRate.Numerator || !wanted.RefreshRate.Denominator || !m.RefreshRate.Denominator) return 0;
        const double a = static_cast<double>(m.RefreshRate.Numerator) / m.RefreshRate.Denominator;
        const double b = static_cast<double>(wanted.RefreshRate.Numerator) / wanted.RefreshRate.Denominator;
        return a > b ? a - b : b - a;
    };
    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i) {
        const int64_t d = distance(modes[i]), bd = distance(modes[best]);
        // Strict comparisons keep the earlier mode when two are equally good.
        if (d < bd || (d == bd && refreshGap(modes[i]) < refreshGap(modes[best]))) best = i;
    }
    *closest = modes[best];
    // A format the caller names is passed through as asked; it takes no part in the choice of
    // mode.
    if (wanted.Format != Format::Unknown) closest->Format = wanted.Format;
    return true;
}

}  // namespace pal::gpu::gl
