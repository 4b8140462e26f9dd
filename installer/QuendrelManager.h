// The installer program's application object: its start-up runs the installer dialog
// and then ends the program.
#pragma once

#include "afx_dialogs.h"

class CQuendrelManagerApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

// The registry key name the application sets (it stores nothing under it), in its
// stored bytes: "アプリケーション ウィザードで生成されたローカル アプリケーション" in Shift-JIS.
extern const char kApplicationRegistryKey[];
