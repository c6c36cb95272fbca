/*
 * Starts a program with fork and execve from an argument vector, feeds it an optional input and
 * collects its standard output and error, then waits and reports its exit code. The pipes are
 * close-on-exec, so only the ends copied onto 0, 1 and 2 reach the program. One poll loop writes
 * the input and reads both outputs together, so a program that writes much before reading, or
 * fills standard error, cannot stall against the test.
 */
#include "common/testing/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace suitetest {

std::string binDir() {
    // An empty SUITE_BIN_DIR counts as unset.
    if (const char* env = std::getenv("SUITE_BIN_DIR"); env && *env) return env;
#ifdef SUITE_BIN_DIR_DEFAULT
    return SUITE_BIN_DIR_DEFAULT;
#else
    // Without the build's default the folder is relative to the test's working directory.
    return "bin";
#endif
}

std::string programPath(const std::string& name) {
    return binDir() + "/" + name;
}

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The environment of this process with the given names replaced or added.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        // An entry with no '=' is taken whole as its name.
        const std::string name = entry.substr(0, entry.find('='));
        // Changed names are dropped here and added once below, so a replaced name never appears
        // twice.
        if (!changes.count(name)) out.push_back(std::move(entry));
    }
    for (const auto& [name, value] : changes)
        out.push_back(name + "=" + value);
    return out;
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
    RunResult r;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // On any pipe failure every end that did open is closed and exitCode stays -1.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (int* p : {in, out, err}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        return r;
    }

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> argStore;
    // execve does not search PATH, so program must be a path to the file.
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment(options.env);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A null pointer means the child keeps the test's working directory.
    const char* workDir = options.workingDir.empty() ? nullptr : options.workingDir.c_str();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Exit code 127 marks a failed chdir or execve, which the caller cannot tell from a
        // program that itself exits with 127.
        if (workDir && ::chdir(workDir) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent drops the child's ends at once; while it held a write end, the output pipes would
    // never report end of file.
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    if (pid < 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        closeFd(err[0]);
        return r;
    }

    // Feed the input and drain both outputs together, so no pipe fills up.
    const std::string input = options.input.value_or("");
    std::size_t written = 0;
    // With no input the write end closes at once and the program reads end of file; otherwise
    // non-blocking writes return partly instead of stalling while output waits unread.
    if (input.empty())
        closeFd(in[1]);
    else
        ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    // Ignoring SIGPIPE turns a write to a program that stopped reading into an EPIPE error instead
    // of ending the test.
    auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    while (in[1] >= 0 || out[0] >= 0 || err[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        if (out[0] >= 0) fds[n++] = {out[0], POLLIN, 0};
        if (err[0] >= 0) fds[n++] = {err[0], POLLIN, 0};
        // Any poll failure other than an interruption leaves the loop; the remaining pipes are
        // closed below.
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (!fds[k].revents) continue;
            if (fds[k].fd == in[1]) {
                const ssize_t w = ::write(in[1], input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // Any other write error, such as EPIPE, counts the rest of the input as written,
                // which closes the pipe.
                if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
                if (written >= input.size()) closeFd(in[1]);
            } else {
                char buf[4096];
                const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
                if (got > 0) {
                    (fds[k].fd == out[0] ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // End of file or a real read error closes that output, taking it out of the
                    // next poll.
                    closeFd(fds[k].fd == out[0] ? out[0] : err[0]);
                }
            }
        }
    }
    ::signal(SIGPIPE, oldPipe);
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal also reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace suitetest
