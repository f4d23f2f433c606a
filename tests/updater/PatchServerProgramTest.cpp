// The patch server as a program: its folder, command line, port line and log.
#include "UpdaterRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

using namespace updater_test;

// Starts the real server executable, learns its port from its output and lets the real updater run
// against it.
TEST(PatchServerProgramTest, ServesAFolderOnThePortItPrints) {
    Installation old = OldInstallation();
    TempDir game;
    Install(game, old);
    // The server's folder: the same programs and members, so nothing changes.
    TempDir served;
    std::filesystem::create_directory(served / "members");
    WriteFile(served / "Bramwold.exe", old.bramwold);
    WriteFile(served / "Zarn.exe", old.zarn);
    std::string manifest = "# what the patch server offers\nprogram Bramwold.exe 1.0.0.1\nprogram Zarn.exe 1.0.0.1\n";
    for (const ArchiveMember& m : old.members) {
        WriteFile(served / ("members/" + m.name), m.data);
        manifest += "member " + m.name + " " + std::to_string(m.stamp1) + " " + std::to_string(m.stamp2) + "\n";
    }
    WriteFile(served / "manifest", manifest);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe, from which the port line is read below.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = std::string(BRAMWOLD_BIN_DIR) + "/patchserver";
    std::string log = served.Beside(".log");
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The mode applies
    // to command 7, the member request, which this run has no reason to send.
    std::vector<std::string> args = {program, served.Path(), "--port", "0", "--log", log, "--mode", "7=chunk:2:0"};
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    int port = 0;
    // Blocks until the server has printed its port. If the server ends without doing so, the read
    // meets the end of the pipe and fails instead of hanging, because this process has closed its
    // own write end.
    ASSERT_EQ(std::fscanf(lines, "port %d", &port), 1);
    std::fclose(lines);

    RunResult run = RunUpdater(game, port);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    // The word "old" comes from the installed client script, which shows that the client was
    // started and not replaced.
    EXPECT_EQ(ClientStart(game), "old LAUNCH1234 extra\n");
    // Read after the server has been reaped, so the log is complete. No command 7 appears, since
    // no member had to be fetched.
    EXPECT_EQ(ReadFile(log), "cmd 1\ncmd 3\ncmd 5\ncmd 6\n");
    std::filesystem::remove(log);
}

TEST(PatchServerProgramTest, RefusesABadCommandLine) {
    TempDir served;
    WriteFile(served / "manifest", "program Nope.exe 1.0.0.1\n");
    std::string program = std::string(BRAMWOLD_BIN_DIR) + "/patchserver";
    // Takes the arguments by value, because the program name is inserted in front and posix_spawn
    // wants pointers to mutable strings.
    auto exitCode = [&](std::vector<std::string> args) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int status = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::waitpid(pid, &status, 0);
        // -1 cannot be mistaken for an exit code, so a death by signal fails each comparison
        // below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Errors in the command line end with 2, while a folder whose content is refused ends with 1.
    EXPECT_EQ(exitCode({}), 2);
    EXPECT_EQ(exitCode({served.Path()}), 1) << "a program the protocol does not know";
    // An empty manifest removes the earlier cause of failure, so the remaining cases fail because
    // of their options.
    WriteFile(served / "manifest", "");
    EXPECT_EQ(exitCode({served.Path(), "--mode", "9=normal"}), 2);
    EXPECT_EQ(exitCode({served.Path(), "--mode", "7=sometimes"}), 2);
    EXPECT_EQ(exitCode({served.Path(), "--list", "bad"}), 2);
}

}  // namespace
