// Faults of the installer's first release that this build mends. Each switch is on;
// tests turn one off to show the old behaviour their checks would catch.
#pragma once

struct InstallerMends {
    // Record each destination as soon as its first file lands there, so that a copy
    // stopped part-way leaves nothing that uninstall cannot find.
    bool recordOnFirstFile = true;
    // Keep a record while files in its folder could not be deleted, and count a
    // record that cannot be cleared as a failed uninstall.
    bool keepRecordsOverFiles = true;
    // An "Uncertainty" record leaves the uninstall result as it stands instead of
    // turning an earlier failure into success.
    bool uncertaintyKeepsResult = true;
    // The After Effects executable must be exactly "<host folder>\Support Files\AfterFX.exe",
    // with no ".." segment; the folders are derived from that checked host folder.
    bool strictAfterEffectsExe = true;
    // A destination too long to be read back from its record is refused before copying.
    bool refuseLongDestination = true;
    // Registry values taken as paths must be of a string type and are bounded by the
    // length the registry returns.
    bool stringValuesOnly = true;
};

InstallerMends& Mends();
