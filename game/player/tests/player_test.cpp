// Tests of the player profiles: the profile file's round trip, the ".bak"
// fallback, the file name made from a player name, the older chunks the
// reader still takes, damaged files, the first profile of a new
// configuration, and the track and rank rules. Files the writer no longer
// makes are built here with the project's chunk writer.
#include "game/player/tests/player_fixture.h"

#include "math/r3d.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>

namespace profiles {
namespace {

class Profiles : public ProfileWorld {
 protected:
  pxaPICTURE* face_ = nullptr;
  void SetUp() override {
    ProfileWorld::SetUp();
    face_ = makeFace(0x5A);
  }
  void TearDown() override {
    pxaDestroyImage(face_);
    ProfileWorld::TearDown();
  }
  // A file of chunks: `body` writes the root's content after the version.
  std::string writeChunks(const std::string& name, const std::function<void(tioHANDLE*)>& body,
                          uint16_t root = 0x5020) {
    const std::string path = players_ + "/" + name;
    tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
    EXPECT_NE(h, nullptr);
    tiohbCHUNK c{};
    tiohbWriteChunk(h, &c, root, 0);
    tiohbWriteFloat(h, 1.0f);
    body(h);
    tiohbUpdateChunk(h, &c);
    EXPECT_EQ(tiohTermHandle(h), 1);
    return path;
  }
};

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void fill(gmPLAYER_RECORD* r, int32_t seed) {
  r->time = 10.5f + static_cast<float>(seed);
  r->car = seed % 3;
  r->carState = gmPLAYER_CAR{1, seed % 4, (seed + 1) % 4, (seed + 2) % 4, 7};
  for (int i = 0; i < 4; ++i) {
    r->date[i] = static_cast<uint16_t>(seed + i);
    r->clock[i] = static_cast<uint16_t>(2 * seed + i);
  }
}

// Every field of the profile and the race choice a save takes, each its own value.
void fillProfile(gmPLAYER* p) {
  p->playTime = 321.25f;
  p->cash = 4321;
  p->score = 777;
  p->distance = 12345.5f;
  p->cars[0] = gmPLAYER_CAR{1, 1, 2, 3, 2};
  p->cars[1] = gmPLAYER_CAR{0, 0, 0, 0, 0};
  p->cars[2] = gmPLAYER_CAR{1, 3, 0, 1, 1};
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
    gmPLAYER_TRACK& track = p->tracks[t];
    fill(&track.bestLap, t);
    fill(&track.secondRecord, 100 + t);
    for (int32_t i = 0; i < GM_PLAYER_RACE_LIST; ++i) fill(&track.raceList[i], 200 + 20 * t + i);
    track.time = 60.0f * static_cast<float>(t);
    track.raceCount = t;
    track.bestPlace = t % 4;
    track.trackDistance = 1000.25f * static_cast<float>(t);
  }
  p->lastLaps = 7;
  p->lastTrack = 1;
  p->netColor = 6;
  std::memset(p->netName, 0, sizeof p->netName);  // the file keeps the text, not the bytes after it
  vekStrCopy(p->netName, sizeof p->netName, "Racer");
  gmSetCurTrack(4);
  gmSetCurCar(2);
  gmSetAILevel(3);
}

// Every field but those the file does not keep as they read back.
TEST_F(Profiles, SavedProfileReadsBackTheSame) {
  gmPLAYER* p = gmPlayerCreate("Round Trip", face_);
  ASSERT_NE(p, nullptr);
  fillProfile(p);
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);

  gmPLAYER expected;
  std::memcpy(&expected, p, sizeof expected);
  for (gmPLAYER_TRACK& t : expected.tracks) {
    for (gmPLAYER_RECORD* r : {&t.bestLap, &t.secondRecord}) r->carState.available = r->carState.skin = 0;
    for (gmPLAYER_RECORD& r : t.raceList) r.carState.available = r.carState.skin = 0;
  }
  EXPECT_EQ(expected.lastTrack, 4);
  EXPECT_EQ(expected.lastCar, 2);
  EXPECT_EQ(expected.lastAILevel, 3);

