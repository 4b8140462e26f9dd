// QuendrelManager run as a process, driven by a script on its standard input.
#include "demo_machine.h"
#include "temp_root.h"
#include "win_api.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the built QuendrelManager as a child process through the shell; each test gets its own
// temporary root as the machine the program works on.
class ProgramTest : public ::testing::Test {
protected:
    qnwin::testing::TempRoot root;

    // Runs the program over the root with this script; returns what it printed.
    std::string Run(const std::string& script, const std::string& options = "", int exitCode = 0) {
        // The script and output files are named after the root but lie beside it, not inside it,
        // so they are not among the files under the root.
        const auto scriptFile = root.path().string() + ".script";
        const auto outputFile = root.path().string() + ".out";
        std::ofstream(scriptFile) << script;
        // Every path is wrapped in single quotes so that spaces survive the shell; options is
        // pasted as it is so it can hold several words, and standard output and error go to one
        // file so lines from both can be checked in order.
        const std::string command = std::string("'") + QUENDREL_MANAGER_EXE + "' --root '" + root.path().string() + "' " +
                                    options + " < '" + scriptFile + "' > '" + outputFile + "' 2>&1";
        const int status = std::system(command.c_str());
        // std::system gives a wait status: WIFEXITED fails a child ended by a signal, and
        // WEXITSTATUS must equal the expected code, such as 2 for an unknown option.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitCode) << command << " gave " << status;
        std::ifstream in(outputFile);
        std::stringstream out;
        out << in.rdbuf();
        // Both files are removed so that a second Run in the same test starts without them.
        std::filesystem::remove(scriptFile);
        std::filesystem::remove(outputFile);
        return out.str();
    }

    // Whether these lines appear in this order in the output.
    static ::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& lines) {
        // The search for each line starts after the end of the last match, so lines must come in
        // order and cannot overlap: in output "ab", the lines "a", "a" fail because the second
        // search starts at offset 1.
        std::size_t at = 0;
        for (const auto& line : lines) {
            const auto found = output.find(line, at);
            if (found == std::string::npos)
                return ::testing::AssertionFailure() << "missing after offset " << at << ": " << line << "\n" << output;
            at = found + line.size();
        }
        return ::testing::AssertionSuccess();
    }

    // The machine the program left behind, seen through the stand-in.
    void Reload() { qnwin::SetRoot(root.path()); }
};

