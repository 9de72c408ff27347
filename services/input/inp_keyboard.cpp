// The keyboard device: scan codes to the control numbers stored key bindings
// hold (the split properties decide whether the right Shift, Ctrl and Alt
// are keys of their own), per-frame transitions, held keys and key names.
// Depends on platform/input8 for the key state, events and names.
#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "services/input/inp.h"
#include "services/input/inp_local.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kEvents = 30;  // key event buffer, and events read a frame
constexpr uint32_t kShared = INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND;
constexpr uint32_t kExclusive = INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND | INP8_COOP_NOWINKEY;

// One scan code and the control it drives. Two scan codes may share a control, as the backslash
// and OEM102 keys do with 44; control 0 is kept for keys without an entry.
struct ScanControl {
  uint8_t scan;
  uint8_t control;
};

// Every key with its control; the right modifiers are placed by the split
// properties (BuildScanTable).
const ScanControl kKeys[] = {
    {INP8_SC_ESCAPE, 1},
    {0x3B, 2},
    {0x3C, 3},
    {0x3D, 4},
    {0x3E, 5},
    {0x3F, 6},
    {0x40, 7},
    {0x41, 8},
    {0x42, 9},
    {0x43, 10},
    {0x44, 11},
    {INP8_SC_F11, 12},
    {INP8_SC_F12, 13},
    {INP8_SC_SYSRQ, 14},
    {INP8_SC_SCROLL, 15},
    {INP8_SC_PAUSE, 16},
    {INP8_SC_GRAVE, 17},
    {0x02, 18},
    {0x03, 19},
    {0x04, 20},
    {0x05, 21},
    {0x06, 22},
    {0x07, 23},
    {0x08, 24},
    {0x09, 25},
    {0x0A, 26},
    {INP8_SC_0, 27},
    {INP8_SC_MINUS, 28},
    {INP8_SC_EQUALS, 29},
    {INP8_SC_BACK, 30},
    {INP8_SC_TAB, 31},
    {INP8_SC_Q, 32},
    {INP8_SC_W, 33},
    {INP8_SC_E, 34},
    {INP8_SC_R, 35},
    {INP8_SC_T, 36},
    {INP8_SC_Y, 37},
    {INP8_SC_U, 38},
    {INP8_SC_I, 39},
    {INP8_SC_O, 40},
    {INP8_SC_P, 41},
    {INP8_SC_LBRACKET, 42},
    {INP8_SC_RBRACKET, 43},
    {INP8_SC_BACKSLASH, 44},
    {INP8_SC_OEM102, 44},
    {INP8_SC_CAPITAL, 45},
    {INP8_SC_A, 46},
    {INP8_SC_S, 47},
    {INP8_SC_D, 48},
    {INP8_SC_F, 49},
    {INP8_SC_G, 50},
    {INP8_SC_H, 51},
    {INP8_SC_J, 52},
    {INP8_SC_K, 53},
    {INP8_SC_L, 54},
    {INP8_SC_SEMICOLON, 55},
    {INP8_SC_APOSTROPHE, 56},
    {INP8_SC_RETURN, 57},
    {INP8_SC_LSHIFT, 58},
    {INP8_SC_Z, 59},
    {INP8_SC_X, 60},
    {INP8_SC_C, 61},
    {INP8_SC_V, 62},
    {INP8_SC_B, 63},
    {INP8_SC_N, 64},
    {INP8_SC_M, 65},
    {INP8_SC_COMMA, 66},
    {INP8_SC_PERIOD, 67},
    {INP8_SC_SLASH, 68},
    {INP8_SC_LCONTROL, 70},
    {INP8_SC_LWIN, 71},
    {INP8_SC_LALT, 72},
    {INP8_SC_SPACE, 73},
    {INP8_SC_RWIN, 75},
    {INP8_SC_APPS, 76},
    {INP8_SC_INSERT, 78},
    {INP8_SC_DELETE, 79},
    {INP8_SC_HOME, 80},
    {INP8_SC_END, 81},
    {INP8_SC_PRIOR, 82},
    {INP8_SC_NEXT, 83},
    {INP8_SC_LEFT, 84},
    {INP8_SC_RIGHT, 85},
    {INP8_SC_UP, 86},
    {INP8_SC_DOWN, 87},
    {INP8_SC_NUMLOCK, 88},
    {INP8_SC_NUMPAD1, 89},
    {INP8_SC_NUMPAD2, 90},
    {INP8_SC_NUMPAD3, 91},
    {INP8_SC_NUMPAD4, 92},
    {INP8_SC_NUMPAD5, 93},
    {INP8_SC_NUMPAD6, 94},
    {INP8_SC_NUMPAD7, 95},
    {INP8_SC_NUMPAD8, 96},
    {INP8_SC_NUMPAD9, 97},
    {INP8_SC_NUMPAD0, 98},
    {INP8_SC_DECIMAL, 99},
    {INP8_SC_NUMPADENTER, 100},
    {INP8_SC_ADD, 101},
    {INP8_SC_SUBTRACT, 102},
    {INP8_SC_MULTIPLY, 103},
    {INP8_SC_DIVIDE, 104},
};

