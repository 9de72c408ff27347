// The profiles' console commands: six '&CMD' addresses that select, create,
// remove and print profiles, buy cars and upgrades, emulate a finished race
// and give money, score, play time or a lap count. Each takes a line whose
// first word is its command (without case) and answers 0, which ends the
// search; any other line it answers 1. Confirmations go to the print
// channel, refusals to the error channel; every change is saved at once.
// Depends on the profiles, the faces, the championship script's prices, the
// track texts, the race choice, the settings store, the command-line word
// reader and the race's money format (through the race services).
#include "game/gm_local.h"

#include "core/dataio/tfs.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t COMMAND_PRIORITY = 10;
constexpr int32_t WORD_MAX = 260;   // a word of the line, with the terminator
constexpr int32_t MONEY_MAX = 32;   // the money text, with the terminator
constexpr int32_t UPGRADE_MAX = 3;  // upgrade levels bought: 1..3
constexpr int32_t PLACE_MAX = 6;    // finishing places of an emulated race
constexpr int32_t PRIZED_PLACES = 3;

// The words of one command line; the reader is the program's one line
// reader, held while the handler runs.
class Words {
 public:
  explicit Words(const char* line) { tfsCmdlInit(line); }
  ~Words() { tfsCmdlTerm(); }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  // The next word (a quoted word may hold spaces); false at the line's end.
  bool next(char (&word)[WORD_MAX]) { return tfsCmdlReadString(word, WORD_MAX, 1) > 0; }
};

// An upgrade sold per car: its keyword, price section, level in the car
// entry and texts.
struct Upgrade {
  const char* keyword;
  const char* section;  // + the car's number
  int32_t gmPLAYER_CAR::*level;
  const char* refusal;
  const char* confirmation;  // null: none printed
};
const Upgrade kUpgrades[] = {
    {"Boost", "Boost-Car", &gmPLAYER_CAR::boost, "You can't buy this booster: current upgrade level is %i",
     "Boost upgrade #%i for car #%i, is enabled; new player cash: %i"},
    {"Res", "Resonator-Car", &gmPLAYER_CAR::resonator, "You can't buy this resonator: current upgrade level is %i",
     "Resonator upgrade #%i for car #%i, is enabled; new player cash: %i"},
    {"Tire", "Tires-Car", &gmPLAYER_CAR::tires, "You can't buy this tires: current upgrade level is %i", nullptr},
};

// ---- state -----------------------------------------------------------------

// The numbers the command addresses took (-1 before they exist).
int32_t g_numbers[6] = {-1, -1, -1, -1, -1, -1};

// ---- internal functions ----------------------------------------------------

bool is(const char* word, const char* command) { return strcasecmp(word, command) == 0; }

// A whole decimal integer; out-of-range texts stop at the 64-bit limits.
bool toInteger(const char* text, int64_t* out) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end) return false;
  *out = value;
  return true;
}

int32_t saturated(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// An index 1..max as read: 0 missing, -1 not a number in range.
int32_t readIndex(Words& words, int32_t max) {
  char word[WORD_MAX];
  if (!words.next(word)) return 0;
  int64_t n = 0;
  return toInteger(word, &n) && n >= 1 && n <= max ? static_cast<int32_t>(n) : -1;
}

const scrpSCRIPT* championship() { return gmcFindScript(GM_SCRIPT_CHAMPIONSHIP); }

// A price of the championship script; 0 when missing.
int32_t price(const std::string& section, const std::string& key) {
  int32_t value = 0;
  if (scrpGetInt(championship(), section.c_str(), key.c_str(), &value) != 1) return 0;
  return value;
}

// The current profile, when the developer mode lets these commands run.
gmPLAYER* developerProfile() {
  gmPLAYER* player = gmcIsDevMode() ? gmPlayerGetCurrent() : nullptr;
  if (!player) vekError("Command not available");
  return player;
}

void save(gmPLAYER* player) {
  if (!gmPlayerSave(nullptr, player)) vekError("Unable to save player file");
}

// ---- internal functions: the commands ---------------------------------------

int32_t select(Words& words) {
  char name[WORD_MAX];
  if (!words.next(name)) return vekError("Missing player name"), 0;
  gmPLAYER* player = gmPlayerFind(name);
  if (!player) return vekError("Player %s not found", name), 0;
  gmPlayerSelect(player);
  vekPrint("Player selected: %s", player->name);
  return 0;
}

int32_t create(Words& words) {
  char word[WORD_MAX];
  if (!words.next(word)) return vekError("Missing player name"), 0;
  // The name as the profile keeps it, so that the check sees what is stored.
  char name[GM_PLAYER_NAME_MAX];
  vekStrCopy(name, sizeof name, word);
  if (gmPlayerFind(name)) return vekError("Player %s already exist", name), 0;
  char picture[WORD_MAX];
  const pxaPICTURE* face = words.next(picture) ? gmFaceFind(picture, 0) : gmFaceGetDefault(0);
  if (!face) return vekError("Player picture file not found"), 0;
  gmPLAYER* player = gmPlayerCreate(name, face);
  if (!player) return vekError("Unable to create player %s", name), 0;
  if (!gmPlayerSave(nullptr, player)) return vekError("Unable to save player %s", name), 0;
  gmPlayerSelect(player);
  vekCfgSetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, player->name);
  vekPrint("Player is created and selected: %s", player->name);
  return 0;
}

