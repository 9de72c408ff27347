// Test helper of the framework's start, for tests, benchmarks and fuzz
// targets: vekInit with its start-up flags, then the data I/O, the scripts,
// the model database and the message framework as asked, ended in reverse;
// and a capture of the report channels (errors, warnings, prints) that tests
// read.
// Depends on: core/framework, core/dataio, core/messages and its scripts,
// modeldb. No test framework: fuzz targets and benchmarks link it too.
// Errors: start() answers false and failure() names the call that failed.
// Ownership: a capture owns its texts. Threads: main thread only; a channel
// reports to one capture at a time, the one that took it last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drovak::testing {

// What a bring-up starts, in this order (and ends in reverse).
struct Parts {
  enum : uint32_t {
    kFramework = 1u << 0,  // vekSetStartupFlags, vekInit
    kData = 1u << 1,       // tioInit
    kScripts = 1u << 2,    // scrpInit
    kModels = 1u << 3,     // modInit
    kMessages = 1u << 4,   // gmpInit, then gmpInitClasses
    kAll = (1u << 5) - 1,
  };
};

// The report channels a capture can take.
struct Channels {
  enum : uint32_t {
    kVekErrors = 1u << 0,
    kVekWarnings = 1u << 1,
    kVekPrints = 1u << 2,
    kTioErrors = 1u << 3,
    kTioWarnings = 1u << 4,
    kErrors = kVekErrors | kTioErrors,
    kWarnings = kVekWarnings | kTioWarnings,
  };
};

// The texts of the channels a capture took, while it holds them: errors
// (vekError, tioError), warnings (vekWarning, tioWarning), prints (vekPrint),
// and all of them in the order they came. A taken channel answers 1, as a
// callback that took the report; a released one goes back to no callback.
class Reports {
 public:
  Reports() = default;
  explicit Reports(uint32_t channels) { take(channels); }
  ~Reports() { release(); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  void take(uint32_t channels);
  void release();
  void clear();
  // True when some error (warning) contains the text.
  bool error(const std::string& text) const;
  bool warning(const std::string& text) const;

  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> prints;
  std::vector<std::string> all;
  // False: the channels are taken but no text is kept (startFuzzing's).
  bool keepTexts = true;

  // The channel callbacks (internal).
  void note(uint32_t channel, const char* text);
};

// The message framework's capacities (gmpInit, then gmpInitClasses unless
// classes is 0).
struct MessageSizes {
  int32_t addresses = 100;
  int32_t posted = 50;
  int32_t timers = 50;
  int32_t inlineBytes = 150;
  int32_t classes = 50;
};

struct Bringup {
  const char* title = nullptr;  // vekInit's
  uint32_t parts = Parts::kFramework;
  uint32_t reports = 0;  // Channels taken by the capture
  uint32_t startupFlags = 0;
  MessageSizes messages{};
};

class Framework {
 public:
  Framework() = default;
  ~Framework() { stop(); }
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // Starts the parts of `bringup` that are not running yet (a fixture may add
  // parts after its own set-up) and takes its channels; a first start clears
  // the texts. False at the first call that fails; the parts started stay
  // running.
  bool start(const Bringup& bringup);
  // Ends the running parts among `parts`, the last started first; once none
  // runs, the capture lets its channels go. False when the model database
  // did not come to its end (a start of it left unmatched).
  bool stop(uint32_t parts = Parts::kAll);
  // The last call that failed ("tioInit"), empty after a start that passed.
  const std::string& failure() const { return failure_; }
  bool running(uint32_t parts) const { return (running_ & parts) == parts; }

  Reports reports;

 private:
  bool up(uint32_t part, bool ok, const char* call);

  uint32_t running_ = 0;
  std::string failure_;
};

// A fuzz target's bring-up, once (LLVMFuzzerInitialize): the parts stay up to
// the process's end, since at exit the parts' own statics go first and ending
// them then would reach freed memory; the capture keeps no texts, which the
// millions of inputs would pile up. False as Framework::start.
bool startFuzzing(const Bringup& bringup);

}  // namespace drovak::testing
