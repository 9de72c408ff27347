// Language strings used as formats: the signature a format asks for, the
// check of the formats table's rows when a language table (built here)
// becomes current, and the formatting that takes a string only when it
// passed; names go in through "%s" whatever they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "game/gm_tables.h"
#include "testing/framework.h"
#include "tools/strtab_writer.h"
#include "ui/texts/ui_texts.h"

namespace {

using drovak::testing::Channels;
using drovak::testing::Parts;

// Two rows of the formats table: a finished car (its name) and a car's new
// lap (its name, the lap's ordinal); an id with no row.
constexpr int32_t kName = DROVAK_TEXT_CAR_FINISHED;  // "s"
constexpr int32_t kLap = DROVAK_TEXT_CAR_LAP;        // "ss"
constexpr int32_t kNoRow = DROVAK_TEXT_SPLIT_NAME;

TEST(FormatSignature, TheConversionsAFormatAsksFor) {
  const struct {
    const char* format;
    const char* signature;  // null: refused
  } cases[] = {
      {"%s has finished", "s"},
      {"%s starts the %s lap", "ss"},
      {"no arguments", ""},
      {"100%% sure, %d%%", "d"},
      {"%-5d|%+.2f|%05i|% d|%#g|%E", "dfddff"},
      {"%.3s %10.4s %999d %.999f", "ssdf"},
      {"%d%d%d%d%d%d%d%d", "dddddddd"},
      {"%d%d%d%d%d%d%d%d%d", nullptr},  // more than the signature holds
      {"%1000d", nullptr},
      {"%.1000f", nullptr},
      {"%n", nullptr},
      {"%s%n", nullptr},
      {"%p", nullptr},
      {"%*d", nullptr},
      {"%.*f", nullptr},
      {"%1$s", nullptr},
      {"%ld", nullptr},
      {"%lf", nullptr},
      {"%hhd", nullptr},
      {"%zu", nullptr},
      {"%u", nullptr},
      {"%x", nullptr},
      {"%c", nullptr},
      {"%q", nullptr},
      {"50%", nullptr},
      {"%", nullptr},
      {"%-", nullptr},
  };
  for (const auto& c : cases) {
    char signature[UI_FORMAT_ARGS_MAX + 1];
    std::memset(signature, 'x', sizeof signature);
    const int32_t ok = gmrFormatSignature(c.format, signature, sizeof signature);
    EXPECT_EQ(ok, c.signature ? 1 : 0) << c.format;
    if (c.signature && ok) {
      EXPECT_STREQ(signature, c.signature) << c.format;
    }
  }
  char small[2];
  EXPECT_EQ(gmrFormatSignature("%s%s", small, sizeof small), 1);
  EXPECT_STREQ(small, "s");
  EXPECT_EQ(gmrFormatSignature(nullptr, small, sizeof small), 0);
  EXPECT_EQ(gmrFormatSignature("%s", nullptr, 4), 0);
}

class Formats : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        framework.start({.title = "ui formats test", .parts = Parts::kFramework, .reports = Channels::kErrors}))
        << framework.failure();
  }
  void TearDown() override {
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    for (vekSTRTABLE* t : tables) vekFreeTable(t);
    gmInstallUI(nullptr);
    framework.stop();
  }
  vekSTRTABLE* makeTable(const std::vector<StrTabEntry>& entries) {
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    vekSTRTABLE* t = _vekLoadTableMemory(bytes.data(), bytes.size());
    if (t) tables.push_back(t);
    return t;
  }
  size_t errorsAbout(int32_t id) const {
    size_t n = 0;
    for (const std::string& e : framework.reports.errors)
      if (e.find("string " + std::to_string(id)) != std::string::npos) ++n;
    return n;
  }

  drovak::testing::Framework framework;
  std::vector<vekSTRTABLE*> tables;
};

// The lap's string as a translation may have it, formatted with ("Rusty",
// "2nd"): only a string that takes exactly two texts is used as a format.
TEST_F(Formats, ALapStringIsAFormatOnlyWhenItTakesTheRowsArguments) {
  const struct {
    const char* text;
    const char* shown;  // null: the text as it is, logged at the check
  } cases[] = {
      {"%s starts the %s lap", "Rusty starts the 2nd lap"},
      {"%s: 100%% of the %s lap", "Rusty: 100% of the 2nd lap"},
      {"[%-7s|%.2s]", "[Rusty  |2n]"},
      {"no arguments at all", nullptr},
      {"%s alone", nullptr},                  // fewer conversions than the row
      {"%s starts the %s lap %s", nullptr},   // an extra conversion
      {"%s starts lap %d", nullptr},          // a number where a text comes
      {"%s starts the %s lap%n", nullptr},    // writes through an argument
      {"%s starts the %1000s lap", nullptr},  // a width beyond three digits
      {"%s starts the %ls lap", nullptr},     // a length modifier
  };
  for (const auto& c : cases) {
    framework.reports.clear();
    vekSTRTABLE* table = makeTable({{uint32_t(kLap), 0, c.text}});
    ASSERT_NE(table, nullptr);
    vekCurTable = table;
    EXPECT_EQ(gmrCheckFormats(table), c.shown ? 0 : 1) << c.text;
    EXPECT_EQ(errorsAbout(kLap), c.shown ? 0u : 1u) << c.text;
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(gmrFormatText(text, sizeof text, kLap, "%s%s", "Rusty", "2nd"), text);
    EXPECT_STREQ(text, c.shown ? c.shown : c.text);
    EXPECT_EQ(errorsAbout(kLap), c.shown ? 0u : 1u) << "logged once: " << c.text;
  }
}

