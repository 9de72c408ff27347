// The framework's start for tests, benchmarks and fuzz targets, and the
// capture of its report channels.
#include "testing/framework.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "modeldb/mod.h"

namespace drovak::testing {

// ---- state -------------------------------------------------------------------------------

namespace {

using TextCB = int (*)(const char*);

// The channels and their setters; a channel's index is that of its bit.
const struct {
  uint32_t bit;
  TextCB (*set)(TextCB);
} kChannels[] = {{Channels::kVekErrors, vekSetErrorCB},
                 {Channels::kVekWarnings, vekSetWarningCB},
                 {Channels::kVekPrints, vekSetPrintCB},
                 {Channels::kTioErrors, tioSetErrorCB},
                 {Channels::kTioWarnings, tioSetWarningCB}};
// Must equal the rows of the table above, since the owners and the keepers are indexed alongside
// it.
constexpr int kChannelCount = 5;

// The capture each channel reports to.
Reports* g_owner[kChannelCount] = {};

// ---- internal functions --------------------------------------------------------------------

template <int I>
int keepText(const char* text) {
  if (g_owner[I]) g_owner[I]->note(kChannels[I].bit, text ? text : "");
  return 1;
}

// A callback is handed only the text, so each channel needs its own function with its index
// compiled in.
constexpr TextCB kKeepers[kChannelCount] = {keepText<0>, keepText<1>, keepText<2>, keepText<3>, keepText<4>};

// Substring match, case-sensitive; an empty text matches as soon as the list has one entry.
bool contains(const std::vector<std::string>& list, const std::string& text) {
  for (const std::string& s : list)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// ---- public functions ----------------------------------------------------------------------

void Reports::take(uint32_t channels) {
  for (int i = 0; i < kChannelCount; ++i)
    if (channels & kChannels[i].bit) {
      // This replaces an earlier capture without telling it; that capture keeps the texts it has,
      // and its release() later skips the channel because the owner differs.
      g_owner[i] = this;
      kChannels[i].set(kKeepers[i]);
    }
}

void Reports::release() {
  for (int i = 0; i < kChannelCount; ++i)
    if (g_owner[i] == this) {
      g_owner[i] = nullptr;
      kChannels[i].set(nullptr);
    }
}

void Reports::clear() {
  errors.clear();
  warnings.clear();
  prints.clear();
  all.clear();
}

bool Reports::error(const std::string& text) const { return contains(errors, text); }
bool Reports::warning(const std::string& text) const { return contains(warnings, text); }

void Reports::note(uint32_t channel, const char* text) {
  // Fuzz runs return here, before a string is built.
  if (!keepTexts) return;
  if (channel & Channels::kErrors) errors.emplace_back(text);
  if (channel & Channels::kWarnings) warnings.emplace_back(text);
  if (channel & Channels::kVekPrints) prints.emplace_back(text);
  all.emplace_back(text);
}

bool Framework::start(const Bringup& bringup) {
  failure_.clear();
  if (!running_) reports.clear();
  // Taken before the first init call, so that reports made during the bring-up are captured too.
  reports.take(bringup.reports);
  // With the framework running (1) and framework plus data asked for (3), 3 & ~1 leaves 2: only
  // tioInit is called.
  const uint32_t todo = bringup.parts & ~running_;
  if (todo & Parts::kFramework) {
    vekSetStartupFlags(bringup.startupFlags);
    if (!up(Parts::kFramework, vekInit(bringup.title) == 1, "vekInit")) return false;
  }
  if ((todo & Parts::kData) && !up(Parts::kData, tioInit() == 1, "tioInit")) return false;
  if ((todo & Parts::kScripts) && !up(Parts::kScripts, scrpInit() == 1, "scrpInit")) return false;
  if ((todo & Parts::kModels) && !up(Parts::kModels, modInit() == 1, "modInit")) return false;
  if (todo & Parts::kMessages) {
    const MessageSizes& m = bringup.messages;
    if (!up(Parts::kMessages, gmpInit(m.addresses, m.posted, m.timers, m.inlineBytes) != 0, "gmpInit"))
      return false;
    // The messages part is already marked as running here, so stop() calls gmpTerm even when the
    // classes fail.
    if (m.classes > 0 && !gmpInitClasses(m.classes)) {
      failure_ = "gmpInitClasses";
      return false;
    }
  }
  return true;
}

bool Framework::stop(uint32_t parts) {
  const uint32_t todo = parts & running_;
  bool clean = true;
  if (todo & Parts::kMessages) gmpTerm();
  if (todo & Parts::kModels) clean = modTerm() == 0;
  if (todo & Parts::kScripts) scrpTerm();
  if (todo & Parts::kData) tioTerm();
  if (todo & Parts::kFramework) vekTerm();
  running_ &= ~todo;
  // Let go only after the end calls, so their reports still reach the capture; a partial stop
  // keeps the channels.
  if (!running_) reports.release();
  return clean;
}

bool Framework::up(uint32_t part, bool ok, const char* call) {
  if (ok) running_ |= part;
  else failure_ = call;
  return ok;
}

bool startFuzzing(const Bringup& bringup) {
  static Framework* const framework = new Framework;  // never ended, see the header
  // Set before start(), so the bring-up's own reports are dropped as well.
  framework->reports.keepTexts = false;
  return framework->start(bringup);
}

}  // namespace drovak::testing