  gmPLAYER* read = gmPlayerLoad(p->file);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->face, nullptr);
  EXPECT_EQ(std::memcmp(&read->face->header, &p->face->header, sizeof(pxaHEADER)), 0);
  EXPECT_EQ(std::memcmp(read->face->levels[0], p->face->levels[0], GM_FACE_WIDTH * GM_FACE_HEIGHT * 3), 0);
  pxaPICTURE* face = read->face;
  read->face = expected.face = nullptr;
  const auto* a = reinterpret_cast<const uint8_t*>(read);
  const auto* b = reinterpret_cast<const uint8_t*>(&expected);
  const size_t differs = static_cast<size_t>(std::mismatch(a, a + sizeof expected, b).first - a);
  EXPECT_EQ(differs, sizeof expected) << "first difference at byte " << differs;
  read->face = face;
  gmPlayerFree(read);
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// The file's bytes, worked out chunk by chunk: a chunk's header is its id
// and end (6 bytes), with a count after them for the face and the stamps
// (10 bytes). Every car, track and record is written, whatever it holds.
// Beside the size, the fingerprint of the bytes the profile's chunk writer
// made when it wrote straight to the file: saving through memory keeps
// them byte for byte.
TEST_F(Profiles, SavedFileIsTheChunkTreeOfTheProfile) {
  gmPLAYER* p = gmPlayerCreate("Fixed", face_);
  ASSERT_NE(p, nullptr);
  fillProfile(p);
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
  const std::string bytes = readBytes(p->file);

  constexpr size_t kShort = 6, kLong = 10, kValue = kShort + 4;
  const size_t record = 5 * kValue + 2 * (kLong + 4 * 2);  // time, car, 3 parts; date and clock
  const size_t track = kShort + 4 + (kShort + record) + GM_PLAYER_RACE_LIST * (kShort + 4 + record) +
                       (kShort + record) + 4 * kValue;
  size_t cars = 0;
  for (const gmPLAYER_CAR& car : p->cars) cars += kShort + 4 + (car.available ? kShort + 4 * kValue : 0);
  const size_t face = (kLong + PXA_HEADER_SIZE) + (kLong + GM_FACE_WIDTH * GM_FACE_HEIGHT * 3);
  const size_t size = kShort + 4 + (kShort + std::strlen("Fixed") + 1) + face + 4 * kValue + cars +
                      GM_TRACK_COUNT * track + 4 * kValue + (kShort + std::strlen(p->netName) + 1) + kValue;
  ASSERT_EQ(bytes.size(), size);
  auto dword = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
  };
  EXPECT_EQ(dword(2), size);                                  // the root's end
  EXPECT_EQ(dword(kShort + 4 + 2), kShort + 4 + kShort + 6);  // the name's end
  EXPECT_EQ(bytes.substr(kShort + 4 + kShort, 6), std::string("Fixed", 6));

  uint64_t fnv = 14695981039346656037ull;
  for (char c : bytes) fnv = (fnv ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  EXPECT_EQ(fnv, 0xefa1ccb36df1d5a9ull) << std::hex << fnv;
}

// A save that cannot be written whole leaves the file of the last save,
// no temporary file, and a report; the backup holds the save before.
TEST_F(Profiles, FailedSaveLeavesTheFileAsItWas) {
  gmPLAYER* p = gmPlayerCreate("Kept", face_);
  ASSERT_NE(p, nullptr);
  const std::string backup = players_ + "/Kept.bak";
  p->cash = 100;
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
  const std::string first = readBytes(p->file);
  EXPECT_FALSE(fs::exists(backup));
  p->cash = 200;
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
  const std::string second = readBytes(p->file);
  EXPECT_EQ(readBytes(backup), first);
  p->cash = 300;
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
  EXPECT_EQ(readBytes(backup), second);  // the next save left the backup's bytes alone

  // No file may grow past a few kilobytes: the face alone is larger.
  {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    void (*signal_)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string third = readBytes(p->file);
    p->cash = 400;
    const int32_t saved = gmPlayerSave(nullptr, p);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal_);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readBytes(p->file), third);
  }
  EXPECT_TRUE(reported("Error saving file " + std::string(p->file)));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(players_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Kept.bak", "Kept.scp"}));
  gmPLAYER* read = gmPlayerLoad(p->file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->cash, 300);
  gmPlayerFree(read);
}