int32_t remove(Words& words) {
  char name[WORD_MAX];
  if (!words.next(name)) return vekError("Missing player name"), 0;
  gmPLAYER* player = gmPlayerFind(name);
  if (!player) return vekError("Player %s not found in list", name), 0;
  if (player == gmPlayerGetCurrent()) return vekError("Unable to remove current player"), 0;
  if (!gmPlayerRemove(player)) vekError("Unable to remove player %s datafile", name);
  return 0;
}

int32_t info() {
  const gmPLAYER* p = developerProfile();
  if (!p) return 0;
  vekPrint("Player name: %s", p->name);
  vekPrint("Player src file: %s", p->file);
  vekPrint("Player cash: %i, score: %i", p->cash, p->score);
  vekPrint("Player total time play: %f", static_cast<double>(p->playTime));
  vekPrint("Last used items (quick/ghost race):");
  vekPrint("  Race code: %i; Car code: %i", p->lastTrack, p->lastCar);
  vekPrint("  Race Nlaps: %i; Skill: %i", p->lastLaps, p->lastAILevel);
  return 0;
}

int32_t stat() {
  const gmPLAYER* p = developerProfile();
  if (!p) return 0;
  vekPrint("Available cars information:");
  for (int32_t i = 0; i < GM_CAR_COUNT; ++i) {
    const gmPLAYER_CAR& car = p->cars[i];
    vekPrint("  Car #%i", i);
    vekPrint("    Available: %i; Skin code: %i", car.available, car.skin);
    vekPrint("    Boost: %i; Resonator: %i; Tires: %i", car.boost, car.resonator, car.tires);
  }
  vekPrint("Available race information:");
  for (int32_t i = 0; i < GM_TRACK_COUNT; ++i) {
    const gmPLAYER_TRACK& track = p->tracks[i];
    vekPrint("  Race #%i", i);
    vekPrint("    Opened : %i; Entry count: %i", gmPlayerIsTrackOpen(p, i), track.raceCount);
    vekPrint("    Place: %i; Lap: %.2f; Time: %.2f", track.bestPlace, static_cast<double>(track.bestLap.time),
             static_cast<double>(track.time));
  }
  return 0;
}

// Takes the price from the cash; false (and the refusal) when the price is
// not for sale or the cash does not reach it.
bool pay(gmPLAYER* p, int32_t cost, const char* refusal) {
  if (cost <= 0 || cost > p->cash) {
    vekError(refusal, p->cash, cost);
    return false;
  }
  vekPrint("Spent: %i", cost);
  p->cash -= cost;
  return true;
}

int32_t buyCar(gmPLAYER* p, int32_t n) {
  gmPLAYER_CAR& car = p->cars[n - 1];
  if (car.available) return vekError("Car #%i is already available", n), 0;
  if (!pay(p, price("Car" + std::to_string(n), "AccessCash"),
           "You have no enough money to access to this car (you have %i, %i need)"))
    return 0;
  car.available = 1;
  vekPrint("Car #%i is enabled; new player cash: %i", n, p->cash);
  save(p);
  return 0;
}

int32_t buyUpgrade(gmPLAYER* p, const Upgrade& u, int32_t n, Words& words) {
  const int32_t level = readIndex(words, UPGRADE_MAX);
  if (level == 0) return vekError("Missing upgrade index (1...3)"), 0;
  if (level < 0) return vekError("Wrong upgrade index (1...3)"), 0;
  gmPLAYER_CAR& car = p->cars[n - 1];
  if (!car.available) return vekError("You have to buy car #%i before", n), 0;
  if (level != car.*u.level + 1) return vekError(u.refusal, car.*u.level), 0;
  if (!pay(p, price(u.section + std::to_string(n), "Level" + std::to_string(level)),
           "You have no enough money to access to this upgrade (you have %i, %i need)"))
    return 0;
  car.*u.level = level;
  if (u.confirmation) vekPrint(u.confirmation, level, n, p->cash);
  save(p);
  return 0;
}

