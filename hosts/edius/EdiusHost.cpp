/*
 * Loads a video filter library, calls its Startup with a host service factory, and then lets the
 * filter build services on request: registration, render context, pixel copy, dialog and colour
 * picker. Every service and parameter buffer shares a single live-object counter, and most service
 * calls add an entry to the host's event log. Scripted line ranges, picker answers and injected
 * faults are queues and lists that the services consume in order, under the host's mutex. The
 * registered info object chooses between the first- and second-generation info interfaces, for
 * reading filter details and for making instances. Unload releases that registration, asks
 * DllCanUnloadNow, calls Shutdown and closes the library.
 */
#include "EdiusHost.h"

#include "HostCom.h"
#include "qn_cuda_device.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<int> g_liveObjects{0};

// A host service: a counted host object that knows its host.
template <class I>
class HostService : public HostCom<I> {
public:
    HostService(EdiusHost* host, const IID& iid) : HostCom<I>(iid, g_liveObjects), host_(host) {}

protected:
    EdiusHost* host_;
};

// Gives the short name used in "service" log entries, or "unknown" for any other identifier.
std::string IdName(const IID& iid) {
    struct Name {
        const IID* iid;
        const char* name;
    };
    static const Name names[] = {
        {&IID_ICtsPlugInRegistrar, "registrar"},     {&IID_ICtsPlugInRegistrar2, "registrar2"},
        {&IID_ICtsRenderContextService, "context"}, {&IID_ICtsPixCopy, "pixcopy"},
        {&IID_ICtsDialogService, "dialog"},          {&IID_ICtsColorPicker, "picker"},
    };
    for (const Name& n : names)
        if (*n.iid == iid) return n.name;
    return "unknown";
}

// Formats a range as "offset,step", for example "0,1".
std::string Pair(const CtsLineRange& r) { return std::to_string(r.offset) + "," + std::to_string(r.step); }

class Registrar final : public HostService<ICtsPlugInRegistrar> {
public:
    Registrar(EdiusHost* host, bool second)
        : HostService(host, second ? IID_ICtsPlugInRegistrar2 : IID_ICtsPlugInRegistrar), second_(second) {}
    HRESULT RegisterPlugIn(IUnknown* info) override {
        if (!info) return E_POINTER;
        // second_ is stored with the registration, so later reads and instance creation use the
        // matching info interface.
        host_->SetRegistered(info, second_);
        host_->Log("register", second_ ? "2" : "1");
        return S_OK;
    }

private:
    bool second_;
};

class ContextService final : public HostService<ICtsRenderContextService> {
public:
    explicit ContextService(EdiusHost* host) : HostService(host, IID_ICtsRenderContextService) {}
    HRESULT BindContext(std::int32_t mode, IUnknown* object, std::intptr_t value) override {
        host_->Log("bind", std::to_string(mode) + (object ? " object " : " null ") + std::to_string(value));
        return S_OK;
    }
    HRESULT NegotiateLineRange(CtsLineRange* range) override {
        if (!range) return E_POINTER;
        const std::string in = Pair(*range);
        // A scripted range, when one is queued, replaces the filter's proposal. Example: a
        // proposed 0,1 with a scripted 1,2 logs "0,1 -> 1,2". With an empty queue the range is
        // returned unchanged.
        if (auto next = host_->NextScriptedRange()) *range = *next;
        host_->Log("negotiate", in + " -> " + Pair(*range));
        return S_OK;
    }
};

