// The interface's shared texts: the time styles, the car and upgrade texts
// (ids worked out from the id rules of the language files, not read from the
// code), the prices and resale values, and the skins' textures; against a
// language table, a championship script and texture slots made here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "testing/framework.h"
#include "tools/strtab_writer.h"
#include "ui/texts/ui_texts.h"

namespace {

// Every text of the table reads "#<id>", so a text names the id it came from.
std::string idText(int32_t id) { return "#" + std::to_string(id); }

// The ids of the language files' car and upgrade texts.
constexpr int32_t FIRST_ID = 40100, LAST_ID = 40222;
// Indexed by upgrade kind: boost, resonator, tires. These ids lie beyond LAST_ID, so SetUp adds
// them to the table in a loop of their own.
constexpr int32_t NO_UPGRADE[3] = {41800, 41801, 41802};
// Car texts come four to a type from 40100 (name, second name, description, second description),
// so type 1's description is 40100 + 4 * 1 + 2 = 40106.
constexpr int32_t LEFT_OUT = 40106;  // type 1's description: missing from the table

// Sections are numbered from 1, types from 0, so "Car1" is type 0. The gaps and values are chosen
// for the price tests: Car3 has no AccessCash, each upgrade kind has a section for one car only,
// Car2's price leaves 32 bits once multiplied by 90, and a negative level price shows which way
// the resale rounds.
const char* const kChampionship =
    "Section Keys \"Car1\"\n  AccessCash = 1999\nEnd\n"
    "Section Keys \"Car2\"\n  AccessCash = 2000000000\nEnd\n"
    "Section Keys \"Car3\"\n  IsEnabled = 0\nEnd\n"
    "Section Keys \"Boost-Car1\"\n  Level1 = 100\n  Level2 = 250\n  Level3 = -1999\nEnd\n"
    "Section Keys \"Resonator-Car2\"\n  Level1 = 300\n  Level2 = 301\n  Level3 = 1001\nEnd\n"
    "Section Keys \"Tires-Car3\"\n  Level1 = 11\n  Level2 = 22\n  Level3 = 33\nEnd\n";

// Gives each test a current language table, the championship script and a running texture manager.
// The text functions read the global vekCurTable and the game's script list rather than taking
// them as arguments, so both must be in place before a test body runs.
class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "ui texts test",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kScripts,
                                 .reports = drovak::testing::Channels::kErrors}))
        << framework.failure();
    std::vector<StrTabEntry> entries;
    // Skipping LEFT_OUT leaves one hole inside the range, so a test can tell a text the table
    // lacks from a wrong id, which would read as another "#<id>".
    for (int32_t id = FIRST_ID; id <= LAST_ID; ++id)
      if (id != LEFT_OUT) entries.push_back({uint32_t(id), 0, idText(id)});
    for (int32_t id : NO_UPGRADE) entries.push_back({uint32_t(id), 0, idText(id)});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_NE(table, nullptr);
    // copyString looks ids up in this global, so loading the table is not enough for the car and
    // upgrade texts to find it.
    vekCurTable = table;
    scrpSCRIPT* script =
        scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, kChampionship, static_cast<int32_t>(std::strlen(kChampionship)));
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(gmcAddScript(script, 0), 1);
    ASSERT_EQ(txmInit(nullptr, 16), 1);
  }
  // Undoes SetUp in reverse order, with the framework stopped last. The global table pointer is
  // cleared as well, so that it does not outlive the table it pointed to.
  void TearDown() override {
    txmTerm();
    gmcTermScripts();
    vekFreeTable(table);
    vekCurTable = nullptr;
    framework.stop();
  }

  drovak::testing::Framework framework;
  vekSTRTABLE* table = nullptr;
};

// ---- times -------------------------------------------------------------------