// A damaged ".scp" goes aside as ".bad" (replacing an older one), then its
// ".bak" is read; nothing of the player's is deleted, not even when the
// backup is damaged too.
TEST_F(Profiles, DamagedFileIsKeptAsideAndItsBackupRead) {
  struct Case {
    const char* what;
    bool olderBad;       // a ".bad" of an earlier damage lies there
    bool damagedBackup;  // the ".bak" is damaged as well
    int32_t cash;        // what the load gives; -1 nothing
  };
  const Case cases[] = {
      {"first damage", false, false, 100},
      {"an older .bad is replaced", true, false, 100},
      {"the backup is damaged too", false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gmPlayerFreeAll();
    fs::remove_all(players_);
    reports_.clear();
    gmPLAYER* p = gmPlayerCreate("Backed", face_);
    ASSERT_NE(p, nullptr);
    p->cash = 100;
    ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
    p->cash = 200;
    ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
    const std::string file = p->file, backup = players_ + "/Backed.bak", bad = players_ + "/Backed.bad";
    ASSERT_TRUE(fs::exists(backup));
    if (c.olderBad) writeBytes(bad, "an older damaged profile");
    if (c.damagedBackup) writeBytes(backup, "junk");
    const std::string bytes = readBytes(file), backupBytes = readBytes(backup);
    const std::string damaged = bytes.substr(0, bytes.size() / 2);
    writeBytes(file, damaged);

    gmPLAYER* read = gmPlayerLoad(file.c_str());
    EXPECT_EQ(read ? read->cash : -1, c.cash);
    if (read) {
      EXPECT_EQ(std::string(read->file), file);  // the next save writes the ".scp" again
    }
    gmPlayerFree(read);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readBytes(bad), damaged);
    EXPECT_EQ(readBytes(backup), backupBytes);
    EXPECT_TRUE(reported("Profile " + file + " is damaged: kept as " + bad)) << reports_.size();
  }

  // A damaged backup read directly: nothing, and no file touched.
  const std::string backup = players_ + "/Backed.bak";
  writeBytes(backup, "junk");
  EXPECT_EQ(gmPlayerLoad(backup.c_str()), nullptr);
  EXPECT_EQ(readBytes(backup), "junk");
  EXPECT_FALSE(fs::exists(players_ + "/Backed.scp"));
}

TEST_F(Profiles, FileNameReplacesOtherCharactersByRandomDigits) {
  r3dSrand(7);
  const char digit = static_cast<char>('0' + 9 * r3dRand() / R3D_RAND_MAX);
  r3dSrand(7);
  gmPLAYER* p = gmPlayerCreate("Anna Bell", face_);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "Anna Bell");
  EXPECT_STREQ(p->netName, "Anna Bell");
  EXPECT_EQ(std::string(p->file), players_ + "/Anna" + digit + "Bell.scp");
  EXPECT_FALSE(fs::exists(p->file));  // not written yet
  EXPECT_EQ(p->cash, DEFAULT_CASH);
  EXPECT_EQ(p->lastLaps, 3);
  EXPECT_EQ(p->tracks[4].bestPlace, GM_PLAYER_NO_PLACE);
  EXPECT_EQ(p->tracks[4].raceList[19].time, GM_PLAYER_NO_RECORD);
  EXPECT_EQ(p->cars[0].available + p->cars[1].available + p->cars[2].available, 1);

  // Names that map onto a taken file, or that try to leave the folder, get
  // a file of their own in the profile folder.
  for (const char* name : {"Anna Bell", "ANNA BELL", "../../x", "/etc/passwd"}) {
    r3dSrand(7);
    gmPLAYER* other = gmPlayerCreate(name, face_);
    ASSERT_NE(other, nullptr) << name;
    EXPECT_EQ(fs::path(other->file).parent_path(), fs::path(players_)) << name;
    for (int32_t i = 0; gmPlayerGet(i); ++i) {
      if (gmPlayerGet(i) != other) {
        EXPECT_STRCASENE(gmPlayerGet(i)->file, other->file) << name;
      }
    }
  }
}

TEST_F(Profiles, FileWithoutNameTakesItsBaseName) {
  const std::string path = writeChunks("lower.scp", [](tioHANDLE* h) { tiohbChWriteDWord(h, 0x3025, 55); });
  gmPLAYER* p = gmPlayerLoad(path.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "Lower");
  EXPECT_EQ(p->cash, 55);
  EXPECT_EQ(p->tracks[0].bestPlace, 0);  // a track the file does not hold stays zero
  gmPlayerFree(p);
}

