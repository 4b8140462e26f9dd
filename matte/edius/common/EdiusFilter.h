// The filter object of an EDIUS plug-in file, written once for both filters:
// registration at start-up, the registered object and its instances, the
// parameter blob, the settings-dialog operations, the render contexts, and the
// frame of every RenderFrame. A filter file supplies its Traits:
//
//   using Param;       the parameter record (POD, nVersion first, one reserved byte)
//   using Dialog;      its settings dialog, constructible from
//                      (host data, renderer, factory, record)
//   static constexpr bool kSecondGeneration;   registrar and information layout
//   static constexpr IID kClassId, kRegistrarId;
//   static constexpr std::int32_t kPlugInType; std::uint32_t kVersion, kCapabilities[, kInfoFlags];
//   static const WCHAR* UniqueName(); static const WCHAR* LoadStringResource(std::uint32_t id);
//   static CComModule& Module(); static void OnConstruct();
//   static void SetDefaults(Param&);   every field after nVersion, reserved byte 0
//   static void Render(const Param&, ICtsVideoFrame* src, ICtsVideoFrame* dst,
//                      const CtsRect& rect, CMortavineRenderContext& context,
//                      std::atomic<bool>& refusalShown);
//
// A stored record is the user's: it is loaded and saved byte for byte, values
// outside the dialog's ranges included; the render deals with such values where
// it uses them. `refusalShown` lets a render report a frame it refuses once per
// instance rather than on every frame.
#pragma once
#include "EdiusRenderContext.h"
#include "afx_dialogs.h"
#include "cts_atl.h"
#include "cts_plugin.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "parameter blobs are stored little-endian");

