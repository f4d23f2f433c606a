/*
 * Runs the real updater as a child process against a patch server living in a thread of the test,
 * and gathers how it ended, its message boxes and its peak memory. Install writes an installation
 * into a folder, and SameContent offers that same installation from the server, so a test changes
 * only what it is about. The installed client is a shell script that leaves a file behind, which
 * ClientStart and ClientNotStarted look for after RunUpdater has waited for both processes.
 */
#include "UpdaterRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace updater_test {

namespace {

// Long enough for a slow sanitizer build on a busy machine; it only guards a hang.
constexpr auto kRunLimit = std::chrono::seconds(60);

// VmHWM of a running process in kB, 0 when it cannot be read.
long ReadPeakKb(pid_t pid) {
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    // The 6 skips the label "VmHWM:"; strtol then passes over the blanks and stops before the
    // unit. A process that is gone has no status file, which reads as empty and gives 0.
    return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

}  // namespace

ServerThread::ServerThread(patchserver::Content content, patchserver::ListDamage damage,
                           std::map<int, std::string> modes)
    : m_pServer(std::make_unique<patchserver::Server>(std::move(content), damage)) {
    for (const auto& [command, text] : modes) {
        patchserver::Mode mode;
        EXPECT_TRUE(patchserver::ParseMode(text, mode)) << text;
        m_pServer->SetMode(command, mode);
    }
    // The modes are set and the port is listening before the thread starts, so a client may
    // connect as soon as the constructor returns.
    EXPECT_TRUE(m_pServer->Listen(0));
    m_Thread = std::thread([this] { m_pServer->Run(); });
}

ServerThread::~ServerThread() {
    // Stop has to come before the join, which would otherwise wait for a Run that goes on serving.
    m_pServer->Stop();
    m_Thread.join();
}

RunResult RunUpdater(const TempDir& folder, int port, const RunOptions& options) {
    std::string program = std::string(BRAMWOLD_BIN_DIR) + "/veltrop";
    // Beside the folder, not in it, so that the file does not show up in a listing of the
    // installation.
    std::string errorsPath = folder.Beside(".stderr");
    std::string eventsPath;
    std::map<std::string, std::string> env = {
        {"BRAMWOLD_HEADLESS", "1"},
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"VELTROP_SERVER", "127.0.0.1:" + std::to_string(port)},
    };
    if (!options.events.empty()) {
        eventsPath = folder.Beside(".events");
        WriteFile(eventsPath, options.events);
        env["BRAMWOLD_EVENTS"] = eventsPath;
    }
    // A test's own variables replace the defaults above.
    for (const auto& [k, v] : options.env) env[k] = v;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        // Variables set by this run are not inherited as well, and the three named ones are
        // dropped, so a value in the developer's shell cannot change a test.
        if (!env.count(key) && key != "VELTROP_TEST_DIE_AT" && key != "VELTROP_TRUST" && key != "BRAMWOLD_EVENTS")
            envStrings.push_back(entry);
    }
    // An empty value unsets a variable: its inherited copy was dropped above and none is added
    // here.
    for (const auto& [k, v] : env)
        if (!v.empty()) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers are taken only once the vector is complete, since its growth could move the
    // strings.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    // The program's path names the game folder, as when it is started from there.
    std::vector<std::string> argStrings = {folder.Path() + "veltrop"};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // What the updater starts becomes this process's child when the updater
    // ends, so the test can wait for the client too.
    static const bool s_bReaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    EXPECT_TRUE(s_bReaper);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file instead of a pipe: the loop below does not read while it waits, and a full pipe would
    // block the updater.
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that what it starts can be waited for.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose number is the child's own pid, which is why -pid addresses
    // the updater and its children further down.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    RunResult result;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    EXPECT_EQ(rc, 0) << "cannot start " << program;
    if (rc != 0) return result;

    int status = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Sampled before the wait: once it is reaped its status is gone. (The kernel's
        // ru_maxrss is no help: it starts from this process's size at the spawn.)
        result.peakKb = std::max(result.peakKb, ReadPeakKb(pid));
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > kRunLimit) {
            kill(pid, SIGKILL);
            // A blocking wait after the kill, so the process is reaped and its signal ends up in
            // the result.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the updater did not end";
            break;
        }
        usleep(2000);
    }
    // The client it started (same process group) has finished when this loop ends.
    for (;;) {
        int childStatus = 0;
        // With the updater reaped, the client it left behind has become a child of this process. A
        // negative result means the group has no child left, 0 means one is still running, and a
        // pid means one was reaped and the next is looked for at once.
        pid_t done = waitpid(-pid, &childStatus, WNOHANG);
        if (done < 0) break;
        if (done == 0) {
            // Measured from the same start as the updater's own wait, so both together share the
            // one limit.
            if (std::chrono::steady_clock::now() - start > kRunLimit) {
                kill(-pid, SIGKILL);
                ADD_FAILURE() << "the started client did not end";
                break;
            }
            usleep(1000);
        }
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // Only a run that asks for a point to die at may end by a signal.
    if (!options.env.count("VELTROP_TEST_DIE_AT")) {
        EXPECT_EQ(result.signal, 0) << "the updater crashed";
    }
    result.errors = ReadFile(errorsPath);
    std::filesystem::remove(errorsPath);
    if (!eventsPath.empty()) std::filesystem::remove(eventsPath);
    // The sanitizers of a test build speak on standard error.
    EXPECT_EQ(result.errors.find("runtime error"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("AddressSanitizer"), std::string::npos) << result.errors;
    size_t at = 0;
    // Splits the output into lines, taking a last line without a newline as well, and keeps those
    // that start with the message box prefix. BoxLine builds the text to compare them with.
    while (at < result.errors.size()) {
        size_t end = result.errors.find('\n', at);
        if (end == std::string::npos) end = result.errors.size();
        std::string line = result.errors.substr(at, end - at);
        if (line.rfind("message box: ", 0) == 0) result.boxes.push_back(line);
        at = end + 1;
    }
    return result;
}

std::string ClientScript(const std::string& marker) {
    // The script writes started.tmp and then renames it, so started.txt is complete whenever it
    // exists. With the marker "old" and the arguments LAUNCH1234 and extra it holds "old
    // LAUNCH1234 extra". The marker stands in single quotes and must not contain one.
    return "#!/bin/sh\nprintf '%s %s\\n' '" + marker + "' \"$*\" > \"$(dirname \"$0\")/started.tmp\"\n" +
           "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n";
}

// The fields not set here stay as Installation initializes them.
Installation OldInstallation() {
    Installation i;
    i.zarn = ClientScript("old");
    i.members = {{"a.txt", "alpha", 1, 1}, {"b.txt", "bravo", 1, 1}, {"c.txt", "charlie", 1, 1}};
    return i;
}

void Install(const TempDir& folder, const Installation& i) {
    WriteFile(folder / "Bramwold.exe", i.bramwold);
    // Written without execute permission, which the following chmod adds because the updater has
    // to start this file.
    WriteFile(folder / "Zarn.exe", i.zarn);
    ::chmod((folder / "Zarn.exe").c_str(), 0755);
    WriteFile(folder / "version", i.version);
    BuildArchive(folder / "Bramwold.dat", i.members);
}

patchserver::Member MemberOf(const ArchiveMember& m) {
    patchserver::Member out;
    out.name = m.name;
    // Taken from the data, so the announced size and the bytes served agree.
    out.size = (int32_t)m.data.size();
    out.stamp1 = m.stamp1;
    out.stamp2 = m.stamp2;
    out.data.assign(m.data.begin(), m.data.end());
    return out;
}

// Takes programs, members and stamps from the installation itself, so a server with this content
// has no member to send; tests alter the result to create a difference.
patchserver::Content SameContent(const Installation& i) {
    patchserver::Content c;
    c.programs[0] = {"Bramwold.exe", 0x01000001, std::vector<uint8_t>(i.bramwold.begin(), i.bramwold.end())};
    c.programs[1] = {"Zarn.exe", 0x01000001, std::vector<uint8_t>(i.zarn.begin(), i.zarn.end())};
    for (const ArchiveMember& m : i.members) c.members.push_back(MemberOf(m));
    return c;
}

Snapshot TakeSnapshot(const TempDir& folder) {
    Snapshot s;
    // A missing file is recorded as empty here; the list of names below tells the two apart.
    for (const char* name : {"Bramwold.exe", "Zarn.exe", "Bramwold.dat", "version"}) s.files[name] = ReadFile(folder / name);
    s.names = ListFolder(folder.Path());
    return s;
}

// Prints sizes instead of contents, which would flood a failure message with whole programs.
void PrintTo(const Snapshot& s, std::ostream* out) {
    for (const auto& [name, content] : s.files) *out << name << ": " << content.size() << " bytes; ";
    *out << "names:";
    for (const std::string& n : s.names) *out << " " << n;
}

// Empty when the client has not been started, since ReadFile gives that for a missing file.
std::string ClientStart(const TempDir& folder) { return ReadFile(folder / "started.txt"); }

// The temporary name counts too: a script that got no further than its first command was still
// started.
bool ClientNotStarted(const TempDir& folder) { return !Exists(folder / "started.txt") && !Exists(folder / "started.tmp"); }

// Gives the line RunUpdater collects for a box. Line breaks become a backslash and an n, so a text
// of several lines still matches a single line of output.
std::string BoxLine(const std::string& utf8Text) {
    std::string escaped;
    for (char c : utf8Text) {
        if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return "message box: Veltrop: " + escaped;
}

}  // namespace updater_test
