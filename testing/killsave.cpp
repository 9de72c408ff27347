// Saves killed and saves failing: forked savers killed at seeded moments,
// and every byte count at which a save's writes can fail.
#include "testing/killsave.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/win/winpath_testface.h"
#include "testing/machines.h"

namespace drovak::testing {

namespace {

// The write hook's state: a budget of bytes per save, the commit step that
// fails (none: WIN_SAVE_WRITE), and the most any one save asked to write.
struct Budget {
  bool limited = false;
  uint64_t limit = 0;
  winSAVESTEP failing = WIN_SAVE_WRITE;
  uint64_t peak = 0;
  std::set<uint64_t> edges;  // where the counted save's write calls began and ended
};
Budget g_budget;

size_t budgetHook(const char*, winSAVESTEP step, uint64_t written, size_t size, void*) {
  if (step != WIN_SAVE_WRITE) return step == g_budget.failing ? 0 : size;
  g_budget.peak = std::max<uint64_t>(g_budget.peak, written + size);
  if (!g_budget.limited) {
    g_budget.edges.insert(written);
    g_budget.edges.insert(written + size);
    return size;
  }
  return written >= g_budget.limit ? 0 : size_t(std::min<uint64_t>(size, g_budget.limit - written));
}

std::string describe(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "absent";
}

// The files of `after` that hold neither their bytes of `before` nor those
// of `also` (when given; not for `target`).
std::string differences(const FileStates& before, const FileStates& after, const std::string& target = "",
                        const std::optional<std::string>& also = std::nullopt) {
  std::string out;
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    if (it == after.end()) out += " " + path + " was " + describe(bytes) + ", is not read;";
    else if (it->second != bytes && (path == target || !also || it->second != *also))
      out += " " + path + " was " + describe(bytes) + ", is " + describe(it->second) + ";";
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += " " + n;
  return out;
}

// Every count below `whole` when there are at most `every` of them; else
// every count of the first and last `every` / 2, each write call's edges and
// the counts beside them, and a seeded sample of `every` / 4 between.
std::vector<uint64_t> counts(uint64_t whole, const std::set<uint64_t>& edges, uint64_t every) {
  std::set<uint64_t> n;
  if (whole <= every) {
    for (uint64_t i = 0; i < whole; ++i) n.insert(i);
    return {n.begin(), n.end()};
  }
  for (uint64_t i = 0; i < every / 2; ++i) n.insert({i, whole - 1 - i});
  for (uint64_t e : edges)
    for (uint64_t i : {e - 1, e, e + 1})
      if (i < whole) n.insert(i);
  std::mt19937_64 random(whole);
  std::uniform_int_distribution<uint64_t> any(0, whole - 1);
  for (uint64_t i = 0; i < every / 4; ++i) n.insert(any(random));
  return {n.begin(), n.end()};
}

std::string baseName(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

FileStates readFiles(const std::vector<std::string>& paths) {
  FileStates states;
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      states[p] = std::nullopt;
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    states[p] = bytes.str();
  }
  return states;
}

void restoreFiles(const FileStates& states) {
  for (const auto& [path, bytes] : states) {
    std::remove(path.c_str());
    if (bytes) std::ofstream(path, std::ios::binary) << *bytes;
  }
}

std::vector<std::string> strayNames(const std::string& folder, const std::set<std::string>& expected) {
  std::vector<std::string> strays;
  DIR* d = opendir(folder.c_str());
  if (!d) return strays;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && !expected.count(name)) strays.push_back(name);
  }
  closedir(d);
  std::sort(strays.begin(), strays.end());
  return strays;
}

std::string killDuringSaves(const KillPlan& plan, const std::function<void(uint64_t)>& save,
                            const std::function<std::string(int)>& check) {
  std::mt19937 random(plan.seed);
  std::uniform_int_distribution<int64_t> delay(0, plan.maxDelayUs);
  const std::string where = "seed " + std::to_string(plan.seed) + ", kill ";
  for (int k = 0; k < plan.kills; ++k) {
    int fromChild = -1;
    const pid_t child = forkChild(
        [&](int toChild) {
          for (uint64_t i = 0;; ++i) {
            save(i);
            if (i == 0 && write(toChild, "s", 1) != 1) _exit(1);
          }
        },
        &fromChild);
    if (child < 0) return "no child could be started";
    pollfd ready{fromChild, POLLIN, 0};
    const bool started = poll(&ready, 1, int(plan.startBoundMs)) == 1;
    if (started) usleep(useconds_t(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fromChild);
    if (!started) return where + std::to_string(k) + ": the child made no save in time";
    if (!WIFSIGNALED(status)) return where + std::to_string(k) + ": the child ended before its kill";
    const std::string problem = check(k);
    if (!problem.empty()) return where + std::to_string(k) + ": " + problem;
  }
  return "";
}

std::string failEveryWrite(const std::function<bool()>& save, const std::vector<std::string>& files,
                           const std::string& folder, const std::set<std::string>& others, uint64_t every) {
  std::set<std::string> expected = others;
  for (const std::string& f : files) expected.insert(baseName(f));
  const FileStates before = readFiles(files);
  g_budget = Budget{};
  winSaveSetWriteHook(budgetHook, nullptr);
  std::string problem;
  if (!save()) problem = "the save without a failure failed";
  const uint64_t whole = g_budget.peak;
  if (problem.empty() && whole == 0) problem = "the save wrote nothing";
  // Each failing save must leave the files as they are: put back once.
  restoreFiles(before);
  // A failing save returns false, and leaves the files as they were (a
  // backup may have become the old target when the rename failed: the old
  // file under its second name) and no temporary file.
  const auto failing = [&](const std::string& at, const std::optional<std::string>& rotated) {
    if (!problem.empty()) return;
    const bool saved = save();
    g_budget.limited = false;
    g_budget.failing = WIN_SAVE_WRITE;
    const std::string changed = differences(before, readFiles(files), files.front(), rotated);
    const std::vector<std::string> strays = strayNames(folder, expected);
    if (saved) problem = at + "the save reported success";
    else if (!changed.empty()) problem = at + "files changed:" + changed;
    else if (!strays.empty()) problem = at + "left" + joined(strays);
  };
  for (uint64_t n : counts(whole, g_budget.edges, every)) {
    g_budget.limited = true;
    g_budget.limit = n;
    failing("writes failing after " + std::to_string(n) + " of " + std::to_string(whole) + " bytes: ", {});
  }
  g_budget.failing = WIN_SAVE_SYNC;
  failing("the commit's sync failing: ", {});
  g_budget.failing = WIN_SAVE_RENAME;
  failing("the commit's rename failing: ", before.at(files.front()));
  winSaveSetWriteHook(nullptr, nullptr);
  restoreFiles(before);
  return problem;
}

}  // namespace drovak::testing