// The modifiers: the left key's control, the right key's when its split
// property is on.
struct Modifier {
  uint8_t rightScan;
  // With the Shift split off, the right Shift drives 58 like the left one; with it on, it drives
  // 69.
  uint8_t left, right;
  int32_t split;  // INP_PROP_SPLIT_*
  const char* name;
};
const Modifier kModifiers[] = {
    {INP8_SC_RSHIFT, 58, 69, INP_PROP_SPLIT_SHIFT, "Shift"},
    {INP8_SC_RCONTROL, 70, 77, INP_PROP_SPLIT_CTRL, "Ctrl"},
    {INP8_SC_RALT, 72, 74, INP_PROP_SPLIT_ALT, "Alt"},
};

}  // namespace

// ---- public functions ------------------------------------------------------

DEV_KEYBOARD::DEV_KEYBOARD(InputDeviceManager* manager, inp8System* system)
    : INPDevice(manager), device_(_inpFirstDevice(system, INP8_KIND_KEYBOARD)) {
  // A keyboard that refuses the event buffer is dropped, and from then on the object works as if
  // no device had been found: its controls read 0.
  if (device_ && device_->SetBufferSize(kEvents) != INP8_OK) device_.reset();
  BuildScanTable();
}

DEV_KEYBOARD::~DEV_KEYBOARD() = default;

void DEV_KEYBOARD::BuildScanTable() {
  // Cleared first so that a scan code missing from both lists maps to 0, which ProcessFrame takes
  // as no control.
  std::memset(scanTable_, 0, sizeof scanTable_);
  for (const ScanControl& k : kKeys) scanTable_[k.scan] = k.control;
  for (const Modifier& m : kModifiers) scanTable_[m.rightScan] = GetProperty(m.split) ? m.right : m.left;
}

int32_t DEV_KEYBOARD::ControlOfScan(int32_t scan) const {
  return scan >= 0 && scan < INP8_KEYS ? scanTable_[scan] : 0;
}

bool DEV_KEYBOARD::SetProperty(int32_t id, intptr_t value) {
  const bool on = value != 0;
  switch (id) {
    case INP_PROP_SYNC: sync_ = on; return true;
    case INP_PROP_WINDOW:
      window_ = value;
      _inpSetLevel(device_.get(), window_, kShared);
      return true;
    case INP_PROP_SPLIT_CTRL:
    case INP_PROP_SPLIT_ALT:
    case INP_PROP_SPLIT_SHIFT:
      (id == INP_PROP_SPLIT_CTRL ? splitCtrl_ : id == INP_PROP_SPLIT_ALT ? splitAlt_ : splitShift_) = on;
      // The table caches the split choice, so it is rebuilt at each change; the next ProcessFrame
      // then files the right key under its new control.
      BuildScanTable();
      return true;
    case INP_PROP_KEY10: key10_ = on; return true;
    case INP_PROP_EXCLUSIVE:
      if (on != exclusive_) {
        exclusive_ = on;
        _inpSetLevel(device_.get(), window_, on ? kExclusive : kShared);
      }
      return true;
    default: return false;
  }
}