class PixCopy final : public HostService<ICtsPixCopy> {
public:
    explicit PixCopy(EdiusHost* host) : HostService(host, IID_ICtsPixCopy) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT CopyPixels(ICtsVideoFrame* source, const CtsRect* sr, ICtsVideoFrame* destination, const CtsRect* dr,
                       CtsLineRange range, std::int32_t mode) override {
        // Logged before any check, so rejected calls show up in the event log too.
        host_->Log("copy", "mode " + std::to_string(mode) + " lines " + Pair(range));
        if (!source || !sr || !destination || !dr) return E_POINTER;
        if (host_->FailCopy()) return E_FAIL;
        if (mode != kCopyFrame && mode != kCopyColourSamples) return E_INVALIDARG;
        // Frames handed to a filter are the host's own.
        auto* src = static_cast<HostVideoFrame*>(source);
        auto* dst = static_cast<HostVideoFrame*>(destination);
        const int bpp = src->BytesPerPixel();
        if (dst->BytesPerPixel() != bpp) return E_INVALIDARG;
        // Copies only the overlap of the two rectangle sizes.
        const int w = std::min(sr->right - sr->left, dr->right - dr->left);
        const int h = std::min(sr->bottom - sr->top, dr->bottom - dr->top);
        // An empty area or a step below 1 copies nothing, yet still reports success.
        if (w <= 0 || h <= 0 || range.step < 1) return S_OK;
        auto inside = [](const CtsRect* r, HostVideoFrame* f) {
            return r->left >= 0 && r->top >= 0 && r->right <= f->width() && r->bottom <= f->height();
        };
        if (!inside(sr, src) || !inside(dr, dst)) return E_INVALIDARG;
        // Alpha rows are copied only in whole-frame mode, and only when both frames have an alpha
        // plane. Colour-only copies leave the destination's alpha untouched.
        const bool alpha = mode == kCopyFrame && src->GetAlphaBase() && dst->GetAlphaBase();
        // Copies every step-th row of the rectangle, starting at offset. Offset 1 and step 2 over
        // 5 rows copy rows 1 and 3.
        for (int y = range.offset; y < h; y += range.step) {
            std::memcpy(dst->Row(dr->top + y) + dr->left * bpp, src->Row(sr->top + y) + sr->left * bpp,
                        static_cast<std::size_t>(w) * bpp);
            if (alpha)
                std::memcpy(dst->AlphaRow(dr->top + y) + dr->left * 2, src->AlphaRow(sr->top + y) + sr->left * 2,
                            static_cast<std::size_t>(w) * 2);
        }
        return S_OK;
    }
};

class DialogService final : public HostService<ICtsDialogService> {
public:
    explicit DialogService(EdiusHost* host) : HostService(host, IID_ICtsDialogService) {}
    HRESULT NotifyParameterChanged(std::uintptr_t hostData, ICtsPlugInRenderer*) override {
        host_->Log("notify", std::to_string(hostData));
        return S_OK;
    }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT NotifyDialogClosed(ICtsPlugInRenderer*, std::int32_t ok) override {
        host_->Log("closed", std::to_string(ok));
        return S_OK;
    }
};

// A COLORREF (0x00BBGGRR) as RRGGBB.
std::string Hex6(COLORREF c) {
    char text[8];
    // Example: 0x00336699 gives "996633". Eight bytes hold six digits and the terminator.
    std::snprintf(text, sizeof text, "%02X%02X%02X", c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
    return text;
}
constexpr HRESULT kPickCancelled = static_cast<HRESULT>(0x80004004u);  // E_ABORT

class ColorPicker final : public HostService<ICtsColorPicker> {
public:
    explicit ColorPicker(EdiusHost* host) : HostService(host, IID_ICtsColorPicker) {}
    HRESULT PickColor(CTS_HWND) override {
        // The observer runs before an answer is taken, so it sees the picker while the pick is in
        // progress.
        host_->RunPickObserver();
        const auto answer = host_->NextPickerAnswer();
        host_->Log("pick", answer ? Hex6(*answer) : "cancel");
        // An empty queue and a queued empty answer both cancel, and both leave the stored colour
        // unchanged.
        if (!answer) return kPickCancelled;
        colour_ = *answer;
        return S_OK;
    }
    HRESULT GetPickedColor(COLORREF* colour) override {
        if (!colour) return E_POINTER;
        *colour = colour_;
        return S_OK;
    }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT SetPickerColor(COLORREF colour) override {
        host_->Log("picker colour", Hex6(colour));
        colour_ = colour;
        return S_OK;
    }

private:
    COLORREF colour_ = 0;
};

class ServiceFactory final : public HostService<ICtsPlugInServiceFactory> {
public:
    explicit ServiceFactory(EdiusHost* host) : HostService(host, MakeGuid("{5E2B7C1A-7A64-4C2E-9B0D-3F51A8E4C611}")) {}
    HRESULT CreateService(IUnknown* owner, std::uintptr_t ownerData, const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        host_->Log("service", IdName(iid) + (owner ? " owner " : " null ") + std::to_string(ownerData));
        HRESULT code = E_FAIL;
        // Injected faults are checked after logging, so a refused request still leaves a log
        // entry.
        if (host_->ShouldFailService(iid, &code)) return code;
        IUnknown* service = nullptr;
        if (iid == IID_ICtsPlugInRegistrar)
            service = static_cast<ICtsPlugInRegistrar*>(new Registrar(host_, false));
        else if (iid == IID_ICtsPlugInRegistrar2)
            service = static_cast<ICtsPlugInRegistrar*>(new Registrar(host_, true));
        else if (iid == IID_ICtsRenderContextService)
            service = static_cast<ICtsRenderContextService*>(new ContextService(host_));
        else if (iid == IID_ICtsPixCopy)
            service = static_cast<ICtsPixCopy*>(new PixCopy(host_));
        else if (iid == IID_ICtsDialogService)
            service = static_cast<ICtsDialogService*>(new DialogService(host_));
        else if (iid == IID_ICtsColorPicker)
            service = static_cast<ICtsColorPicker*>(new ColorPicker(host_));
        else
            return E_NOINTERFACE;
        *out = service;  // each service's only base is its interface: the pointer is the interface's
        return S_OK;
    }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT CreateBuffer(ICtsParameterBuffer** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An injected result is returned in place of a buffer, and the output stays null.
        if (auto fault = host_->CreateBufferFault()) return *fault;
        *out = HostParameterBuffer::Create(host_);
        return S_OK;
    }
};

class HostObject final : public HostCom<IUnknown> {
public:
    HostObject() : HostCom(IID_IUnknown, g_liveObjects) {}
};
}  // namespace

