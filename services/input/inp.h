// Input devices: one manager owns up to ten devices (keyboard, mouse, game
// controllers), drives them once a frame, acquires them while the game window
// is active and runs the capture with which key bindings learn a combination.
// Devices present numbered controls (values 0 to 1, transition flags, names);
// the numbers are what stored bindings hold. The platform input layer
// (platform/input8) sits beneath; the window hook reads platform/win messages.
// Errors: calls answer false, 0 or null and change nothing; a device whose
// platform device could not be made still answers, with values 0.
// Ownership: the manager owns the devices it listed and its INPSystem; Term
// deletes both, the caller deletes the manager. A refused device is deleted
// by whoever offered it to AddDevice.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/input8/input8.h"

struct winWINDOW;
class InputDeviceManager;

// ---- Constants -------------------------------------------------------------

// Control flags (INPDevice::GetControlFlags).
constexpr uint32_t INP_CF_ANALOG = 2;  // analog control
constexpr uint32_t INP_CF_DOWN = 4;    // went down this frame
constexpr uint32_t INP_CF_UP = 8;      // went up this frame

// Device properties (INPDevice::SetProperty / GetProperty).
constexpr int32_t INP_PROP_SYNC = 2;         // buffered keyboard reading (the Inp_Sync setting)
constexpr int32_t INP_PROP_SENS = 3;         // sensitivity in percent
constexpr int32_t INP_PROP_DEADZONE = 4;     // dead zone in percent
constexpr int32_t INP_PROP_FULLSCREEN = 5;   // the game runs full screen
constexpr int32_t INP_PROP_WINDOW = 6;       // window of the cooperative level (a winWINDOW*)
constexpr int32_t INP_PROP_SPLIT_CTRL = 7;   // right Ctrl is its own control
constexpr int32_t INP_PROP_SPLIT_ALT = 8;    // right Alt is its own control
constexpr int32_t INP_PROP_SPLIT_SHIFT = 9;  // right Shift is its own control
constexpr int32_t INP_PROP_KEY10 = 10;       // keyboard flag, stored only
constexpr int32_t INP_PROP_EXCLUSIVE = 11;   // exclusive input

// Device types (INPDevice::GetType).
constexpr int32_t INP_TYPE_KEYBOARD = 1;
constexpr int32_t INP_TYPE_MOUSE = 2;
constexpr int32_t INP_TYPE_JOYSTICK = 3;

constexpr int32_t INP_MAX_DEVICES = 10;
constexpr int32_t INP_KEYBOARD_CONTROLS = 105;
constexpr int32_t INP_MOUSE_CONTROLS = 10;
constexpr int32_t INP_JOYSTICK_CONTROLS = 59;

// Joystick control numbers: buttons 1 to 20, then the axis halves (negative
// half first), sliders and hats; the gaps are never set.
constexpr int32_t INP_JOY_BUTTON1 = 1;
constexpr int32_t INP_JOY_X = 23, INP_JOY_Y = 25, INP_JOY_Z = 29, INP_JOY_RZ = 31;
constexpr int32_t INP_JOY_RY = 37, INP_JOY_RX = 39;
constexpr int32_t INP_JOY_SLIDER0 = 41, INP_JOY_SLIDER1 = 42;
constexpr int32_t INP_JOY_HAT0 = 43;  // left, right, up, down; hat h at 43 + 4h

// ---- Devices ---------------------------------------------------------------

// The device base class: every operation answers an empty result, so a device
// class overrides only what it has.
class INPDevice {
 public:
  explicit INPDevice(InputDeviceManager* manager) : manager_(manager) {}
  INPDevice(const INPDevice&) = delete;
  INPDevice& operator=(const INPDevice&) = delete;

  virtual const char* GetClassName() const;  // "INPDevice"
  virtual int32_t GetVersion() const;        // 0x10000
  virtual ~INPDevice();
  virtual const char* GetName() const;  // "Unknown device"
  virtual int32_t GetType() const;      // INP_TYPE_*, 0 here
  // True when the device takes the id (whatever the platform answers).
  virtual bool SetProperty(int32_t id, intptr_t value);
  virtual int32_t Reserved() const;
  virtual int32_t SetEnabled(bool enabled);  // stores the flag, answers 1
  virtual void SetAcquired(bool acquired);
  virtual void ProcessFrame(int32_t frame);
  virtual int32_t GetNControls() const;
  virtual const float* GetControlValues() const;  // GetNControls() values, or null
  // Holds what is down now: those controls read 0 and report no transition
  // until they change, so a key still held does not act again.
  virtual void ClearState();
  virtual uint32_t GetControlFlags(int32_t index) const;  // INP_CF_*
  // Valid until the next name is asked for ("???" here).
  virtual const char* GetControlName(int32_t index) const;
  virtual intptr_t GetProperty(int32_t id) const;  // 0 for ids it does not answer

  bool IsEnabled() const { return enabled_; }
  InputDeviceManager* GetManager() const { return manager_; }

 private:
  bool enabled_ = false;
  InputDeviceManager* manager_;
};

