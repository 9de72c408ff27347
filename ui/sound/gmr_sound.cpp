// The menu sound channels and their player `play`: a dialog channel, three
// control channels each bound to the control that last started a sound on
// it, and the in-race set while a map is loaded. The channel calls go
// through a small table so that tests can hear what would play.
// Depends on the sound manager's channels and the model database's nodes.
#include "ui/sound/ui_sound.h"

#include "core/framework/vek.h"
#include "modeldb/mod.h"
#include "services/sound/snm.h"

// ---- state -----------------------------------------------------------------

namespace {

#define GMR_SNCH_DIALOG "Dialog sounds"
#define GMR_SNCH_CONTROL "Control sounds"

// In-race numbers: 0..3 play their own entry, the notice this one.
constexpr int32_t kInRaceDirect = UI_SOUND_PRESS;
constexpr int32_t kInRaceNoticeEntry = 4;
constexpr int32_t kLogLevel = 6;

constexpr gmrSOUNDCALLS kSoundManager = {snmChannelCreate,    snmChannelDelete,     snmChannelPlay,
                                         snmChannelIsPlaying, snmChannelGetCurrent, snmChannelGetTimer,
                                         snmLoadAllSounds,    snmUnloadAllSounds};

gmrSOUNDCALLS g_calls = kSoundManager;
snmCHANNEL* g_dialog = nullptr;
snmCHANNEL* g_controls[UI_CONTROL_CHANNELS] = {};
int32_t g_bound[UI_CONTROL_CHANNELS] = {};
snmCHANNEL* g_inRace = nullptr;

// ---- internal functions ----------------------------------------------------

void stopControls() {
  for (snmCHANNEL* c : g_controls)
    if (c) g_calls.channelPlay(c, -1);
}

int32_t playOn(int32_t channel, int32_t number, int32_t controlId) {
  g_bound[channel] = controlId;
  return g_calls.channelPlay(g_controls[channel], number);
}

// A playing channel of the same control; else the first idle one; else of
// the channels whose entry is not above the number, the lowest entry, the
// longest playing among equals; else none (-1).
int32_t chooseControlChannel(int32_t number, int32_t controlId) {
  for (int32_t i = 0; i < UI_CONTROL_CHANNELS; ++i)
    if (g_controls[i] && g_calls.channelIsPlaying(g_controls[i]) && g_bound[i] == controlId) return i;
  for (int32_t i = 0; i < UI_CONTROL_CHANNELS; ++i)
    if (g_controls[i] && !g_calls.channelIsPlaying(g_controls[i])) return i;
  int32_t best = -1;
  int32_t bestEntry = 0;
  uint32_t bestTimer = 0;
  for (int32_t i = 0; i < UI_CONTROL_CHANNELS; ++i) {
    if (!g_controls[i]) continue;
    const int32_t entry = g_calls.channelGetCurrent(g_controls[i]);
    const uint32_t timer = g_calls.channelGetTimer(g_controls[i]);
    if (entry > number) continue;
    if (best < 0 || entry < bestEntry || (entry == bestEntry && timer > bestTimer)) {
      best = i;
      bestEntry = entry;
      bestTimer = timer;
    }
  }
  return best;
}

}  // namespace

// ---- module functions ------------------------------------------------------

const gmrSOUNDCALLS& _gmrSound() { return g_calls; }

void _gmrMakeMenuChannels(modOBJECT* tree) {
  if (!tree) return;
  modOBJECT* dialog = modFindName(tree, GMR_SNCH_DIALOG, MOD_SNDCHANNEL, 0);
  modOBJECT* control = modFindName(tree, GMR_SNCH_CONTROL, MOD_SNDCHANNEL, 0);
  if (!g_dialog && dialog) g_dialog = g_calls.channelCreate(dialog);
  for (int32_t i = 0; i < UI_CONTROL_CHANNELS; ++i)
    if (!g_controls[i] && control) {
      g_controls[i] = g_calls.channelCreate(control);
      g_bound[i] = 0;
    }
}

void _gmrDeleteMenuChannels() {
  g_calls.channelDelete(g_dialog, 1);
  g_dialog = nullptr;
  for (snmCHANNEL*& c : g_controls) {
    if (c) g_calls.channelDelete(c, 0);
    c = nullptr;
  }
}

void _gmrMakeInRaceChannel(modOBJECT* node) {
  if (!g_inRace && node) g_inRace = g_calls.channelCreate(node);
}

void _gmrDeleteInRaceChannel() {
  if (g_inRace) g_calls.channelDelete(g_inRace, 0);
  g_inRace = nullptr;
}

// ---- public functions ------------------------------------------------------

void gmrSetSoundCalls(const gmrSOUNDCALLS* calls) {
  g_calls = kSoundManager;
  if (!calls) return;
#define GMR_TAKE(entry) \
  if (calls->entry) g_calls.entry = calls->entry
  GMR_TAKE(channelCreate);
  GMR_TAKE(channelDelete);
  GMR_TAKE(channelPlay);
  GMR_TAKE(channelIsPlaying);
  GMR_TAKE(channelGetCurrent);
  GMR_TAKE(channelGetTimer);
  GMR_TAKE(loadAllSounds);
  GMR_TAKE(unloadAllSounds);
#undef GMR_TAKE
}

int32_t play(int32_t number, int32_t controlId) {
  if (g_inRace) {
    if (number >= 0 && number <= kInRaceDirect) return g_calls.channelPlay(g_inRace, number);
    if (number == UI_SOUND_NOTICE) return g_calls.channelPlay(g_inRace, kInRaceNoticeEntry);
    vekError("try to play unexpected sound in game menu");
    return 0;
  }
  if (number > UI_SOUND_NOTICE) {
    vekLogPrintf(kLogLevel, "play::CHANGE_SCREEN\n");
    const int32_t result = g_dialog ? g_calls.channelPlay(g_dialog, number - UI_SOUND_SCREEN) : 0;
    stopControls();
    return result;
  }
  if (number == UI_SOUND_STOP) {
    vekLogPrintf(kLogLevel, "play::STOP ALL CHANNELS\n");
    stopControls();
    return 0;
  }
  vekLogPrintf(kLogLevel, "play::nmb=%d,ctlID=%d\n", static_cast<int>(number), static_cast<int>(controlId));
  // Numbers below -1 name no sound.
  if (number < 0) return 0;
  const int32_t channel = chooseControlChannel(number, controlId);
  return channel >= 0 ? playOn(channel, number, controlId) : 0;
}
