// The EDIUS host side: loads a filter file with dlopen, calls its Startup with a
// service factory and its Shutdown at unload, and answers everything the filter
// asks for real: services created by interface id (each can be made to fail),
// parameter buffers with real storage, a registrar that records what it gets, a
// scripted and logged line-range negotiation, a pixel copy that copies, a dialog
// service and a colour picker that log. Every host object is counted, so a test
// or the front end can tell that the filter released what it took.
#pragma once
#include "EdiusFrame.h"
#include "HostCom.h"
#include "cts_interfaces.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class EdiusHost;

// A parameter buffer: bytes owned by the host.
class HostParameterBuffer final : public HostCom<ICtsParameterBuffer> {
public:
    static HostParameterBuffer* Create(EdiusHost* host);  // count 1
    static HostParameterBuffer* Create(EdiusHost* host, const std::vector<std::uint8_t>& bytes);
    // A buffer whose data pointer is null (nothing allocated).
    static HostParameterBuffer* CreateEmpty(EdiusHost* host);

    void* AllocateData(std::uint32_t size) override;
    HRESULT Reserved4() override { return E_NOTIMPL; }
    std::uint32_t GetDataSize() override { return static_cast<std::uint32_t>(bytes_.size()); }
    void* GetDataPointer() override { return allocated_ ? bytes_.data() : nullptr; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    explicit HostParameterBuffer(EdiusHost* host);
    EdiusHost* host_;
    std::vector<std::uint8_t> bytes_;
    bool allocated_ = false;
};

// What the host logs of the services' calls, in order.
struct HostEvent {
    std::string what;  // "bind", "negotiate", "copy", "notify", "closed", "pick", "service"
    std::string detail;
};

class EdiusHost {
public:
    EdiusHost();
    ~EdiusHost();  // unloads the filter when one is loaded
    EdiusHost(const EdiusHost&) = delete;
    EdiusHost& operator=(const EdiusHost&) = delete;

    // ---- loading ----
    // dlopen + Startup; false (with Error()) when the file or an export is missing.
    bool Load(const std::string& path);
    int StartupResult() const { return startupResult_; }
    // Starts a filter linked into this process (its Startup given directly).
    void StartInProcess(CtsStartupFunc startup, CtsShutdownFunc shutdown);
    // Drops the host's references to the registered object, calls Shutdown and closes the file.
    void Unload();
    const std::string& Error() const { return error_; }
    // Calls Startup again with a null factory (or the host's), as a host that lost it would.
    int CallStartup(bool nullFactory);

    // ---- the registered filter ----
    bool Registered() const { return registered_ != nullptr; }
    // The registrar the filter asked for decides which layout of the information interface it has.
    bool SecondGeneration() const { return secondGeneration_; }
    struct Info {
        std::int32_t type;
        std::u16string uniqueName, displayName, category, description, vendor;
        std::uint32_t version;
        std::optional<std::uint32_t> infoFlags;
    };
    Info ReadInfo();
    // Creates an instance through the information interface (blob may be null).
    HRESULT CreateFilterInstance(ICtsParameterBuffer* blob, std::uintptr_t hostData, ICtsPlugInRenderer** out);
    IUnknown* RegisteredObject() const { return registered_; }

    // One use of an instance as the host makes it: a render context for a clip
    // (bound with the line step), RenderFrame over `rect`, the context destroyed.
    // Returns what RenderFrame returned.
    HRESULT RenderFrame(ICtsPlugInRenderer* instance, HostVideoFrame* source, HostVideoFrame* destination,
                        const CtsRect& rect, CtsLineRange range = {0, 1});

    // ---- the service factory and fault injection ----
    ICtsPlugInServiceFactory* Factory();
    // CreateService for this id fails with `code` (after `skip` successful calls, `times` times; -1: always).
    void FailService(const IID& iid, HRESULT code = E_FAIL, int skip = 0, int times = -1);
    void FailCreateBuffer(HRESULT code = E_OUTOFMEMORY);
    void FailAllocateData(bool fail = true) { failAllocate_ = fail; }
    void FailCopyPixels(bool fail = true) { failCopy_ = fail; }
    void ClearFaults();

    // ---- the colour picker ----
    // The answers of the host's colour picker, one per PickColor: a colour, or nothing
    // for a cancelled pick. With no answer left a pick is cancelled.
    void ScriptPicker(std::vector<std::optional<COLORREF>> answers);
    // Called while the picker runs (the user choosing), before it answers.
    void WhilePicking(std::function<void()> observer);
    std::optional<COLORREF> NextPickerAnswer();
    void RunPickObserver();

    // ---- the line-range handshake ----
    // The pairs that successive NegotiateLineRange calls write back (unset: the pair stays).
    void ScriptLineRanges(std::vector<CtsLineRange> pairs);
    std::vector<HostEvent> Events() const;
    void ClearEvents();

    // ---- accounting ----
    static int LiveObjects();  // host COM objects alive (services, buffers, factory, frames not counted)
    // Allocations on the (emulated) GPU that the filters hold. The host links
    // the GPU runtime, as the keyer filter imports it: the runtime stays
    // loaded for the process, whichever filter comes and goes.
    static std::size_t LiveDeviceAllocations();
    // What the filter's DllCanUnloadNow answered before the last unload (S_OK: no
    // object of the file is alive); unset when the file does not export it.
    std::optional<HRESULT> CanUnloadAnswer() const { return canUnload_; }

    // Used by the host's own objects.
    void Log(std::string what, std::string detail);
    bool ShouldFailService(const IID& iid, HRESULT* code);
    bool FailAllocate() const { return failAllocate_; }
    bool FailCopy() const { return failCopy_; }
    std::optional<CtsLineRange> NextScriptedRange();
    void SetRegistered(IUnknown* info, bool secondGeneration);
    std::optional<HRESULT> CreateBufferFault() const { return createBufferFault_; }

private:
    struct ServiceFault {
        IID iid;
        HRESULT code;
        int skip, times;
    };

    void* lib_ = nullptr;
    CtsShutdownFunc shutdown_ = nullptr;
    CtsStartupFunc startup_ = nullptr;
    int startupResult_ = 0;
    std::string error_;
    ICtsPlugInServiceFactory* factory_ = nullptr;
    IUnknown* registered_ = nullptr;
    bool secondGeneration_ = false;
    std::optional<HRESULT> canUnload_;

    mutable std::mutex m_;
    std::vector<ServiceFault> serviceFaults_;
    std::optional<HRESULT> createBufferFault_;
    bool failAllocate_ = false, failCopy_ = false;
    std::deque<CtsLineRange> scripted_;
    std::deque<std::optional<COLORREF>> pickerAnswers_;
    std::function<void()> pickObserver_;
    std::vector<HostEvent> events_;
};

// An object the host hands to CreateRenderContext (the clip the filter renders for).
IUnknown* CreateHostObject();  // count 1

std::string ToUtf8(const std::u16string& s);