// A game controller: 59 controls (buttons, axis halves, sliders, hat directions).
class DEV_JOYSTICK final : public INPDevice {
 public:
  // Makes the platform device of `info`; IsSetUp() tells whether it could.
  DEV_JOYSTICK(InputDeviceManager* manager, inp8System* system, const inp8DeviceInfo& info);
  ~DEV_JOYSTICK() override;
  bool IsSetUp() const { return device_ != nullptr; }
  const std::string& GetId() const { return info_.id; }

  const char* GetName() const override;
  int32_t GetType() const override { return INP_TYPE_JOYSTICK; }
  bool SetProperty(int32_t id, intptr_t value) override;
  void SetAcquired(bool acquired) override;
  void ProcessFrame(int32_t frame) override;
  int32_t GetNControls() const override { return INP_JOYSTICK_CONTROLS; }
  const float* GetControlValues() const override { return current_; }
  void ClearState() override;
  uint32_t GetControlFlags(int32_t index) const override;
  const char* GetControlName(int32_t index) const override;
  intptr_t GetProperty(int32_t id) const override;

 private:
  inp8DeviceInfo info_;
  std::unique_ptr<inp8Device> device_;
  intptr_t window_ = 0;
  float deadZone_ = 0.1f;
  float sensitivity_ = 0.0f;
  bool pulled_ = false;  // acquired, but pulled out: acquired again once back
  float current_[INP_JOYSTICK_CONTROLS] = {};
  float previous_[INP_JOYSTICK_CONTROLS] = {};
  float held_[INP_JOYSTICK_CONTROLS] = {};
  int32_t heldCount_ = 0;
};

// The system keyboard: 105 controls numbered by key (control 0 for keys that
// have none, with INP_PROP_SYNC on).
class DEV_KEYBOARD final : public INPDevice {
 public:
  DEV_KEYBOARD(InputDeviceManager* manager, inp8System* system);
  ~DEV_KEYBOARD() override;
  bool IsSetUp() const { return device_ != nullptr; }

  const char* GetName() const override { return "Keyboard"; }
  int32_t GetType() const override { return INP_TYPE_KEYBOARD; }
  bool SetProperty(int32_t id, intptr_t value) override;
  void SetAcquired(bool acquired) override;
  void ProcessFrame(int32_t frame) override;
  int32_t GetNControls() const override { return INP_KEYBOARD_CONTROLS; }
  const float* GetControlValues() const override { return current_; }
  void ClearState() override;
  uint32_t GetControlFlags(int32_t index) const override;
  const char* GetControlName(int32_t index) const override;
  intptr_t GetProperty(int32_t id) const override;

  // The control of a scan code (INP8_SC_*) with the split properties now set.
  int32_t ControlOfScan(int32_t scan) const;

 private:
  void BuildScanTable();

  std::unique_ptr<inp8Device> device_;
  intptr_t window_ = 0;
  bool acquired_ = false;
  bool sync_ = false, splitCtrl_ = false, splitAlt_ = false, splitShift_ = false, key10_ = false;
  bool exclusive_ = false;
  int32_t scanTable_[INP8_KEYS] = {};
  float current_[INP_KEYBOARD_CONTROLS] = {};
  float previous_[INP_KEYBOARD_CONTROLS] = {};
  float held_[INP_KEYBOARD_CONTROLS] = {};
  int32_t heldCount_ = 0;
};

// The system mouse: 10 controls that stay 0; it is read through the mouse
// state query (positions and buttons) instead.
class DEV_MOUSE final : public INPDevice {
 public:
  DEV_MOUSE(InputDeviceManager* manager, inp8System* system);
  ~DEV_MOUSE() override;
  bool IsSetUp() const { return device_ != nullptr; }

  const char* GetName() const override { return "Mouse"; }
  int32_t GetType() const override { return INP_TYPE_MOUSE; }
  bool SetProperty(int32_t id, intptr_t value) override;
  void SetAcquired(bool acquired) override;
  void ProcessFrame(int32_t frame) override;
  int32_t GetNControls() const override { return INP_MOUSE_CONTROLS; }
  const float* GetControlValues() const override { return controls_; }
  uint32_t GetControlFlags(int32_t) const override { return 0; }
  const char* GetControlName(int32_t) const override { return ""; }
  intptr_t GetProperty(int32_t id) const override;

  // Positions in -1 to 1 (x, y, wheel), the buttons, and the last deltas.
  void GetState(float position[3], bool* left, bool* right, bool* middle) const;
  void GetDeltas(float delta[3]) const;

 private:
  uint32_t ScreenLevel() const;  // the cooperative level of INP_PROP_FULLSCREEN

  std::unique_ptr<inp8Device> device_;
  intptr_t window_ = 0;
  int32_t sensitivity_ = 50;
  int32_t deadZone_ = 0;
  bool sync_ = false, fullScreen_ = false, exclusive_ = false;
  bool acquired_ = false;
  float controls_[INP_MOUSE_CONTROLS] = {};
  float delta_[3] = {};
  float position_[3] = {0.5f, 0.5f, 0.5f};
  bool left_ = false, right_ = false, middle_ = false;
};

// ---- Input system ----------------------------------------------------------