// ---- parameter buffers ----

HostParameterBuffer::HostParameterBuffer(EdiusHost* host) : HostCom(IID_IUnknown, g_liveObjects), host_(host) {}
HostParameterBuffer* HostParameterBuffer::Create(EdiusHost* host) { return new HostParameterBuffer(host); }
HostParameterBuffer* HostParameterBuffer::Create(EdiusHost* host, const std::vector<std::uint8_t>& bytes) {
    auto* b = new HostParameterBuffer(host);
    b->bytes_ = bytes;
    // Marked as allocated, just as though AllocateData had already been called.
    b->allocated_ = true;
    return b;
}
HostParameterBuffer* HostParameterBuffer::CreateEmpty(EdiusHost* host) { return new HostParameterBuffer(host); }

void* HostParameterBuffer::AllocateData(std::uint32_t size) {
    // An injected allocation failure returns null and leaves the earlier bytes in place.
    if (host_ && host_->FailAllocate()) return nullptr;
    bytes_.assign(size, 0xCD);  // fresh host memory is not cleared
    allocated_ = true;
    return bytes_.data();
}

// A bare counted object, passed to the filter as the clip for each render.
IUnknown* CreateHostObject() { return new HostObject(); }

// ---- the host ----

EdiusHost::EdiusHost() { factory_ = new ServiceFactory(this); }

// Unloading before releasing the factory means the filter's Shutdown runs while the factory still
// exists.
EdiusHost::~EdiusHost() {
    Unload();
    factory_->Release();
}

int EdiusHost::LiveObjects() { return g_liveObjects.load(); }
std::size_t EdiusHost::LiveDeviceAllocations() { return qn_cuda::LiveAllocations(); }

bool EdiusHost::Load(const std::string& path) {
    Unload();
    // RTLD_NOW resolves every symbol here, so a library with unresolved symbols fails at load
    // rather than on a later call.
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
        const char* e = dlerror();
        // dlerror's message is preferred, and a generic line is used when it gives none.
        error_ = e ? e : ("cannot load " + path);
        return false;
    }
    startup_ = reinterpret_cast<CtsStartupFunc>(dlsym(lib_, "Startup"));
    shutdown_ = reinterpret_cast<CtsShutdownFunc>(dlsym(lib_, "Shutdown"));
    if (!startup_ || !shutdown_) {
        error_ = path + " exports no Startup or no Shutdown";
        dlclose(lib_);
        lib_ = nullptr;
        return false;
    }
    // Startup's result is only stored. Callers check StartupResult and Registered themselves.
    startupResult_ = startup_(factory_);
    return true;
}