TEST_F(ProgramTest, AScriptedSessionInstallsAndALaterSessionUninstalls) {
    // With no root left, the program finds no machine and seeds a demonstration one, as the first
    // expected line checks.
    std::filesystem::remove_all(root.path());
    const std::string first = Run("pick 2024\ninstall\n\nquit\n");
    EXPECT_TRUE(InOrder(first, {
        "Seeded a demonstration machine",
        "  QUENDREL plugin is not installed.",
        "  <Install> (disabled)",
        "> pick 2024",
        "(*) After Effects/Premiere Pro 2024",
        std::string("  [") + demo::kAe2024Exe + "]  <Browse...>",
        std::string("  [") + demo::kPr2024Exe + "]  <Browse...>",
        "  <Install>\n",
        "> install",
        "+-- message box: QuendrelManager\n| QUENDREL plugin has successfully installed.\n| [OK]",
        "  QUENDREL plugin has already installed.",
        "<Uninstall>\n",
        "> quit",
        "(dialog closed)",
    }));
    Reload();
    // The installed plug-ins must hold the shipped bytes from the installer's AE_CS5 bin folder.
    EXPECT_EQ(qnwin::ReadFile(std::string(demo::kMediaCore) + "QuendrelMovieGreenGPU.aex"),
              demo::ShippedContents("plugin\\AE_CS5\\bin\\QuendrelMovieGreenGPU.aex"));
    EXPECT_EQ(qnwin::ReadFile(std::string(demo::kEffects2024) + "Mortavine.aex"),
              demo::ShippedContents("plugin\\AE_CS5\\bin\\Mortavine.aex"));

    // The first confirmation is cancelled, and the status stays installed; then ok confirms the
    // second one and ok dismisses the success box.
    const std::string second = Run("uninstall\ncancel\nuninstall\nok\nok\n");
    // The second session reuses the machine the first one left, so nothing is seeded again.
    EXPECT_EQ(second.find("Seeded"), std::string::npos);
    EXPECT_TRUE(InOrder(second, {
        "  QUENDREL plugin has already installed.",
        "> uninstall",
        "| QUENDREL plugin will be uninstalled.\n| Are you sure?\n| [OK] [Cancel]",
        "answer> cancel",
        "  QUENDREL plugin has already installed.",
        "> uninstall",
        "answer> ok",
        "| QUENDREL plugin has successfully uninstalled.",
        "answer> ok",
        "  QUENDREL plugin is not installed.",
        "(end of input)",
        "(dialog closed)",
    }));
    Reload();
    // The plug-in is gone from the 2024 effects folder, while a host file in the same host folder
    // stays: the uninstall deletes only the plug-in's files.
    EXPECT_EQ(GetFileAttributesA((std::string(demo::kEffects2024) + "Mortavine.aex").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((std::string(demo::kAe2024Folder) + "cudart64_40_17.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ProgramTest, AUserWithoutAdministratorRightsIsToldAndGetsTheDialog) {
    std::filesystem::remove_all(root.path());
    // The leading empty line answers the administrator box; "browse ae" comes before any version
    // is picked, and the Premiere path names a file that does not exist.
    const std::string output = Run("\nbrowse ae\npick 2024\nbrowse pr C:\\Program Files\\nothing.exe\nquit\n", "--not-admin");
    EXPECT_TRUE(InOrder(output, {
        "+-- message box: QuendrelManager (error icon)\n"
        "| To install QUENDREL, please login as an user obtains administrator privilege and try again.\n| [OK]",
        "=== QuendrelManager ===",
        "  QUENDREL plugin is not installed.",
        "> browse ae",
        "Browse... cannot be clicked now.",
        "> pick 2024",
        "+-- file dialog: Select Premiere Pro executable file.",
        std::string("  [") + demo::kPr2024Exe + "]",  // a file that does not exist is refused
        "(dialog closed)",
    }));
}

TEST_F(ProgramTest, SeedingARootWithoutRegistryKeepsTheFilesAlreadyThere) {
    // A machine whose registry was lost: its files stay as they are, what it lacks is added.
    const std::string shipped = std::string(demo::kInstallerFolder) + "plugin\\AE_CS5\\bin\\Mortavine.aex";
    qnwin::MakeFile(demo::kAe2024Exe, "my After Effects");
    qnwin::MakeFile(shipped, "my build");
    // No registry file yet, so the program must seed, and seeding has to leave the two files made
    // above as they are.
    ASSERT_FALSE(std::filesystem::exists(root.path() / "registry.hklm"));
    EXPECT_TRUE(InOrder(Run("quit\n"), {"Seeded a demonstration machine"}));
    Reload();
    EXPECT_EQ(qnwin::ReadFile(demo::kAe2024Exe), "my After Effects");
    EXPECT_EQ(qnwin::ReadFile(shipped), "my build");
    // A host the machine lacked is added with the demonstration contents.
    EXPECT_EQ(qnwin::ReadFile(std::string(demo::kAe2023Folder) + "AfterFX.exe"), "MZ After Effects");
}

TEST_F(ProgramTest, HelpGoesToStandardOutputAndEndsWell) {
    const auto outputFile = root.path().string() + ".out";
    // The last option set shows that help wins over a root that does not exist.
    for (const std::string options : {"--help", "-h", "--root /nowhere --help"}) {
        const std::string command =
            std::string("'") + QUENDREL_MANAGER_EXE + "' " + options + " </dev/null >'" + outputFile + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << options << " gave " << status;
        std::ifstream in(outputFile);
        const std::string output((std::istreambuf_iterator<char>(in)), {});
        // rfind at position 0 checks that the output begins with the usage line, not just contains
        // it.
        EXPECT_EQ(output.rfind("usage: QuendrelManager --root DIR", 0), 0u) << options << ": " << output;
    }
    std::filesystem::remove(outputFile);
    // A mistake is still told on standard error, with the usage, and fails.
    Run("", "--bogus", 2);
}

TEST_F(ProgramTest, AnUnreadableRegistryFileEndsTheProgramWithAMessageAndIsKept) {
    // Each of the three files must end the program with code 1 and a message prefixed by the
    // program's name, before the dialog is drawn, and must be left byte for byte.
    for (const std::string contents : {"garbage\n", "QNREG 1\nkey 64 =SOFTWARE\nvalue =v 1 =%ZZ\n",
                                       "QNREG 1\nkey 64 =SOFTWARE\nvalue =v one =x\n"}) {
        SCOPED_TRACE(contents);
        // Binary and truncating, so the file holds exactly these bytes and nothing from an earlier
        // pass of the loop.
        std::ofstream(root.path() / "registry.hklm", std::ios::binary | std::ios::trunc) << contents;
        const std::string output = Run("quit\n", "", 1);
        EXPECT_NE(output.find("QuendrelManager: "), std::string::npos) << output;
        EXPECT_EQ(output.find("=== QuendrelManager ==="), std::string::npos) << output;
        std::ifstream in(root.path() / "registry.hklm", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents);
    }
}

}  // namespace