// A name is an argument, never a format: conversions in it are printed.
TEST_F(Formats, ANameHoldingConversionsIsPrintedAsItIs) {
  vekCurTable = makeTable({{uint32_t(kName), 0, "%s has finished"}, {uint32_t(kLap), 0, "%s starts the %s lap"}});
  ASSERT_NE(vekCurTable, nullptr);
  EXPECT_EQ(gmrCheckFormats(vekCurTable), 0);
  char text[64];
  EXPECT_STREQ(gmrFormatText(text, sizeof text, kName, "%s", "%n%s%d"), "%n%s%d has finished");
  EXPECT_STREQ(gmrFormatText(text, sizeof text, kLap, "%s%s", "%s", "%n"), "%s starts the %n lap");
  // Cut to the buffer and terminated.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_STREQ(gmrFormatText(small, 6, kName, "%s", "Rusty"), "Rusty");
  EXPECT_EQ(small[6], 'x');
  EXPECT_EQ(gmrFormatText(nullptr, 8, kName, "%s", "Rusty"), nullptr);
  EXPECT_TRUE(framework.reports.errors.empty());
}

// An id without a row, and a caller whose arguments differ from the row,
// get the string as it is, logged once each; a row's string the table
// lacks reads as an empty text and is not an error.
TEST_F(Formats, NoRowOrOtherArgumentsShowTheStringAsItIs) {
  vekCurTable = makeTable({{uint32_t(kNoRow), 0, "Player %d"}, {uint32_t(kLap), 0, "%s starts the %s lap"}});
  ASSERT_NE(vekCurTable, nullptr);
  EXPECT_EQ(gmrCheckFormats(vekCurTable), 0);
  EXPECT_TRUE(framework.reports.errors.empty());
  char text[64];
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(gmrFormatText(text, sizeof text, kNoRow, "%d", 1), "Player %d");
    EXPECT_STREQ(gmrFormatText(text, sizeof text, kLap, "%s%d", "Rusty", 2), "%s starts the %s lap");
  }
  EXPECT_EQ(errorsAbout(kNoRow), 1u);
  EXPECT_EQ(errorsAbout(kLap), 1u);
  std::strcpy(text, "old");
  EXPECT_STREQ(gmrFormatText(text, sizeof text, kName, "%s", "Rusty"), "");
  EXPECT_EQ(errorsAbout(kName), 0u);
  vekCurTable = nullptr;
  std::strcpy(text, "old");
  EXPECT_STREQ(gmrFormatText(text, sizeof text, kLap, "%s%s", "Rusty", "2nd"), "");
}

// Through the game's hook: each table that becomes current is checked, so a
// reloaded language with a broken string is caught, and a fixed one trusted again.
TEST_F(Formats, EveryLanguageTheGameLoadsIsCheckedAgain) {
  uiTextsInstall();
  vekSTRTABLE* good = makeTable({{uint32_t(kName), 0, "%s has finished"}});
  vekSTRTABLE* bad = makeTable({{uint32_t(kName), 0, "%d has finished"}});
  ASSERT_TRUE(good && bad);
  char text[64];
  const struct {
    vekSTRTABLE* table;
    const char* shown;
    size_t errors;
  } loads[] = {{good, "Rusty has finished", 0}, {bad, "%d has finished", 1}, {good, "Rusty has finished", 1}};
  for (const auto& l : loads) {
    vekCurTable = l.table;
    gmUI().languageChanged(l.table);
    EXPECT_EQ(errorsAbout(kName), l.errors);
    EXPECT_STREQ(gmrFormatText(text, sizeof text, kName, "%s", "Rusty"), l.shown);
  }
  gmUI().languageChanged(nullptr);
  vekCurTable = nullptr;
  EXPECT_STREQ(gmrFormatText(text, sizeof text, kName, "%s", "Rusty"), "");
}

}  // namespace
