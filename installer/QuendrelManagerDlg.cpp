// The installer dialog: its template, start-up, host choice, browsing and painting.
#include "QuendrelManagerDlg.h"

#include "resource.h"

namespace {

using namespace InstallerText;

// Shown but not a tab stop: frames and labels.
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

// Builds dialog IDD_QUENDRELMANAGER_DIALOG: an 8-point-style shell font at size 9, 363 by 457
// dialog units, with controls listed in tab order.
DialogTemplate MakeDialogTemplate() {
    using K = ControlKind;
    DialogTemplate t{IDD_QUENDRELMANAGER_DIALOG, kCaption, "MS Shell Dlg", 9, 363, 457, {}};
    auto add = [&t](int id, K kind, std::string text, int x, int y, int cx, int cy, DWORD style) {
        t.controls.push_back({id, kind, std::move(text), x, y, cx, cy, style});
    };
    // In tab order: the fields and buttons, Quit, then the radio group.
    add(IDC_STATIC, K::GroupBox, "Installation status", 12, 2, 344, 51, kShown);
    add(IDC_STATUS_TEXT, K::Static, "", 23, 20, 252, 8, kShown);
    add(IDC_STATIC, K::GroupBox, "Installation", 12, 58, 344, 177, kShown);
    add(IDC_STATIC, K::Static,
        "Click \"Install\" button to install the plugin.\nClick \"Browse...\" button to change destination folder.",
        24, 72, 242, 17, kShown);
    add(IDC_STATIC, K::Static, "After Effects executable path.", 24, 146, 96, 8, kShown);
    // Read-only, so its text changes only through the dialog's own calls: detection, the radio
    // handler, or Browse.
    add(IDC_AFTER_EFFECTS_PATH, K::Edit, "", 29, 159, 278, 14, kTab | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER);
    // Disabled until a generation radio is clicked.
    add(IDC_BROWSE_AFTER_EFFECTS, K::PushButton, "Browse...", 312, 158, 38, 15, kTab | WS_DISABLED);
    add(IDC_STATIC, K::Static, "Premiere Pro executable path.", 24, 177, 96, 8, kShown);
    add(IDC_PREMIERE_PRO_PATH, K::Edit, "", 29, 189, 278, 14, kTab | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER);
    add(IDC_BROWSE_PREMIERE_PRO, K::PushButton, "Browse...", 312, 188, 38, 15, kTab | WS_DISABLED);
    // Enabled by OnEnChangeExePath once a path is present and a generation is chosen.
    add(IDC_INSTALL, K::PushButton, "Install", 272, 210, 79, 18, kTab | WS_DISABLED);
    // At y 385, well below the Installation group, which ends at 58 + 177 = 235.
    add(IDC_STATIC, K::GroupBox, "Uninstallation", 12, 385, 344, 36, kShown);
    add(IDC_UNINSTALL_TEXT, K::Static, kUninstallNotice, 24, 401, 246, 18, kShown);
    add(IDC_UNINSTALL, K::PushButton, "Uninstall", 273, 397, 78, 18, kTab | WS_DISABLED);
    add(IDCANCEL, K::PushButton, "Quit", 296, 429, 54, 18, kTab);
    // Without WS_VISIBLE, the default button is present but hidden and disabled.
    add(IDOK, K::DefPushButton, "OK", 7, 429, 50, 16, WS_TABSTOP | WS_DISABLED);
    // The eight generations offered, in two columns of four; 1044 holds the group's tab stop.
    const int rows[4] = {94, 106, 119, 132};
    // Generations 10 and up, in order. For example, g = 15 gives column 1 and row 1, so it sits at
    // x 186, y 106. Only g = 10 starts the group and carries its tab stop.
    for (int g = 10; g < kAfterEffectsGenerations; ++g) {
        const int column = (g - 10) / 4, row = (g - 10) % 4;
        add(HostVersionTable[g].radioId, K::AutoRadioButton, HostVersionTable[g].caption, column ? 186 : 26,
            rows[row], 150, 10, kShown | (g == 10 ? WS_GROUP | WS_TABSTOP : 0));
    }
    // Older generations: present, hidden, in a group of their own.
    for (int g = 0; g < 10; ++g)
        add(HostVersionTable[g].radioId, K::AutoRadioButton, HostVersionTable[g].caption, 280, 10 + 3 * g, 60, 10,
            g == 0 ? WS_GROUP : 0);
    // The Premiere radios continue the same 3-unit steps at y 40, 43 and 46, hidden and disabled.
    add(IDC_RADIO_PREMIERE_CS5, K::AutoRadioButton, "Premiere Pro CS5", 280, 40, 60, 10, WS_DISABLED);
    add(IDC_RADIO_PREMIERE_CS5_5, K::AutoRadioButton, "Premiere Pro CS5.5", 280, 43, 60, 10, WS_DISABLED);
    add(IDC_RADIO_PREMIERE_CS6, K::AutoRadioButton, "Premiere Pro CS6", 280, 46, 60, 10, WS_DISABLED);
    return t;
}

void RegisterDialogTemplate() {
    // The static local registers the template once, however many dialogs are constructed; its
    // initialization is thread-safe under C++11.
    static const bool registered = (AfxRegisterDialogTemplate(MakeDialogTemplate()), true);
    (void)registered;
}

}  // namespace

