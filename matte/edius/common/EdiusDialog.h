// The settings dialog of both EDIUS filters: a modeless, dark dialog editing a
// working copy of the instance's parameter record, with slider rows, the key colour
// picked from the screen or with the host's colour picker, and the host told after
// every change. A filter's dialog gives its layout (the rows and tables below) and
// its own controls (radios, check boxes, Reset, the swatch's painting).
#pragma once
#include "afx_dialogs.h"
#include "cts_interfaces.h"
#include "win_sync.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr UINT IDD_SETTINGS = 13000;
inline constexpr UINT IDI_PICK_BUTTON = 13101;
inline constexpr UINT IDC_PICK_CURSOR = 13102;
inline constexpr int IDC_PICK = 14001;
inline constexpr int IDC_PICK_HINT = 14002;

// Told when the host's colour picker starts and ends.
class CEdiusColorPickerCallbackIF {
public:
    virtual void OnColorPickStart() = 0;
    virtual void OnColorPickEnd() = 0;

protected:
    ~CEdiusColorPickerCallbackIF() = default;
};

class CEdiusSettingsDialog : public CDialog, public CEdiusColorPickerCallbackIF {
public:
    // One slider row: the slider, its edit and range labels, the range and tick
    // spacing, and the record field (a signed 32-bit value at this byte offset).
    struct SliderRow {
        int slider, edit, minLabel, maxLabel;
        double minimum, maximum, tick;
        std::size_t field;
    };
    // The mouse wheel's rows; the table ends with edit -1.
    struct WheelRow {
        int edit, minimum, maximum;
    };
    struct Text {
        int id;
        const char* text;
    };
    struct Layout {
        const SliderRow* rows;
        int rowCount;
        const WheelRow* wheel;
        const Text* japanese;
        int japaneseCount;
        const int* themeOff;  // controls drawn without visual themes
        int themeOffCount;
        int swatch;             // the hidden placeholder the key colour is painted over
        std::size_t keyColour;  // offset of the R, G, B bytes in the record
        // Which registered dialog a key message belongs to: the active window, or the
        // first registered window among the focus window and its ancestors.
        bool hookFollowsFocus;
    };

    ~CEdiusSettingsDialog() override;

    // The window, owned by `parent` (none when the handle is no window); not yet shown.
    bool CreateWindow(CTS_HWND parent);

    void OnColorPickStart() override;
    void OnColorPickEnd() override;

    bool Picking() const { return m_picking; }
    COLORREF SwatchColour() const { return m_swatch; }

protected:
    CEdiusSettingsDialog(const Layout& layout, std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                         ICtsPlugInServiceFactory* factory, std::uint8_t* work, const std::uint8_t* initial,
                         std::size_t size);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Shows the working record; the filter's own controls first, then SetUpRows.
    virtual void UpdateControls() = 0;
    // Paints the swatch; the default fills it with its colour and frames it white.
    virtual void PaintSwatch(CDC& dc, const RECT& rect);
    // Whether a click on the swatch runs the host's colour picker.
    virtual bool SwatchPicks() const { return true; }

    void NotifyChange();
    void NotifyClosed(BOOL ok);
    // Every slider row from the working record.
    void SetUpRows();
    void SetSwatchFromKey();
    std::int32_t Field(std::size_t offset) const;
    void SetField(std::size_t offset, std::int32_t value);
    void SetKey(BYTE r, BYTE g, BYTE b);

    void OnEditChange(UINT id);
    void OnPickStart();
    void OnHScroll(UINT code, UINT position, CWnd* control);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* newCapture);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    const Layout& m_layout;
    CRITICAL_SECTION m_lock;
    std::uintptr_t m_hostData;
    ICtsPlugInRenderer* m_pRenderer;  // not owned: the instance owns the dialog
    ICtsPlugInServiceFactory* m_pFactory;
    ICtsDialogService* m_pDialogService = nullptr;
    std::uint8_t* m_workBytes;
    const std::uint8_t* m_initialBytes;
    std::size_t m_size;
    HCURSOR m_pickCursor = nullptr;
    bool m_picking = false;
    COLORREF m_swatch = 0;
    BYTE m_savedKey[3] = {0, 0, 0};

private:
    // Ends a screen pick that ended without a click: the system cursor and the key
    // colour from before the pick come back.
    void AbandonPick();
    const SliderRow* RowOfEdit(int edit) const;
    RECT SwatchRect() const;
};

// The dialog over one record type: the working and initial records under the lock.
template <class Param>
class CEdiusDialog : public CEdiusSettingsDialog {
public:
    Param WorkingCopy() {
        EnterCriticalSection(&m_lock);
        const Param p = m_work;
        LeaveCriticalSection(&m_lock);
        return p;
    }
    const Param& Initial() const { return m_initial; }

protected:
    CEdiusDialog(const Layout& layout, std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                 ICtsPlugInServiceFactory* factory, const Param& current)
        : CEdiusSettingsDialog(layout, hostData, renderer, factory, reinterpret_cast<std::uint8_t*>(&m_work),
                               reinterpret_cast<const std::uint8_t*>(&m_initial), sizeof(Param)) {
        EnterCriticalSection(&m_lock);
        m_work = current;
        m_initial = current;
        LeaveCriticalSection(&m_lock);
    }

    Param m_work{};
    Param m_initial{};
};