// 3725.5 s is 1 h 2 min 5.5 s; 45000 s is 12:30, 47100 s 13:05, 90300 s
// 25:05 (1:05 the next day).
TEST(TimeText, EveryStyleAndTheTimesItRefuses) {
  // The fractions used for exact hundredths, .25 and .5, have exact binary forms, so the expected
  // digits do not hang on float rounding. The minute styles run past 59 (62:05), while the hour
  // styles carry into hours (1:02:05). 59.99 s shows as 0:59 because the fraction is dropped, not
  // rounded up. Negative, non-finite and too large times, and unknown styles, must give an empty
  // text.
  const struct {
    float time;
    int32_t style;
    const char* text;
  } cases[] = {
      {65.25f, UI_TIME_LAP, "1:05.25"},
      {3725.5f, UI_TIME_LAP, "62:05.50"},
      {3725.5f, UI_TIME_MINUTES, "62:05"},
      {59.99f, UI_TIME_MINUTES, "0:59"},
      {3725.5f, UI_TIME_HOURS, "1:02"},
      {3725.5f, UI_TIME_FULL, "1:02:05"},
      {45000.0f, UI_TIME_CLOCK, "12:30 AM"},
      {47100.0f, UI_TIME_CLOCK, "1:05 PM"},
      {1800.0f, UI_TIME_CLOCK, "0:30 AM"},
      {90300.0f, UI_TIME_CLOCK, "1:05 AM"},
      {47100.0f, UI_TIME_HOURS, "13:05"},
      {0.0f, UI_TIME_LAP, "0:00.00"},
      {-0.01f, UI_TIME_LAP, ""},
      {-65.25f, UI_TIME_FULL, ""},
      {65.25f, 5, ""},
      {65.25f, -1, ""},
      {std::numeric_limits<float>::quiet_NaN(), UI_TIME_LAP, ""},
      {std::numeric_limits<float>::infinity(), UI_TIME_HOURS, ""},
      {3600.0f * 40000.0f, UI_TIME_HOURS, ""},  // beyond the 16-bit hours
  };
  for (const auto& c : cases) {
    char text[32];
    // The filler makes the terminator count: a refused time passes only if the call itself writes
    // the empty text.
    std::memset(text, 'x', sizeof text);
    // The buffer comes back for refused times too, so the return value does not tell a caller
    // whether the time was accepted.
    EXPECT_EQ(gmrTimeToText(c.time, text, sizeof text, c.style), text);
    EXPECT_STREQ(text, c.text) << c.time << " style " << c.style;
  }
  EXPECT_EQ(gmrTimeToText(65.25f, nullptr, 32, UI_TIME_LAP), nullptr);
}

TEST(TimeText, ASmallBufferGetsTheTextCutAndTerminated) {
  char text[8];
  std::memset(text, 'x', sizeof text);
  // A size of 4 leaves room for three characters and the terminator, so "1:05.25" becomes "1:0".
  EXPECT_EQ(gmrTimeToText(65.25f, text, 4, UI_TIME_LAP), text);
  EXPECT_STREQ(text, "1:0");
  EXPECT_EQ(text[4], 'x');  // nothing written past the size
  std::memset(text, 'x', sizeof text);
  // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched.
  gmrTimeToText(65.25f, text, 0, UI_TIME_LAP);
  EXPECT_EQ(text[0], 'x');
}