BEGIN_MESSAGE_MAP(CQuendrelManagerDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_INSTALL, &CQuendrelManagerDlg::OnBnClickedInstall)
    ON_BN_CLICKED(IDC_UNINSTALL, &CQuendrelManagerDlg::OnBnClickedUninstall)
    ON_BN_CLICKED(IDC_BROWSE_AFTER_EFFECTS, &CQuendrelManagerDlg::OnBnClickedBrowseAfterEffects)
    ON_BN_CLICKED(IDC_BROWSE_PREMIERE_PRO, &CQuendrelManagerDlg::OnBnClickedBrowsePremierePro)
    ON_EN_CHANGE(IDC_AFTER_EFFECTS_PATH, &CQuendrelManagerDlg::OnEnChangeExePath)
    ON_EN_CHANGE(IDC_PREMIERE_PRO_PATH, &CQuendrelManagerDlg::OnEnChangeExePath)
    // The generation radio buttons: 1021-1023, 1032, 1034, 1036, 1040-1051.
    ON_CONTROL_RANGE(BN_CLICKED, 1021, 1023, &CQuendrelManagerDlg::OnBnClickedHostRadio)
    ON_CONTROL_RANGE(BN_CLICKED, 1032, 1032, &CQuendrelManagerDlg::OnBnClickedHostRadio)
    ON_CONTROL_RANGE(BN_CLICKED, 1034, 1034, &CQuendrelManagerDlg::OnBnClickedHostRadio)
    ON_CONTROL_RANGE(BN_CLICKED, 1036, 1036, &CQuendrelManagerDlg::OnBnClickedHostRadio)
    ON_CONTROL_RANGE(BN_CLICKED, 1040, 1051, &CQuendrelManagerDlg::OnBnClickedHostRadio)
END_MESSAGE_MAP()

CQuendrelManagerDlg::CQuendrelManagerDlg(CWnd* parent)
    : CDialog((RegisterDialogTemplate(), IDD_QUENDRELMANAGER_DIALOG), parent),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : ::LoadIconA(nullptr, IDR_MAINFRAME)) {}

// Binds the member controls to their ids; the handlers below call through these members.
void CQuendrelManagerDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AFTER_EFFECTS_PATH, m_editAfterEffectsPath);
    DDX_Control(pDX, IDC_BROWSE_AFTER_EFFECTS, m_btnBrowseAfterEffects);
    DDX_Control(pDX, IDC_INSTALL, m_btnInstall);
    DDX_Control(pDX, IDC_UNINSTALL, m_btnUninstall);
    DDX_Control(pDX, IDC_PREMIERE_PRO_PATH, m_editPremiereProPath);
    DDX_Control(pDX, IDC_BROWSE_PREMIERE_PRO, m_btnBrowsePremierePro);
}

