// The few ATL-style helpers the filters are built on: an object root with an
// interlocked reference count, an ordered interface table, the reference-counted
// object around a class, a module lock count and a smart pointer.
#pragma once

#include "cts_com.h"

#include <atomic>
#include <new>
#include <utility>

// One row of an interface table: the id, the interface of the object (given as
// its class T), and whether the object offers it now (null: always).
struct CtsInterfaceEntry {
    const IID* iid;
    IUnknown* (*cast)(void* object);
    bool (*offered)(const void* object);
};

// The cast of a table row: interface I of an object of class T.
template <class T, class I>
IUnknown* CtsInterfaceOf(void* object) {
    return static_cast<I*>(static_cast<T*>(object));
}

class CComObjectRootEx {
public:
    ULONG InternalAddRef() { return static_cast<ULONG>(++m_dwRef); }
    ULONG InternalRelease() { return static_cast<ULONG>(--m_dwRef); }

    // Tries the table in order; IUnknown is answered by the first row offered.
    static HRESULT InternalQueryInterface(void* object, const CtsInterfaceEntry* table, const IID& iid, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        const bool unknown = iid == IID_IUnknown;
        for (const CtsInterfaceEntry* e = table; e->iid; ++e) {
            if (e->offered && !e->offered(object)) continue;
            if (unknown || *e->iid == iid) {
                IUnknown* p = e->cast(object);
                p->AddRef();
                *out = p;
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

protected:
    std::atomic<std::int32_t> m_dwRef{0};
};

// The reference-counted object around T. T derives from CComObjectRootEx and its
// interfaces, and provides `static const CtsInterfaceEntry* GetEntries()`.
template <class T>
class CComObject final : public T {
public:
    template <class... Args>
    explicit CComObject(Args&&... args) : T(std::forward<Args>(args)...) {}

    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        const ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    HRESULT QueryInterface(const IID& iid, void** out) override {
        return CComObjectRootEx::InternalQueryInterface(static_cast<T*>(this), T::GetEntries(), iid, out);
    }

    // A new object with a count of 0; E_OUTOFMEMORY when it cannot be made.
    static HRESULT CreateInstance(CComObject** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        try {
            *out = new CComObject();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
};

// The module object of one plug-in file: live objects hold a lock each, and the
// file may be unloaded when the count is 0.
class CComModule {
public:
    std::int32_t Lock() { return ++m_nLockCnt; }
    std::int32_t Unlock() { return --m_nLockCnt; }
    std::int32_t GetLockCount() const { return m_nLockCnt.load(); }

private:
    std::atomic<std::int32_t> m_nLockCnt{0};
};

// Holds one reference.
template <class I>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(I* p) : p_(p) {  // takes a reference of its own
        if (p_) p_->AddRef();
    }
    CComPtr(const CComPtr& o) : CComPtr(o.p_) {}
    CComPtr(CComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    CComPtr& operator=(CComPtr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~CComPtr() { Release(); }

    void Release() {
        if (I* p = std::exchange(p_, nullptr)) p->Release();
    }
    // The address to receive a reference that the callee has already taken.
    I** operator&() {
        Release();
        return &p_;
    }
    void** Out() { return reinterpret_cast<void**>(&*this); }
    I* Detach() { return std::exchange(p_, nullptr); }
    I* operator->() const { return p_; }
    I* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    I* p_ = nullptr;
};
