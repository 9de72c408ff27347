// The input system: which devices it makes and in what order, the mouse
// state query, and the window hook's acquisition through activation, the
// system menu, modal loops and the posted message.
#include "services/input/tests/inp_rig.h"

using inptest::Rig;

TEST_F(Rig, KeyboardMouseThenControllersInTheList) {
  Make({.joysticks = 2});
  ASSERT_EQ(manager->GetNDevices(), 4);
  const struct {
    int32_t type;
    const char* name;
  } expected[] = {{INP_TYPE_KEYBOARD, "Keyboard"},
                  {INP_TYPE_MOUSE, "Mouse"},
                  {INP_TYPE_JOYSTICK, "Pad 1"},
                  {INP_TYPE_JOYSTICK, "Pad 2"}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(manager->GetDevice(i)->GetType(), expected[i].type) << i;
    EXPECT_STREQ(manager->GetDevice(i)->GetName(), expected[i].name) << i;
    EXPECT_EQ(manager->GetDevice(i)->GetManager(), manager) << i;
  }
  EXPECT_EQ(manager->GetKeyboard(), manager->GetDevice(0));
  // A controller plugged in later is not seen.
  platform->AddScript(INP8_KIND_JOYSTICK, "Late");
  EXPECT_EQ(manager->GetNDevices(), 4);
}

// Keyboard, mouse and nine controllers: the eleventh device is refused and
// deleted (the sanitizer would report it otherwise).
TEST_F(Rig, EleventhDeviceIsNotListed) {
  Make({.joysticks = 9});
  EXPECT_EQ(manager->GetNDevices(), INP_MAX_DEVICES);
  EXPECT_STREQ(manager->GetDevice(9)->GetName(), "Pad 8");
  EXPECT_EQ(inptest::g_spies.size(), static_cast<size_t>(INP_MAX_DEVICES));
}

