// The render context both EDIUS filters create per use, with its two host services
// obtained lazily, the line-range handshake around every frame, and the filters'
// error box.
#pragma once
#include "cts_atl.h"
#include "cts_interfaces.h"
#include "win_sync.h"

#include <atomic>
#include <functional>

// The plug-ins' error box: no owner, caption "QNV plug-in", stop icon, system modal.
void ShowPluginError(const WCHAR* text);

class CMortavineRenderContext {
public:
    // The context of one use of a filter instance; E_OUTOFMEMORY when it cannot be made.
    // The render-context service is obtained at once, bound with `value`; failing that
    // it stays unset and is asked for again on the first frame.
    static HRESULT Create(std::uintptr_t hostData, ICtsPlugInRenderer* renderer, ICtsPlugInServiceFactory* factory,
                          IUnknown* hostObject, std::intptr_t value, CMortavineRenderContext** out);
    // Unbinds the render-context service and releases everything the context holds.
    virtual ~CMortavineRenderContext();
    CMortavineRenderContext(const CMortavineRenderContext&) = delete;
    CMortavineRenderContext& operator=(const CMortavineRenderContext&) = delete;

    // The cached service, obtained (and for the render-context service bound with
    // `bindValue`) on first use; null when the host gives none. The caller's reference.
    CComPtr<ICtsRenderContextService> RenderContextService(std::intptr_t bindValue);
    CComPtr<ICtsPixCopy> PixCopy();

private:
    CMortavineRenderContext(std::uintptr_t hostData, ICtsPlugInRenderer* renderer, ICtsPlugInServiceFactory* factory,
                            IUnknown* hostObject);
    template <class I>
    CComPtr<I> Lazy(std::atomic<I*>& cache, const IID& iid, const std::function<bool(I*)>& setUp);

    CRITICAL_SECTION m_lock;
    std::uintptr_t m_hostData;
    ICtsPlugInRenderer* m_pRenderer;
    ICtsPlugInServiceFactory* m_pFactory;
    IUnknown* m_pHostObject;
    // Set once under the lock, read without it: atomics, so that a reader sees a
    // fully set-up service.
    std::atomic<ICtsRenderContextService*> m_pContextService{nullptr};
    std::atomic<ICtsPixCopy*> m_pPixCopy{nullptr};
};

// The frame of every RenderFrame of both filters: the null-context check, the
// line-range handshake (the frame is rendered in one pass over every line, and the
// host's pair is handed back before returning), the factory check, and `body` for
// the frame itself. Failures are shown in the error box; the result is always S_OK.
HRESULT RenderFrameInLineRange(void* context, CtsLineRange range, ICtsPlugInServiceFactory* factory,
                               const std::function<void(CMortavineRenderContext&)>& body);