TEST_F(Profiles, TwoFilesOfOneNameBothLoad) {
  gmPLAYER* p = gmPlayerCreate("Twin", face_);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(gmPlayerSave((players_ + "/a.scp").c_str(), p), 1);
  p->cash = 9;
  ASSERT_EQ(gmPlayerSave((players_ + "/b.scp").c_str(), p), 1);
  gmPlayerFreeAll();
  ASSERT_EQ(gmPlayerLoadAll(), 1);
  ASSERT_NE(gmPlayerGet(1), nullptr);
  EXPECT_EQ(gmPlayerGet(2), nullptr);
  EXPECT_EQ(gmPlayerFind("twin"), gmPlayerGet(0));
  EXPECT_EQ(std::string(gmPlayerGet(0)->file), players_ + "/a.scp");
  EXPECT_EQ(gmPlayerFind(""), nullptr);
  EXPECT_EQ(gmPlayerFind(nullptr), nullptr);
  // Removing the second of the two removes it, not the first of its name.
  gmPlayerSelect(gmPlayerGet(0));
  ASSERT_EQ(gmPlayerRemove(gmPlayerGet(1)), 1);
  EXPECT_EQ(gmPlayerGet(1), nullptr);
  EXPECT_EQ(std::string(gmPlayerGet(0)->file), players_ + "/a.scp");
  EXPECT_TRUE(std::ifstream(players_ + "/a.scp").good());
  EXPECT_FALSE(std::ifstream(players_ + "/b.scp").good());
}

// 0x0041 is skipped, 0x5042 is the best lap's time, 0x5443 the race list's times.
TEST_F(Profiles, OlderTrackChunksAreRead) {
  auto times = [](tioHANDLE* h, uint32_t count, uint32_t stored) {
    tiohbCHUNK c{};
    tiohbWriteChunk(h, &c, 0x5443, count);
    for (uint32_t i = 0; i < stored; ++i) tiohbWriteFloat(h, 40.0f + static_cast<float>(i));
    tiohbUpdateChunk(h, &c);
  };
  auto track = [](tioHANDLE* h, int32_t index, const std::function<void()>& body) {
    tiohbCHUNK c{};
    tiohbWriteChunk(h, &c, 0x3240, 0);
    tiohbWriteDWord(h, static_cast<uint32_t>(index));
    body();
    tiohbUpdateChunk(h, &c);
  };
  const std::string path = writeChunks("old.scp", [&](tioHANDLE* h) {
    track(h, 2, [&] {
      tiohbWriteChunk_S(h, 0x0041, 0);
      tiohbChWriteFloat(h, 0x5042, 12.5f);
      times(h, 20, 20);
    });
    track(h, 3, [&] { times(h, 3, 3); });
    track(h, 12, [] {});  // no such track
  });
  gmPLAYER* p = gmPlayerLoad(path.c_str());
  ASSERT_NE(p, nullptr);
  const gmPLAYER_TRACK& t2 = p->tracks[2];
  EXPECT_EQ(t2.bestLap.time, 12.5f);
  EXPECT_EQ(t2.raceList[0].time, 40.0f);
  EXPECT_EQ(t2.raceList[19].time, 59.0f);
  EXPECT_EQ(t2.bestPlace, GM_PLAYER_NO_PLACE);
  EXPECT_EQ(p->tracks[3].raceList[2].time, 42.0f);
  EXPECT_EQ(p->tracks[3].raceList[3].time, 0.0f);
  EXPECT_TRUE(reported("Best race list: wrong length 3"));
  EXPECT_TRUE(reported("Wrong map entry 12"));
  gmPlayerFree(p);
}

