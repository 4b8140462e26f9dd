// A filter's settings dialog as the user works it inside the host: opened through
// the renderer, found among the top-level windows, driven with the mouse, the
// keyboard and the host's colour picker through the Windows stand-in, and shown as
// text. The dialog's own state is read only through its windows.
#pragma once
#include "EdiusHost.h"
#include "win_standin.h"

#include <iosfwd>
#include <string>
#include <vector>

class EdiusDialogDriver {
public:
    EdiusDialogDriver(EdiusHost& host, ICtsPlugInRenderer* instance) : host_(host), instance_(instance) {}

    // OpenSettingsDialog (owned by `parent`) and ShowSettingsDialog(1); the result of the open.
    HRESULT Open(CTS_HWND parent = nullptr);
    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }

    // The user's actions.
    void Click(int id);                        // a button, radio button or check box
    void Type(int id, const std::string& text);  // the edit's whole text
    void Slide(int id, int position);          // drags a slider
    void Wheel(int id, int steps);             // with the focus in the edit; +1 away from the user
    void MoveTo(POINT screen);
    void PressAt(POINT screen);
    POINT CentreOf(int id) const;  // screen pixels
    void Key(UINT message, WPARAM code);  // through the thread's message queue, to the focus window

    // The dialog as text: one line per row of controls, hidden controls left out,
    // then what the swatch shows, the capture and the system cursor.
    std::vector<std::string> Describe() const;

    // One line of a script; false (with a message on `out`) when it is not understood.
    bool Run(const std::string& line, std::ostream& out);
    static const char* Commands();

private:
    int IdOf(const std::string& word) const;  // a number, or the caption of a visible control
    EdiusHost& host_;
    ICtsPlugInRenderer* instance_;
    HWND window_ = nullptr;
    std::size_t eventsSeen_ = 0;
};