int32_t buy(Words& words) {
  gmPLAYER* p = developerProfile();
  if (!p) return 0;
  char keyword[WORD_MAX];
  if (!words.next(keyword)) return vekError("Missing keyword"), 0;
  const Upgrade* upgrade = nullptr;
  for (const Upgrade& u : kUpgrades)
    if (is(keyword, u.keyword)) upgrade = &u;
  if (!upgrade && !is(keyword, "Car")) return vekError("Undefined keyword %s", keyword), 0;
  const int32_t n = readIndex(words, GM_CAR_COUNT);
  if (n == 0) return vekError("Missing car index (1...3)"), 0;
  if (n < 0) return vekError("Wrong car index (1...3)"), 0;
  return upgrade ? buyUpgrade(p, *upgrade, n, words) : buyCar(p, n);
}

// The track of a letter A..J or of a map name; -1 for none.
int32_t trackOf(const char* text) {
  if (text[0] && !text[1]) {
    const int32_t track = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
    return track >= 0 && track < GM_TRACK_COUNT ? track : -1;
  }
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    char map[GM_TRACK_NAME_MAX] = {};
    if (gmGetTrackInfo(track, nullptr, map, nullptr, nullptr, nullptr) && strcasecmp(map, text) == 0) return track;
  }
  return -1;
}

int32_t emRace(Words& words) {
  gmPLAYER* p = developerProfile();
  if (!p) return 0;
  char name[WORD_MAX];
  if (!words.next(name)) return vekError("Missing map name"), 0;
  const int32_t track = trackOf(name);
  if (track < 0) return vekError("Undefined track name %s", name), 0;
  if (!gmPlayerIsTrackOpen(p, track)) return vekError("Track %s is not opened", name), 0;
  const int32_t place = readIndex(words, PLACE_MAX);
  if (place == 0) return vekError("Missing finish place code (1...6)"), 0;
  if (place < 0) return vekError("Wrong finish place code (1...6)"), 0;
  int32_t tariff = 0, prizes[PRIZED_PLACES] = {};
  gmGetTrackPrices(track, nullptr, &tariff, prizes);
  // Negative figures in the script neither pay the player nor take money.
  tariff = std::max(tariff, 0);
  if (p->cash < tariff)
    return vekError("You have no enough money to access to this track (you have %i, %i need)", p->cash, tariff), 0;
  vekPrint("Spent: %i", tariff);
  p->cash -= tariff;
  const int32_t prize = place <= PRIZED_PLACES ? std::max(prizes[place - 1], 0) : 0;
  p->cash = saturated(static_cast<int64_t>(p->cash) + prize);
  vekPrint("You win %i; new player cash: %i", prize, p->cash);
  gmPLAYER_TRACK& t = p->tracks[track];
  t.bestPlace = std::min(t.bestPlace, place - 1);
  t.raceCount = saturated(static_cast<int64_t>(t.raceCount) + 1);
  save(p);
  return 0;
}

int32_t give(Words& words) {
  char what[WORD_MAX], value[WORD_MAX];
  if (!words.next(what)) return vekError("Should specify parameter to give"), 0;
  if (!words.next(value)) return vekError("Should specify value"), 0;
  gmPLAYER* p = developerProfile();
  if (!p) return 0;
  int64_t n = 0;
  if (is(what, "nlaps")) {
    // The race takes GM_LAPS_MIN..GM_LAPS_MAX; another count would be put
    // back at the next map's start.
    const bool number = toInteger(value, &n);
    if (!number || n < GM_LAPS_MIN || n > GM_LAPS_MAX)
      return vekPrint("Incorrect number of laps: %i", number ? saturated(n) : 0), 0;
    gmSetNLaps(static_cast<int32_t>(n));
    vekPrint("New number laps: %i", static_cast<int32_t>(n));
    return 0;
  }
  const bool cash = is(what, "cash"), score = is(what, "scores"), time = is(what, "time");
  if (!cash && !score && !time) return vekError("Unknown parameter to give"), 0;
  if (time) {
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    const float total = static_cast<float>(static_cast<double>(p->playTime) + seconds);
    if (end == value || *end || !std::isfinite(total)) return vekError("Should specify value"), 0;
    p->playTime = total;
    vekPrint("New player time: %f", static_cast<double>(p->playTime));
  } else {
    if (!toInteger(value, &n)) return vekError("Should specify value"), 0;
    // Sums past the 32-bit limits stop at them.
    const int64_t sum =
        static_cast<int64_t>(cash ? p->cash : p->score) + std::clamp<int64_t>(n, INT32_MIN * 2LL, INT32_MAX * 2LL);
    if (cash) {
      p->cash = saturated(sum);
      char money[MONEY_MAX] = {};
      if (!gmRace().formatMoney(p->cash, money, MONEY_MAX)) vekStrCopy(money, sizeof money, "?");
      vekPrint("New player cash: %s", money);
    } else {
      p->score = saturated(sum);
      vekPrint("New player scores: %i", p->score);
    }
  }
  save(p);
  return 0;
}

