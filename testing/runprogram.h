// Test helper that runs one of the project's programs as a child process and
// collects its exit code and output, for tests of whole programs (the game
// entry, data builders). Output goes through files in the test's scratch
// folder, so a chatty child can never block on a full pipe.
// Depends on: posix_spawn and waitpid; nothing of the project.
// Errors: exitCode -1 when the program could not start or did not exit.
// Ownership: the result is returned by value; the capture files stay in the
// scratch folder. Threads: any, with a scratch folder of its own per call.
#pragma once

#include <string>
#include <vector>

namespace drovak::testing {

struct ProgramResult {
  int exitCode = -1;  // -1 when it could not be started or did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs `program` with `args` (argv[1..]) and waits for it. `scratch` is a
// folder for the two capture files.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch);

}  // namespace drovak::testing