// Damage of every kind is refused (no backup exists) without a crash; a
// face whose pixels do not match its header keeps an empty face.
// Upgrade levels and skins outside 0..3 read as 0; the car's index as written.
TEST_F(Profiles, LevelsOutsideTheirRangeReadAsZero) {
  const std::string path = writeChunks("levels.scp", [&](tioHANDLE* h) {
    tiohbCHUNK car{};
    tiohbWriteChunk(h, &car, 0x3230, 0);
    tiohbWriteDWord(h, 1);
    tiohbChWriteDWord(h, 0x3032, 7);            // boost
    tiohbChWriteDWord(h, 0x3033, 2);            // resonator
    tiohbChWriteDWord(h, 0x3034, 4);            // tires
    tiohbChWriteDWord(h, 0x3035, 0xFFFFFFFFu);  // skin -1
    tiohbUpdateChunk(h, &car);
  });
  gmPLAYER* p = gmPlayerLoad(path.c_str());
  ASSERT_NE(p, nullptr);
  const gmPLAYER_CAR& c = p->cars[1];
  EXPECT_EQ(c.boost, 0);
  EXPECT_EQ(c.resonator, 2);
  EXPECT_EQ(c.tires, 0);
  EXPECT_EQ(c.skin, 0);
  gmPlayerFree(p);
}

TEST_F(Profiles, DamagedFilesAreRefused) {
  gmPLAYER* p = gmPlayerCreate("Whole", face_);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
  fs::remove(players_ + "/Whole.bak");
  const std::string whole = readBytes(p->file);
  const std::string path = players_ + "/Damaged.scp";
  auto patched = [&](size_t at, uint32_t value) {
    std::string b = whole;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
    return b;
  };
  const size_t root = 0, nameChunk = 10, faceHeader = nameChunk + 6 + std::strlen("Whole") + 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", whole.substr(0, 4)},
      {"half", whole.substr(0, whole.size() / 2)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"root beyond the file", patched(root + 2, static_cast<uint32_t>(whole.size() + 10))},
      {"child beyond its parent", patched(nameChunk + 2, static_cast<uint32_t>(whole.size() + 1))},
      {"not a profile", patched(root, 0x4242)},
  };
  for (const auto& c : cases) {
    writeBytes(path, c.bytes);
    EXPECT_EQ(gmPlayerLoad(path.c_str()), nullptr) << c.what;
  }
  const std::string old = writeChunks("huge.scp", [](tioHANDLE* h) {
    tiohbCHUNK t{}, l{};
    tiohbWriteChunk(h, &t, 0x3240, 0);
    tiohbWriteDWord(h, 1);
    tiohbWriteChunk(h, &l, 0x5443, 0x40000000u);
    tiohbWriteFloat(h, 1.0f);
    tiohbUpdateChunk(h, &l);
    tiohbUpdateChunk(h, &t);
  });
  EXPECT_EQ(gmPlayerLoad(old.c_str()), nullptr);

  // A face header of another length, and pixels whose extra does not
  // describe the header's face: warned about and skipped.
  writeBytes(path, patched(faceHeader + 6, 0xFFFFFFF0u));
  gmPLAYER* faceless = gmPlayerLoad(path.c_str());
  ASSERT_NE(faceless, nullptr);
  EXPECT_EQ(faceless->face, nullptr);  // and no default face without faces
  EXPECT_TRUE(reported("Wrong face header chunk"));
  EXPECT_TRUE(reported("expected header"));
  gmPlayerFree(faceless);
  const size_t facePixels = faceHeader + 10 + PXA_HEADER_SIZE;
  writeBytes(path, patched(facePixels + 6, 12));
  gmPLAYER* read = gmPlayerLoad(path.c_str());
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->face, nullptr);
  EXPECT_EQ(read->face->levels[0][0], 0);
  EXPECT_TRUE(reported("Wrong face chunk"));
  gmPlayerFree(read);
}

