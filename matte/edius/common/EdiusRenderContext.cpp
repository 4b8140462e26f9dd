/*
 * Holds one filter use's host pointers and creates its two host services lazily from the factory.
 * Each service is cached in an atomic pointer that is filled at most once, under a critical
 * section. Create builds the context and tries to bind the render-context service at once.
 * RenderFrameInLineRange then fetches that service for each frame, runs the line-range negotiation
 * around the frame body, turns exceptions into a message box and hands the saved range back. The
 * destructor unbinds the service under the same lock before releasing everything it holds.
 */
#include "EdiusRenderContext.h"

#include "win_system.h"

#include <new>

void ShowPluginError(const WCHAR* text) {
    MessageBoxW(nullptr, text, u"QNV plug-in", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

CMortavineRenderContext::CMortavineRenderContext(std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                                                 ICtsPlugInServiceFactory* factory, IUnknown* hostObject)
    : m_hostData(hostData), m_pRenderer(renderer), m_pFactory(factory), m_pHostObject(hostObject) {
    // A critical section made without spinning.
    InitializeCriticalSectionAndSpinCount(&m_lock, 0);
    // Each non-null pointer gets a reference, and the destructor releases the same three, so the
    // context keeps them alive for its whole life.
    for (IUnknown* p : {static_cast<IUnknown*>(m_pRenderer), static_cast<IUnknown*>(m_pFactory), m_pHostObject})
        if (p) p->AddRef();
}

HRESULT CMortavineRenderContext::Create(std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                                        ICtsPlugInServiceFactory* factory, IUnknown* hostObject, std::intptr_t value,
                                        CMortavineRenderContext** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CMortavineRenderContext* context = new (std::nothrow) CMortavineRenderContext(hostData, renderer, factory, hostObject);
    if (!context) return E_OUTOFMEMORY;
    // The result is dropped on purpose. A failed Lazy call leaves the cache null, so the next
    // RenderContextService call tries again.
    context->RenderContextService(value);  // a failure leaves it for the first frame
    *out = context;
    return S_OK;
}

CMortavineRenderContext::~CMortavineRenderContext() {
    EnterCriticalSection(&m_lock);
    // Unbinding under the lock keeps it from interleaving with a Lazy call that is creating and
    // binding the service.
    if (ICtsRenderContextService* service = m_pContextService.load()) service->BindContext(0, nullptr, 0);
    LeaveCriticalSection(&m_lock);
    // exchange empties each cache before its reference is released.
    if (ICtsPixCopy* p = m_pPixCopy.exchange(nullptr)) p->Release();
    if (ICtsRenderContextService* p = m_pContextService.exchange(nullptr)) p->Release();
    if (m_pHostObject) m_pHostObject->Release();
    if (m_pFactory) m_pFactory->Release();
    if (m_pRenderer) m_pRenderer->Release();
    DeleteCriticalSection(&m_lock);
}

template <class I>
CComPtr<I> CMortavineRenderContext::Lazy(std::atomic<I*>& cache, const IID& iid, const std::function<bool(I*)>& setUp) {
    // This is the fast path. The acquire load pairs with the release store below, so a non-null
    // pointer seen here was already set up. The CComPtr adds the caller's own reference.
    if (I* p = cache.load(std::memory_order_acquire)) return CComPtr<I>(p);
    EnterCriticalSection(&m_lock);
    // The cache is checked again under the lock, because another thread may have filled it while
    // this one waited. The lock orders the accesses, so a relaxed load is enough.
    I* service = cache.load(std::memory_order_relaxed);
    if (!service && m_pFactory) {
        void* raw = nullptr;
        if (SUCCEEDED(m_pFactory->CreateService(m_pRenderer, m_hostData, iid, &raw)) && raw) {
            I* candidate = static_cast<I*>(raw);
            // A null setUp accepts the service. A rejected candidate is released and the cache
            // stays null, so a later call starts over.
            if (!setUp || setUp(candidate)) {
                service = candidate;
                cache.store(service, std::memory_order_release);  // the context's reference
            } else {
                candidate->Release();
            }
        }
    }
    // The caller's reference is taken before the lock is released.
    CComPtr<I> result(service);
    LeaveCriticalSection(&m_lock);
    return result;
}

CComPtr<ICtsRenderContextService> CMortavineRenderContext::RenderContextService(std::intptr_t bindValue) {
    return Lazy<ICtsRenderContextService>(m_pContextService, IID_ICtsRenderContextService,
                                          [&](ICtsRenderContextService* s) {
                                              // bindValue matters only on the call that creates
                                              // the service. Later calls return the cached service
                                              // whatever value they pass.
                                              return SUCCEEDED(s->BindContext(3, m_pHostObject, bindValue));
                                          });
}

CComPtr<ICtsPixCopy> CMortavineRenderContext::PixCopy() {
    return Lazy<ICtsPixCopy>(m_pPixCopy, IID_ICtsPixCopy, nullptr);
}

HRESULT RenderFrameInLineRange(void* context, CtsLineRange range, ICtsPlugInServiceFactory* factory,
                               const std::function<void(CMortavineRenderContext&)>& body) {
    if (!context) {
        ShowPluginError(u"Render Context is NULL.");
        // A null context still reports success to the host, after the error box.
        return S_OK;
    }
    auto& ctx = *static_cast<CMortavineRenderContext*>(context);
    // Without the render-context service there is no handshake: nothing is rendered
    // and the pair is left as it came.
    CComPtr<ICtsRenderContextService> service = ctx.RenderContextService(range.step);
    // range.step serves as the bind value only if the service does not exist yet.
    if (!service) return S_OK;
    service->NegotiateLineRange(&range);
    // When the negotiated range has a nonzero offset, it is passed back once more as it stands and
    // no frame is rendered.
    if (range.offset != 0) {
        service->NegotiateLineRange(&range);
        return S_OK;
    }
    // The range is saved after negotiation, so the closing call gets it back unchanged whatever
    // body did.
    const CtsLineRange saved = range;
    // A null factory shows the error and skips body, but the closing negotiation below still runs.
    CComPtr<ICtsPlugInServiceFactory> ownFactory(factory);
    if (!ownFactory) {
        ShowPluginError(u"Failed to GetPlugInServiceFactory.");
    } else {
        // No exception leaves body. Running out of memory gets its own message and anything else
        // gets a generic one.
        try {
            body(ctx);
        } catch (const std::bad_alloc&) {
            ShowPluginError(u"There is not enough free memory.");
        } catch (...) {
            ShowPluginError(u"An error occurred.");
        }
    }
    CtsLineRange back = saved;
    // This runs on every path past the offset check, including a missing factory and caught
    // exceptions.
    service->NegotiateLineRange(&back);
    return S_OK;
}
