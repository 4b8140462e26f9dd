// A filter's settings dialog in a terminal: loads an EDIUS filter file into the host,
// makes one instance, opens its dialog and works it from a script on standard input,
// showing the dialog as text and what the host heard after every line.
#include "EdiusDialogDriver.h"
#include "EdiusInstance.h"

#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const char* kUsage =
    "usage: edius_dialog --filter FILE [--japanese]\n"
    "  --filter FILE  the filter file (QuendrelVideoFilter.so, MortavineVideoFilter.so)\n"
    "  --japanese     a Japanese user interface\n"
    "The script comes on standard input, one command a line.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage << EdiusDialogDriver::Commands();
            return 0;
        } else if (a == "--filter" && i + 1 < argc) {
            filter = argv[++i];
        } else if (a == "--japanese") {
            qnwin::GetSettings().uiLanguage = 0x0411;
        } else {
            std::cerr << "edius_dialog: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (filter.empty()) {
        std::cerr << "edius_dialog: no --filter given\n" << kUsage;
        return 2;
    }
    int status = 0;
    {
        EdiusHost host;
        if (!host.Load(filter) || host.StartupResult() != 1) {
            std::cerr << "edius_dialog: cannot start " << filter << ": " << host.Error() << '\n';
            return 1;
        }
        FilterInstance instance(host, nullptr);
        if (!instance) {
            std::cerr << "edius_dialog: the filter made no instance\n";
            return 1;
        }
        EdiusDialogDriver driver(host, instance.Get());
        const HRESULT hr = driver.Open();
        if (FAILED(hr)) {
            std::cerr << "edius_dialog: OpenSettingsDialog failed (0x" << std::hex << static_cast<std::uint32_t>(hr) << ")\n";
            return 1;
        }
        driver.Run("show", std::cout);
        const bool echo = !isatty(STDIN_FILENO);
        for (std::string line; std::cout << "> " << std::flush, std::getline(std::cin, line);) {
            if (echo) std::cout << line << '\n';
            if (line == "quit") break;
            if (!driver.Run(line, std::cout)) status = 1;
        }
        std::cout << '\n';
        instance->CloseSettingsDialog();
    }
    // Whatever the filter took from the host and the system must be back.
    if (qnwin::LiveWindows() != 0 || qnwin::HookCount() != 0 || qnwin::LiveCursors() != 0 || EdiusHost::LiveObjects() != 0) {
        std::cerr << "edius_dialog: left behind: " << qnwin::LiveWindows() << " windows, " << qnwin::HookCount()
                  << " hooks, " << qnwin::LiveCursors() << " cursors, " << EdiusHost::LiveObjects() << " host objects\n";
        return 1;
    }
    return status;
}
