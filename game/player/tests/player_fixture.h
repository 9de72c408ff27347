// Shared fixture of the profile and face tests: the framework, data I/O,
// scripts, path table and texture manager started in-process; a scratch
// folder with a profile folder and a faces folder in the path table; a
// language table with the profile texts; "championship.ini" with the start
// values; the reports of the data I/O channels collected.
#pragma once

#include "game/gm_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config_testface.h"
#include "game/level/gm_level_testface.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "platform/win/winbox.h"
#include "testing/facepicture.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace profiles {

namespace fs = std::filesystem;

// Car 1 is the profile's from the start; car 2 costs all the starting cash;
// car 3 has no price (not for sale). Track 1 is open by the script, track 2
// from a score of 500.
constexpr int32_t DEFAULT_CASH = 1500;
constexpr int32_t CAR2_PRICE = DEFAULT_CASH;
constexpr int32_t BOOST1_PRICES[3] = {100, 200, 300};  // car 1, levels 1..3
constexpr int32_t RESONATOR1_PRICE = 150;              // car 1, level 1
constexpr int32_t TIRES1_PRICE = 50;                   // car 1, level 1
constexpr int32_t TRACK1_TARIFF = 100;
constexpr int32_t TRACK1_PRIZES[3] = {1000, 500, 250};
inline const char* const TRACK1_MAP = "Sandpit";  // the map name of track 1 (index 0)
inline const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = " + std::to_string(DEFAULT_CASH) + "\nEnd\n" +
    "Section Keys \"Car1\"\n  IsEnabled = 1\nEnd\n" +
    "Section Keys \"Car2\"\n  IsEnabled = 0\n  AccessCash = " + std::to_string(CAR2_PRICE) + "\nEnd\n" +
    "Section Keys \"Boost-Car1\"\n  Level1 = " + std::to_string(BOOST1_PRICES[0]) +
    "\n  Level2 = " + std::to_string(BOOST1_PRICES[1]) + "\n  Level3 = " + std::to_string(BOOST1_PRICES[2]) +
    "\nEnd\n" + "Section Keys \"Resonator-Car1\"\n  Level1 = " + std::to_string(RESONATOR1_PRICE) + "\nEnd\n" +
    "Section Keys \"Tires-Car1\"\n  Level1 = " + std::to_string(TIRES1_PRICE) + "\nEnd\n" +
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\n  RaceTariff = " + std::to_string(TRACK1_TARIFF) +
    "\n  Place1 = " + std::to_string(TRACK1_PRIZES[0]) + "\n  Place2 = " + std::to_string(TRACK1_PRIZES[1]) +
    "\n  Place3 = " + std::to_string(TRACK1_PRIZES[2]) + "\nEnd\n" +
    "Section Keys \"Track2\"\n  AccessCash = 500\nEnd\n" + "Section Keys \"Track10\"\n  AccessCash = 100\nEnd\n";

// A face picture of the face size: RGB888, every byte `value`.
inline pxaPICTURE* makeFace(uint8_t value) { return drovak::testing::facePicture(value); }

class ProfileWorld : public ::testing::Test {
 protected:
  std::string dir_, players_, faces_;
  vekSTRTABLE* table_ = nullptr;
  drovak::testing::Framework framework;
  std::vector<std::string>& reports_ = framework.reports.all;  // warnings and errors, in order

  void SetUp() override {
    winSetHeadless(1);
    using drovak::testing::Channels;
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kScripts,
                                 .reports = Channels::kTioWarnings | Channels::kErrors}))
        << framework.failure();
    ASSERT_EQ(gmPathInit(), 1);
    ASSERT_EQ(txmInit(nullptr, 100), 1);
    _gmcResetOptions();
    _gmResetWorld();
    reports_.clear();
    std::vector<StrTabEntry> texts = {{DROVAK_TEXT_DEFAULT_PLAYER, 0, "Player"},
                                      {DROVAK_TEXT_TRACK_MAP, 0, TRACK1_MAP}};
    for (uint32_t i = 0; i < 10; ++i) texts.push_back({40550 + i, 0, "Rank " + std::to_string(i)});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x10000, "English", 7, 3, texts);
    table_ = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_NE(table_, nullptr);
    vekCurTable = table_;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = drovak::testing::scratchDir(std::string("profiles/") + test->test_suite_name() + "." + test->name());
    fs::remove_all(dir_);
    players_ = dir_ + "/players";
    faces_ = dir_ + "/faces";
    fs::create_directories(players_);
    fs::create_directories(faces_);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, players_.c_str(), 0, 0), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_FACES, faces_.c_str(), 0, 0), 1);
    scrpSCRIPT* script =
        scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, kChampionship.c_str(), static_cast<int32_t>(kChampionship.size()));
    ASSERT_NE(script, nullptr);
    gmcAddScript(script, 0);
  }

  void TearDown() override {
    gmPlayerFreeAll();
    gmFaceReset();
    txmTerm();
    gmcTermScripts();
    gmPathTerm();
    vekCurTable = nullptr;
    vekFreeTable(table_);
    _gmcResetOptions();
    framework.stop();
  }

  // Whether a warning or error, of those kept in order, contains the text.
  bool reported(const std::string& text) const {
    for (const std::string& line : reports_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // A TGA face file of the given size in the faces folder, every pixel of
  // the grey level.
  void writeFace(const std::string& name, int32_t width, int32_t height, float grey) {
    imIMAGE* image = imCreateImage(width, height);
    ASSERT_NE(image, nullptr);
    pxaApplyImgFormat(&image->format, PXA_FMT_RGB888);
    const imPIXEL pixel{grey, grey, grey, 1.0f, 0};
    imFill(image, &pixel);
    EXPECT_EQ(tgaWriteImage(image, (faces_ + "/" + name).c_str()), 1);
    imDestroyImage(image);
  }
};

}  // namespace profiles