void EdiusHost::StartInProcess(CtsStartupFunc startup, CtsShutdownFunc shutdown) {
    Unload();
    startup_ = startup;
    shutdown_ = shutdown;
    // lib_ stays null, so Unload later calls shutdown_ through the in-process branch.
    startupResult_ = startup_(factory_);
}

// Returns 0 when nothing is loaded. Passing nullFactory hands Startup a null factory.
int EdiusHost::CallStartup(bool nullFactory) { return startup_ ? startup_(nullFactory ? nullptr : factory_) : 0; }

void EdiusHost::Unload() {
    // The registration is released before Shutdown, so the filter sees no host reference to its
    // info object when it shuts down.
    if (registered_) {
        registered_->Release();
        registered_ = nullptr;
    }
    // This path is reached only after StartInProcess, where there is no library to ask or close.
    if (!lib_ && shutdown_) shutdown_();
    if (lib_) {
        using CanUnloadFunc = HRESULT (*)();
        // DllCanUnloadNow is asked before Shutdown. Its answer stays in canUnload_ until a later
        // unload overwrites it.
        if (auto canUnload = reinterpret_cast<CanUnloadFunc>(dlsym(lib_, "DllCanUnloadNow")))
            canUnload_ = canUnload();
        shutdown_();
        dlclose(lib_);
        lib_ = nullptr;
    }
    startup_ = nullptr;
    shutdown_ = nullptr;
}

void EdiusHost::SetRegistered(IUnknown* info, bool secondGeneration) {
    std::lock_guard<std::mutex> lock(m_);
    // The new object gets its reference before the old one is released, so registering the same
    // object again does not drop it to zero.
    info->AddRef();
    if (registered_) registered_->Release();
    registered_ = info;
    secondGeneration_ = secondGeneration;
}

EdiusHost::Info EdiusHost::ReadInfo() {
    Info info{};
    void* p = nullptr;
    // Returns a zeroed Info if nothing is registered or the interface is refused.
    if (!registered_ || FAILED(registered_->QueryInterface(IID_ICtsPlugInInfo, &p))) return info;
    // Null strings from the filter become empty strings.
    auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
    // A generic lambda reads the same fields through either interface. Only the second generation
    // adds flags.
    auto read = [&](auto* i) {
        info.type = i->GetPlugInType();
        info.uniqueName = text(i->GetUniqueName());
        info.displayName = text(i->GetDisplayName());
        info.category = text(i->GetCategory());
        info.description = text(i->GetDescription());
        info.vendor = text(i->GetVendorName());
        info.version = i->GetVersion();
    };
    if (secondGeneration_) {
        auto* i = static_cast<ICtsPlugInInfo2*>(p);
        read(i);
        info.infoFlags = i->GetInfoFlags();
        i->Release();
    } else {
        auto* i = static_cast<ICtsPlugInInfo*>(p);
        read(i);
        i->Release();
    }
    return info;
}

HRESULT EdiusHost::CreateFilterInstance(ICtsParameterBuffer* blob, std::uintptr_t hostData, ICtsPlugInRenderer** out) {
    void* p = nullptr;
    // Before any registration there is nothing to ask, so the request is reported as pending.
    if (!registered_) return E_PENDING;
    const HRESULT hr = registered_->QueryInterface(IID_ICtsPlugInInfo, &p);
    if (FAILED(hr)) return hr;
    HRESULT result;
    if (secondGeneration_) {
        auto* i = static_cast<ICtsPlugInInfo2*>(p);
        result = i->CreateFilterInstance(blob, hostData, out);
        i->Release();
    } else {
        auto* i = static_cast<ICtsPlugInInfo*>(p);
        result = i->CreateFilterInstance(blob, hostData, out);
        i->Release();
    }
    return result;
}

