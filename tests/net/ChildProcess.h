// Runs the real programs from a test: spawn with extra environment in a folder,
// read both output pipes until the child ends (killed when a guard runs out),
// and read a line of a pipe with a guard.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace childproc {

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
    int err = -1;  // the child's standard error
};

inline Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir)
{
    Child c;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return c;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, outPipe[0]);
    posix_spawn_file_actions_addclose(&fa, errPipe[0]);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    // The extra variables replace inherited ones of the same name (getenv takes
    // the first of two).
    std::vector<std::string> envs;
    auto nameOf = [](const std::string& v) { return v.substr(0, v.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string inherited = *e;
        bool replaced = false;
        for (const std::string& extra : env)
            replaced = replaced || nameOf(extra) == nameOf(inherited);
        if (!replaced)
            envs.push_back(inherited);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : envs)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&c.pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(outPipe[1]);
    close(errPipe[1]);
    c.out = outPipe[0];
    c.err = errPipe[0];
    return c;
}

// Reads both pipes until the child ends or the guard runs out (then it is
// killed); the exit status when it ended by itself, -1 otherwise.
inline int Finish(Child& c, std::string* out, std::string* err, int guardMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        if (std::chrono::steady_clock::now() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
            close(c.out);
            close(c.err);
            return -1;
        }
        pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
        poll(p, 2, 100);
        char buf[4096];
        if (outOpen && (p[0].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(c.out, buf, sizeof buf);
            if (n <= 0)
                outOpen = false;
            else if (out)
                out->append(buf, static_cast<size_t>(n));
        }
        if (errOpen && (p[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(c.err, buf, sizeof buf);
            if (n <= 0)
                errOpen = false;
            else if (err)
                err->append(buf, static_cast<size_t>(n));
        }
    }
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.out);
    close(c.err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadLine(int fd, int guardMs)
{
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char ch;
        if (read(fd, &ch, 1) != 1)
            break;
        if (ch == '\n')
            return line;
        line.push_back(ch);
    }
    return line;
}

// True when every one of the programs a whole-program run needs is built in `bin`.
inline bool HasPrograms(const std::string& bin, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!Exists(bin + "/" + name))
            return false;
    return true;
}

// Removes a run's sample folder; BRAMWOLD_KEEP_SHOTS keeps it to look at the pictures.
inline void RemoveSampleFolder(std::string* dir)
{
    if (!dir->empty() && !std::getenv("BRAMWOLD_KEEP_SHOTS"))
        std::filesystem::remove_all(*dir);
    dir->clear();
}

// Runs `bin`/mksample into a fresh folder under /tmp named after `prefix`: the
// folder, or empty when mksample is missing or fails.
inline std::string MakeSampleFolder(const std::string& bin, const std::string& prefix)
{
    if (!Exists(bin + "/mksample"))
        return {};
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return {};
    Child mk = Spawn({bin + "/mksample", tmpl}, {}, "");
    if (mk.pid <= 0 || Finish(mk, nullptr, nullptr, 120000) != 0 || !Exists(tmpl + "/Bramwold.dat"))
        return {};
    return tmpl;
}

}  // namespace childproc
