// Whole-program runs of the updater against the local patch server: an
// installation in a fresh folder, a server in this process, the real `veltrop`
// from build/bin started headless with its program path in that folder.
#pragma once

#include "TestFiles.h"
#include "tools/patchserver/PatchServer.h"

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace updater_test {

// A patch server serving on a thread of the test.
class ServerThread {
public:
    ServerThread(patchserver::Content content, patchserver::ListDamage damage = patchserver::ListDamage::None,
                 std::map<int, std::string> modes = {});
    ~ServerThread();
    int Port() const { return m_pServer->Port(); }
    std::vector<std::string> Log() const { return m_pServer->Log(); }
    // The next piece of a "gate:SIZE" reply.
    void ReleasePiece() { m_pServer->ReleasePiece(); }

private:
    std::unique_ptr<patchserver::Server> m_pServer;
    std::thread m_Thread;
};

struct RunResult {
    int exitCode = -1;
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string errors;  // standard error
    std::vector<std::string> boxes;  // the "message box: ..." lines
    // The most memory the updater held at once, in kB: the largest VmHWM it reported
    // in /proc/<pid>/status while it ran (sampled every few milliseconds).
    long peakKb = 0;
};

struct RunOptions {
    std::vector<std::string> args = {"LAUNCH1234", "extra"};
    std::map<std::string, std::string> env;  // added to the usual headless settings
    std::string events;  // contents of a BRAMWOLD_EVENTS file, when not empty
};

// Runs the updater with `folder` as its own folder and VELTROP_SERVER at `port`
// (unless the options set it).
RunResult RunUpdater(const TempDir& folder, int port, const RunOptions& options = {});

// The installation a test starts from, and what the server offers.
struct Installation {
    std::string bramwold = "old bramwold program\n";
    std::string zarn;  // a script that records how it was started
    std::vector<ArchiveMember> members;
    std::string version = "1 0 0 1\n1 0 0 1\n";
};
Installation OldInstallation();
// A client program that writes "<marker> <its arguments>" to started.txt beside it.
std::string ClientScript(const std::string& marker);
void Install(const TempDir& folder, const Installation& installation);

// What the server offers when nothing changed: the same stamps and members.
patchserver::Content SameContent(const Installation& installation);
patchserver::Member MemberOf(const ArchiveMember& m);

// The four installed files, byte for byte, and every other name in the folder.
struct Snapshot {
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    bool operator==(const Snapshot&) const = default;
};
Snapshot TakeSnapshot(const TempDir& folder);
void PrintTo(const Snapshot& snapshot, std::ostream* out);

// What the client wrote to started.txt ("<marker> <arguments>\n"); RunUpdater
// returns only once a client it started has ended.
std::string ClientStart(const TempDir& folder);
bool ClientNotStarted(const TempDir& folder);

// "message box: Veltrop: <text>" with line breaks as \n.
std::string BoxLine(const std::string& utf8Text);

}  // namespace updater_test
