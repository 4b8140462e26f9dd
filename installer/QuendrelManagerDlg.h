// The installer dialog: installation status, host generation and executables,
// Install, Uninstall and Quit.
#pragma once

#include "afx_dialogs.h"
#include "host_detection.h"
#include "install_path_record.h"

#include <string>

class CQuendrelManagerDlg : public CDialog, public HostDetection {
public:
    explicit CQuendrelManagerDlg(CWnd* parent = nullptr);

    // Install (button 1011): copies the chosen generation's plug-ins and records them.
    void OnBnClickedInstall();
    void InstallPlugins();
    // Status and uninstall (button 1027).
    bool RefreshStatus();
    void OnBnClickedUninstall();
    bool RemoveAfterEffectsPlugins();
    bool RemovePremierePlugins();

    bool HostChosen() const { return m_bHostChosen; }
    HICON Icon() const { return m_hIcon; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedHostRadio(UINT radioId);
    void OnEnChangeExePath();
    void OnBnClickedBrowseAfterEffects();
    void OnBnClickedBrowsePremierePro();

    DECLARE_MESSAGE_MAP()

private:
    void ShowError(const char* text);
    void Browse(const char* title, CEdit& field);

    bool m_bHostChosen = false;
    HICON m_hIcon;
    CEdit m_editAfterEffectsPath;
    CButton m_btnBrowseAfterEffects;
    CButton m_btnInstall;
    CButton m_btnUninstall;
    CEdit m_editPremiereProPath;
    CButton m_btnBrowsePremierePro;
};

// Copies folder + name from the source folder to the destination folder (both ending
// in a backslash). With replace off, a destination that exists with a size above 0 is
// left as it is. The copy ends writable.
bool CopyPluginFile(const std::string& destinationFolder, const std::string& fileName,
                    const std::string& sourceFolder, bool replace);
// Deletes folder + name; a path that does not exist counts as deleted, one that cannot
// be looked at does not. A read-only file is not deleted.
bool DeleteFileIfExists(const std::string& folder, const std::string& fileName);

// The texts the dialog shows.
namespace InstallerText {
inline constexpr const char* kCaption = "QuendrelManager";
inline constexpr const char* kErrorCaption = "Error.";
inline constexpr const char* kInstalled = "QUENDREL plugin has already installed.";
inline constexpr const char* kNotInstalled = "QUENDREL plugin is not installed.";
inline constexpr const char* kUninstallNotice = "QUENDREL plugin will be uninstalled from this computer.";
inline constexpr const char* kConfirmUninstall = "QUENDREL plugin will be uninstalled.\nAre you sure?";
inline constexpr const char* kUninstalled = "QUENDREL plugin has successfully uninstalled.";
inline constexpr const char* kRemoveFailed = "Failed on removing QUENDREL plugin.";
inline constexpr const char* kPremiereUnknown =
    "Deleting QUENDREL for Premiere failed for its destination folder could not be found.\nPlease see User's Guide.";
inline constexpr const char* kInstalledOk = "QUENDREL plugin has successfully installed.";
inline constexpr const char* kInvalidDestination = "The destination is invalid.";
inline constexpr const char* kUnexpected = "Unexpeced error has occurred while installation.";
inline constexpr const char* kInvalidAfterEffects =
    "The destination is invalid.\nPlease specify a valid After Effects executable file.";
inline constexpr const char* kInvalidPremierePro =
    "The destination is invalid.\nPlease specify a valid Premiere Pro executable file.";
inline constexpr const char* kNoMediaCore = "Failed on copying QUENDREL plugin.\nPlease refer to the manual.";
inline constexpr const char* kCopyFailed = "Failed on copying QUENDREL plugin.";
inline constexpr const char* kCudaFailed = "Failed on copying CUDA DLL.";
inline constexpr const char* kNotAdministrator =
    "To install QUENDREL, please login as an user obtains administrator privilege and try again.";
inline constexpr const char* kBrowseAfterEffects = "Select After Effects executable file.";
inline constexpr const char* kBrowsePremierePro = "Select Premiere Pro executable file.";
}  // namespace InstallerText