// The cockpit's two clock styles over many times and every buffer size:
// the parts printed with the C formatter's patterns, cut the same way.
TEST(TimeText, ClockStylesMatchTheirPatternsAtEverySize) {
  // Several values sit just below a carry (0.99, 59.99, 599.99, 3599.99) or right on one (60,
  // 3600). The last is 32767 whole hours, the most a signed 16-bit hour count holds, and it is
  // exact as a float.
  const float times[] = {0.0f,    0.01f,    0.99f,   9.5f,     59.99f,    60.0f,  61.07f,
                         599.99f, 3599.99f, 3600.0f, 7325.43f, 86399.99f, 1.0e6f, 3600.0f * 32767.0f};
  for (float t : times) {
    gmrTIMEPARTS p{};
    // The expected texts are printed from the split's own parts, so this test checks layout and
    // cutting only. Whether the parts are right is left to SplitGivesEveryPart.
    ASSERT_EQ(gmrTimeSplit(t, &p), 1);
    // Both styles show no hours, so these are folded into the minutes: 7325.43 s splits into 2 h 2
    // min and prints as 122 minutes.
    const int minutes = 60 * p.hours + p.minutes;
    char lap[64], short_[64];
    std::snprintf(lap, sizeof lap, "%i:%02i.%02i", minutes, p.seconds, p.hundredths);
    std::snprintf(short_, sizeof short_, "%i:%02i", minutes, p.seconds);
    // The longest text here, "1966020:00.00", has 13 characters and fits from size 14 on, so sizes
    // up to 20 cover both cut and whole texts. The 24-byte buffer keeps text[size] within bounds
    // for the check of the byte after the end.
    for (int32_t size = 1; size <= 20; ++size) {
      char text[24];
      std::memset(text, 'x', sizeof text);
      gmrTimeToText(t, text, size, UI_TIME_LAP);
      // A buffer of a given size holds size - 1 characters, so size 1 must give an empty text.
      EXPECT_EQ(std::string(text), std::string(lap).substr(0, size_t(size - 1))) << t << " size " << size;
      EXPECT_EQ(text[size], 'x');
      gmrTimeToText(t, text, size, UI_TIME_MINUTES);
      EXPECT_EQ(std::string(text), std::string(short_).substr(0, size_t(size - 1))) << t << " size " << size;
    }
  }
}

TEST(TimeText, SplitGivesEveryPart) {
  gmrTIMEPARTS p{};
  ASSERT_EQ(gmrTimeSplit(3725.5f, &p), 1);
  // The parts are remainders, not totals: 3725.5 s gives 1 hour and 2 minutes, where the lap style
  // would show 62.
  EXPECT_EQ(p.hours, 1);
  EXPECT_EQ(p.minutes, 2);
  EXPECT_EQ(p.seconds, 5);
  EXPECT_EQ(p.hundredths, 50);
  EXPECT_EQ(gmrTimeSplit(-1.0f, &p), 0);
  EXPECT_EQ(gmrTimeSplit(1.0f, nullptr), 0);
}

// ---- car and upgrade texts ---------------------------------------------------------

