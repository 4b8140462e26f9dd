// Resource and control ids of the installer.
#pragma once

inline constexpr unsigned IDD_QUENDRELMANAGER_DIALOG = 103;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr int IDC_STATUS_TEXT = 1009;
inline constexpr int IDC_INSTALL = 1011;
inline constexpr int IDC_AFTER_EFFECTS_PATH = 1024;
inline constexpr int IDC_BROWSE_AFTER_EFFECTS = 1025;
inline constexpr int IDC_UNINSTALL = 1027;
inline constexpr int IDC_UNINSTALL_TEXT = 1028;
inline constexpr int IDC_BROWSE_PREMIERE_PRO = 1038;
inline constexpr int IDC_PREMIERE_PRO_PATH = 1039;
// Premiere Pro radio buttons of the early generations; never shown or enabled.
inline constexpr int IDC_RADIO_PREMIERE_CS5 = 1030;
inline constexpr int IDC_RADIO_PREMIERE_CS5_5 = 1033;
inline constexpr int IDC_RADIO_PREMIERE_CS6 = 1035;
