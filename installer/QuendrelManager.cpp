#include "QuendrelManager.h"

#include "QuendrelManagerDlg.h"

// "アプリケーション ウィザードで生成されたローカル アプリケーション", Shift-JIS.
const char kApplicationRegistryKey[] =
    "\x83\x41\x83\x76\x83\x8A\x83\x50\x81\x5B\x83\x56\x83\x87\x83\x93\x20"  // アプリケーション + space
    "\x83\x45\x83\x42\x83\x55\x81\x5B\x83\x68"                              // ウィザード
    "\x82\xC5\x90\xB6\x90\xAC\x82\xB3\x82\xEA\x82\xBD"                      // で生成された
    "\x83\x8D\x81\x5B\x83\x4A\x83\x8B\x20"                                  // ローカル + space
    "\x83\x41\x83\x76\x83\x8A\x83\x50\x81\x5B\x83\x56\x83\x87\x83\x93";     // アプリケーション

BEGIN_MESSAGE_MAP(CQuendrelManagerApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CQuendrelManagerApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(kApplicationRegistryKey);
    CQuendrelManagerDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The program ends when the dialog closes.
    return FALSE;
}
