#include "AETemp.h"

thread_local PF_InData* s_pCurrentInData = nullptr;

namespace {
[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }
}  // namespace

template <class T>
T* CAETemp<T>::Take(uint32_t count) {
    Release();
    if (s_pCurrentInData) {
        if (!s_pCurrentInData->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
        m_pHandler = std::make_unique<SuiteHandler>(s_pCurrentInData->pica_basicP);
    }
    if (count == 0) return nullptr;
    // Without the frame's input data there is no host to take memory from.
    if (!m_pHandler) Throw(PF_Err_BAD_CALLBACK_PARAM);

    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
    if (bytes > UINT32_MAX) Throw(PF_Err_OUT_OF_MEMORY);
    auto* suite = m_pHandler->Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    m_hMem = suite->host_new_handle(static_cast<A_u_long>(bytes));
    // No handle at all is the host running out of memory, like a lock that yields nothing.
    if (!m_hMem) Throw(PF_Err_OUT_OF_MEMORY);
    void* p = suite->host_lock_handle(m_hMem);
    if (!p) Throw(PF_Err_OUT_OF_MEMORY);  // the handle is disposed of by Release
    m_pData = static_cast<T*>(p);
    m_nSize = count;
    return m_pData;
}

template <class T>
void CAETemp<T>::Release() {
    if (m_pHandler && m_hMem) {
        PF_Handle h = m_hMem;
        m_hMem = nullptr;
        m_pData = nullptr;
        m_nSize = 0;
        auto* suite = m_pHandler->Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
        suite->host_dispose_handle(h);
    }
    m_hMem = nullptr;
    m_pData = nullptr;
    m_nSize = 0;
    m_pHandler.reset();
}

template class CAETemp<uint8_t>;
template class CAETemp<uint16_t>;
template class CAETemp<int32_t>;