TEST_F(Texts, CarTextsKeyAndTypeName) {
  char name[UI_CAR_NAME_MAX], second[UI_CAR_NAME_MAX], key[UI_CAR_KEY_MAX], text[UI_CAR_TEXT_MAX],
      text2[UI_CAR_TEXT_MAX];
  // Type 2's texts start at 40100 + 4 * 2 = 40108 and run on through 40111. The key is not a
  // language text: it is built from type + 1 and is also the name of the car's section in the
  // championship script.
  ASSERT_EQ(gmrGetCarTexts(2, {name, sizeof name}, {second, sizeof second}, {key, sizeof key}, {text, sizeof text},
                           {text2, sizeof text2}),
            1);
  EXPECT_STREQ(name, "#40108");
  EXPECT_STREQ(second, "#40109");
  EXPECT_STREQ(key, "Car3");
  EXPECT_STREQ(text, "#40110");
  EXPECT_STREQ(text2, "#40111");
  // A text the table lacks is empty; outputs not wanted are skipped.
  std::strcpy(text, "old");
  ASSERT_EQ(gmrGetCarTexts(1, {name, sizeof name}, {}, {}, {text, sizeof text}, {}), 1);
  EXPECT_STREQ(name, "#40104");
  EXPECT_STREQ(text, "");
  // Type names are a separate run of ids, one per type, which ends with type 2 at 40222.
  ASSERT_EQ(gmrGetCarTypeName(2, {name, sizeof name}), 1);
  EXPECT_STREQ(name, "#40222");
  for (int32_t bad : {-1, 3}) {
    // The old content must go: a refused type empties the buffers it was given, so a caller that
    // ignores the answer does not show the previous car's text.
    std::strcpy(name, "old");
    EXPECT_EQ(gmrGetCarTexts(bad, {name, sizeof name}, {}, {key, sizeof key}, {}, {}), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(gmrGetCarTypeName(bad, {name, sizeof name}), 0);
  }
}

using UpgradeTexts = int32_t (*)(int32_t, int32_t, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF);
// One upgrade kind: its text function and the first ids of its runs. The three functions share a
// signature, so one loop can test them all.
struct Kind {
  UpgradeTexts texts;
  const char* stem;    // of the texture names
  int32_t firstName;   // car type 0, level 1
  int32_t firstShort;  // car type 0, level 1; each type starts three lower
  int32_t none;        // level 0
};
const Kind kKinds[] = {{gmrGetBoostTexts, "upgr_boost", 40112, 40212, 41800},
                       {gmrGetResonatorTexts, "upgr_reson", 40140, 40203, 41801},
                       {gmrGetTiresTexts, "upgr_tires", 40170, 40194, 41802}};

// Names come two ids apart (name, description) in the order type 0 levels
// 1..3, type 1 levels 1..3, type 2; short names count down by type.
TEST_F(Texts, UpgradeTextsOfEveryKindTypeAndLevel) {
  // Gathers the ids over all kinds, so that two runs overlapping by even one id would leave the
  // set smaller than expected.
  std::set<int32_t> ids;
  for (const Kind& k : kKinds)
    for (int32_t type = 0; type < 3; ++type)
      for (int32_t level = 0; level <= 3; ++level) {
        char texture[32], name[UI_CAR_NAME_MAX], shortName[UI_CAR_NAME_MAX], text[UI_CAR_TEXT_MAX];
        // Only the description is filled beforehand, because level 0 has none and must empty the
        // buffer rather than leave it alone.
        std::strcpy(text, "old");
        ASSERT_EQ(k.texts(type, level, {texture, sizeof texture}, {name, sizeof name},
                          {shortName, sizeof shortName}, {text, sizeof text}),
                  1);
        const std::string where =
            std::string(k.stem) + " type " + std::to_string(type) + " level " + std::to_string(level);
        // The level comes first and the type, counted from 1, second: boost level 2 of type 0 is
        // "upgr_boost2_1". Level 0 has a texture name too.
        EXPECT_EQ(texture, k.stem + std::to_string(level) + "_" + std::to_string(type + 1)) << where;
        if (level == 0) {
          // Without an upgrade the long and the short name are the same text, chosen by kind alone
          // and shared by the car types.
          EXPECT_EQ(name, idText(k.none)) << where;
          EXPECT_EQ(shortName, idText(k.none)) << where;
          EXPECT_STREQ(text, "") << where;
          continue;
        }
        // For boost, type 1, level 2 this is 40112 + 2 * (3 + 2 - 1) = 40120, with its description
        // at 40121.
        const int32_t nameId = k.firstName + 2 * (3 * type + level - 1);
        // Types count down but levels count up: boost, type 1, level 2 is 40212 - 3 + 2 - 1 =
        // 40210.
        const int32_t shortId = k.firstShort - 3 * type + level - 1;
        EXPECT_EQ(name, idText(nameId)) << where;
        EXPECT_EQ(text, idText(nameId + 1)) << where;
        EXPECT_EQ(shortName, idText(shortId)) << where;
        ids.insert({nameId, nameId + 1, shortId});
      }
  // 3 kinds x 3 types x 3 levels, three texts each, no id shared.
  EXPECT_EQ(ids.size(), 81u);
  // A few read straight off the language files' list.
  char name[UI_CAR_NAME_MAX], shortName[UI_CAR_NAME_MAX];
  // These literal ids do not pass through the formulas above, so they also check the formulas and
  // the first ids in kKinds.
  gmrGetBoostTexts(1, 2, {}, {name, sizeof name}, {shortName, sizeof shortName}, {});
  EXPECT_STREQ(name, "#40120");
  EXPECT_STREQ(shortName, "#40210");
  gmrGetTiresTexts(2, 3, {}, {name, sizeof name}, {shortName, sizeof shortName}, {});
  EXPECT_STREQ(name, "#40186");
  EXPECT_STREQ(shortName, "#40190");
}

TEST_F(Texts, UpgradeTextsRefuseABadTypeOrLevel) {
  // Each pair has one value just outside its range, with the other valid; types run 0 to 2 and
  // levels 0 to 3.
  const std::pair<int32_t, int32_t> bad[] = {{-1, 1}, {3, 1}, {0, -1}, {0, 4}};
  for (const Kind& k : kKinds)
    for (const auto& [type, level] : bad) {
      char texture[32] = "old", name[UI_CAR_NAME_MAX] = "old";
      EXPECT_EQ(k.texts(type, level, {texture, sizeof texture}, {name, sizeof name}, {}, {}), 0);
      EXPECT_STREQ(texture, "");
      EXPECT_STREQ(name, "");
    }
}

// ---- prices ----------------------------------------------------------------------------

TEST_F(Texts, PricesAndResaleValues) {
  using Price = int32_t (*)(int32_t, int32_t, int32_t*);
  // The index counts priced levels from 0, so index 0 reads "Level1"; level 0 itself has no price.
  // Truncation shows in 301 * 90 / 100 = 270.9, giving 270, and in -1999, where -1799.1 gives
  // -1799 rather than -1800.
  const struct {
    Price price, resale;
    int32_t type, index;
    int32_t value, back;  // the price and 90 % of it, truncated toward zero
  } cases[] = {
      {gmrGetBoostPrice, gmrGetBoostResale, 0, 0, 100, 90},
      {gmrGetBoostPrice, gmrGetBoostResale, 0, 1, 250, 225},
      {gmrGetBoostPrice, gmrGetBoostResale, 0, 2, -1999, -1799},
      {gmrGetResonatorPrice, gmrGetResonatorResale, 1, 0, 300, 270},
      {gmrGetResonatorPrice, gmrGetResonatorResale, 1, 1, 301, 270},
      {gmrGetResonatorPrice, gmrGetResonatorResale, 1, 2, 1001, 900},
      {gmrGetTiresPrice, gmrGetTiresResale, 2, 0, 11, 9},
      {gmrGetTiresPrice, gmrGetTiresResale, 2, 2, 33, 29},
  };
  for (const auto& c : cases) {
    int32_t value = 0, back = 0;
    ASSERT_EQ(c.price(c.type, c.index, &value), 1) << c.type << " " << c.index;
    EXPECT_EQ(value, c.value);
    ASSERT_EQ(c.resale(c.type, c.index, &back), 1);
    EXPECT_EQ(back, c.back);
  }
  int32_t value = 0;
  ASSERT_EQ(gmrGetCarPrice(0, &value), 1);
  EXPECT_EQ(value, 1999);
  ASSERT_EQ(gmrGetCarResale(0, &value), 1);
  EXPECT_EQ(value, 1799);
  ASSERT_EQ(gmrGetCarResale(1, &value), 1);  // 2,000,000,000 x 90 needs 64 bits
  EXPECT_EQ(value, 1800000000);
}

TEST_F(Texts, PricesAnswerZeroForBadArgumentsAndMissingKeys) {
  // The 7 is a marker: a call that answers 0 must leave the output alone, which is checked once
  // after all the refused calls.
  int32_t value = 7;
  EXPECT_EQ(gmrGetCarPrice(2, &value), 0);  // a section without the key
  EXPECT_EQ(gmrGetCarResale(2, &value), 0);
  EXPECT_EQ(gmrGetCarPrice(3, &value), 0);
  EXPECT_EQ(gmrGetCarPrice(-1, &value), 0);
  EXPECT_EQ(gmrGetCarPrice(0, nullptr), 0);
  EXPECT_EQ(gmrGetCarResale(0, nullptr), 0);
  // Only three levels have prices, so index 3 is already out of range although level 3 is valid
  // for the texts.
  EXPECT_EQ(gmrGetBoostPrice(0, 3, &value), 0);
  EXPECT_EQ(gmrGetBoostPrice(0, -1, &value), 0);
  EXPECT_EQ(gmrGetBoostPrice(3, 0, &value), 0);
  EXPECT_EQ(gmrGetBoostPrice(1, 0, &value), 0);  // no "Boost-Car2"
  // The script has no "Tires-Car1" section. A resale value is worked out from the price, so it is
  // missing whenever the price is.
  EXPECT_EQ(gmrGetTiresResale(0, 0, &value), 0);
  EXPECT_EQ(gmrGetResonatorResale(1, 0, nullptr), 0);
  EXPECT_EQ(value, 7);
  // Without the script every price is missing.
  gmcTermScripts();
  EXPECT_EQ(gmrGetCarPrice(0, &value), 0);
  EXPECT_TRUE(framework.reports.error(GM_SCRIPT_CHAMPIONSHIP));
}

// ---- skins ----------------------------------------------------------------------------

TEST_F(Texts, SkinTexturesTypeZeroNeedsOnlyTheFirst) {
  // In each name the first digit is type + 1 and the second skin + 1. The set lacks the second
  // texture of type 2 and the first texture of type 0's skin 1.
  for (const char* name : {"car_askin11", "car_askin21", "car_bskin21", "car_askin31", "car_bskin12"}) {
    txmCREATE create{name, 0, 0};
    ASSERT_NE(txmCreateTexture(&create), nullptr) << name;
  }
  // The answer on success is the number of player levels, 4, whichever skin was asked for. For
  // type 2 the first texture is handed out although the answer is 0, so a caller must go by the
  // answer and not by a non-null pointer.
  const struct {
    int32_t type, skin, answer;
    const char *first, *second;  // null: none
  } cases[] = {
      {0, 0, 4, "car_askin11", nullptr}, {1, 0, 4, "car_askin21", "car_bskin21"},
      {2, 0, 0, "car_askin31", nullptr},  // its second is missing
      {0, 1, 0, nullptr, nullptr},        // car_askin12 is missing (car_bskin12 is no help)
      {0, 4, 0, nullptr, nullptr},       {0, -1, 0, nullptr, nullptr},
      {3, 0, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Both outputs start as a non-null address that is no texture and is never followed, so an
    // expected null passes only if the call stored it.
    txmTEXTURE* first = reinterpret_cast<txmTEXTURE*>(&first);
    txmTEXTURE* second = first;
    EXPECT_EQ(gmrFindSkinTextures(c.type, c.skin, &first, &second), c.answer) << c.type << " " << c.skin;
    EXPECT_EQ(first, c.first ? txmFind(c.first) : nullptr) << c.type << " " << c.skin;
    EXPECT_EQ(second, c.second ? txmFind(c.second) : nullptr) << c.type << " " << c.skin;
  }
  // The outputs are optional: a caller may ask only whether the skin is complete.
  EXPECT_EQ(gmrFindSkinTextures(0, 0, nullptr, nullptr), 4);
}

// ---- the interface table ------------------------------------------------------------------

TEST_F(Texts, InstalledIntoTheGameInterfaceTable) {
  // Type 0 has a single skin texture, so this one is enough for the lookup through the table to
  // succeed.
  txmCREATE create{"car_askin11", 0, 0};
  txmTEXTURE* skin = txmCreateTexture(&create);
  ASSERT_NE(skin, nullptr);
  uiTextsInstall();
  char text[16] = "old";
  // The table's entry takes the style before the buffer, unlike gmrTimeToText, which takes it
  // last. The call therefore goes through a small adapter, and this checks that it reorders the
  // arguments properly.
  gmUI().timeToText(65.25f, UI_TIME_LAP, text, sizeof text);
  EXPECT_STREQ(text, "1:05.25");
  txmTEXTURE *first = nullptr, *second = nullptr;
  EXPECT_NE(gmUI().findSkinTextures(0, 0, &first, &second), 0);
  EXPECT_EQ(first, skin);
  // The fixture's TearDown does not remove the interface table, so the test does it here;
  // otherwise the installed calls would stay in place for later tests in the same process.
  gmInstallUI(nullptr);
}

}  // namespace