// Where the input system gets its platform input system. The default makes
// inp8CreateSystem(true) (the SDL devices); a test installs one that makes a
// scripts-only system with the keyboard, mouse and joystick scripts it then
// drives (a factory answering null stands for a platform without input).
// An empty function restores the default. Read by INPSystem's constructor.
using inpSystemFactory = std::function<std::unique_ptr<inp8System>()>;
void inpSetSystemFactory(inpSystemFactory factory);

// The manager's companion: owns the platform input system, makes the devices
// and follows the game window's messages, so devices are unacquired while the
// window is inactive, in a menu loop or being moved or sized.
class INPSystem {
 public:
  // Makes the platform input system and registers the window message
  // "VEKInputIMP" (posted to itself to acquire again after a modal loop).
  explicit INPSystem(InputDeviceManager* manager);
  ~INPSystem();
  INPSystem(const INPSystem&) = delete;
  INPSystem& operator=(const INPSystem&) = delete;

  // The keyboard, the mouse, then one joystick per attached game controller,
  // each listed in the manager when it could be set up.
  void CreateDevices();
  // Controllers plugged in since: each new one listed after the others
  // (while the manager has room), acquired when the manager is active; a
  // listed one pulled out keeps its place (reading 0, as bindings may name
  // it) and reads again once back. The number of devices listed.
  int32_t AddPluggedDevices();
  // Releases the platform input system (the devices must be gone).
  void Release();
  // The game window procedure's hook, given every message first. True when
  // it handled the message: the procedure then answers *result.
  bool HandleMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  // The mouse's positions mapped to 0 to 1 and its buttons; each out pointer
  // may be null. False without a mouse.
  bool GetMouseState(float* x, float* y, float* wheel, bool* left, bool* right) const;

  DEV_KEYBOARD* GetKeyboard() const { return keyboard_; }
  DEV_MOUSE* GetMouse() const { return mouse_; }
  inp8System* GetPlatform() const { return platform_.get(); }
  uint32_t GetActivateMessage() const { return activateMessage_; }
  bool IsInactive() const { return inactive_; }

 private:
  std::unique_ptr<inp8System> platform_;
  bool inactive_ = false;
  InputDeviceManager* manager_;
  uint32_t activateMessage_ = 0;
  DEV_MOUSE* mouse_ = nullptr;
  DEV_KEYBOARD* keyboard_ = nullptr;
  std::unique_ptr<DEV_MOUSE> unlistedMouse_;  // kept for the state query
};

// ---- Device manager --------------------------------------------------------

class InputDeviceManager {
 public:
  // Makes the INPSystem and its devices.
  InputDeviceManager();
  ~InputDeviceManager();  // runs Term when it has not run
  InputDeviceManager(const InputDeviceManager&) = delete;
  InputDeviceManager& operator=(const InputDeviceManager&) = delete;

  // Deactivates, disables and deletes every device, then releases and deletes
  // the INPSystem. Answers the number of devices that were listed.
  int32_t Term();

  // False for null or when INP_MAX_DEVICES are listed (the caller then
  // deletes the device); else the manager owns it.
  bool AddDevice(INPDevice* device);
  int32_t GetNDevices() const { return count_; }
  INPDevice* GetDevice(int32_t index) const;  // null outside 0 to count-1

  // Acquires (true) or unacquires every device; 0 when the state is
  // unchanged, else the number of devices.
  int32_t Activate(bool active);
  bool IsActive() const { return active_; }
  // Broadcast to every device; true when every device took the id.
  bool SetProperty(int32_t id, intptr_t value);
  // One frame of every device, while active; controllers plugged in since
  // the last frame are listed first (INPSystem::AddPluggedDevices).
  void ProcessFrame();
  int32_t GetFrame() const { return frame_; }
  bool GetMouseState(float* x, float* y, float* wheel, bool* left, bool* right) const;
  INPDevice* GetKeyboard() const;
  int32_t ClearStates();

  // The key-binding capture: BeginCapture with the binding being replaced
  // (or null, 0); PollCapture each frame with the capacity of `controls` in
  // *count answers true with the combination (*count entries, *device its
  // device) once a key was released or an analog control passed half way,
  // and true with *count 0 when no capture runs. The bound key alone again
  // gives an empty combination.
  void BeginCapture(INPDevice* device, int32_t control);
  int32_t EndCapture();
  bool IsCapturing() const { return capturing_; }
  bool PollCapture(INPDevice** device, int32_t* count, int32_t* controls);
  // `first` (when non-zero), then every control of the device above 0.5,
  // at most *count entries in all.
  void CollectControls(INPDevice* device, int32_t* count, int32_t* controls, int32_t first);

  INPSystem* GetSystem() const { return system_; }
  // The window hook (INPSystem::HandleMessage); false once terminated.
  bool HandleMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);

 private:
  INPDevice* devices_[INP_MAX_DEVICES] = {};
  INPSystem* system_ = nullptr;
  int32_t count_ = 0;
  bool active_ = false;
  int32_t frame_ = 0;
  bool capturing_ = false;
  INPDevice* ignoredDevice_ = nullptr;
  int32_t ignoredControl_ = 0;
};
