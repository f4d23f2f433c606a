// patchserver: a local patch server for tests and for trying the updater.
//
//   patchserver DIR [--port N] [--log FILE] [--mode CMD=MODE]... [--list DAMAGE]
//
// DIR holds "manifest" and the files it names. Manifest lines, in list order:
//   program Bramwold.exe 1.0.0.2      (the file DIR/Bramwold.exe, its version stamp)
//   program Zarn.exe 1.0.0.7
//   member town.mid 5 9               (the file DIR/members/town.mid, its two stamp words)
//   generated big.bin 1073741824 5 9  (that many bytes made as they are sent)
// It listens on 127.0.0.1 only; --port 0 (the default) takes any free port. The
// chosen port is printed on standard output as the first line ("port N").
// Connections are served one after another until the process is killed.
//
// --mode CMD=MODE changes how command CMD (1-7) is answered:
//   normal          the whole reply at once
//   chunk:SIZE:MS   in pieces of SIZE bytes with MS milliseconds between them
//   stall           nothing; the connection stays open
//   stall:K         the first K bytes, then nothing
//   close:K         the first K bytes, then the connection is closed
//   extra:N         the reply followed by N surplus bytes
//   ahead:SIZE      (command 7) a member's reply and the next listed member's at
//                   once, in pieces of SIZE bytes; the request for the second
//                   member then gets nothing
// --list DAMAGE spoils the archive list: count-beyond-size, 3001, no-nul,
//   duplicate, negative-size, zero-size (an extra empty member), huge-size,
//   past-32bit, empty-name.
// --log FILE appends each request received ("cmd N", "cmd 7 NAME") to FILE;
// the same lines go to standard error.
#include "tools/patchserver/PatchServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: patchserver DIR [--port N] [--log FILE] [--mode CMD=MODE]... [--list DAMAGE]\n");
        return 2;
    }
    patchserver::Content content;
    std::string error;
    if (!patchserver::LoadContent(argv[1], content, error)) {
        std::fprintf(stderr, "patchserver: %s\n", error.c_str());
        return 1;
    }
    int port = 0;
    std::string logFile;
    patchserver::ListDamage damage = patchserver::ListDamage::None;
    std::pair<int, patchserver::Mode> modes[16];
    int modeCount = 0;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "patchserver: %s needs a value\n", arg.c_str());
            return 2;
        }
        ++i;
        if (arg == "--port") {
            port = std::atoi(value);
        } else if (arg == "--log") {
            logFile = value;
        } else if (arg == "--list") {
            if (!patchserver::ParseListDamage(value, damage)) {
                std::fprintf(stderr, "patchserver: unknown list damage %s\n", value);
                return 2;
            }
        } else if (arg == "--mode") {
            const char* eq = std::strchr(value, '=');
            int command = std::atoi(value);
            patchserver::Mode mode;
            // A gated reply waits for a test in the same process: here it would wait forever.
            if (!eq || command < 1 || command > 7 || !patchserver::ParseMode(eq + 1, mode) ||
                mode.kind == patchserver::Mode::Gated || modeCount == 16) {
                std::fprintf(stderr, "patchserver: bad mode %s\n", value);
                return 2;
            }
            modes[modeCount++] = {command, mode};
        } else {
            std::fprintf(stderr, "patchserver: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    patchserver::Server server(std::move(content), damage);
    for (int i = 0; i < modeCount; ++i) server.SetMode(modes[i].first, modes[i].second);
    server.SetLogFile(logFile);
    server.SetEcho(true);
    if (!server.Listen(port)) {
        std::fprintf(stderr, "patchserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);
    server.Run();
    return 0;
}