TEST_F(Rig, MouseThatCannotBeMadeStillAnswersAtRest) {
  Make({.mouse = false});
  ASSERT_EQ(manager->GetNDevices(), 2);
  EXPECT_EQ(Device(INP_TYPE_MOUSE), nullptr);
  float x = 0, y = 0, wheel = 0;
  bool left = true, right = true;
  ASSERT_TRUE(manager->GetMouseState(&x, &y, &wheel, &left, &right));
  EXPECT_FLOAT_EQ(x, 0.75f);
  EXPECT_FLOAT_EQ(y, 0.75f);
  EXPECT_FLOAT_EQ(wheel, 0.75f);
  EXPECT_FALSE(left);
  EXPECT_FALSE(right);
  EXPECT_TRUE(manager->GetMouseState(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Rig, NoKeyboardGivesNoKeyboard) {
  Make({.keyboard = false, .joysticks = 0});
  EXPECT_EQ(manager->GetKeyboard(), nullptr);
  ASSERT_EQ(manager->GetNDevices(), 1);
  EXPECT_EQ(manager->GetDevice(0)->GetType(), INP_TYPE_MOUSE);
}

// ---- the window hook -------------------------------------------------------

namespace {

InputDeviceManager* g_hooked = nullptr;
int g_defaults = 0;  // messages the hook left to the procedure

intptr_t procedure(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  if (g_hooked && g_hooked->HandleMessage(window, message, wParam, lParam, &result)) return result;
  ++g_defaults;
  return winDefWindowProc(window, message, wParam, lParam);
}

class Hooked : public Rig {
 protected:
  void SetUp() override {
    Make();
    window = winCreateWindow("INPTEST", "Input", 64, 64, procedure);
    ASSERT_NE(window, nullptr);
    g_hooked = manager;
    g_defaults = 0;
    // The keyboard follows the focus: acquisition needs it.
    manager->SetProperty(INP_PROP_WINDOW, reinterpret_cast<intptr_t>(window));
    ASSERT_EQ(winGetActiveWindow(), window);
  }
  void TearDown() override {
    g_hooked = nullptr;
    winDestroyWindow(window);
    winClearEvents();
    Rig::TearDown();
  }
  void Activation(int32_t active) {
    winEVENT e;
    e.kind = WIN_EVENT_ACTIVATE;
    e.active = active;
    winPushEvent(e);
    winPumpEvents();
  }
  void Send(uint32_t message, uintptr_t wParam = 0) { winSendMessage(window, message, wParam, 0); }
  bool Acquired() const {
    for (inptest::Spy* s : inptest::g_spies)
      if (!s->IsAcquired()) return false;
    return manager->IsActive();
  }
  bool Unacquired() const {
    for (inptest::Spy* s : inptest::g_spies)
      if (s->IsAcquired()) return false;
    return !manager->IsActive();
  }

  winWINDOW* window = nullptr;
};

}  // namespace

TEST_F(Hooked, RegisteredMessageIsTheProcessWideOne) {
  const uint32_t id = manager->GetSystem()->GetActivateMessage();
  EXPECT_EQ(id, winRegisterWindowMessage("VEKInputIMP"));
  EXPECT_GE(id, WIN_WM_REGISTERED_FIRST);
}

TEST_F(Hooked, ActivationFollowsTheWindowAndTheFocus) {
  ASSERT_TRUE(Acquired());
  Activation(0);
  EXPECT_TRUE(Unacquired());
  EXPECT_FALSE(platform->HasFocus());
  EXPECT_TRUE(manager->GetSystem()->IsInactive());
  manager->ProcessFrame();  // nothing while inactive
  EXPECT_EQ(manager->GetFrame(), 0);
  Activation(1);
  EXPECT_TRUE(platform->HasFocus());
  EXPECT_TRUE(Acquired());  // the foreground keyboard too, now that the focus is back
  keyboard->KeyDown(INP8_SC_A);
  manager->ProcessFrame();
  EXPECT_EQ(Value(manager->GetKeyboard(), 46), 1.0f);
  EXPECT_EQ(g_defaults, 4);  // WM_ACTIVATE goes on to the procedure's own handling
}

TEST_F(Hooked, SystemMenuUnacquiresUntilThePostedMessage) {
  Send(WIN_WM_ENTERMENULOOP);
  EXPECT_TRUE(Unacquired());
  Send(WIN_WM_EXITMENULOOP);
  EXPECT_TRUE(Unacquired());  // not inside the platform's menu loop yet
  winPumpEvents();
  EXPECT_TRUE(Acquired());
  EXPECT_FALSE(manager->GetSystem()->IsInactive());
}

TEST_F(Hooked, MoveEndingWhileAnotherWindowIsActiveStaysUnacquired) {
  Send(WIN_WM_ENTERSIZEMOVE);
  Activation(0);
  Send(WIN_WM_EXITSIZEMOVE);
  winPumpEvents();
  EXPECT_TRUE(Unacquired());
  Activation(1);
  EXPECT_TRUE(Acquired());
}

TEST_F(Hooked, MoveEndingMinimisedStaysUnacquired) {
  Send(WIN_WM_ENTERSIZEMOVE);
  winMinimizeWindow(window, 1);
  Send(WIN_WM_EXITSIZEMOVE);
  winPumpEvents();
  EXPECT_TRUE(Unacquired());
  winMinimizeWindow(window, 0);
  Send(WIN_WM_ENTERSIZEMOVE);
  Send(WIN_WM_EXITSIZEMOVE);
  winPumpEvents();
  EXPECT_TRUE(Acquired());
}

// A system command runs in the default handling, then acquisition follows
// the remembered state.
TEST_F(Hooked, SystemCommandIsHandledAndFollowsTheRememberedState) {
  intptr_t result = 7;
  EXPECT_TRUE(manager->HandleMessage(window, WIN_WM_SYSCOMMAND, WIN_SC_MAXIMIZE, 0, &result));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(winIsWindowMaximized(window));
  EXPECT_TRUE(Acquired());
  manager->Activate(false);  // e.g. lost on the way; the window is still active
  Send(WIN_WM_SYSCOMMAND, WIN_SC_KEYMENU);
  EXPECT_TRUE(Acquired());
  Activation(0);
  Send(WIN_WM_SYSCOMMAND, WIN_SC_KEYMENU);
  EXPECT_TRUE(Unacquired());
  EXPECT_EQ(g_defaults, 2);  // the two activation messages; system commands never
}

TEST_F(Hooked, OtherMessagesAreLeftToTheProcedure) {
  intptr_t result = 7;
  const uint32_t messages[] = {WIN_WM_KEYDOWN, WIN_WM_CLOSE, WIN_WM_ACTIVATEAPP, WIN_WM_USER};
  for (uint32_t m : messages) {
    EXPECT_FALSE(manager->HandleMessage(window, m, 0, 0, &result)) << m;
    EXPECT_TRUE(Acquired()) << m;
  }
  EXPECT_EQ(result, 7);
}