intptr_t DEV_KEYBOARD::GetProperty(int32_t id) const {
  switch (id) {
    case INP_PROP_SYNC: return sync_;
    case INP_PROP_WINDOW: return window_;
    case INP_PROP_SPLIT_CTRL: return splitCtrl_;
    case INP_PROP_SPLIT_ALT: return splitAlt_;
    case INP_PROP_SPLIT_SHIFT: return splitShift_;
    case INP_PROP_KEY10: return key10_;
    default: return 0;
  }
}

void DEV_KEYBOARD::SetAcquired(bool acquired) {
  acquired_ = acquired;
  _inpAcquire(device_.get(), acquired);
}

void DEV_KEYBOARD::ProcessFrame(int32_t) {
  // Runs before the device check and the read, so that without a device, or after a failed read,
  // the controls read 0 instead of keeping old values.
  _inpNextFrame(current_, previous_, INP_KEYBOARD_CONTROLS);
  if (!device_) return;
  inp8KeyboardState state;
  if (_inpReadRetrying(device_.get(), [&] { return device_->GetKeyboardState(&state); }) != INP8_OK) {
    vekLogPrintf(7, "DEV_KEYBOARD::ProcessFrame: WARNING: while(true) error\n");
    // The hold is left as it was. A key that was down last frame now has 1 before and 0 now, which
    // GetControlFlags reports as released.
    return;
  }
  // Keys that share a control are joined here: control 44 reads 1 while either of its keys is
  // down.
  for (int32_t scan = 0; scan < INP8_KEYS; ++scan)
    if ((state.keys[scan] & INP8_DOWN) && scanTable_[scan]) current_[scanTable_[scan]] = 1.0f;
  if (sync_) {
    // Keys without a control of their own still show as control 0.
    inp8KeyEvent events[kEvents];
    int32_t n = kEvents;
    // Events rather than the key state, so a key pressed and let go between two frames still
    // counts. The 1 lasts until _inpNextFrame clears it in the next frame.
    if (device_->GetKeyEvents(events, &n) == INP8_OK)
      for (int32_t i = 0; i < n; ++i)
        if (events[i].down && events[i].scan >= 1 && events[i].scan <= 104 && !scanTable_[events[i].scan])
          current_[0] = 1.0f;
  }
  // Comes last because it compares the finished values with the held ones. Keys read 0 or 1, so
  // the tiny slack means a held key is let go as soon as it reads 0.
  _inpApplyHold(current_, previous_, held_, INP_KEYBOARD_CONTROLS, &heldCount_, 0.000001f);
}

// Takes the values of the last ProcessFrame and leaves current_ alone; the held keys read 0 from
// the next ProcessFrame on.
void DEV_KEYBOARD::ClearState() { heldCount_ = _inpHold(current_, held_, INP_KEYBOARD_CONTROLS); }

uint32_t DEV_KEYBOARD::GetControlFlags(int32_t index) const {
  if (index < 1 || index >= INP_KEYBOARD_CONTROLS) return 0;
  const float now = current_[index], before = previous_[index];
  // Exactly one of the two frames must be 1 for the sum to be 1. Down in both gives 2, up in both
  // or held gives 0, and neither is a transition.
  if (std::fabs(now + before - 1.0f) > 0.000001f) return 0;
  return now == 1.0f ? INP_CF_DOWN : INP_CF_UP;
}

const char* DEV_KEYBOARD::GetControlName(int32_t index) const {
  // Control 2 gives F1 and control 13 gives F12.
  if (index >= 2 && index <= 13) return _inpName("F%d", index - 1);
  for (const Modifier& m : kModifiers) {
    const bool split = GetProperty(m.split) != 0;
    if (index == m.left) return _inpName("%s%s", split ? "Left " : "", m.name);
    // With the split off the right control has no key in the table, yet it still gets the plain
    // name, so a stored 69 shows as Shift.
    if (index == m.right) return _inpName("%s%s", split ? "Right " : "", m.name);
  }
  // Control 0 must stay out: scan codes without an entry hold 0 and would match it. Where two keys
  // share a control, the lower scan code gives the name.
  if (index > 0 && index < INP_KEYBOARD_CONTROLS)
    for (int32_t scan = 0; scan < INP8_KEYS; ++scan)
      if (scanTable_[scan] == index) return _inpName("%s", inp8KeyName(scan).c_str());
  return _inpName("%s", "");
}
