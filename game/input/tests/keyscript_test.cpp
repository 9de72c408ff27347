// The key script of -keys read into steps: keys by name in any case, waits
// in seconds, frames to save; a word of no step, a wait out of its range, an
// empty or too long file name or too many steps refuse the script with the
// word or the count named.
#include "game/input/gm_input.h"

#include "platform/input8/input8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& word, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += word;
  return out;
}

}  // namespace

TEST(KeyScript, WordsBecomeStepsInOrder) {
  std::vector<gmKEYSTEP> steps;
  std::string error;
  ASSERT_TRUE(gmReadKeyScript("  3 shot=build/menu.png\tTAB tab Enter 0.5 esc space back up down left right ",
                              &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 13u);
  EXPECT_EQ(steps[0].kind, GM_KEYSTEP_WAIT);
  EXPECT_FLOAT_EQ(steps[0].seconds, 3.0f);
  EXPECT_EQ(steps[1].kind, GM_KEYSTEP_SHOT);
  EXPECT_EQ(steps[1].file, "build/menu.png");
  const int32_t keys[] = {INP8_SC_TAB,    INP8_SC_TAB,   INP8_SC_RETURN, 0,
                          INP8_SC_ESCAPE, INP8_SC_SPACE, INP8_SC_BACK,   INP8_SC_UP,
                          INP8_SC_DOWN,   INP8_SC_LEFT,  INP8_SC_RIGHT};
  for (size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE(i);
    const gmKEYSTEP& s = steps[i + 2];
    if (keys[i] == 0) {
      EXPECT_EQ(s.kind, GM_KEYSTEP_WAIT);
      EXPECT_FLOAT_EQ(s.seconds, 0.5f);
    } else {
      EXPECT_EQ(s.kind, GM_KEYSTEP_KEY);
      EXPECT_EQ(s.scan, keys[i]);
    }
  }
  // F7 and single letters (any case); a letter is typed on the window too.
  steps.clear();
  ASSERT_TRUE(gmReadKeyScript("f7 I f Q m", &steps, &error)) << error;
  const struct {
    int32_t scan;
    char typed;
  } letters[] = {{INP8_SC_F7, 0}, {INP8_SC_I, 'i'}, {INP8_SC_F, 'f'}, {INP8_SC_Q, 'q'}, {INP8_SC_M, 'm'}};
  ASSERT_EQ(steps.size(), std::size(letters));
  for (size_t i = 0; i < std::size(letters); ++i) {
    EXPECT_EQ(steps[i].kind, GM_KEYSTEP_KEY) << i;
    EXPECT_EQ(steps[i].scan, letters[i].scan) << i;
    EXPECT_EQ(steps[i].typed, letters[i].typed) << i;
  }
  steps.clear();
  EXPECT_TRUE(gmReadKeyScript("", &steps, &error));
  EXPECT_TRUE(steps.empty());
}

TEST(KeyScript, ABadWordOrTooManyStepsRefuseTheScript) {
  const struct {
    std::string text;
    const char* named;  // in the error
  } cases[] = {
      {"tab fly enter", "\"fly\""},
      {"!", "\"!\""},
      {"0", "\"0\""},
      {"1e-50", "\"1e-50\""},  // 0 once kept as a float
      {"-1", "\"-1\""},
      {"600.5", "\"600.5\""},
      {"nan", "\"nan\""},
      {"2s", "\"2s\""},
      {"shot=", "\"shot=\""},
      {"shot=" + std::string(GM_KEYS_FILE_MAX, 'a'), "is no key name"},
      {"SHOT=a.png", "\"SHOT=a.png\""},
      {repeated("tab ", GM_KEYS_STEPS_MAX + 1), "more than 256 steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::vector<gmKEYSTEP> steps;
    std::string error;
    EXPECT_FALSE(gmReadKeyScript(c.text.c_str(), &steps, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  // The limits themselves are taken.
  std::vector<gmKEYSTEP> steps;
  std::string error;
  EXPECT_TRUE(gmReadKeyScript(repeated("600 ", GM_KEYS_STEPS_MAX).c_str(), &steps, &error)) << error;
  EXPECT_EQ(steps.size(), GM_KEYS_STEPS_MAX);
  steps.clear();
  EXPECT_TRUE(gmReadKeyScript(("shot=" + std::string(GM_KEYS_FILE_MAX - 1, 'a')).c_str(), &steps, &error))
      << error;
}