// One command line: 0 when its first word is one of `commands`, which the
// handler then carried out.
template <size_t N>
int32_t dispatch(vekPtrInt param, const char* const (&commands)[N], int32_t (*run)(size_t which, Words& words)) {
  Words words(GMP_COMMAND.read(param));
  char first[WORD_MAX];
  if (!words.next(first)) return 1;
  for (size_t i = 0; i < N; ++i)
    if (is(first, commands[i])) return run(i, words);
  return 1;
}

// The framework's life-cycle messages are taken; a command line is the
// handler's when `line` says so.
template <int32_t (*line)(vekPtrInt param)>
int32_t commandProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_COMMAND) return line(param);
  const bool accepted = (message >= GMP_CREATE && message <= GMP_TIMER) || message == GMP_TIMER_CLASS ||
                        (message >= GMP_INIT_APP && message <= GMP_TERM);
  return accepted ? 1 : 0;
}

int32_t selectLine(vekPtrInt param) {
  static const char* const kWords[] = {"Select"};
  return dispatch(param, kWords, [](size_t, Words& w) { return select(w); });
}
int32_t createLine(vekPtrInt param) {
  static const char* const kWords[] = {"Create", "Remove"};
  return dispatch(param, kWords, [](size_t which, Words& w) { return which == 0 ? create(w) : remove(w); });
}
int32_t infoLine(vekPtrInt param) {
  static const char* const kWords[] = {"GetInfo", "GetStat"};
  return dispatch(param, kWords, [](size_t which, Words&) { return which == 0 ? info() : stat(); });
}
int32_t buyLine(vekPtrInt param) {
  static const char* const kWords[] = {"Buy"};
  return dispatch(param, kWords, [](size_t, Words& w) { return buy(w); });
}
int32_t emRaceLine(vekPtrInt param) {
  static const char* const kWords[] = {"EmRace"};
  return dispatch(param, kWords, [](size_t, Words& w) { return emRace(w); });
}
int32_t giveLine(vekPtrInt param) {
  static const char* const kWords[] = {"Give"};
  return dispatch(param, kWords, [](size_t, Words& w) { return give(w); });
}

// The frame broadcasts every command handler answers with 0 and nothing
// done, stated to the framework: a broadcast passes the handlers by.
const uint32_t kQuiet[] = {GM_FRAME_TICK2, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK3};

const gmpPROC kCommands[] = {commandProc<selectLine>, commandProc<createLine>, commandProc<infoLine>,
                             commandProc<buyLine>,    commandProc<emRaceLine>, commandProc<giveLine>};
static_assert(std::size(kCommands) == std::size(g_numbers));

}  // namespace

// ---- public functions ------------------------------------------------------

// A second call (profiles loaded again) keeps the addresses that still exist.
int32_t gmPlayerCreateCommands() {
  bool ok = true;
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    const gmpADDRESS* made = g_numbers[i] >= 0 ? gmpFindAddress(GM_CLASS_COMMAND, g_numbers[i]) : nullptr;
    if (made && made->proc == kCommands[i]) continue;
    gmpSetQuietMessages(kCommands[i], kQuiet, static_cast<int32_t>(std::size(kQuiet)));
    const int32_t number = gmpGetFreeNmb(GM_CLASS_COMMAND);
    if (gmpCreateAddress(GM_CLASS_COMMAND, number, GMPA_SYSTEM, kCommands[i], 0, COMMAND_PRIORITY)) {
      g_numbers[i] = number;
    } else {
      g_numbers[i] = -1;
      ok = false;
    }
  }
  return ok ? 1 : 0;
}
