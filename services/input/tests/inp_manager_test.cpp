// The device manager: the list, activation, property broadcast, the frame
// drive, held controls and the key-binding capture; and the base class.
#include "services/input/tests/inp_rig.h"

using inptest::Rig;

namespace {

// A device that counts what the manager asks of it.
class Counting final : public INPDevice {
 public:
  // accepts is the answer this device gives to every property, whatever the id or value.
  explicit Counting(InputDeviceManager* m, bool accepts = true) : INPDevice(m), accepts_(accepts) {}
  bool SetProperty(int32_t, intptr_t) override { return accepts_; }
  void SetAcquired(bool acquired) override { acquired ? ++acquires : ++unacquires; }
  // Keeps the frame numbers and not just a count, so a test can see which frames arrived.
  void ProcessFrame(int32_t frame) override { frames.push_back(frame); }
  int acquires = 0, unacquires = 0;
  std::vector<int32_t> frames;

 private:
  bool accepts_;
};

// A manager over a platform without input: no devices of its own.
class Bare : public Rig {
 protected:
  // A factory that returns null leaves the manager with an empty list, so tests can fill it with
  // Counting devices. Make() is not used here; the inherited TearDown still deletes the manager
  // and resets the factory.
  void SetUp() override {
    inpSetSystemFactory([] { return std::unique_ptr<inp8System>(); });
    manager = new InputDeviceManager;
  }
};

}  // namespace

TEST(INPDevice, BaseClassAnswersEmpty) {
  // None of the calls below needs a manager, so null will do.
  INPDevice d(nullptr);
  EXPECT_STREQ(d.GetClassName(), "INPDevice");
  EXPECT_EQ(d.GetVersion(), 0x10000);
  EXPECT_STREQ(d.GetName(), "Unknown device");
  EXPECT_EQ(d.GetType(), 0);
  EXPECT_FALSE(d.SetProperty(INP_PROP_SENS, 50));
  EXPECT_EQ(d.Reserved(), 0);
  EXPECT_FALSE(d.IsEnabled());
  EXPECT_EQ(d.SetEnabled(true), 1);
  EXPECT_TRUE(d.IsEnabled());
  EXPECT_EQ(d.GetNControls(), 0);
  // There is no value array at all, so a device's values may be indexed only within its own
  // GetNControls().
  EXPECT_EQ(d.GetControlValues(), nullptr);
  EXPECT_EQ(d.GetControlFlags(1), 0u);
  EXPECT_STREQ(d.GetControlName(1), "???");
  EXPECT_EQ(d.GetProperty(INP_PROP_SENS), 0);
}

TEST_F(Bare, NoPlatformInputGivesNoDevices) {
  EXPECT_EQ(manager->GetNDevices(), 0);
  EXPECT_EQ(manager->GetKeyboard(), nullptr);
  EXPECT_FALSE(manager->GetMouseState(nullptr, nullptr, nullptr, nullptr, nullptr));
  // With an empty list the answer is true, because it turns false only on a refusal.
  EXPECT_TRUE(manager->SetProperty(INP_PROP_SENS, 50));  // nobody refused
  EXPECT_EQ(manager->Activate(true), 0);                 // changed, but nobody to tell
  EXPECT_EQ(manager->Term(), 0);
}

TEST_F(Bare, ListHoldsTenDevices) {
  EXPECT_FALSE(manager->AddDevice(nullptr));
  // The test owns the devices until Term deletes them, so a failed assertion on the way does not
  // leak those not yet listed.
  std::vector<std::unique_ptr<Counting>> owned;
  for (int i = 0; i < INP_MAX_DEVICES; ++i) {
    owned.push_back(std::make_unique<Counting>(manager));
    ASSERT_TRUE(manager->AddDevice(owned.back().get())) << i;
  }
  // This one lives on the stack: a refused device stays with the caller, and AddDevice must not
  // delete it.
  Counting eleventh(manager);
  EXPECT_FALSE(manager->AddDevice(&eleventh));
  EXPECT_EQ(manager->GetNDevices(), INP_MAX_DEVICES);
  EXPECT_EQ(manager->GetDevice(-1), nullptr);
  EXPECT_EQ(manager->GetDevice(INP_MAX_DEVICES), nullptr);
  EXPECT_EQ(manager->GetDevice(9), owned[9].get());
  // The manager now owns the listed ones.
  EXPECT_EQ(manager->Term(), INP_MAX_DEVICES);
  // Term has already deleted these objects. release() drops the pointers without a second delete.
  for (auto& d : owned) d.release();
  EXPECT_EQ(manager->GetNDevices(), 0);
}

