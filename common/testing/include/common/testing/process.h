// Starting the built programs from the tests: an argument list, never a shell.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace suitetest {

// The folder of the built programs: SUITE_BIN_DIR, else the build's own bin/.
std::string binDir();
// The path of the built program `name`.
std::string programPath(const std::string& name);

struct RunOptions {
    std::optional<std::string> input;       // fed to standard input (else it is empty)
    std::string workingDir;                 // empty: the test's own
    std::map<std::string, std::string> env; // set (or replaced) in the program's environment
};

struct RunResult {
    int exitCode = -1; // -1 when the program could not start or did not exit normally
    std::string out, err;
};

// Runs `program` with `args` (argv[0] is the program path) and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

} // namespace suitetest
