// The reference counting of the host's own COM objects: IUnknown and one interface,
// every live object counted, so that a test can tell that a filter gave back all it took.
#pragma once
#include "cts_com.h"

#include <atomic>

template <class I>
class HostCom : public I {
public:
    HostCom(const IID& iid, std::atomic<int>& live) : iid_(iid), live_(live) { ++live_; }
    virtual ~HostCom() { --live_; }
    HostCom(const HostCom&) = delete;
    HostCom& operator=(const HostCom&) = delete;

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == iid_)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<I*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        const ULONG n = static_cast<ULONG>(--refs_);
        if (n == 0) delete this;
        return n;
    }

private:
    IID iid_;
    std::atomic<int>& live_;
    std::atomic<std::int32_t> refs_{1};  // a new object belongs to its maker
};