HRESULT EdiusHost::RenderFrame(ICtsPlugInRenderer* instance, HostVideoFrame* source, HostVideoFrame* destination,
                               const CtsRect& rect, CtsLineRange range) {
    ICtsPlugInVideoFilter* filter = nullptr;
    HRESULT hr = instance->QueryInterface(IID_ICtsPlugInVideoFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr)) return hr;
    IUnknown* clip = CreateHostObject();
    void* context = nullptr;
    // The context is made with the range's step. PrepareRender, RenderFrame and
    // DestroyRenderContext run only once a context exists.
    hr = filter->CreateRenderContext(clip, range.step, &context);
    if (SUCCEEDED(hr)) {
        filter->PrepareRender(0, 0);
        hr = filter->RenderFrame(source, destination, &rect, 0, 0, range, 0, context);
        filter->DestroyRenderContext(context);
    }
    // The clip object and the filter interface are released on every path once the query has
    // succeeded. The result is either the context's failure or the render's own.
    clip->Release();
    filter->Release();
    return hr;
}

// Returned without an AddRef, so the host keeps its reference.
ICtsPlugInServiceFactory* EdiusHost::Factory() { return factory_; }

void EdiusHost::FailService(const IID& iid, HRESULT code, int skip, int times) {
    std::lock_guard<std::mutex> lock(m_);
    serviceFaults_.push_back({iid, code, skip, times});
}
void EdiusHost::FailCreateBuffer(HRESULT code) { createBufferFault_ = code; }
void EdiusHost::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_);
    serviceFaults_.clear();
    createBufferFault_.reset();
    failAllocate_ = failCopy_ = false;
}

bool EdiusHost::ShouldFailService(const IID& iid, HRESULT* code) {
    std::lock_guard<std::mutex> lock(m_);
    for (ServiceFault& f : serviceFaults_) {
        // The first entry whose identifier matches decides the call, and later entries for that
        // identifier are not consulted.
        if (!(f.iid == iid)) continue;
        // skip lets calls through first, then times counts failures, and a negative times never
        // runs out. Example: skip 1, times 2 lets call 1 through, fails calls 2 and 3, and lets
        // later calls through.
        if (f.skip > 0) {
            --f.skip;
            return false;
        }
        if (f.times == 0) return false;
        if (f.times > 0) --f.times;
        *code = f.code;
        return true;
    }
    return false;
}

void EdiusHost::ScriptLineRanges(std::vector<CtsLineRange> pairs) {
    std::lock_guard<std::mutex> lock(m_);
    // Replaces any ranges still queued, rather than appending to them.
    scripted_.assign(pairs.begin(), pairs.end());
}

std::optional<CtsLineRange> EdiusHost::NextScriptedRange() {
    std::lock_guard<std::mutex> lock(m_);
    if (scripted_.empty()) return std::nullopt;
    const CtsLineRange r = scripted_.front();
    scripted_.pop_front();
    return r;
}

void EdiusHost::ScriptPicker(std::vector<std::optional<COLORREF>> answers) {
    std::lock_guard<std::mutex> lock(m_);
    // Replaces the queue. An empty entry makes that pick cancel.
    pickerAnswers_.assign(answers.begin(), answers.end());
}

void EdiusHost::WhilePicking(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(m_);
    pickObserver_ = std::move(observer);
}

std::optional<COLORREF> EdiusHost::NextPickerAnswer() {
    std::lock_guard<std::mutex> lock(m_);
    if (pickerAnswers_.empty()) return std::nullopt;
    const auto answer = pickerAnswers_.front();
    pickerAnswers_.pop_front();
    return answer;
}

void EdiusHost::RunPickObserver() {
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(m_);
        // The observer is copied under the lock and called after the lock is released, so it can
        // call other host methods that lock the same non-recursive mutex.
        observer = pickObserver_;
    }
    if (observer) observer();
}

void EdiusHost::Log(std::string what, std::string detail) {
    std::lock_guard<std::mutex> lock(m_);
    events_.push_back({std::move(what), std::move(detail)});
}

std::vector<HostEvent> EdiusHost::Events() const {
    std::lock_guard<std::mutex> lock(m_);
    // Returns a copy, so callers can read it while services keep logging.
    return events_;
}

void EdiusHost::ClearEvents() {
    std::lock_guard<std::mutex> lock(m_);
    events_.clear();
}

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        // Each UTF-16 unit is encoded on its own, in one to three bytes. Example: U+00E9 becomes
        // C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