BOOL CQuendrelManagerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Members of the built-in Administrators group may write where the plug-ins go.
    // Anyone else is told so, and the dialog opens all the same.
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    BOOL member = FALSE;
    // Builds the built-in Administrators SID from two subauthorities: the builtin domain and the
    // administrators alias.
    if (AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                 0, 0, &administrators)) {
        // A null token checks the caller's own token; a failed check counts as not a member.
        if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
        FreeSid(administrators);
    }
    // If the SID could not be built, member is still FALSE, so the box is shown.
    if (!member) MessageBox(kNotAdministrator, kCaption, MB_OK | MB_ICONERROR);

    FillHostVersionTable();
    RefreshStatus();
    DetectAfterEffects();
    DetectPremierePro();
    // Cleared last, so the dialog opens with no generation counted as chosen, whatever the steps
    // above did.
    m_bHostChosen = false;
    return TRUE;
}

void CQuendrelManagerDlg::OnBnClickedHostRadio(UINT radioId) {
    const int g = GenerationOfRadio(static_cast<int>(radioId));
    // A negative result means the id is not a generation radio, and nothing changes.
    if (g < 0) return;
    m_bHostChosen = true;
    m_editAfterEffectsPath.SetWindowText(m_aeExePath[g]);
    m_btnBrowseAfterEffects.EnableWindow(TRUE);
    if (g < 2) {
        // CS3 and CS4 have no Premiere Pro generation.
        m_editPremiereProPath.SetWindowText("");
        m_btnBrowsePremierePro.EnableWindow(FALSE);
    } else {
        // The Premiere paths start two generations later: for example, g = 5 reads m_prExePath[3].
        m_editPremiereProPath.SetWindowText(m_prExePath[g - 2]);
        m_btnBrowsePremierePro.EnableWindow(TRUE);
    }
}

// Install turns off when both paths are empty. It turns on when either path is present and a
// generation was chosen. A path present with no generation chosen leaves the button as it was.
void CQuendrelManagerDlg::OnEnChangeExePath() {
    std::string afterEffects, premierePro;
    m_editAfterEffectsPath.GetWindowText(afterEffects);
    m_editPremiereProPath.GetWindowText(premierePro);
    if (afterEffects.empty() && premierePro.empty())
        m_btnInstall.EnableWindow(FALSE);
    else if (m_bHostChosen)
        m_btnInstall.EnableWindow(TRUE);
}

// Opens an existing .exe only, with .exe as the default extension; the chosen full path replaces
// the field's text, and cancelling leaves it unchanged.
void CQuendrelManagerDlg::Browse(const char* title, CEdit& field) {
    CFileDialog dialog(TRUE, ".exe", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON,
                       "*.exe|*.exe||", this, 0, TRUE);
    // The shell's Computer folder.
    dialog.m_ofn.lpstrInitialDir = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    dialog.m_ofn.lpstrTitle = title;
    // The choice is checked by install, not here.
    if (dialog.DoModal() == IDOK) field.SetWindowText(dialog.GetPathName());
}

void CQuendrelManagerDlg::OnBnClickedBrowseAfterEffects() { Browse(kBrowseAfterEffects, m_editAfterEffectsPath); }
void CQuendrelManagerDlg::OnBnClickedBrowsePremierePro() { Browse(kBrowsePremierePro, m_editPremiereProPath); }

// Minimized, the icon is drawn centred in the client area, with odd leftovers rounded up: a client
// 33 units wide with a 32-unit icon gives x = (33 - 32 + 1) / 2 = 1.
void CQuendrelManagerDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    // The icon background is erased through the device context before the icon is drawn.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

// The same icon is returned as the cursor while the minimized window is dragged.
HCURSOR CQuendrelManagerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// Every error uses the error caption, the error icon and an OK button only.
void CQuendrelManagerDlg::ShowError(const char* text) { MessageBox(text, kErrorCaption, MB_OK | MB_ICONERROR); }
