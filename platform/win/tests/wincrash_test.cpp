// The crash handler through a child built without sanitizers: each fault
// prints its one line (also into the log it holds open) and starts the
// program again with the report option, which fails; a breakpoint trap is
// not ours. The report's dialog answers through the script.
#include "platform/win/wincrash.h"
#include "platform/win/windialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/scratch.h"

extern char** environ;

namespace {

struct Outcome {
  std::string err, out, log;
  int status = 0;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Outcome runChild(const char* how, const char* program = DROVAK_CRASH_CHILD) {
  const std::string dir = drovak::testing::scratchDir(std::string("crash-") + how);
  const std::string log = dir + "/crash_child.log", out = dir + "/out", err = dir + "/err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(how), const_cast<char*>(log.c_str()), nullptr};
  pid_t pid = -1;
  Outcome o;
  EXPECT_EQ(posix_spawn(&pid, program, &files, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&files);
  EXPECT_EQ(waitpid(pid, &o.status, 0), pid);
  o.err = readFile(err);
  o.out = readFile(out);
  o.log = readFile(log);
  return o;
}

}  // namespace

TEST(CrashHandler, EachFaultPrintsItsLineAndStartsTheReport) {
  const struct {
    const char* how;
    int kind;
  } cases[] = {
      {"null", WIN_CRASH_ACCESS},
      {"divide-thread", WIN_CRASH_DIVIDE},
      {"stack", WIN_CRASH_STACK},
      {"stack-thread", WIN_CRASH_STACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const Outcome o = runChild(c.how);
    const std::string line = std::string("Hardware exception: ") + winCrashKindName(c.kind) + " at 0x";
    // One line on stderr, the same in the log, then the report's process
    // with the kind and the address, failing.
    EXPECT_EQ(o.err.rfind(line, 0), 0u) << o.err;
    EXPECT_EQ(o.err.size(), line.size() + 16 + 1) << o.err;
    EXPECT_EQ(o.log, o.err);
    const std::string address = o.err.substr(line.size(), 16);
    EXPECT_NE(address, std::string(16, '0'));
    EXPECT_EQ(o.out, "report " + std::to_string(c.kind) + " " + address + "\n");
    ASSERT_TRUE(WIFEXITED(o.status));
    EXPECT_EQ(WEXITSTATUS(o.status), 1);
  }
}

// A program that does not answer the report option: the line, then the
// fault goes to the handler that was there before (here the default).
TEST(CrashHandler, WithoutTheReportTheFaultGoesBack) {
  const Outcome o = runChild("null", DROVAK_CRASH_CHILD_PLAIN);
  EXPECT_EQ(o.err.rfind("Hardware exception: Access violation at 0x", 0), 0u) << o.err;
  EXPECT_EQ(o.out, "");
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGSEGV);
}

TEST(CrashHandler, ABreakpointTrapIsNotOurs) {
  const Outcome o = runChild("trap");
  EXPECT_EQ(o.err.find("Hardware exception"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.log, "");
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGTRAP);
}

TEST(CrashHandler, LineAndReportDialog) {
  char line[WIN_CRASH_LINE];
  const char expected[] = "Hardware exception: Divide by zero at 0x0000000000401A2B\n";
  EXPECT_EQ(winCrashFormatLine(line, WIN_CRASH_DIVIDE, 0x401A2B), static_cast<int>(sizeof expected - 1));
  EXPECT_STREQ(line, expected);
  EXPECT_STREQ(winCrashKindName(WIN_CRASH_PAGE), "Page error");
  EXPECT_STREQ(winCrashKindName(9), "Unknown exception");

  // The report shows dialog 103 (its Close is the default) and fails; other
  // arguments are not a report.
  char program[] = "drovak", option[] = WIN_CRASH_OPTION, kind[] = "2", address[] = "0000000000401A2B";
  char* report[] = {program, option, kind, address, nullptr};
  winDialogClearScript();
  winDialogPushScript("press 1001");
  EXPECT_EQ(winCrashReport(4, report), EXIT_FAILURE);
  winDialogPushScript("press 1001");
  char other[] = "-dev";
  char* plain[] = {program, other, kind, address, nullptr};
  EXPECT_EQ(winCrashReport(4, plain), -1);
  EXPECT_EQ(winCrashReport(2, report), -1);
  // The dialog took its own Close, not the one queued afterwards.
  winDialogPushScript("check 1 1");
  winDialogClearScript();
}
