#pragma once
// Runs the dornick program as a user's shell would: its own process, its output captured, its
// standard input a terminal (a pty) or nothing, and, while it runs, the test watching what it
// writes on standard error to answer a question or to press Ctrl-C.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace dornick::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::vector<std::string> env;  // NAME=VALUE added to (or replacing in) the environment
    // Standard input a terminal (and standard error too, with `errOnTerminal`).
    bool stdinTerminal = false;
    bool errOnTerminal = false;
    // Standard output on the terminal too (what it writes is then read with standard error).
    bool outOnTerminal = false;
    // Called with all of standard error so far, each time more arrives; `child` is its pid and
    // `terminal` the pty's master end (-1 without one).
    std::function<void(const std::string& err, pid_t child, int terminal)> onError;
    int timeoutSeconds = 120;
    // Nobody reads standard output (dornick ... | head, once head has quit).
    bool outReaderGone = false;
    // The folder it runs in (empty: the test's own).
    std::string cwd;
};

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramOptions& options = {}) {
    ProgramRun run;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
    int master = -1, slave = -1;
    if (options.stdinTerminal || options.errOnTerminal || options.outOnTerminal) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, options.stdinTerminal ? slave : devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, options.outOnTerminal ? slave : outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, options.errOnTerminal ? slave : errPipe[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    // A later entry for a name replaces an earlier one: the caller's own over a fixture's.
    for (const std::string& mine : options.env) {
        const std::string name = mine.substr(0, mine.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(mine);
    }
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (slave >= 0) ::close(slave);
    ::close(devNull);
    if (spawned != 0) return run;

    // Standard error comes through the pty when it is on the terminal.
    const int errFd = options.errOnTerminal || options.outOnTerminal ? master : errPipe[0];
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool outOpen = !options.outReaderGone && !options.outOnTerminal, errOpen = true;
    if (options.outReaderGone) ::close(outPipe[0]);
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        if (::poll(fds, 2, 200) <= 0) continue;
        char buffer[4096];
        if (fds[0].revents) {
            const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
            if (n > 0)
                run.out.append(buffer, static_cast<size_t>(n));
            else
                outOpen = false;
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(errFd, buffer, sizeof buffer);
            if (n > 0) {
                run.err.append(buffer, static_cast<size_t>(n));
                if (options.onError) options.onError(run.err, child, master);
            } else {
                errOpen = false;  // a pty's master reads EIO once the child is gone
            }
        }
    }
    if (outOpen || errOpen) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!options.outReaderGone) ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (master >= 0) ::close(master);
    return run;
}

}  // namespace dornick::test
