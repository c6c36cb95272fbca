/*
 * Starts other programs with posix_spawnp. runCapture feeds the program /dev/null, gathers its
 * standard output and error through two pipes, and stops it at an optional deadline before waiting
 * for it. spawnLogged starts a program in its own process group, with both output streams going to
 * a truncated log file and an optional working folder, and returns its pid without waiting. Both
 * give the child stdin from /dev/null and pass closeStrayDescriptors to the spawn. findProgram
 * resolves a name against PATH the way posix_spawnp searches.
 */
#include "common/process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passing environ gives each started program this process's environment.
extern char** environ;

namespace common {

namespace {

// The pointers point into the strings of argv, so argv must outlive the result unchanged, and exec
// needs the trailing null.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// err is an error number, taken from errno or returned by posix_spawnp.
std::string cannotStart(const std::string& program, int err) {
    return "Cannot start \"" + program + "\": " + std::strerror(err);
}

} // namespace

// Nothing of ours beyond the three standard streams goes to a started
// program: a descriptor opened elsewhere in this process without
// close-on-exec (by a library, by a thread starting something at the same
// moment) would otherwise stay open in it, and in everything it starts, for
// as long as it runs.
void closeStrayDescriptors(posix_spawn_file_actions_t* actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // File actions run in order, so descriptors 1 and 2 are already duplicated when everything
    // from 3 up is closed, pipe ends and the log included.
    posix_spawn_file_actions_addclosefrom_np(actions, 3);
#else
    (void)actions;
    // Without a way to close them in the child, they are marked here so that
    // the new program does not get them.
    const int top = static_cast<int>(::sysconf(_SC_OPEN_MAX));
    // The flag is set in this process, so it stays on these descriptors for the parent as well;
    // 1024 is the limit used when sysconf gives none.
    for (int fd = 3; fd < (top > 0 ? top : 1024); ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
#endif
}

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 makes a second call harmless and tells the read loop that a stream has
    // ended.
    fd = -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A wait failure other than EINTR, or a child ended by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

CaptureResult runCapture(const std::vector<std::string>& argv, double timeoutSeconds) {
    CaptureResult r;
    if (argv.empty() || argv[0].empty()) {
        r.error = "No program given.";
        return r;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // The pipes are close-on-exec, so the child keeps only the copies that dup2 puts at 1 and 2;
    // if the first pipe2 fails, the second is never tried, and the loop only closes descriptors
    // still at -1 or opened.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        r.error = cannotStart(argv[0], errno);
        for (int* p : {out, err}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin from /dev/null, the program reads end of file at once instead of waiting for
    // input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    closeStrayDescriptors(&actions);
    auto args = argvOf(argv);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must close before reading, or the reads would never see end of file.
    closeFd(out[1]);
    closeFd(err[1]);
    if (rc != 0) {
        closeFd(out[0]);
        closeFd(err[0]);
        r.error = cannotStart(argv[0], rc);
        return r;
    }
    r.started = true;

    using clock = std::chrono::steady_clock;
    const auto deadline =
        clock::now() + std::chrono::duration_cast<clock::duration>(
                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
    // The loop runs until both read ends have closed.
    while (out[0] >= 0 || err[0] >= 0) {
        int wait = -1;
        if (timeoutSeconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) {
                r.timedOut = true;
                ::kill(pid, SIGKILL);
                break;
            }
            // Milliseconds are truncated, so under 1 ms left counts as expired on the next pass.
            wait = static_cast<int>(left);
        }
        pollfd fds[2];
        int n = 0;
        if (out[0] >= 0) fds[n++] = {out[0], POLLIN, 0};
        if (err[0] >= 0) fds[n++] = {err[0], POLLIN, 0};
        // A poll timeout returns 0 with no revents, so the next pass catches the deadline.
        const int got = ::poll(fds, static_cast<nfds_t>(n), wait);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            // POLLHUP is set in revents as well, and the read then returns 0 and closes that
            // stream.
            if (!fds[k].revents) continue;
            char buf[4096];
            const ssize_t len = ::read(fds[k].fd, buf, sizeof buf);
            const bool isOut = fds[k].fd == out[0];
            // A read error other than EAGAIN or EINTR ends that stream just as end of file does.
            if (len > 0)
                (isOut ? r.out : r.err).append(buf, static_cast<std::size_t>(len));
            else if (len == 0 || (errno != EAGAIN && errno != EINTR))
                closeFd(isOut ? out[0] : err[0]);
        }
    }
    // After a timeout the read ends may still be open.
    closeFd(out[0]);
    closeFd(err[0]);
    r.exitCode = waitFor(pid);
    // A timed-out run reports -1 whatever the killed child's status was.
    if (r.timedOut) r.exitCode = -1;
    return r;
}

pid_t spawnLogged(const std::vector<std::string>& argv, const std::string& dir, const std::string& logPath,
                  std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "No program given.";
        return -1;
    }
    // The log is opened here, so a folder that cannot take it is named as such
    // rather than as a failure of the program.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        if (error) *error = "Cannot write the log \"" + logPath + "\": " + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    closeStrayDescriptors(&actions);
    // A folder that cannot be entered makes posix_spawnp fail with rc, and that failure is
    // reported below.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // A process group of 0 makes the child lead a new group whose id is its pid, apart from this
    // process's group.
    posix_spawnattr_setpgroup(&attr, 0);
    auto args = argvOf(argv);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The reason goes into the log too, where the task's own output would be.
        const std::string text = cannotStart(argv[0], rc) + "\n";
        // Whether this write succeeds does not change the result.
        [[maybe_unused]] const ssize_t w = ::write(log, text.data(), text.size());
        ::close(log);
        if (error) *error = cannotStart(argv[0], rc);
        return -1;
    }
    ::close(log);
    // The child is not waited for here.
    return pid;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) return {};
    // A name with a slash is checked as given, without searching PATH.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t at = 0;
    // Using <= makes the text after the last ':' count as an entry; empty entries are skipped
    // rather than taken as the current folder.
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(at, end - at);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        at = end + 1;
    }
    return {};
}

} // namespace common
