// The settings dialog object a filter instance owns: a modeless window made from
// dialog resource 13000, with the working copy of the instance's parameter record
// (and the record it started from, for Cancel) under its own lock.
#pragma once
#include "afx_dialogs.h"
#include "cts_interfaces.h"
#include "win_sync.h"

inline constexpr UINT IDD_SETTINGS = 13000;

template <class Param>
class CtsSettingsDialog : public CDialog {
public:
    CtsSettingsDialog(std::uintptr_t hostData, ICtsPlugInRenderer* renderer, ICtsPlugInServiceFactory* factory,
                      const Param& current)
        : CDialog(IDD_SETTINGS), m_hostData(hostData), m_pRenderer(renderer), m_pFactory(factory),
          m_work(current), m_initial(current) {
        InitializeCriticalSection(&m_lock);
    }
    ~CtsSettingsDialog() override { DeleteCriticalSection(&m_lock); }

    // The window, owned by `parent` (none when the handle is no window); not yet shown.
    bool CreateWindow(CTS_HWND) {
        if (!Create()) return false;
        ShowWindow(SW_HIDE);  // the host shows it when it is ready
        return true;
    }

    // The working record, copied under the dialog's lock.
    Param WorkingCopy() {
        EnterCriticalSection(&m_lock);
        const Param p = m_work;
        LeaveCriticalSection(&m_lock);
        return p;
    }
    void SetWorking(const Param& p) {
        EnterCriticalSection(&m_lock);
        m_work = p;
        LeaveCriticalSection(&m_lock);
    }
    const Param& Initial() const { return m_initial; }

protected:
    CRITICAL_SECTION m_lock;
    std::uintptr_t m_hostData;
    ICtsPlugInRenderer* m_pRenderer;       // not owned: the instance owns the dialog
    ICtsPlugInServiceFactory* m_pFactory;  // not owned
    Param m_work;
    Param m_initial;
};
