/*
 * Brings up munged, slurmctld and slurmd as forked children of the test in a fresh temporary
 * folder, with a generated munge key and a slurm.conf that points paths, sockets and ports into
 * it. start() goes in order: root and program checks, folder and key, munged and its socket, the
 * configuration and SLURM_CONF, both Slurm daemons, then sinfo polling until the node is idle.
 * Each failed step after the folder exists calls stop(), which cancels jobs, stops the daemons in
 * reverse, restores SLURM_CONF and removes the folder. shared() keeps one cluster per test
 * program, stopped through atexit.
 */
#include "common/testing/slurmcluster.h"

#include "common/process.h"
#include "common/testing/files.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace suitetest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds elapsed since t, with fractions.
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// A port that nothing listens on now (the kernel's choice).
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick an unused loopback port, read back with getsockname; -1 when the
    // socket or the bind fails.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// SIGTERM first, polled every 20 ms for up to `seconds`, then SIGKILL and a blocking reap; pid
// becomes -1 so a second call does nothing, and the loop also ends when waitpid reports an error.
bool stopProcess(pid_t& pid, double seconds) {
    if (pid <= 0) return true;
    ::kill(pid, SIGTERM);
    const auto t0 = Clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (since(t0) > seconds) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
    return true;
}

// A child that has exited is reaped by this call and reported as not alive; a pid of 0 or -1 is
// never alive.
bool alive(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
}

} // namespace

SlurmCluster::~SlurmCluster() {
    stop();
}

SlurmCluster& SlurmCluster::shared() {
    // The atexit handler is registered after this static is built, so it runs before the
    // destructor, whose stop() then finds nothing left to do.
    static SlurmCluster cluster;
    // start() sets tried_ whether it succeeds or not, so a cluster that could not start is not
    // retried and the handler is registered once.
    if (!cluster.tried_) {
        cluster.start();
        // Stopped at the program's end, also after a failed assertion.
        std::atexit([] { cluster.stop(); });
    }
    return cluster;
}

