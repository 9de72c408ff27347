// The snd8 layer on the recording device: driver list, open and its
// failures, what each buffer call sends (clamps, 3D, deferred settings,
// reverb), duplicates on shared data.
#include "services/sound/snd8.h"

#include "platform/sound8/sound8_fake.h"
#include "testing/framework.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using drovak::testing::Channels;
using drovak::testing::Reports;

// Builds one entry for a fake setup's device list. A primary entry ignores id and gets no guid
// byte, which is what the layer reports as noGuid.
sd8DeviceInfo device(const char* name, bool primary, uint8_t id) {
  sd8DeviceInfo d;
  d.primary = primary;
  d.name = name;
  d.module = "fake";
  if (!primary) d.guid[0] = id;
  return d;
}

// At 22050 frames a second and 2 bytes a frame the byte rate is 44100, so 2205 frames are 4410
// bytes or 100 ms.
const snd8WAVEFORMAT kMono16{SD8_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

// A fake system in the layer; the layer is opened by each test that needs it.
class Snd8Test : public ::testing::Test {
 protected:
  // Installs a plain fake without opening the layer; a test that needs other devices or failures
  // calls use() again with its own setup.
  void SetUp() override { use(sd8FakeSetup{}); }
  // The order matters: the layer refuses a change of system while it is open, so it closes first,
  // then lets go of the system, and the test's reference is released last.
  void TearDown() override {
    snd8Close();
    snd8UseSystem(nullptr);
    if (system) system->Release();
  }
  // Swaps in a new fake built from setup, undoing the previous one in TearDown's order. Tests edit
  // one setup and pass it again, since each fake is created from the setup given here.
  void use(const sd8FakeSetup& setup) {
    snd8Close();
    snd8UseSystem(nullptr);
    if (system) system->Release();
    system = sd8CreateFakeSystem(setup);
    ASSERT_EQ(snd8UseSystem(system), 1);
  }
  // Opens on the driver the enumeration proposes and hands back snd8Open's own answer, so that
  // tests can check failures as well as success.
  int32_t open(int32_t use3D = 1, int32_t effects = 1) {
    snd8DRIVER drivers[4];
    int32_t def = -1;
    EXPECT_GE(snd8EnumDrivers(drivers, 4, &def), 1);
    return snd8Open(&drivers[def], 1.0f, use3D, effects);
  }
  // A buffer of n mono 16-bit frames, made on the open layer.
  snd8BUFFER make(int32_t use3D, int32_t effects = 0, uint32_t frames = 2205) {
    // The handle is returned by value and the test releases it. With the default of 2205 frames it
    // holds 100 ms of sound.
    snd8BUFFER b;
    EXPECT_EQ(snd8Create(&b, &kMono16, frames * 2, 0, use3D, effects), 1);
    return b;
  }
  // What the device received, as opposed to what the layer keeps in its handle; comparing the two
  // sides is how these tests see a clamp or a conversion.
  const sd8FakeBufferState& state(const snd8BUFFER& b) { return *sd8FakeBufferOf(b.buffer); }
  // Finds text anywhere in a line logged so far. A check that something was not sent therefore
  // needs the log cleared before the calls in question.
  bool logged(const std::string& text) {
    for (const std::string& line : *sd8FakeLog(system))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  sd8System* system = nullptr;
};

// Three devices meet room for two: Card B is dropped with one printed line, and the result is the
// number stored, not the number found.
TEST_F(Snd8Test, DriverListCutsAtTheMaximumAndPicksTheFirstWithAGuid) {
  sd8FakeSetup setup;
  setup.devices = {device("Default", true, 0), device("Card A", false, 1), device("Card B", false, 2)};
  use(setup);
  Reports reports(Channels::kVekPrints);
  snd8DRIVER drivers[2];
  int32_t def = -1;
  EXPECT_EQ(snd8EnumDrivers(drivers, 2, &def), 2);
  ASSERT_EQ(reports.prints.size(), 1u);
  EXPECT_EQ(reports.prints[0], "ERROR::just use first 2 sound drivers");
  EXPECT_EQ(drivers[0].noGuid, 1);
  EXPECT_EQ(drivers[1].noGuid, 0);
  EXPECT_STREQ(drivers[1].description, "Card A");
  EXPECT_EQ(drivers[1].guid[0], 1);
  EXPECT_EQ(def, 1);  // the first entry with a guid
}

TEST_F(Snd8Test, DriverListEdgeCases) {
  sd8FakeSetup setup;
  setup.devices = {device("Only the default", true, 0)};
  use(setup);
  snd8DRIVER drivers[4];
  int32_t def = -1;
  EXPECT_EQ(snd8EnumDrivers(drivers, 4, &def), 1);
  // No entry has a guid, so the proposal falls back to index 0 instead of staying at -1.
  EXPECT_EQ(def, 0);

  // Two drivers, room for one: the first kept, one error line.
  setup.devices = {device("First", false, 1), device("Second", false, 2)};
  use(setup);
  Reports reports(Channels::kVekPrints);
  EXPECT_EQ(snd8EnumDrivers(drivers, 1, &def), 1);
  EXPECT_STREQ(drivers[0].description, "First");
  EXPECT_EQ(reports.prints.size(), 1u);

  // A name longer than the field is cut to it, terminated.
  setup.devices = {device(std::string(400, 'x').c_str(), false, 1)};
  use(setup);
  EXPECT_EQ(snd8EnumDrivers(drivers, 4, &def), 1);
  // One byte of the field is kept for the terminator, so the visible length is its size less one.
  EXPECT_EQ(strlen(drivers[0].description), sizeof drivers[0].description - 1);

  // The device list is still filled, so the -1 comes from the failed enumeration and not from an
  // empty list.
  setup.enumResult = SD8_ERR_GENERIC;
  use(setup);
  EXPECT_EQ(snd8EnumDrivers(drivers, 4, &def), -1);
}

TEST_F(Snd8Test, OpenAnswersBusyOrFailureAndStaysClosed) {
  Reports reports(Channels::kVekErrors);
  EXPECT_EQ(snd8Open(nullptr, 1.0f, 1, 1), SND8_OPEN_FAILED);
  EXPECT_TRUE(reports.error("try to initialize sound with NULL driver"));

  // The first two cases fail when the device is created. In the third the device exists and the
  // primary buffer fails, yet the layer must still end up closed with no device to hand out.
  struct Case {
    sd8Result create, primary;
    int32_t result;
  } cases[] = {
      {SD8_ERR_ALLOCATED, SD8_OK, SND8_OPEN_BUSY},
      {SD8_ERR_NODRIVER, SD8_OK, SND8_OPEN_FAILED},
      {SD8_OK, SD8_ERR_GENERIC, SND8_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    sd8FakeSetup setup;
    setup.createResult = c.create;
    setup.primaryResult = c.primary;
    use(setup);
    EXPECT_EQ(open(), c.result);
    EXPECT_EQ(snd8IsOpen(), 0);
    EXPECT_EQ(snd8GetDevice(), nullptr);
  }
}

TEST_F(Snd8Test, OpenStartsThePrimaryBufferAndTheListener) {
  ASSERT_EQ(open(), SND8_OPEN_OK);
  EXPECT_EQ(snd8IsOpen(), 1);
  const sd8FakeBufferState* primary = sd8FakePrimaryOf(system);
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(primary->playing && primary->looping);
  EXPECT_TRUE(primary->desc.flags & SD8_BUF_CTRL3D);
  EXPECT_TRUE(logged("Listener SetDistanceFactor 1 0"));

  // The byte rate follows from the rest: 44100 frames of 4 bytes are 176400 a second.
  snd8WAVEFORMAT cd{SD8_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(snd8SetFormat(&cd), 1);
  EXPECT_TRUE(logged("SetFormat 44100 2 16"));
  // A null format is accepted and stands for 22050 Hz stereo 16-bit.
  EXPECT_EQ(snd8SetFormat(nullptr), 1);
  EXPECT_TRUE(logged("SetFormat 22050 2 16"));

  float dB = 0;
  // The value read back is the clamped one: -150 dB is stored as -100.
  EXPECT_EQ(snd8SetVolume(-150.0f), 1);
  EXPECT_EQ(snd8GetVolume(&dB), 1);
  EXPECT_FLOAT_EQ(dB, -100.0f);
  snd8Close();
  EXPECT_EQ(snd8IsOpen(), 0);
  EXPECT_EQ(snd8SetVolume(-1.0f), 0);
}

TEST_F(Snd8Test, VolumePanAndRolloffAreClamped) {
  ASSERT_EQ(open(), SND8_OPEN_OK);
  // A flat buffer, because pan is refused on a 3D one.
  snd8BUFFER flat = make(0);
  // Decibels go in and hundredths of a decibel come out, held to -100..0 dB: -150 becomes -100 and
  // is sent as -10000.
  struct {
    float dB;
    int32_t sent;
  } volumes[] = {{-150.0f, -10000}, {-6.0f, -600}, {0.0f, 0}};
  for (auto v : volumes) {
    EXPECT_EQ(snd8BufferSetVolume(&flat, v.dB), 1);
    EXPECT_EQ(state(flat).volume, v.sent) << v.dB;
  }
  // Pan uses the same hundredths but runs both ways, from -100 to 100, and keeps its fraction:
  // 25.5 is sent as 2550.
  struct {
    float pan;
    int32_t sent;
  } pans[] = {{150.0f, 10000}, {-150.0f, -10000}, {25.5f, 2550}};
  for (auto p : pans) {
    EXPECT_EQ(snd8BufferSetPan(&flat, p.pan), 1);
    EXPECT_EQ(state(flat).pan, p.sent) << p.pan;
  }
  // Rolloff is held to 0..10. It belongs to the listener, not to a buffer, and takes effect
  // without a commit.
  struct {
    float factor, sent;
  } rolloffs[] = {{12.0f, 10.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
  for (auto r : rolloffs) {
    EXPECT_EQ(snd8SetRolloff(r.factor), 1);
    EXPECT_FLOAT_EQ(sd8FakeListenerOf(system)->applied.rolloffFactor, r.sent);
  }
  snd8Release(&flat);
}

TEST_F(Snd8Test, CreateChoosesControlsAndLocation) {
  sd8FakeSetup setup;
  // A single hardware buffer lets the first create take it and forces the second into software.
  setup.hwBuffers = 1;
  use(setup);
  ASSERT_EQ(open(), SND8_OPEN_OK);
  EXPECT_EQ(snd8GetFreeHwBuffers(), 1);
  snd8BUFFER hw, sw, fx;
  ASSERT_EQ(snd8Create(&hw, &kMono16, 4410, 1, 1, 0), 1);
  EXPECT_EQ(snd8GetFreeHwBuffers(), 0);
  ASSERT_EQ(snd8Create(&sw, &kMono16, 4410, 1, 0, 0), 1);  // wants hardware, none left
  ASSERT_EQ(snd8Create(&fx, &kMono16, 4410, 0, 1, 1), 1);
  // A 3D buffer gets the mute at the maximum distance together with 3D control, and no pan
  // control; the flat one below has it the other way round.
  EXPECT_EQ(state(hw).desc.flags, SD8_BUF_CTRLVOLUME | SD8_BUF_CTRL3D | SD8_BUF_MUTE3DATMAX | SD8_BUF_LOCHARDWARE);
  EXPECT_EQ(hw.flags, SND8_3D);
  EXPECT_NE(hw.buffer3D, nullptr);
  EXPECT_EQ(state(sw).desc.flags, SD8_BUF_CTRLVOLUME | SD8_BUF_CTRLPAN | SD8_BUF_LOCSOFTWARE);
  EXPECT_EQ(sw.buffer3D, nullptr);
  EXPECT_EQ(fx.flags, SND8_3D | SND8_EFFECTS);
  // Pan belongs to the flat buffers only.
  EXPECT_EQ(snd8BufferSetPan(&hw, 10.0f), 0);
  for (snd8BUFFER* b : {&hw, &sw, &fx}) snd8Release(b);
  // The layer is still open here, so this list leaves out the primary buffer and must be empty
  // once the three are released.
  EXPECT_TRUE(sd8FakeBuffers(system).empty());
}

TEST_F(Snd8Test, PlayStopCursorAndDuplicatesOnSharedData) {
  ASSERT_EQ(open(), SND8_OPEN_OK);
  // Four frames make 8 bytes, small enough to check the whole contents after a wrapped write.
  snd8BUFFER base = make(1, 1, 4);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Written past the size, the count is cut to it; the rest goes round to the start.
  EXPECT_EQ(snd8Write(&base, bytes, 6, 100), 1);
  EXPECT_EQ(*sd8FakeDataOf(base.buffer), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8, 1, 2}));

  snd8BUFFER copy;
  ASSERT_EQ(snd8Dupe(&base, &copy), 1);
  EXPECT_NE(copy.buffer, base.buffer);
  EXPECT_NE(copy.buffer3D, nullptr);
  EXPECT_EQ(copy.size, base.size);
  // The addresses are compared, not the contents: both buffers play from one block of data, while
  // cursor and playing state stay separate.
  EXPECT_EQ(sd8FakeDataOf(copy.buffer), sd8FakeDataOf(base.buffer));

  // Positions are in bytes, so 4 is the start of the third frame.
  EXPECT_EQ(snd8SetPosition(&copy, 4), 1);
  EXPECT_EQ(snd8GetPosition(&copy), 4u);
  EXPECT_EQ(snd8SetPosition(&copy, 9), 0);  // beyond the size
  // A held buffer counts as active although it is silent. Play then clears the hold and records
  // the loop in the same flags.
  copy.flags |= SND8_HOLD;
  EXPECT_EQ(snd8IsActive(&copy), 1);
  EXPECT_EQ(snd8Play(&copy, SND8_PLAY_LOOP | SND8_PLAY_FROM_START), 1);
  EXPECT_EQ(copy.flags & (SND8_HOLD | SND8_LOOPING), SND8_LOOPING);
  EXPECT_EQ(snd8GetPosition(&copy), 0u);
  EXPECT_EQ(snd8IsPlaying(&copy), 1);
  EXPECT_TRUE(state(copy).looping);
  EXPECT_EQ(snd8IsPlaying(&base), 0);

  // Played once, the buffer stops at its end (4 frames of 22050 Hz last < 1 ms).
  EXPECT_EQ(snd8Play(&base, 0), 1);
  // Four frames last about 0.18 ms, so one millisecond ends the single pass of base while the
  // looping copy goes on.
  sd8FakeAdvance(system, 1);
  EXPECT_EQ(snd8IsPlaying(&base), 0);
  EXPECT_EQ(snd8IsPlaying(&copy), 1);

  EXPECT_EQ(snd8Stop(&copy), 1);
  EXPECT_EQ(copy.flags & SND8_LOOPING, 0u);
  EXPECT_EQ(snd8IsActive(&copy), 0);
  snd8Release(&copy);
  snd8Release(&base);
  EXPECT_EQ(base.buffer, nullptr);
}

TEST_F(Snd8Test, ThreeDSettingsWaitForTheCommitUnlessImmediate) {
  ASSERT_EQ(open(), SND8_OPEN_OK);
  snd8BUFFER b = make(1);
  r3dV where{3, 4, 5}, speed{1, 0, 0};
  // The last argument decides the timing: 0 leaves the values pending on the device, 1 applies
  // them at once.
  EXPECT_EQ(snd8Buffer3DSetPosition(&b, &where, &speed, 0), 1);
  EXPECT_EQ(state(b).pending.position.x, 3.0f);
  EXPECT_EQ(state(b).applied.position.x, 0.0f);
  // An immediate call applies its own setting only and does not flush the position that is still
  // waiting.
  EXPECT_EQ(snd8Buffer3DSetMode(&b, 0, 1), 1);
  EXPECT_EQ(state(b).applied.mode, SD8_3D_DISABLE);
  EXPECT_EQ(state(b).applied.position.x, 0.0f);  // still deferred

  r3dV at{10, 0, 0}, front{0, 0, 1}, top{0, 1, 0};
  EXPECT_EQ(snd8SetListener(&at, &front, &top, nullptr, 0), 1);
  EXPECT_EQ(sd8FakeListenerOf(system)->applied.position.x, 0.0f);
  // One commit applies what is pending on the buffer and on the listener together, so they move in
  // the same step.
  EXPECT_EQ(snd8CommitDeferred(), 1);
  EXPECT_EQ(state(b).applied.position.x, 3.0f);
  EXPECT_EQ(state(b).applied.velocity.x, 1.0f);
  EXPECT_EQ(sd8FakeListenerOf(system)->applied.position.x, 10.0f);

  // A NaN anywhere refuses the listener whole.
  r3dV bad{0, std::numeric_limits<float>::quiet_NaN(), 0};
  // Cleared so that an empty log proves that not even the valid position and front were sent, and
  // so that the distance checks below see only their own calls.
  sd8FakeLog(system)->clear();
  EXPECT_EQ(snd8SetListener(&at, &front, &bad, nullptr, 1), 0);
  EXPECT_TRUE(sd8FakeLog(system)->empty());

  // A minimum of 0 sends only the maximum; bad pairs send nothing.
  EXPECT_EQ(snd8Buffer3DSetDistances(&b, 0.0f, 50.0f, 1), 1);
  EXPECT_FALSE(logged("SetMinDistance"));
  EXPECT_TRUE(logged("SetMaxDistance 50 0"));
  EXPECT_EQ(snd8Buffer3DSetDistances(&b, 2.0f, 80.0f, 1), 1);
  EXPECT_EQ(state(b).applied.minDistance, 2.0f);
  EXPECT_EQ(state(b).applied.maxDistance, 80.0f);
  // The minimum may not exceed the maximum, nor be negative.
  EXPECT_EQ(snd8Buffer3DSetDistances(&b, 5.0f, 4.0f, 1), 0);
  EXPECT_EQ(snd8Buffer3DSetDistances(&b, -1.0f, 4.0f, 1), 0);

  // Angles are cut to whole degrees. The outside volume maps linearly onto hundredths of a
  // decibel, (0.5 - 1) x 10000 = -5000, so 0.5 means 50 dB down and not half the amplitude.
  EXPECT_EQ(snd8Buffer3DSetCone(&b, 90.7f, 180.2f, 0.5f, 1), 1);
  EXPECT_EQ(state(b).applied.coneInside, 90u);
  EXPECT_EQ(state(b).applied.coneOutside, 180u);
  EXPECT_EQ(state(b).applied.coneOutsideVolume, -5000);
  // A null orientation is not an error: a default whose x is 1 is sent.
  EXPECT_EQ(snd8Buffer3DSetConeOrientation(&b, nullptr, 1), 1);
  EXPECT_EQ(state(b).applied.coneOrientation.x, 1.0f);
  snd8Release(&b);

  // Opened without 3D, no 3D call goes through.
  snd8Close();
  ASSERT_EQ(open(0, 0), SND8_OPEN_OK);
  // Creating the buffer with 3D asked for still succeeds; it is the 3D calls afterwards that
  // answer 0.
  snd8BUFFER c = make(1);
  EXPECT_EQ(snd8Buffer3DSetMode(&c, 1, 1), 0);
  EXPECT_EQ(snd8SetRolloff(1.0f), 0);
  EXPECT_EQ(snd8CommitDeferred(), 0);
  snd8Release(&c);
}

TEST_F(Snd8Test, ReverbChangesOnAStoppedBufferOnly) {
  ASSERT_EQ(open(), SND8_OPEN_OK);
  snd8BUFFER b = make(1, 1);
  snd8REVERB corridor{1, 14};
  ASSERT_EQ(snd8Play(&b, SND8_PLAY_LOOP), 1);
  // A playing buffer is left as it is and the answer is NOTHING rather than FAILED, so a caller
  // can try again after stopping it.
  EXPECT_EQ(snd8SetReverb(&b, &corridor), SND8_REVERB_NOTHING);
  EXPECT_EQ(state(b).reverb, SD8_REVERB_NONE);
  snd8Stop(&b);
  EXPECT_EQ(snd8SetReverb(&b, &corridor), SND8_REVERB_CHANGED);
  EXPECT_EQ(state(b).reverb, 14);
  EXPECT_EQ(snd8SetReverb(&b, &corridor), SND8_REVERB_NOTHING);  // already there
  // A first field of 0 changes nothing, whatever the preset: the null on the next call still finds
  // a reverb to take off.
  snd8REVERB off{0, 14};
  EXPECT_EQ(snd8SetReverb(&b, &off), SND8_REVERB_NOTHING);
  EXPECT_EQ(snd8SetReverb(&b, nullptr), SND8_REVERB_CHANGED);
  EXPECT_EQ(state(b).reverb, SD8_REVERB_NONE);
  EXPECT_EQ(snd8SetReverb(&b, nullptr), SND8_REVERB_NOTHING);
  // Presets count from 0, so the number of presets is itself the first index out of range.
  snd8REVERB beyond{1, SND8_REVERB_PRESETS};
  EXPECT_EQ(snd8SetReverb(&b, &beyond), SND8_REVERB_FAILED);

  // A buffer without effect control takes none.
  snd8BUFFER plain = make(1, 0);
  EXPECT_EQ(snd8SetReverb(&plain, &corridor), SND8_REVERB_FAILED);
  snd8Release(&plain);

  // Release takes the reverb off first.
  EXPECT_EQ(snd8SetReverb(&b, &corridor), SND8_REVERB_CHANGED);
  snd8Release(&b);
  EXPECT_TRUE(logged("SetReverb -1"));
}

TEST_F(Snd8Test, ClosedLayerAnswersNothing) {
  snd8BUFFER b;
  r3dV v{0, 0, 0};
  // The failed create leaves a null device buffer in the handle, and the calls below, the release
  // included, must cope with that.
  EXPECT_EQ(snd8Create(&b, &kMono16, 100, 0, 0, 0), 0);
  EXPECT_EQ(b.buffer, nullptr);
  EXPECT_EQ(snd8Play(&b, 0), 0);
  EXPECT_EQ(snd8IsPlaying(&b), 0);
  EXPECT_EQ(snd8GetFreeHwBuffers(), 0);
  EXPECT_EQ(snd8SetListener(&v, &v, &v, nullptr, 1), 0);
  EXPECT_EQ(snd8CommitDeferred(), 0);
  snd8Release(&b);
  // The system is chosen only while closed.
  ASSERT_EQ(open(), SND8_OPEN_OK);
  EXPECT_EQ(snd8UseSystem(nullptr), 0);
}

}  // namespace

namespace {

// The layer on the machine's output (OpenAL Soft's null back end in the
// tests): the driver the list proposes opens, and a buffer plays on it.
TEST(Snd8OutputTest, TheProposedDriverOpens) {
  // With no system given the layer uses the machine's real output. This is accepted only because
  // the fixture's tests leave the layer closed.
  ASSERT_EQ(snd8UseSystem(nullptr), 1);
  snd8DRIVER drivers[8];
  int32_t def = -1;
  int32_t count = snd8EnumDrivers(drivers, 8, &def);
  ASSERT_GE(count, 1);
  // Both bounds are asserted, not merely expected, because def indexes the array below.
  ASSERT_GE(def, 0);
  ASSERT_LT(def, count);
  EXPECT_EQ(drivers[0].noGuid, 1);
  ASSERT_EQ(snd8Open(&drivers[def], 1.0f, 1, 1), SND8_OPEN_OK);
  snd8BUFFER b;
  // 2205 samples of 2 bytes fill the 4410-byte buffer exactly.
  std::vector<int16_t> silence(2205);
  ASSERT_EQ(snd8Create(&b, &kMono16, 4410, 1, 1, 1), 1);
  EXPECT_EQ(snd8Write(&b, silence.data(), 0, 4410), 1);
  // Looped, so that the buffer is still playing at the next check however slowly the test runs.
  EXPECT_EQ(snd8Play(&b, SND8_PLAY_LOOP), 1);
  EXPECT_EQ(snd8IsPlaying(&b), 1);
  snd8Release(&b);
  snd8Close();
  snd8UseSystem(nullptr);
}

}  // namespace