TEST_F(Bare, ActivationActsOnlyOnAChange) {
  auto* a = new Counting(manager);
  auto* b = new Counting(manager);
  ASSERT_TRUE(manager->AddDevice(a));
  ASSERT_TRUE(manager->AddDevice(b));
  // Activate returns how many devices it told. Repeating the same state returns 0 and reaches no
  // device, so acquisitions stay at one each.
  EXPECT_EQ(manager->Activate(true), 2);
  EXPECT_EQ(manager->Activate(true), 0);
  EXPECT_EQ(a->acquires, 1);
  EXPECT_EQ(b->acquires, 1);
  EXPECT_EQ(manager->Activate(false), 2);
  EXPECT_EQ(manager->Activate(false), 0);
  EXPECT_EQ(a->unacquires, 1);
}

TEST_F(Bare, FramesOnlyWhileActive) {
  auto* a = new Counting(manager);
  ASSERT_TRUE(manager->AddDevice(a));
  // A frame while inactive neither reaches the device nor advances the number. The first active
  // frame is therefore 1; had this call counted, the list would read 2, 3.
  manager->ProcessFrame();
  manager->Activate(true);
  manager->ProcessFrame();
  manager->ProcessFrame();
  manager->Activate(false);
  manager->ProcessFrame();
  EXPECT_EQ(a->frames, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(manager->GetFrame(), 2);
}

TEST_F(Bare, PropertyIsTrueOnlyWhenEveryDeviceTakesIt) {
  ASSERT_TRUE(manager->AddDevice(new Counting(manager, true)));
  EXPECT_TRUE(manager->SetProperty(INP_PROP_SENS, 1));
  // The refusing device stands between two that accept, so an answer taken from only the first or
  // the last device would fail.
  ASSERT_TRUE(manager->AddDevice(new Counting(manager, false)));
  ASSERT_TRUE(manager->AddDevice(new Counting(manager, true)));
  EXPECT_FALSE(manager->SetProperty(INP_PROP_SENS, 1));
}

TEST_F(Bare, TermDisablesAndDeletesTheDevices) {
  auto* a = new Counting(manager);
  a->SetEnabled(true);
  ASSERT_TRUE(manager->AddDevice(a));
  manager->Activate(true);
  EXPECT_EQ(a->unacquires, 0);
  // Term returns the number of devices it deleted, and a must not be used from here on. TearDown
  // still deletes the manager, so destroying it after Term has to work.
  EXPECT_EQ(manager->Term(), 1);  // a is gone: the sanitizer sees a leak otherwise
  EXPECT_EQ(manager->GetSystem(), nullptr);
  EXPECT_FALSE(manager->HandleMessage(nullptr, WIN_WM_ACTIVATE, 1, 0, nullptr));
}

// ---- held controls and capture ---------------------------------------------

TEST_F(Rig, KeyHeldThroughClearStatesWaitsForItsRelease) {
  Make();
  INPDevice* kb = manager->GetKeyboard();
  ASSERT_NE(kb, nullptr);
  keyboard->KeyDown(INP8_SC_A);
  Frame();
  EXPECT_EQ(Value(kb, 46), 1.0f);
  EXPECT_EQ(kb->GetControlFlags(46), INP_CF_DOWN);
  // Every listed device is cleared, not just the one with a key down.
  EXPECT_EQ(manager->ClearStates(), manager->GetNDevices());
  // The key is still physically down in these frames; it stays silent however long it is held.
  for (int i = 0; i < 2; ++i) {
    Frame();
    EXPECT_EQ(Value(kb, 46), 0.0f) << i;
    EXPECT_EQ(kb->GetControlFlags(46), 0u) << i;
  }
  keyboard->KeyUp(INP8_SC_A);
  Frame();
  EXPECT_EQ(kb->GetControlFlags(46), 0u);  // the release of a held key is no transition
  Frame();
  keyboard->KeyDown(INP8_SC_A);
  Frame();
  EXPECT_EQ(Value(kb, 46), 1.0f);
  EXPECT_EQ(kb->GetControlFlags(46), INP_CF_DOWN);
}

TEST_F(Rig, PollWithoutCaptureGivesNothing) {
  Make();
  int32_t controls[3] = {};
  // count goes in as the capacity of the array and comes back as the number written.
  int32_t count = 3;
  INPDevice* device = nullptr;
  // True means there is nothing left to wait for, which holds at once when no capture was begun.
  EXPECT_TRUE(manager->PollCapture(&device, &count, controls));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(device, nullptr);
}

// Releasing a key captures it, with the keys still held after it.
TEST_F(Rig, CaptureOfKeyCombinations) {
  const struct {
    const char* name;
    bool boundToKeyboard;  // the binding being replaced is on the keyboard
    int32_t boundControl;
    std::vector<uint8_t> held;  // pressed in order; the first is released
    int32_t capacity;
    std::vector<int32_t> expected;
  } cases[] = {
      {"Shift+A", false, 0, {INP8_SC_LSHIFT, INP8_SC_A}, 3, {46, 58}},
      {"A alone", false, 0, {INP8_SC_A}, 3, {46}},
      {"capacity 1", false, 0, {INP8_SC_LSHIFT, INP8_SC_A}, 1, {46}},
      {"re-binding the bound key", true, 46, {INP8_SC_A}, 3, {}},
      {"another key than the bound one", true, 46, {INP8_SC_S}, 3, {47}},
  };
  for (const auto& c : cases) {
    Make();
    // A null device with control 0 means that no existing binding is being replaced.
    manager->BeginCapture(c.boundToKeyboard ? manager->GetKeyboard() : nullptr, c.boundControl);
    for (uint8_t scan : c.held) keyboard->KeyDown(scan);
    Frame();
    int32_t controls[3] = {};
    int32_t count = c.capacity;
    INPDevice* device = nullptr;
    EXPECT_FALSE(manager->PollCapture(&device, &count, controls)) << c.name;  // nothing released yet
    EXPECT_TRUE(manager->IsCapturing()) << c.name;
    // The key pressed last is the one released. In Shift+A that is A, so 46 comes first and the
    // held shift, 58, follows. With capacity 1 only the released key fits.
    keyboard->KeyUp(c.held.back());
    Frame();
    count = c.capacity;
    // Releasing the key that is already bound also ends the capture and names the device, but with
    // a count of 0.
    ASSERT_TRUE(manager->PollCapture(&device, &count, controls)) << c.name;
    EXPECT_EQ(device, manager->GetKeyboard()) << c.name;
    EXPECT_EQ(std::vector<int32_t>(controls, controls + count), c.expected) << c.name;
    EXPECT_FALSE(manager->IsCapturing()) << c.name;
    TearDown();
  }
}

// An axis needs no release: deflection alone ends the capture. 0.4 is too little and 0.8 is
// enough.
TEST_F(Rig, CaptureOfAnAxisBeyondHalfWay) {
  Make();
  INPDevice* joy = Device(INP_TYPE_JOYSTICK);
  manager->BeginCapture(nullptr, 0);
  joysticks[0]->SetAxis(INP8_AXIS_X, -4000);
  Frame();
  int32_t controls[3] = {};
  int32_t count = 3;
  INPDevice* device = nullptr;
  EXPECT_FALSE(manager->PollCapture(&device, &count, controls));
  joysticks[0]->SetAxis(INP8_AXIS_X, -8000);
  Frame();
  ASSERT_TRUE(manager->PollCapture(&device, &count, controls));
  EXPECT_EQ(device, joy);
  EXPECT_EQ(std::vector<int32_t>(controls, controls + count), std::vector<int32_t>{INP_JOY_X});
}

TEST_F(Rig, CaptureSkipsDisabledDevicesAndEndCaptureHoldsKeys) {
  Make();
  // Make() enabled every device. With the keyboard disabled, a full press and release goes by and
  // the capture keeps waiting.
  manager->GetKeyboard()->SetEnabled(false);
  manager->BeginCapture(nullptr, 0);
  keyboard->KeyDown(INP8_SC_A);
  Frame();
  keyboard->KeyUp(INP8_SC_A);
  Frame();
  int32_t controls[3] = {};
  int32_t count = 3;
  EXPECT_FALSE(manager->PollCapture(nullptr, &count, controls));
  // S is left down so that the capture ends with a key held. That key must stay silent afterwards,
  // as it does after ClearStates.
  keyboard->KeyDown(INP8_SC_S);
  Frame();
  EXPECT_EQ(manager->EndCapture(), 1);
  EXPECT_FALSE(manager->IsCapturing());
  Frame();
  EXPECT_EQ(Value(manager->GetKeyboard(), 47), 0.0f);  // held over the end of the capture
}

TEST_F(Rig, CollectControlsKeepsToTheCapacity) {
  Make();
  INPDevice* kb = manager->GetKeyboard();
  for (uint8_t scan : {INP8_SC_Q, INP8_SC_W, INP8_SC_E}) keyboard->KeyDown(scan);
  Frame();
  // The -1 entries show whether anything was written.
  int32_t controls[4] = {-1, -1, -1, -1};
  int32_t count = 0;
  // The last argument, if not 0, is put in front of the held controls and counts towards the
  // capacity. With capacity 0 not even that is written; with 2 there is room for 7 and one held
  // key.
  manager->CollectControls(kb, &count, controls, 7);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(controls[0], -1);
  count = 2;
  manager->CollectControls(kb, &count, controls, 7);
  EXPECT_EQ(std::vector<int32_t>(controls, controls + count), (std::vector<int32_t>{7, 32}));
  // With no leading control, the three held keys fill three of the four places and count comes
  // back as 3.
  count = 4;
  manager->CollectControls(kb, &count, controls, 0);
  EXPECT_EQ(std::vector<int32_t>(controls, controls + count), (std::vector<int32_t>{32, 33, 34}));
}