pid_t SlurmCluster::spawnDaemon(const std::string& logName, const char* const* argv, bool hideFolder,
                                bool* hidden) {
    const std::string log = root_ + "/" + logName;
    // The child reports over this pipe whether the hidden folder was mounted; the read below
    // returns once the child writes or the pipe closes.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const std::string hiddenPath = root_ + "/hidden";
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The daemon ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test had already ended before prctl, the parent has changed and the child leaves
        // rather than run without being tied to the test.
        if (::getppid() != parent) ::_exit(1);
        ::setpgid(0, 0);
        // The daemon's output goes to a log in the folder, truncated on each start, which logTail
        // shows when start fails.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        char ok = '0';
        // The tmpfs is mounted in a mount namespace of its own, which only this daemon and what it
        // starts see; making / recursively private first keeps the mount from spreading back to
        // the test.
        if (hideFolder && ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", hiddenPath.c_str(), "tmpfs", 0, "size=1m") == 0)
            ok = '1';
        // The result is sent before exec; ok stays '0' when hiding was not asked for or any step
        // failed.
        [[maybe_unused]] const ssize_t w = ::write(report[1], &ok, 1);
        // Nothing of the test's own (its log, the test runner's files and
        // pipes) stays open in a daemon that may outlive it for a moment.
        ::close_range(3, ~0U, 0);
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(report[1]);
    char ok = '0';
    // A child that died before writing leaves ok at '0'; a failed fork skips the read.
    if (pid > 0 && ::read(report[0], &ok, 1) != 1) ok = '0';
    ::close(report[0]);
    if (hidden) *hidden = ok == '1';
    return pid;
}

std::string SlurmCluster::logTail() const {
    std::string out;
    for (const char* name : {"munged.out", "slurmctld.out", "slurmd.out"}) {
        std::string text = readText(root_ + "/" + name);
        // Only the last 1500 characters of each log are kept, behind a leading "..."; empty or
        // missing logs are left out.
        if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
        if (!text.empty()) out += std::string("\n--- ") + name + "\n" + text;
    }
    return out;
}

int SlurmCluster::jobsInQueue() const {
    // --array puts each array task on its own line and %i prints only the id, so newlines count
    // jobs; a squeue that fails or cannot start gives -1.
    const auto r = common::runCapture({"squeue", "--noheader", "--array", "--format=%i"}, 30);
    if (!r.started || r.exitCode != 0) return -1;
    int n = 0;
    for (char c : r.out)
        if (c == '\n') ++n;
    return n;
}

bool SlurmCluster::waitForNode(double seconds) {
    const auto t0 = Clock::now();
    while (since(t0) < seconds) {
        // A daemon that died ends the wait at once instead of after the whole timeout.
        if (!alive(munged_) || !alive(ctld_) || !alive(slurmd_)) return false;
        const auto r = common::runCapture({"sinfo", "--noheader", "--format=%t"}, 10);
        // The node counts as ready once its state contains "idle"; sinfo is asked again every 250
        // ms.
        if (r.started && r.exitCode == 0 && r.out.find("idle") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

bool SlurmCluster::start() {
    tried_ = true;
    if (::geteuid() != 0) {
        reason_ = "the one-node Slurm cluster runs its daemons as root, and this test does not run as root";
        return false;
    }
    for (const char* p : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "scancel", "sinfo"}) {
        if (common::findProgram(p).empty()) {
            reason_ = std::string("\"") + p + "\" is not installed (packages slurm-wlm and munge)";
            return false;
        }
    }
    std::string tmpl = (fs::temp_directory_path() / "suite-slurm-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        reason_ = "cannot make a temporary folder";
        return false;
    }
    root_ = tmpl;
    ::chmod(root_.c_str(), 0755);
    for (const char* sub : {"state", "spool", "shared", "hidden"})
        fs::create_directories(root_ + "/" + sub);
    ::chmod((root_ + "/shared").c_str(), 0777);

    // The munge key: random bytes readable by its owner only.
    {
        // 1024 bytes, one low byte from each draw of random_device.
        std::random_device rd;
        std::string key;
        for (int i = 0; i < 1024; ++i)
            key += static_cast<char>(rd() & 0xff);
        const std::string keyPath = root_ + "/munge.key";
        writeText(keyPath, key);
        ::chmod(keyPath.c_str(), 0600);
    }
    const std::string sock = root_ + "/munge.socket";
    const std::string keyFile = "--key-file=" + root_ + "/munge.key";
    const std::string sockArg = "--socket=" + sock;
    const std::string logArg = "--log-file=" + root_ + "/munged.log";
    const std::string pidArg = "--pid-file=" + root_ + "/munged.pid";
    const std::string seedArg = "--seed-file=" + root_ + "/munged.seed";
    // --foreground keeps munged a direct child that stopProcess can signal and reap.
    const char* mungeArgs[] = {"munged",        "--foreground",  "--force",
                               sockArg.c_str(), keyFile.c_str(), logArg.c_str(),
                               pidArg.c_str(),  seedArg.c_str(), nullptr};
    munged_ = spawnDaemon("munged.out", mungeArgs, false, nullptr);
    auto t0 = Clock::now();
    // munged is ready once its socket file exists; the wait ends early if it dies and gives up
    // after 15 s.
    while (!fs::exists(sock) && alive(munged_) && since(t0) < 15)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(sock)) {
        reason_ = "munged did not start:" + logTail();
        stop();
        return false;
    }

    // One byte is held back so that a truncated name still ends with the zero from the
    // initializer.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const int ctldPort = freePort();
    int dPort = freePort();
    // Each port is asked for separately, so the same one can come back twice; asking again until
    // they differ keeps the two daemons apart.
    while (dPort == ctldPort)
        dPort = freePort();
    // hardware_concurrency may report 0; at least one CPU is declared.
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    conf_ = root_ + "/slurm.conf";
    std::ofstream c(conf_);
    // The controller and node carry this host's name, which slurmd matches to its own NodeName
    // line, while all traffic goes to 127.0.0.1.
    c << "ClusterName=suitetest\n"
      << "SlurmctldHost=" << host << "(127.0.0.1)\n"
      << "SlurmctldPort=" << ctldPort << "\n"
      << "SlurmdPort=" << dPort << "\n"
      << "SlurmUser=root\nSlurmdUser=root\n"
      << "AuthType=auth/munge\nCredType=cred/munge\n"
      << "AuthInfo=socket=" << sock << "\n"
      << "StateSaveLocation=" << root_ << "/state\n"
      << "SlurmdSpoolDir=" << root_ << "/spool\n"
      << "SlurmctldPidFile=" << root_ << "/slurmctld.pid\n"
      << "SlurmdPidFile=" << root_ << "/slurmd.pid\n"
      << "SlurmctldLogFile=" << root_ << "/slurmctld.log\n"
      << "SlurmdLogFile=" << root_ << "/slurmd.log\n"
      << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
      << "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\n"
      << "SchedulerType=sched/builtin\n"
      // Array tasks start as soon as a processor is free, not at the next
      // periodic pass (3 s by default): short frames are the common case here.
      << "SchedulerParameters=batch_sched_delay=0\n"
      << "AccountingStorageType=accounting_storage/none\nJobAcctGatherType=jobacct_gather/none\n"
      << "JobCompType=jobcomp/none\nMpiDefault=none\n"
      << "ReturnToService=2\nSlurmdTimeout=60\nInactiveLimit=0\nMinJobAge=300\nKillWait=2\n"
      << "NodeName=" << host << " NodeAddr=127.0.0.1 CPUs=" << cpus << " State=UNKNOWN\n"
      << "PartitionName=" << partition_ << " Nodes=" << host << " Default=YES MaxTime=INFINITE State=UP\n";
    c.close();
    // The earlier SLURM_CONF is saved before it is replaced; confSet_ tells stop() there is
    // something to restore.
    if (const char* was = std::getenv("SLURM_CONF")) confBefore_ = was;
    confSet_ = true;
    ::setenv("SLURM_CONF", conf_.c_str(), 1);

    // -D keeps each Slurm daemon in the foreground as a child of the test.
    const char* ctldArgs[] = {"slurmctld", "-D", "-i", nullptr};
    ctld_ = spawnDaemon("slurmctld.out", ctldArgs, false, nullptr);
    bool hidden = false;
    const char* dArgs[] = {"slurmd", "-D", nullptr};
    // Only slurmd gets the private mount, so jobs it runs see the hidden folder empty while the
    // test sees its real contents.
    slurmd_ = spawnDaemon("slurmd.out", dArgs, true, &hidden);
    if (hidden) hidden_ = root_ + "/hidden";
    // The node gets up to 60 s to come up.
    if (!waitForNode(60)) {
        reason_ = "the one-node Slurm cluster did not come up:" + logTail();
        stop();
        return false;
    }
    up_ = true;
    return true;
}

void SlurmCluster::stop() {
    // Slurm's commands find a cluster through SLURM_CONF: this one's while it
    // is stopped, the one before it afterwards (another cluster may have
    // been started in the same program meanwhile).
    if (confSet_) ::setenv("SLURM_CONF", conf_.c_str(), 1);
    // Jobs are cancelled and the queue is watched for up to 20 s while the daemons still answer;
    // only then are they stopped.
    if (up_) {
        common::runCapture({"scancel", "--user=root"}, 20);
        const auto t0 = Clock::now();
        while (jobsInQueue() > 0 && since(t0) < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    up_ = false;
    // slurmd goes first and munged last, since both Slurm daemons authenticate through munged.
    stopProcess(slurmd_, 10);
    stopProcess(ctld_, 10);
    stopProcess(munged_, 10);
    if (confSet_) {
        if (confBefore_)
            ::setenv("SLURM_CONF", confBefore_->c_str(), 1);
        else
            ::unsetenv("SLURM_CONF");
        confSet_ = false;
        confBefore_.reset();
    }
    // The folder is removed after the daemons that write into it have exited; clearing root_ makes
    // a repeated stop() leave the path alone.
    if (!root_.empty()) {
        std::error_code ec;
        fs::remove_all(root_, ec);
        root_.clear();
    }
}

} // namespace suitetest
