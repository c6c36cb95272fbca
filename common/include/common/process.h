// Starting other programs: always an argument list, never a shell command
// line, so no text given to a program is ever read by a shell.
#pragma once
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace common {

struct CaptureResult {
    bool started = false;  // false: the program could not be started (see error)
    bool timedOut = false; // it ran longer than allowed and was killed
    int exitCode = -1;     // its exit status; -1 when killed by a signal
    std::string out, err;  // what it wrote to its standard output and error
    std::string error;     // why it could not start, naming the program
};

// Runs argv[0] (found on PATH when it has no '/') with the arguments argv[1..]
// and waits for it, at most `timeoutSeconds` (0: no limit). Standard input is
// empty.
CaptureResult runCapture(const std::vector<std::string>& argv, double timeoutSeconds = 0);

// Starts argv[0] in the folder `dir` (empty: this process's) in a process
// group of its own, with standard output and error going to the file `logPath`
// (replaced) and standard input empty. Returns the process id, or -1 with
// *error set to a text naming the program and the cause.
pid_t spawnLogged(const std::vector<std::string>& argv, const std::string& dir, const std::string& logPath,
                  std::string* error);

// Adds to a spawn's file actions the closing of every descriptor above the
// three standard streams (after the actions added before it), so a started
// program gets none of this process's other open files.
void closeStrayDescriptors(posix_spawn_file_actions_t* actions);

// The first executable called `name` on PATH (or `name` itself when it holds a
// '/' and can be run); empty when there is none.
std::string findProgram(const std::string& name);

} // namespace common
