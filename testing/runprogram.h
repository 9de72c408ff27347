// Test helper that runs one of the project's programs as a child process and
// collects its exit code and output, for tests of whole programs (the game
// entry, data builders). Output goes through files in the test's scratch
// folder, so a chatty child can never block on a full pipe.
// Depends on: posix_spawn and waitpid; nothing of the project.
// Errors: exitCode -1 when the program could not start or did not exit.
// Ownership: the result is returned by value; the capture files stay in the
// scratch folder. Threads: any, with a scratch folder of its own per call.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace drovak::testing {

struct ProgramResult {
  int exitCode = -1;  // -1 when it could not be started or did not exit normally
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs `program` with `args` (argv[1..]) and waits for it. `scratch` is a
// folder for the two capture files.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch);
// The same, and while it runs `meanwhile` is called every 50 ms with its pid
// and its standard error so far (a test may signal it), until it ends.
using ProgramMeanwhile = std::function<void(int pid, const std::string& err)>;
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch, const ProgramMeanwhile& meanwhile);

}  // namespace drovak::testing