template <class Traits>
class CVideoFilterT
    : public std::conditional_t<Traits::kSecondGeneration, TCtsPlugInInfo_ATL<ICtsPlugInInfo2, CVideoFilterT<Traits>>,
                                TCtsPlugInInfo<ICtsPlugInInfo, CVideoFilterT<Traits>>>,
      public TCtsPlugInRenderer<ICtsPlugInRenderer, CVideoFilterT<Traits>, typename Traits::Dialog,
                                typename Traits::Param>,
      public ICtsPlugInVideoFilter,
      public CComObjectRootEx {
public:
    using Param = typename Traits::Param;
    using Dialog = typename Traits::Dialog;
    using InfoBase = std::conditional_t<Traits::kSecondGeneration, TCtsPlugInInfo_ATL<ICtsPlugInInfo2, CVideoFilterT>,
                                        TCtsPlugInInfo<ICtsPlugInInfo, CVideoFilterT>>;
    using Object = CComObject<CVideoFilterT>;

    static constexpr std::int32_t kPlugInType = Traits::kPlugInType;
    static constexpr std::uint32_t kVersion = Traits::kVersion;
    static constexpr std::uint32_t kInfoFlags = [] {
        if constexpr (Traits::kSecondGeneration) return Traits::kInfoFlags;
        else return 0u;
    }();
    static const WCHAR* UniqueName() { return Traits::UniqueName(); }
    static const WCHAR* LoadStringResource(std::uint32_t id) { return Traits::LoadStringResource(id); }

    CVideoFilterT() {
        Traits::OnConstruct();
        Traits::Module().Lock();
        Traits::SetDefaults(m_param);
        m_param.nVersion = kVersion;
    }
    virtual ~CVideoFilterT() {
        Traits::Module().Unlock();
        delete m_pDialog;
        if (m_pFactory) m_pFactory->Release();
    }

    // The interface table: the own id answers with the object itself (see FromOwnId).
    static const CtsInterfaceEntry* GetEntries() {
        static const CtsInterfaceEntry entries[] = {
            {&Traits::kClassId, &CtsInterfaceOf<CVideoFilterT, InfoBase>, nullptr},
            {&IID_ICtsPlugInInfo, &CtsInterfaceOf<CVideoFilterT, InfoBase>, nullptr},
            {&IID_ICtsPlugInRenderer, &CtsInterfaceOf<CVideoFilterT, ICtsPlugInRenderer>, &IsInstance},
            {&IID_ICtsPlugInVideoFilter, &CtsInterfaceOf<CVideoFilterT, ICtsPlugInVideoFilter>, &IsInstance},
            {nullptr, nullptr, nullptr},
        };
        return entries;
    }
    // The object behind a pointer that a query for the own id returned.
    static CVideoFilterT* FromOwnId(void* p) { return static_cast<CVideoFilterT*>(static_cast<InfoBase*>(static_cast<IUnknown*>(p))); }

    // ---- start-up ----

    static int Startup(ICtsPlugInServiceFactory* factory) {
        if (!factory) return 0;
        CComPtr<ICtsPlugInRegistrar> registrar;
        if (FAILED(factory->CreateService(nullptr, 0, Traits::kRegistrarId, registrar.Out())) || !registrar) return 0;
        CComPtr<IUnknown> self;
        if (FAILED(CreateOwn(self))) return 0;
        CVideoFilterT* filter = FromOwnId(self.Get());
        filter->SetFactory(factory);
        CComPtr<IUnknown> info;
        if (FAILED(self->QueryInterface(IID_ICtsPlugInInfo, info.Out())) || !info) return 0;
        return SUCCEEDED(registrar->RegisterPlugIn(info.Get())) ? 1 : 0;
    }

    // ---- the information interface ----

    HRESULT CreateFilterInstance(ICtsParameterBuffer* blob, std::uintptr_t hostData, ICtsPlugInRenderer** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!m_pFactory) return E_PENDING;
        CComPtr<IUnknown> self;
        if (const HRESULT hr = CreateOwn(self); FAILED(hr)) return hr;
        CVideoFilterT* instance = FromOwnId(self.Get());
        instance->m_bInstance = 1;
        instance->SetFactory(m_pFactory);
        instance->m_hostData = hostData;
        // A blob that cannot be read leaves the instance its defaults (set when it was
        // made); the host still gets the instance, and the load's failure tells it
        // that the clip's settings were replaced.
        const HRESULT loaded = blob ? instance->LoadParameters(blob) : instance->SetDefaultParameters();
        if (const HRESULT hr = self->QueryInterface(IID_ICtsPlugInRenderer, reinterpret_cast<void**>(out)); FAILED(hr))
            return hr;
        return loaded;
    }

    // ---- parameters ----

    virtual HRESULT LoadParameters(ICtsParameterBuffer* blob) {
        if (!blob) return E_POINTER;
        const void* data = blob->GetDataPointer();
        const std::uint32_t size = blob->GetDataSize();
        if (!data || size < 4) return E_OUTOFMEMORY;
        std::uint32_t version;
        std::memcpy(&version, data, 4);
        Param p;
        if (version == kVersion && size >= sizeof(Param))
            std::memcpy(&p, data, sizeof(Param));  // bytes past the record are ignored
        else
            Traits::SetDefaults(p);
        p.nVersion = kVersion;
        SetParameters(p);
        return S_OK;
    }

    virtual HRESULT SetDefaultParameters() {
        Param p;
        Traits::SetDefaults(p);
        p.nVersion = kVersion;
        SetParameters(p);
        return S_OK;
    }

    HRESULT SaveParameters(ICtsParameterBuffer** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!m_pFactory) return E_PENDING;
        CComPtr<ICtsParameterBuffer> buffer;
        if (const HRESULT hr = m_pFactory->CreateBuffer(&buffer); FAILED(hr)) return hr;
        if (!buffer) return E_OUTOFMEMORY;
        void* bytes = buffer->AllocateData(sizeof(Param));
        if (!bytes) return E_OUTOFMEMORY;
        const Param p = Parameters();
        std::memcpy(bytes, &p, sizeof(Param));
        *out = buffer.Detach();
        return S_OK;
    }

    // The instance's record, as a render or a save reads it.
    Param Parameters() const {
        std::lock_guard<std::mutex> lock(m_paramLock);
        return m_param;
    }
    void SetParameters(const Param& p) {
        std::lock_guard<std::mutex> lock(m_paramLock);
        m_param = p;
    }

    // ---- the settings dialog ----

    HRESULT OpenSettingsDialog(CTS_HWND parent) override {
        if (m_pDialog) return S_FALSE;
        if (!m_pFactory) return E_PENDING;
        Dialog* dialog = new (std::nothrow) Dialog(m_hostData, static_cast<ICtsPlugInRenderer*>(this), m_pFactory, Parameters());
        if (!dialog) return E_OUTOFMEMORY;
        delete m_pDialog;
        m_pDialog = dialog;
        if (m_pDialog->CreateWindow(parent)) return S_OK;
        // No window: the dialog is gone again, and the host learns that it failed.
        CloseSettingsDialog();
        return E_FAIL;
    }
    HRESULT ShowSettingsDialog(std::int32_t show) override {
        if (!m_pDialog) return E_FAIL;
        m_pDialog->ShowWindow(show ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    HRESULT CloseSettingsDialog() override {
        if (!m_pDialog) return E_INVALIDARG;
        delete m_pDialog;  // destroys its window
        m_pDialog = nullptr;
        return S_OK;
    }
    // Copies the dialog's working record over the instance's; the host expects E_NOTIMPL.
    HRESULT ApplyDialogParameters() override {
        if (!m_pDialog) return E_INVALIDARG;
        SetParameters(m_pDialog->WorkingCopy());
        return E_NOTIMPL;
    }
    std::uint32_t GetCapabilities() override { return Traits::kCapabilities; }
    std::int32_t IsDialogHidden() override { return !m_pDialog || !m_pDialog->IsWindowVisible() ? 1 : 0; }
    Dialog* SettingsDialog() const { return m_pDialog; }

    // ---- rendering ----

    HRESULT CreateRenderContext(IUnknown* hostObject, std::intptr_t value, void** context) override {
        if (!context) return E_POINTER;
        CMortavineRenderContext* created = nullptr;
        const HRESULT hr = CMortavineRenderContext::Create(m_hostData, static_cast<ICtsPlugInRenderer*>(this), m_pFactory,
                                                           hostObject, value, &created);
        *context = created;
        return hr;
    }
    HRESULT PrepareRender(std::intptr_t, std::intptr_t) override { return S_OK; }
    HRESULT RenderFrame(ICtsVideoFrame* source, ICtsVideoFrame* destination, const CtsRect* rect, std::intptr_t,
                        std::intptr_t, CtsLineRange range, std::intptr_t, void* context) override {
        return RenderFrameInLineRange(context, range, m_pFactory, [&](CMortavineRenderContext& ctx) {
            if (!source || !destination || !rect) return;  // nothing to render from or into
            Traits::Render(Parameters(), source, destination, *rect, ctx, m_refusalShown);
        });
    }
    HRESULT DestroyRenderContext(void* context) override {
        if (!context) return E_POINTER;
        delete static_cast<CMortavineRenderContext*>(context);
        return S_OK;
    }

    std::int32_t IsInstanceObject() const { return m_bInstance; }
    ICtsPlugInServiceFactory* ServiceFactory() const { return m_pFactory; }

private:
    static bool IsInstance(const void* object) { return static_cast<const CVideoFilterT*>(object)->m_bInstance == 1; }

    // A new object, held by `self` through its own-id interface.
    static HRESULT CreateOwn(CComPtr<IUnknown>& self) {
        Object* object = nullptr;
        HRESULT hr;
        try {
            hr = Object::CreateInstance(&object);
        } catch (CException* e) {  // the framework's out-of-memory exception
            e->Delete();
            hr = E_OUTOFMEMORY;
        }
        if (FAILED(hr)) return hr;
        object->AddRef();
        hr = object->QueryInterface(Traits::kClassId, self.Out());
        object->Release();  // the query's reference keeps it, or it is gone
        return hr;
    }

    void SetFactory(ICtsPlugInServiceFactory* factory) {
        if (factory) factory->AddRef();
        if (m_pFactory) m_pFactory->Release();
        m_pFactory = factory;
    }

    std::int32_t m_bInstance = 0;
    ICtsPlugInServiceFactory* m_pFactory = nullptr;
    std::uintptr_t m_hostData = 0;
    mutable std::mutex m_paramLock;  // the render reads the record while the dialog applies it
    Param m_param{};
    Dialog* m_pDialog = nullptr;
    std::atomic<bool> m_refusalShown{false};  // a refused frame has been reported
};
