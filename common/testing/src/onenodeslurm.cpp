// Runs one command with a one-node Slurm cluster on this computer (the one
// the tests use), then stops the cluster:
//   one-node-slurm COMMAND [ARG ...]
// The command finds the cluster through SLURM_CONF; its partition is named in
// SLURM_PARTITION. Exit status: the command's, or 3 when the cluster cannot
// start here (the reason on standard error).
#include "common/testing/slurmcluster.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: one-node-slurm COMMAND [ARG ...]\n";
        return 2;
    }
    suitetest::SlurmCluster cluster;
    if (!cluster.start()) {
        std::cerr << "one-node-slurm: no cluster: " << cluster.reason() << "\n";
        return 3;
    }
    ::setenv("SLURM_PARTITION", cluster.partition().c_str(), 1);
    // Ctrl-C reaches the command (same process group); this program waits
    // for it and then stops the cluster.
    const auto intWas = std::signal(SIGINT, SIG_IGN);
    const auto termWas = std::signal(SIGTERM, SIG_IGN);
    // The command gets them back as they were, or it could not be stopped.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t reset;
    sigemptyset(&reset);
    if (intWas != SIG_IGN) sigaddset(&reset, SIGINT);
    if (termWas != SIG_IGN) sigaddset(&reset, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &reset);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[1], nullptr, &attr, argv + 1, environ);
    posix_spawnattr_destroy(&attr);
    int code = 127;
    if (rc != 0) {
        std::cerr << "one-node-slurm: cannot start \"" << argv[1] << "\": " << std::strerror(rc) << "\n";
    } else {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    cluster.stop();
    return code;
}
