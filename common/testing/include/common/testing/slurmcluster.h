// A one-node Slurm cluster on this computer for the tests: munged, slurmctld
// and slurmd with a configuration, key, state and logs in a temporary
// folder, on private ports. The daemons are children of the test and end
// with it, also when it is killed.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace suitetest {

class SlurmCluster {
  public:
    SlurmCluster() = default;
    ~SlurmCluster();
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    // Starts the daemons and waits until the node takes jobs; sets SLURM_CONF
    // for this process and the programs it starts. False, with reason(), when
    // they cannot start here (not root, Slurm or munge missing, ...).
    bool start();
    // Cancels every job, stops the daemons and removes the folder.
    void stop();

    bool up() const { return up_; }
    const std::string& reason() const { return reason_; }
    const std::string& partition() const { return partition_; }
    // A folder for shared work (seen alike here and on the node).
    std::string sharedDir() const { return root_ + "/shared"; }
    // A folder that exists here but that the node sees empty (a file system of
    // its own is mounted over it for slurmd): a work folder that is not
    // shared. Empty when this could not be arranged.
    const std::string& hiddenDir() const { return hidden_; }
    // The number of jobs the cluster's queue holds, or -1 when it cannot be asked.
    int jobsInQueue() const;

    // The cluster shared by a test program, started on first use and stopped
    // at its end.
    static SlurmCluster& shared();

  private:
    pid_t spawnDaemon(const std::string& logName, const char* const* argv, bool hideFolder, bool* hidden);
    bool waitForNode(double seconds);
    std::string logTail() const;

    std::string root_, conf_, partition_ = "farm", hidden_, reason_;
    // SLURM_CONF as it was before start(), given back by stop().
    std::optional<std::string> confBefore_;
    bool confSet_ = false;
    pid_t munged_ = -1, ctld_ = -1, slurmd_ = -1;
    bool up_ = false, tried_ = false;
};

} // namespace suitetest