// A new configuration: the first profile is made and written.
TEST_F(Profiles, EmptyFolderGetsTheFirstProfile) {
  writeFace("face1.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.5f);
  ASSERT_EQ(gmFaceLoadAll(), 1);
  fs::remove_all(players_);  // made by the save
  ASSERT_EQ(gmPlayerLoadAll(), 1);
  gmPLAYER* p = gmPlayerFind("Player");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gmPlayerGet(1), nullptr);
  EXPECT_TRUE(fs::exists(players_ + "/Player.scp"));
  EXPECT_NE(p->face, nullptr);
  p->lastTrack = 2;
  p->lastLaps = 9;
  gmPlayerSelect(p);
  EXPECT_EQ(gmPlayerGetCurrent(), p);
  EXPECT_EQ(gmGetCurTrack(), 2);
  EXPECT_NE(gmFaceGetTexture(0)->flags & TXM_SF_IN_VIDEO, 0u);
  // The current and the only profile stay.
  EXPECT_EQ(gmPlayerRemove(p), 0);
  gmPLAYER* second = gmPlayerCreate("Second", nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(gmPlayerSave(nullptr, second), 1);
  EXPECT_EQ(gmPlayerRemove(p), 0);
  EXPECT_EQ(gmPlayerRemove(second), 1);
  EXPECT_FALSE(fs::exists(players_ + "/Second.scp"));
  EXPECT_EQ(gmPlayerFind("Second"), nullptr);
}

TEST_F(Profiles, LastTrackOpensOnlyAfterWinningAllOthers) {
  gmPLAYER* p = gmPlayerCreate("Champ", face_);
  ASSERT_NE(p, nullptr);
  p->score = 100000;
  for (int32_t t = 0; t < GM_TRACK_COUNT - 1; ++t) p->tracks[t].bestPlace = 0;
  p->tracks[3].bestPlace = 1;
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 9), 0);
  p->tracks[3].bestPlace = 0;
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 9), 1);
  p->score = 99;  // below Track10's AccessCash
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 9), 0);
  // Track1 is opened by the data, unless the championship runs.
  p->score = -1;
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 0), 1);
  gmPlayerSetChampionshipRunning(1);
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 0), 0);
  gmPlayerSetChampionshipRunning(0);
  EXPECT_EQ(gmPlayerIsTrackOpen(nullptr, 0), 0);  // no current profile
  EXPECT_EQ(gmPlayerIsTrackOpen(p, 10), 0);
}

// Another module's test puts in a profile double: the queries it sets answer
// from it, the others from the list; null puts the list back for all.
TEST_F(Profiles, AProfileDoubleTakesTheQueriesItSets) {
  gmPLAYER* p = gmPlayerCreate("Real", face_);
  ASSERT_NE(p, nullptr);
  p->lastCar = 1;
  p->cars[2].available = 1;
  gmPlayerSelect(p);
  static gmPLAYER stand{};
  gmPLAYERQUERIES queries{};
  queries.getCurrent = [] { return &stand; };
  queries.getCar = [](const gmPLAYER*) { return 2; };
  gmPlayerSetQueries(&queries);
  EXPECT_EQ(gmPlayerGetCurrent(), &stand);
  EXPECT_EQ(gmPlayerGetCar(p), 2);
  EXPECT_EQ(gmPlayerIsCarEnabled(p, 2), 1);  // the list's
  EXPECT_EQ(gmPlayerIsCarEnabled(p, 1), 0);
  gmPlayerSetQueries(nullptr);
  EXPECT_EQ(gmPlayerGetCurrent(), p);
  EXPECT_EQ(gmPlayerGetCar(p), 1);
  gmPlayerSelect(nullptr);
}

TEST_F(Profiles, RankTitlesAndColours) {
  gmPLAYER p{};
  const struct {
    int32_t score, cash, played;
    const char* title;
  } ranks[] = {{0, 0, 2, "Rank 0"},   {0, 50, 2, "Rank 1"},   {40, 0, 1, "Rank 1"},
               {250, 0, 0, "Rank 3"}, {9999, 0, 0, "Rank 8"}, {10000, 0, 0, "Rank 9"}};
  for (const auto& r : ranks) {
    p = gmPLAYER{};
    p.score = r.score;
    p.cash = r.cash;
    for (int32_t t = 0; t < r.played; ++t) p.tracks[t].raceCount = 1;
    EXPECT_STREQ(gmPlayerGetRankTitle(&p), r.title) << r.score;
  }
  EXPECT_STREQ(gmPlayerGetRankTitle(nullptr), "");
  EXPECT_EQ(gmPlayerGetColor(0), 0x00F54545u);
  EXPECT_EQ(gmPlayerGetColor(9), 0x00FFFF23u);
  EXPECT_EQ(gmPlayerGetColor(10), 0x00FFFFFFu);
  EXPECT_EQ(gmPlayerGetColor(-1), 0x00FFFFFFu);
}

}  // namespace
}  // namespace profiles
