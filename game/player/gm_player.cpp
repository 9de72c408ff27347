// Player profiles: the list of at most GM_PLAYER_MAX profiles loaded at
// start-up from the "PlayerPath" folders, the current profile, and the
// profile file (".scp", chunked, with a ".bak" copy of the previous one).
// Depends on the data I/O chunk reader and writer, the picture code for the
// face, the faces (default face), the race choice and the championship
// script. The file comes from outside: the reader checks every chunk against
// its parent and the file (the chunk reader does), every payload and extra
// size against what it describes, and refuses faces of another size.
#include "game/gm_local.h"

#include "core/dataio/tfs.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "math/r3d.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// Chunk ids of the profile file; the top nibble is the payload type.
enum : uint16_t {
  // The values are the file format, so changing one makes existing profiles unreadable. The top
  // digit shows the payload: CH_CASH 0x3025 holds an int, CH_NAME 0x4021 text, CH_PLAY_TIME 0x5024
  // a float. Among these ids a second digit of 4 goes with an element count in the chunk's extra
  // field, and a 2 with nested chunks.
  CH_ROOT = 0x5020,
  CH_NAME = 0x4021,
  CH_FACE_HEADER = 0x1422,  // extra: PXA_HEADER_SIZE
  CH_FACE_PIXELS = 0x1423,  // extra: width x height x bytes per pixel
  CH_PLAY_TIME = 0x5024,
  CH_CASH = 0x3025,
  CH_SCORE = 0x3026,
  CH_DISTANCE = 0x5027,
  CH_CAR = 0x3230,  // int index, then the car's chunks
  CH_CAR_AVAILABLE = 0x0031,
  CH_CAR_BOOST = 0x3032,
  CH_CAR_RESONATOR = 0x3033,
  CH_CAR_TIRES = 0x3034,
  CH_CAR_SKIN = 0x3035,
  CH_TRACK = 0x3240,  // int index, then the track's chunks
  // The three old ids are read but not written by Writer, so a profile that holds them loses them
  // at its next save; the times they carry come back out in the newer record chunks.
  CH_OLD_MARK = 0x0041,
  CH_OLD_BEST_TIME = 0x5042,
  CH_OLD_RACE_TIMES = 0x5443,  // extra: float count
  CH_TRACK_TIME = 0x5044,
  CH_TRACK_RACES = 0x3045,
  CH_TRACK_PLACE = 0x3046,
  CH_TRACK_DISTANCE = 0x5047,
  CH_LAST_TRACK = 0x3050,
  CH_LAST_CAR = 0x3051,
  CH_LAST_LAPS = 0x3052,
  CH_LAST_AI_LEVEL = 0x3053,
  CH_NET_NAME = 0x4060,
  CH_NET_COLOR = 0x3061,
  CH_BEST_LAP = 0x0270,
  CH_RACE = 0x3271,  // int index, then the record's chunks
  CH_SECOND_RECORD = 0x0279,
  CH_REC_TIME = 0x5072,
  CH_REC_CAR = 0x3073,
  CH_REC_BOOST = 0x3074,
  CH_REC_RESONATOR = 0x3075,
  CH_REC_TIRES = 0x3076,
  CH_REC_DATE = 0x2477,   // extra: 4 words
  CH_REC_CLOCK = 0x2478,  // extra: 4 words
};
// Written straight after the root chunk's header. The reader steps over the value without
// comparing it, so a new number here does not by itself make the reader treat a file differently.
constexpr float FILE_VERSION = 1.0f;
constexpr uint32_t STAMP_WORDS = 4;
constexpr int32_t NEW_PROFILE_LAPS = 3;
constexpr int32_t FILE_NAME_TRIES = 1000;

constexpr int32_t LAST_TRACK = GM_TRACK_COUNT - 1;  // opened by winning all the others

// A stream that restores the current handle when it goes.
class Stream {
 public:
  // m_previous is declared before m_h and so is initialised first: the current handle is noted
  // before the init call can put the new stream in its place.
  Stream(const char* name, uint32_t mode) : m_previous(tioGetHandle()), m_h(tioInitFile(name, mode)) {}
  // Over memory of its own, empty.
  explicit Stream(uint32_t mode) : m_previous(tioGetHandle()), m_h(tioInitMemory(nullptr, 0, mode)) {}
  ~Stream() { close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  tioHANDLE* get() const { return m_h; }
  bool failed() const { return !m_h || tiohGetErrorState(m_h); }
  // 1 when the stream was whole (a written file then replaced its target).
  bool close() {
    // Closing twice is harmless: the handle is cleared on the first call, so the destructor does
    // nothing after an explicit close. A second call returns false, which says nothing about the
    // stream; keep the first result if it matters.
    if (!m_h) return false;
    const bool ok = tiohTermHandle(m_h) == 1;
    m_h = nullptr;
    tioSetHandle(m_previous);
    return ok;
  }

 private:
  tioHANDLE* m_previous;
  tioHANDLE* m_h;
};

// ---- state -----------------------------------------------------------------

gmPLAYER* g_players[GM_PLAYER_MAX];
// Entries 0 to g_count - 1 are non-null and without gaps. The loops over the list dereference them
// untested, so whoever removes an entry must close the gap.
int32_t g_count = 0;
// A borrowed pointer. gmPlayerRemove refuses to free the profile it points to, and gmPlayerFreeAll
// clears it along with the list.
gmPLAYER* g_current = nullptr;
int32_t g_championshipRunning = 0;
// The queries other modules make: the list's unless a test put in a double.
gmPLAYER* listCurrent();
int32_t listTrackOpen(const gmPLAYER* player, int32_t track);
int32_t listCarEnabled(const gmPLAYER* player, int32_t car);
int32_t listCar(const gmPLAYER* player);
int32_t listChampionshipWon(const gmPLAYER* player);
// The functions are declared above because this table needs their addresses before their bodies
// appear. It stays constant so that gmPlayerSetQueries can go back to it.
constexpr gmPLAYERQUERIES kListQueries = {listCurrent, listTrackOpen, listCarEnabled, listCar,
                                          listChampionshipWon};
gmPLAYERQUERIES g_queries = kListQueries;

// ---- internal functions: names ---------------------------------------------

std::string withExt(const std::string& path, const char* ext) { return tfsAddExt(path.c_str(), ext); }

// The name part of a path without its extension.
std::string baseName(const std::string& path) {
  // The folder goes first, so a dot in a folder name is not taken for the extension: "my.dir/ann"
  // gives "ann", and "dir/ann.b.scp" gives "ann.b" because only the last dot counts.
  const size_t cut = path.find_last_of("/\\");
  std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A bare file name gives ".", so the caller has a folder it can pass on and not an empty string.
std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

void copyName(char (&out)[GM_PLAYER_NAME_MAX], const char* text) { vekStrCopy(out, sizeof out, text ? text : ""); }

// Plain ranges instead of isalnum, whose answer depends on the locale and which must not be given
// a negative char.
bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The name as a file name: 7-bit letters and digits kept, any other
// character a random digit.
std::string fileText(const char* name) {
  std::string text;
  for (const char* p = name; *p; ++p) {
    // The top bit is dropped before the test, so a byte above 0x7F may still end as a letter: 0xE1
    // becomes 0x61 and is kept as 'a', while a space (0x20) becomes a digit. The digits are
    // random, so two calls for the same name can give different texts.
    const char c = static_cast<char>(*p & 0x7F);
    text += isAsciiAlnum(c) ? c : static_cast<char>('0' + 9 * r3dRand() / R3D_RAND_MAX);
  }
  return text;
}

// The list is searched as well as the disk because gmPlayerCreate adds a profile before its file
// has been written. A leftover backup also counts as taken, or a new profile could later fall back
// to a stranger's backup.
bool fileTaken(const std::string& path) {
  if (winExists(path.c_str()) || winExists(withExt(path, GM_PLAYER_BACKUP_EXT).c_str())) return true;
  for (int32_t i = 0; i < g_count; ++i)
    if (strcasecmp(g_players[i]->file, path.c_str()) == 0) return true;
  return false;
}

// A file of the folder for the name that no other profile has: a name that
// maps onto a taken file gets a number after it, so no profile overwrites
// another's file. "" when none is found.
std::string newFileFor(const char* folder, const char* name) {
  // "Bob" is tried as Bob.scp, then Bob1.scp, Bob2.scp and so on up to Bob999.scp. The text is
  // made anew on each round, so random digits in it change too.
  for (int32_t attempt = 0; attempt < FILE_NAME_TRIES; ++attempt) {
    std::string text = fileText(name);
    if (attempt) text += std::to_string(attempt);
    std::string path;
    // A path that fills the profile's file field leaves no room for the final zero and would be
    // cut to another name, so the search gives up. Later tries only add digits and would not be
    // shorter.
    if (!winJoinContained(folder, (text + "." GM_PLAYER_EXT).c_str(), &path) ||
        path.size() >= sizeof(gmPLAYER::file))
      return "";
    if (!fileTaken(path)) return path;
  }
  return "";
}

// ---- internal functions: records -------------------------------------------

void newRecord(gmPLAYER_RECORD* record) {
  *record = gmPLAYER_RECORD{};
  // A zeroed record would hold a time of 0, which reads as a lap time and not as a missing one;
  // hence the explicit marker.
  record->time = GM_PLAYER_NO_RECORD;
}

// Resets all the records of a track as well as its totals. The place needs its own marker because
// 0 is a real result here: gmPlayerCheckTracks counts it as first.
void newTrack(gmPLAYER_TRACK* track) {
  *track = gmPLAYER_TRACK{};
  newRecord(&track->bestLap);
  newRecord(&track->secondRecord);
  for (gmPLAYER_RECORD& r : track->raceList) newRecord(&r);
  track->bestPlace = GM_PLAYER_NO_PLACE;
}

// The profile owns its face picture, so both go together. The list is not touched: a caller
// freeing a listed profile must also take its pointer out.
void destroy(gmPLAYER* player) {
  if (!player) return;
  pxaDestroyImage(player->face);
  vekFree(player);
}

// On success the list owns the profile; on false it still belongs to the caller. Both callers make
// sure there is room beforehand, which is why they ignore the result.
bool append(gmPLAYER* player) {
  if (g_count >= GM_PLAYER_MAX) return false;
  g_players[g_count++] = player;
  return true;
}

// ---- internal functions: the reader ----------------------------------------

class Reader {
 public:
  // The reader keeps no error flag of its own: damage is recorded in the stream's error state,
  // which stops the nested loops at every depth. The profile must be zeroed beforehand, since
  // chunks absent from the file leave their fields as they were.
  Reader(tioHANDLE* h, gmPLAYER* player) : m_h(h), m_player(player) {}

  bool failed() const { return tiohGetErrorState(m_h) != 0; }

  // The whole file; false when it is damaged.
  bool read() {
    tiohbCHUNK root{};
    tiohbReadChunk(m_h, &root);
    if (failed()) return false;
    if (root.id != CH_ROOT) {
      // Not a profile: reading it as an empty one would let the next save
      // overwrite the file with a blank profile.
      tioError("Wrong sign %08X, %08X expected", static_cast<unsigned>(root.id), static_cast<unsigned>(CH_ROOT));
      return false;
    }
    // The value is dropped, but the read is needed: it moves the position past the version to the
    // first nested chunk.
    readFloat(root);  // the version
    eachChunk(root, [this](const tiohbCHUNK& c) { profileChunk(c); });
    return !failed();
  }

 private:
  tioHANDLE* m_h;
  gmPLAYER* m_player;

  // Only the first damage is reported, since what follows is usually its consequence. Setting the
  // error state is what ends the reading, as eachChunk tests it before and after every chunk.
  void damaged(const tiohbCHUNK& c) {
    if (!failed()) tioError("Damaged chunk %04X at offset %i", static_cast<unsigned>(c.id), tiohbTell(m_h));
    tiohSetErrorState(m_h, 1);
  }
  // Room for `bytes` of payload before the chunk's end; damage otherwise.
  bool room(const tiohbCHUNK& c, uint64_t bytes) {
    // The distance is taken in signed 64 bits, so a position already past the end gives a negative
    // number and is caught before the unsigned comparison. With the end at 100, a 4-byte read is
    // accepted at 96 and refused at 98, where 2 bytes are left.
    const int64_t at = tiohbTell(m_h);
    if (at >= 0 && static_cast<int64_t>(c.end) - at >= 0 &&
        static_cast<uint64_t>(static_cast<int64_t>(c.end) - at) >= bytes)
      return true;
    damaged(c);
    return false;
  }
  // Damage also yields 0, which is a valid index. Callers that pick an array entry with the result
  // must test failed() first, or a damaged chunk would overwrite entry 0.
  int32_t readInt(const tiohbCHUNK& c) { return room(c, 4) ? static_cast<int32_t>(tiohbReadDWord(m_h)) : 0; }
  // A number of the file that must lie in 0..count-1; another counts as 0.
  int32_t readIndex(const tiohbCHUNK& c, int32_t count) {
    // With a count of 4, a stored 3 stays 3, while 4 and -1 both become 0. The file is not
    // rejected for it.
    const int32_t v = readInt(c);
    return v >= 0 && v < count ? v : 0;
  }
  int32_t readLevel(const tiohbCHUNK& c) { return readIndex(c, GM_PLAYER_LEVELS); }
  float readFloat(const tiohbCHUNK& c) { return room(c, 4) ? tiohbReadFloat(m_h) : 0.0f; }
  void readText(const tiohbCHUNK& c, char (&out)[GM_PLAYER_NAME_MAX]) {
    // Text has no stored length here: it runs to the chunk's end and is cut to leave room for the
    // final zero. An empty chunk gives an empty string, and eachChunk skips whatever was cut off.
    std::memset(out, 0, sizeof out);
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(c.end) - tiohbTell(m_h), sizeof out - 1);
    if (n > 0 && tiohbRead(m_h, out, 1, static_cast<int>(n)) != static_cast<int>(n)) damaged(c);
    out[sizeof out - 1] = 0;
  }
  void readWords(const tiohbCHUNK& c, uint16_t (&out)[STAMP_WORDS]) {
    // A wrong count costs only this stamp: it keeps its earlier value, a warning is logged and the
    // rest of the file is still read.
    if (c.extra != STAMP_WORDS) {
      tioWarning("Wrong chunk %08X length: %i", static_cast<unsigned>(c.id), static_cast<int>(c.extra));
      return;
    }
    if (!room(c, sizeof out)) return;
    for (uint16_t& w : out) w = tiohbReadWord(m_h);
  }

  // Every chunk inside `parent` from the position on; each is left at its end.
  template <class Fn>
  void eachChunk(const tiohbCHUNK& parent, Fn fn) {
    // Stopping at the parent's end keeps a nested list from running into the next sibling. The
    // payload the callback left unread is skipped by the seek, which is how unknown and rejected
    // chunks are passed over; after an error the chunk's end is no longer trusted and no seek is
    // made.
    while (!failed() && tiohbTell(m_h) < static_cast<int64_t>(parent.end)) {
      tiohbCHUNK c{};
      tiohbReadChunk(m_h, &c);
      if (failed()) return;
      fn(c);
      if (!failed()) tiohbSeek(m_h, static_cast<int32_t>(c.end), 0);
    }
  }

  // Called before anything of the payload is read. A chunk with payload gives a warning and is
  // skipped by the caller; one whose end is not beyond the position goes to tioError instead.
  void unknown(const tiohbCHUNK& c) {
    if (tiohbTell(m_h) < static_cast<int64_t>(c.end)) tioWarning("Wrong chunk %08X", static_cast<unsigned>(c.id));
    else tioError("Wrong chunk %08X with offset %i", static_cast<unsigned>(c.id), static_cast<int>(c.end));
  }

  void profileChunk(const tiohbCHUNK& c) {
    // Chunks may come in any order except that the face header must precede the pixels, which need
    // the picture it creates. A scalar that appears twice keeps its last value.
    gmPLAYER& p = *m_player;
    switch (c.id) {
      case CH_FACE_HEADER: return faceHeader(c);
      case CH_FACE_PIXELS: return facePixels(c);
      case CH_NAME: return readText(c, p.name);
      case CH_NET_NAME: return readText(c, p.netName);
      case CH_PLAY_TIME: p.playTime = readFloat(c); return;
      case CH_DISTANCE: p.distance = readFloat(c); return;
      case CH_CASH: p.cash = readInt(c); return;
      case CH_SCORE: p.score = readInt(c); return;
      case CH_LAST_TRACK: p.lastTrack = readInt(c); return;
      case CH_LAST_CAR: p.lastCar = readInt(c); return;
      case CH_LAST_LAPS: p.lastLaps = readInt(c); return;
      case CH_LAST_AI_LEVEL: p.lastAILevel = readInt(c); return;
      case CH_NET_COLOR: p.netColor = readInt(c); return;
      case CH_CAR: return car(c);
      case CH_TRACK: return track(c);
      default: return unknown(c);
    }
  }

  void faceHeader(const tiohbCHUNK& c) {
    // Every rejection here is only a warning, so a bad face does not cost the player the profile.
    // If no face was accepted, loadFile puts in the default one.
    if (c.extra != PXA_HEADER_SIZE) {
      tioWarning("Wrong face header chunk %08X length %i", static_cast<unsigned>(c.id), static_cast<int>(c.extra));
      return;
    }
    if (!room(c, PXA_HEADER_SIZE)) return;
    uint8_t bytes[PXA_HEADER_SIZE];
    if (tiohbRead(m_h, bytes, 1, PXA_HEADER_SIZE) != static_cast<int>(PXA_HEADER_SIZE)) return damaged(c);
    pxaHEADER header{};
    pxaHeaderDecode(bytes, &header);
    // Only a face of the face size: the header's sides size the pixels.
    pxaPICTURE* face = nullptr;
    if (pxaHeaderIsSound(&header) && header.width == static_cast<uint32_t>(GM_FACE_WIDTH) &&
        header.height == static_cast<uint32_t>(GM_FACE_HEIGHT))
      face = pxaCreateImage(&header);
    if (!face) {
      tioWarning("Wrong face header chunk %08X: %ux%u", static_cast<unsigned>(c.id), header.width, header.height);
      return;
    }
    // The old face is released only once the new one exists, so a rejected second header leaves
    // the first picture in place, and an accepted one does not leak it.
    pxaDestroyImage(m_player->face);
    m_player->face = face;
  }

  void facePixels(const tiohbCHUNK& c) {
    pxaPICTURE* face = m_player->face;
    if (!face) {
      tioWarning("Wrong face chunk %08X: expected header", static_cast<unsigned>(c.id));
      return;
    }
    // The first operand is widened so that the product is formed in 64 bits. The stored length
    // must equal it exactly: the read below fills the picture's first level with that many bytes.
    const uint64_t size =
        static_cast<uint64_t>(face->header.width) * face->header.height * face->header.bytesPerPixel;
    if (c.extra != size) {
      tioWarning("Wrong face chunk %08X length %i", static_cast<unsigned>(c.id), static_cast<int>(c.extra));
      return;
    }
    if (room(c, size) && tiohbRead(m_h, face->levels[0], 1, static_cast<int>(size)) != static_cast<int>(size))
      damaged(c);
  }

  void car(const tiohbCHUNK& c) {
    const int32_t index = readInt(c);
    // A failed read returned index 0; going on would wipe the first car.
    if (failed()) return;
    if (index < 0 || index >= GM_CAR_COUNT) {
      tioWarning("Wrong car entry %i", static_cast<int>(index));
      return;
    }
    gmPLAYER_CAR& car = m_player->cars[index];
    // The entry is reset first, so a second chunk for the same car replaces it instead of mixing
    // with it. A car without the availability chunk stays unavailable, matching the writer, which
    // stores just the index for such cars.
    car = gmPLAYER_CAR{};
    eachChunk(c, [&](const tiohbCHUNK& f) {
      switch (f.id) {
        case CH_CAR_AVAILABLE: car.available = 1; return;
        case CH_CAR_BOOST: car.boost = readLevel(f); return;
        case CH_CAR_RESONATOR: car.resonator = readLevel(f); return;
        case CH_CAR_TIRES: car.tires = readLevel(f); return;
        case CH_CAR_SKIN: car.skin = readLevel(f); return;
        default: return unknown(f);
      }
    });
  }

  void track(const tiohbCHUNK& c) {
    const int32_t index = readInt(c);
    if (failed()) return;
    if (index < 0 || index >= GM_TRACK_COUNT) {
      tioWarning("Wrong map entry %i", static_cast<int>(index));
      return;
    }
    gmPLAYER_TRACK& t = m_player->tracks[index];
    t = gmPLAYER_TRACK{};
    // Set before the nested chunks are read, so a track without a stored place does not count as
    // won: a plain 0 would mean first place.
    t.bestPlace = GM_PLAYER_NO_PLACE;
    eachChunk(c, [&](const tiohbCHUNK& f) {
      switch (f.id) {
        case CH_BEST_LAP: return record(f, &t.bestLap);
        case CH_SECOND_RECORD: return record(f, &t.secondRecord);
        case CH_RACE: return race(f, &t);
        case CH_OLD_MARK: return;
        // The older files stored bare times. They go into the time fields of the newer records,
        // and the car and date of those records stay at their reset values.
        case CH_OLD_BEST_TIME: t.bestLap.time = readFloat(f); return;
        case CH_OLD_RACE_TIMES: return oldRaceTimes(f, &t);
        case CH_TRACK_TIME: t.time = readFloat(f); return;
        case CH_TRACK_DISTANCE: t.trackDistance = readFloat(f); return;
        case CH_TRACK_RACES: t.raceCount = readInt(f); return;
        case CH_TRACK_PLACE: t.bestPlace = readInt(f); return;
        default: return unknown(f);
      }
    });
  }

  void race(const tiohbCHUNK& c, gmPLAYER_TRACK* t) {
    const int32_t index = readInt(c);
    if (failed()) return;
    if (index < 0 || index >= GM_PLAYER_RACE_LIST) {
      tioWarning("Best race list: wrong index %i", static_cast<int>(index));
      return;
    }
    // The index has already been read from this chunk, so the position stands at its first nested
    // chunk and the same chunk can serve as the parent.
    record(c, &t->raceList[index]);
  }

  // The older form of the race list: the times alone.
  void oldRaceTimes(const tiohbCHUNK& c, gmPLAYER_TRACK* t) {
    // Checked for the stored count, not the shortened one, and in 64 bits, as a 32-bit count times
    // 4 could wrap. If the list is longer than ours the surplus is skipped by eachChunk; if
    // shorter, the remaining entries are left alone.
    if (!room(c, static_cast<uint64_t>(c.extra) * 4)) return;
    if (c.extra != GM_PLAYER_RACE_LIST) tioWarning("Best race list: wrong length %i", static_cast<int>(c.extra));
    const uint32_t n = std::min<uint32_t>(c.extra, GM_PLAYER_RACE_LIST);
    for (uint32_t i = 0; i < n; ++i) t->raceList[i].time = tiohbReadFloat(m_h);
  }

  void record(const tiohbCHUNK& c, gmPLAYER_RECORD* r) {
    eachChunk(c, [&](const tiohbCHUNK& f) {
      switch (f.id) {
        case CH_REC_TIME: r->time = readFloat(f); return;
        // The car and the upgrade levels pass through the range check because they select entries
        // elsewhere; an impossible one falls back to 0 and the record itself is kept.
        case CH_REC_CAR: r->car = readIndex(f, GM_CAR_COUNT); return;
        case CH_REC_BOOST: r->carState.boost = readLevel(f); return;
        case CH_REC_RESONATOR: r->carState.resonator = readLevel(f); return;
        case CH_REC_TIRES: r->carState.tires = readLevel(f); return;
        case CH_REC_DATE: return readWords(f, r->date);
        case CH_REC_CLOCK: return readWords(f, r->clock);
        default: return unknown(f);
      }
    });
  }
};

// ---- internal functions: the writer ----------------------------------------

class Writer {
 public:
  // Each writing method returns false at the first failed write and the callers stop there. The
  // stream then holds a partial profile, which gmPlayerSave discards.
  explicit Writer(tioHANDLE* h) : m_h(h) {}

  bool write(const gmPLAYER& p) {
    return container(CH_ROOT, [&] {
      // The version must come first, as the reader takes it before any nested chunk. The reader
      // goes by ids for the rest, so a new chunk can be added anywhere, provided that Reader
      // learns its id too.
      bool ok = tiohbWriteFloat(m_h, FILE_VERSION) && tiohbChWriteString(m_h, CH_NAME, p.name) && face(p.face) &&
                tiohbChWriteFloat(m_h, CH_PLAY_TIME, p.playTime) && integer(CH_CASH, p.cash) &&
                integer(CH_SCORE, p.score) && tiohbChWriteFloat(m_h, CH_DISTANCE, p.distance);
      for (int32_t i = 0; ok && i < GM_CAR_COUNT; ++i) ok = car(i, p.cars[i]);
      for (int32_t i = 0; ok && i < GM_TRACK_COUNT; ++i) ok = track(i, p.tracks[i]);
      return ok && integer(CH_LAST_TRACK, p.lastTrack) && integer(CH_LAST_CAR, p.lastCar) &&
             integer(CH_LAST_LAPS, p.lastLaps) && integer(CH_LAST_AI_LEVEL, p.lastAILevel) &&
             tiohbChWriteString(m_h, CH_NET_NAME, p.netName) && integer(CH_NET_COLOR, p.netColor);
    });
  }

 private:
  tioHANDLE* m_h;

  template <class Fn>
  bool container(uint32_t id, Fn body, uint32_t extra = 0) {
    // The size is unknown when the chunk header is written, so tiohbUpdateChunk completes it after
    // the body. Nested containers work because each keeps its own chunk on the stack and is
    // finished before its parent.
    tiohbCHUNK c{};
    return tiohbWriteChunk(m_h, &c, id, extra) && body() && tiohbUpdateChunk(m_h, &c);
  }
  bool integer(uint32_t id, int32_t value) {
    return tiohbChWriteDWord(m_h, id, static_cast<uint32_t>(value)) != 0;
  }
  bool words(uint32_t id, const uint16_t (&w)[STAMP_WORDS]) {
    return container(
        id,
        [&] {
          bool ok = true;
          for (uint16_t v : w) ok = ok && tiohbWriteWord(m_h, v);
          return ok;
        },
        STAMP_WORDS);
  }

  bool face(const pxaPICTURE* picture) {
    // Having no usable picture is not an error: the profile is saved without a face and gets the
    // default one when loaded.
    if (!picture || !pxaHeaderIsSound(&picture->header)) return true;
    const pxaHEADER& h = picture->header;
    const uint64_t size = static_cast<uint64_t>(h.width) * h.height * h.bytesPerPixel;
    // The stream's write call takes an int count, so a larger size could not be passed on intact.
    if (size > INT32_MAX) return true;
    uint8_t bytes[PXA_HEADER_SIZE];
    pxaHeaderEncode(&h, bytes);
    const int n = static_cast<int>(size);
    return container(
               CH_FACE_HEADER,
               [&] { return tiohbWrite(m_h, bytes, 1, PXA_HEADER_SIZE) == static_cast<int>(PXA_HEADER_SIZE); },
               PXA_HEADER_SIZE) &&
           container(
               CH_FACE_PIXELS, [&] { return tiohbWrite(m_h, picture->levels[0], 1, n) == n; },
               static_cast<uint32_t>(size));
  }

  bool car(int32_t index, const gmPLAYER_CAR& car) {
    return container(CH_CAR, [&] {
      if (!tiohbWriteDWord(m_h, static_cast<uint32_t>(index))) return false;
      // An unavailable car is stored as its index alone, so any upgrades or skin it still has are
      // not kept.
      if (!car.available) return true;
      // This chunk has no payload: its presence is the flag.
      return tiohbWriteChunk_S(m_h, CH_CAR_AVAILABLE, 0) && integer(CH_CAR_BOOST, car.boost) &&
             integer(CH_CAR_RESONATOR, car.resonator) && integer(CH_CAR_TIRES, car.tires) &&
             integer(CH_CAR_SKIN, car.skin);
    });
  }

  bool recordFields(const gmPLAYER_RECORD& r) {
    return tiohbChWriteFloat(m_h, CH_REC_TIME, r.time) && integer(CH_REC_CAR, r.car) &&
           integer(CH_REC_BOOST, r.carState.boost) && integer(CH_REC_RESONATOR, r.carState.resonator) &&
           integer(CH_REC_TIRES, r.carState.tires) && words(CH_REC_DATE, r.date) && words(CH_REC_CLOCK, r.clock);
  }

  bool track(int32_t index, const gmPLAYER_TRACK& t) {
    return container(CH_TRACK, [&] {
      bool ok = tiohbWriteDWord(m_h, static_cast<uint32_t>(index)) &&
                container(CH_BEST_LAP, [&] { return recordFields(t.bestLap); });
      // All entries are written, including those without a record, each with its index in front of
      // the fields. The index lets the reader place an entry without relying on the order.
      for (int32_t i = 0; ok && i < GM_PLAYER_RACE_LIST; ++i)
        ok = container(CH_RACE, [&] {
          return tiohbWriteDWord(m_h, static_cast<uint32_t>(i)) && recordFields(t.raceList[i]);
        });
      return ok && container(CH_SECOND_RECORD, [&] { return recordFields(t.secondRecord); }) &&
             tiohbChWriteFloat(m_h, CH_TRACK_TIME, t.time) && integer(CH_TRACK_RACES, t.raceCount) &&
             integer(CH_TRACK_PLACE, t.bestPlace) && tiohbChWriteFloat(m_h, CH_TRACK_DISTANCE, t.trackDistance);
    });
  }
};

// ---- internal functions: files ---------------------------------------------

gmPLAYER* loadFile(const std::string& path, bool fallBack) {
  // The path may be a profile or its backup. A damaged profile leads to one more call for the
  // backup with fallBack off, so the recursion is at most one level deep.
  Stream s(path.c_str(), TIO_READ | TIO_BINARY);
  if (!s.get()) return nullptr;
  auto* player = static_cast<gmPLAYER*>(vekCalloc(1, sizeof(gmPLAYER)));
  if (!player) return nullptr;
  // The extension is forced back to the profile's own, so a profile read from a backup is later
  // saved over the real file and not over the backup.
  vekStrCopy(player->file, sizeof player->file, withExt(path, GM_PLAYER_EXT).c_str());
  // A fallback for files without a name chunk: "ann.scp" gives "Ann". It is set before reading so
  // that a stored name replaces it. The cast matters because toupper is undefined for negative
  // char values.
  copyName(player->name, baseName(path).c_str());
  player->name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(player->name[0])));
  const bool whole = Reader(s.get(), player).read();
  // Closed before the rename below, since Windows normally refuses to rename a file that is still
  // open.
  s.close();
  if (!whole) {
    destroy(player);
    if (!fallBack || !tfsHasExt(path.c_str(), GM_PLAYER_EXT)) return nullptr;
    // The damaged file goes aside, never away: it may hold more of the
    // player's than the older backup does. The next save writes the ".scp"
    // anew without first copying the damaged file over the backup.
    const std::string damaged = withExt(path, GM_PLAYER_DAMAGED_EXT);
    const std::string backup = withExt(path, GM_PLAYER_BACKUP_EXT);
    if (winRename(path.c_str(), damaged.c_str()) == 0)
      tioWarning("Profile %s is damaged: kept as %s; its backup %s is read", path.c_str(), damaged.c_str(),
                 backup.c_str());
    else
      tioWarning("Profile %s is damaged and cannot be renamed to %s; its backup %s is read", path.c_str(),
                 damaged.c_str(), backup.c_str());
    return loadFile(backup, false);
  }
  // A copy is requested because destroy frees the face with the profile; the shared picture
  // belongs to the face list. The faces must be loaded before the profiles, or there is no default
  // to give.
  if (!player->face) player->face = gmFaceGetDefault(1);
  return player;
}

// ---- internal functions: the queries ----------------------------------------

gmPLAYER* listCurrent() { return g_current; }

// Outside a championship the script can open a track whatever the score; otherwise the score must
// reach the track's access value. Script sections count from 1, so track 0 is read from "Track1".
// The last track also needs first place on all the others. A null player means the current one.
int32_t listTrackOpen(const gmPLAYER* player, int32_t track) {
  if (!player) player = g_current;
  int32_t accessCash = 0;
  if (!player || track < 0 || track >= GM_TRACK_COUNT || !gmGetTrackPrices(track, &accessCash, nullptr, nullptr))
    return 0;
  if (!g_championshipRunning) {
    const std::string section = "Track" + std::to_string(track + 1);
    int32_t opened = 0;
    if (scrpGetInt(gmcFindScript(GM_SCRIPT_CHAMPIONSHIP), section.c_str(), "IsOpened", &opened) == 1 && opened)
      return 1;
  }
  if (player->score < accessCash) return 0;
  if (track != LAST_TRACK) return 1;
  int32_t allFirst = 0;
  return gmPlayerCheckTracks(player, &allFirst) && allFirst ? 1 : 0;
}

// Unlike the track query, a null player is not replaced by the current one: the answer is simply
// 0.
int32_t listCarEnabled(const gmPLAYER* player, int32_t car) {
  return player && car >= 0 && car < GM_CAR_COUNT && player->cars[car].available ? 1 : 0;
}

int32_t listCar(const gmPLAYER* player) { return player ? player->lastCar : 0; }

int32_t listChampionshipWon(const gmPLAYER* player) { return player && player->championshipWon ? 1 : 0; }

}  // namespace

// ---- public functions ------------------------------------------------------

gmPLAYER* gmPlayerLoad(const char* path) { return path && *path ? loadFile(path, true) : nullptr; }

// For profiles from gmPlayerLoad that were not put in the list. A listed one must go through
// gmPlayerRemove, or its entry would dangle.
void gmPlayerFree(gmPLAYER* player) { destroy(player); }

int gmPlayerLoadAll() {
  // Folders are tried by number until the path table has no more; one that cannot be listed is
  // passed over without ending the search.
  for (int32_t n = 0; g_count < GM_PLAYER_MAX; ++n) {
    const char* folder = gmPathGet(GM_PATH_PLAYER, n, 0);
    if (!folder) break;
    std::vector<winDIRENTRY> entries;
    if (!winListDir(folder, &entries)) continue;
    // Sorted so that the list order, and the choice of profiles when there are too many, do not
    // depend on how the file system lists them.
    std::sort(entries.begin(), entries.end(),
              [](const winDIRENTRY& a, const winDIRENTRY& b) { return a.name < b.name; });
    for (const winDIRENTRY& e : entries) {
      if (g_count >= GM_PLAYER_MAX) break;
      if (e.directory || !tfsHasExt(e.name.c_str(), GM_PLAYER_EXT)) continue;
      std::string path;
      if (!winJoinContained(folder, e.name.c_str(), &path)) continue;
      if (gmPLAYER* player = gmPlayerLoad(path.c_str())) append(player);
    }
  }
  // First start, or no readable profile: a default one is created and written at once. The null
  // file name makes gmPlayerSave use the file chosen at creation.
  if (g_count == 0) {
    gmPLAYER* player = gmPlayerCreate(_vekGetString(vekCurTable, DROVAK_TEXT_DEFAULT_PLAYER), nullptr);
    if (!player) {
      vekErrorBox("%s", gmcBoxText(DROVAK_TEXT_NO_PROFILE));
      return 0;
    }
    if (!gmPlayerSave(nullptr, player)) {
      vekErrorBox("%s", gmcBoxText(DROVAK_TEXT_PROFILE_NOT_SAVED));
      return 0;
    }
  }
  gmPlayerCreateCommands();
  return 1;
}

void gmPlayerFreeAll() {
  for (int32_t i = 0; i < g_count; ++i) {
    destroy(g_players[i]);
    g_players[i] = nullptr;
  }
  g_count = 0;
  g_current = nullptr;
}

// The new profile joins the list but is not written; the caller must save it. The face is copied,
// so the caller keeps its own picture.
gmPLAYER* gmPlayerCreate(const char* name, const pxaPICTURE* face) {
  const char* folder = gmPathGet(GM_PATH_PLAYER, 0, 0);
  if (g_count >= GM_PLAYER_MAX || !folder) return nullptr;
  if (!name) name = "";
  auto* player = static_cast<gmPLAYER*>(vekCalloc(1, sizeof(gmPLAYER)));
  if (!player) return nullptr;
  copyName(player->name, name);
  copyName(player->netName, name);
  const std::string file = newFileFor(folder, name);
  vekStrCopy(player->file, sizeof player->file, file.c_str());
  player->face = face ? pxaDuplicateImage(face) : gmFaceGetDefault(1);
  // Tested together after the face is set, so one destroy releases everything built so far.
  // Nothing has entered the list yet, so a failure leaves it unchanged.
  if (file.empty() || !gmPlayerSetStartValues(player) || !player->face) {
    destroy(player);
    return nullptr;
  }
  player->lastLaps = NEW_PROFILE_LAPS;
  for (gmPLAYER_TRACK& t : player->tracks) newTrack(&t);
  append(player);
  return player;
}

int32_t gmPlayerSave(const char* file, gmPLAYER* player) {
  if (!player) return 0;
  // Saving under another name does not change the profile's own file: the next save without a name
  // goes to the old place.
  const std::string target = file ? file : player->file;
  if (target.empty()) return 0;
  // The first profile folder may not exist yet (a new configuration folder).
  winMkdirs(folderOf(target).c_str());
  // Taken from the game at the moment of saving, so values put into these fields beforehand are
  // overwritten.
  player->lastTrack = gmGetCurTrack();
  player->lastCar = gmGetCurCar();
  player->lastAILevel = gmGetAILevel();
  // Built in memory, where each chunk's size is filled in without touching
  // the disk; then saved whole, the file as it was becoming the backup once
  // the new bytes are safe. Any failure leaves both files as they were.
  Stream s(TIO_WRITE | TIO_BINARY);
  if (!s.get()) return 0;
  const bool whole = Writer(s.get()).write(*player) && !s.failed();
  const int32_t size = tiohGetFileSize(s.get());
  const void* bytes = tiohGetMemoryPtr(s.get());
  const std::string backup = withExt(target, GM_PLAYER_BACKUP_EXT);
  // Asked before the write, because afterwards the target exists in any case. It keeps the warning
  // below from appearing on a first save, which has nothing to back up.
  const bool existed = winExists(target.c_str());
  bool backupKept = false;
  const bool saved = whole && size > 0 && bytes &&
                     winWriteFileAtomic(target.c_str(), bytes, size_t(size), backup.c_str(), &backupKept);
  // Not earlier: the bytes just written belong to the stream's memory.
  s.close();
  if (whole && !saved) tioError("Error saving file %s (disk full?)", target.c_str());
  else if (saved && existed && !backupKept) vekWarning("Can't keep a copy of %s", target.c_str());
  return saved ? 1 : 0;
}

int32_t gmPlayerRemove(gmPLAYER* player) {
  if (!player || !player->name[0] || g_count <= 1) return 0;
  int32_t index = 0;
  while (index < g_count && g_players[index] != player) ++index;  // names may repeat
  if (index == g_count) return 0;
  gmPLAYER* entry = g_players[index];
  // The file is deleted before the entry; if that fails the profile stays listed, so it does not
  // vanish now and return at the next start. The backup is left on disk.
  if (entry == g_current || winRemove(entry->file) != 0) return 0;
  destroy(entry);
  // Closes the gap and keeps the order: removing entry 1 of 4 moves entries 2 and 3 to 1 and 2 and
  // clears the last. Indices held from before may then name another profile.
  std::copy(g_players + index + 1, g_players + g_count, g_players + index);
  g_players[--g_count] = nullptr;
  return 1;
}

int32_t gmPlayerSetStartValues(gmPLAYER* player) {
  if (!player) return 0;
  const scrpSCRIPT* script = gmcFindScript(GM_SCRIPT_CHAMPIONSHIP);
  int32_t cash = 0;
  // Read before anything is changed, so a missing script or cash value leaves the profile
  // untouched.
  if (!script || scrpGetInt(script, "Common", "DefaultCash", &cash) != 1) return 0;
  player->cash = cash;
  player->score = 0;
  for (int32_t i = 0; i < GM_CAR_COUNT; ++i) {
    gmPLAYER_CAR& car = player->cars[i];
    car = gmPLAYER_CAR{};
    const std::string section = "Car" + std::to_string(i + 1);
    int32_t enabled = 0;
    // A car whose section does not say is not the profile's.
    if (scrpGetInt(script, section.c_str(), "IsEnabled", &enabled) == 1) car.available = enabled ? 1 : 0;
  }
  player->lastTrack = 0;
  return 1;
}

gmPLAYER* gmPlayerGet(int32_t index) { return index >= 0 && index < g_count ? g_players[index] : nullptr; }

// Case is ignored. Names may repeat, and then the first in list order is returned.
gmPLAYER* gmPlayerFind(const char* name) {
  if (!name || !*name) return nullptr;
  for (int32_t i = 0; i < g_count; ++i)
    if (strcasecmp(g_players[i]->name, name) == 0) return g_players[i];
  return nullptr;
}

gmPLAYER* gmPlayerGetCurrent() { return g_queries.getCurrent(); }

// The profile is borrowed, not copied, and must outlive its selection. Selecting it also pushes
// its last choices into the game; null clears the selection and the player's face but leaves the
// game's choices alone.
void gmPlayerSelect(gmPLAYER* player) {
  g_current = player;
  gmFaceSetPlayerTexture(player);
  if (!player) return;
  gmSetCurTrack(player->lastTrack);
  gmSetCurCar(player->lastCar);
  gmSetNLaps(player->lastLaps);
  gmSetAILevel(player->lastAILevel);
}

// While this is set, listTrackOpen ignores the tracks the script declares open and goes by the
// score alone, plus the wins needed for the last track.
void gmPlayerSetChampionshipRunning(int32_t running) { g_championshipRunning = running ? 1 : 0; }

int32_t gmPlayerGetChampionshipRunning() { return g_championshipRunning; }

int32_t gmPlayerIsTrackOpen(const gmPLAYER* player, int32_t track) { return g_queries.isTrackOpen(player, track); }

int32_t gmPlayerIsCarEnabled(const gmPLAYER* player, int32_t car) { return g_queries.isCarEnabled(player, car); }

int32_t gmPlayerGetCar(const gmPLAYER* player) { return g_queries.getCar(player); }

int32_t gmPlayerChampionshipWon(const gmPLAYER* player) { return g_queries.championshipWon(player); }

void gmPlayerSetQueries(const gmPLAYERQUERIES* queries) {
  // Starting from the list's table means a member left null keeps the normal behaviour, and a null
  // argument undoes every replacement. The pointers are copied, so the caller's table need not
  // stay alive.
  g_queries = kListQueries;
  if (!queries) return;
  if (queries->getCurrent) g_queries.getCurrent = queries->getCurrent;
  if (queries->isTrackOpen) g_queries.isTrackOpen = queries->isTrackOpen;
  if (queries->isCarEnabled) g_queries.isCarEnabled = queries->isCarEnabled;
  if (queries->getCar) g_queries.getCar = queries->getCar;
  if (queries->championshipWon) g_queries.championshipWon = queries->championshipWon;
}

// The return value says only whether the check could be made; the answer is in allFirst. The last
// track is left out, since this result decides whether it opens.
int32_t gmPlayerCheckTracks(const gmPLAYER* player, int32_t* allFirst) {
  if (!player || !allFirst) return 0;
  *allFirst = 1;
  for (int32_t t = 0; t < LAST_TRACK; ++t)
    if (player->tracks[t].bestPlace != 0) *allFirst = 0;
  return 1;
}

const char* gmPlayerGetRankTitle(const gmPLAYER* player) {
  if (!player) return "";
  int32_t played = 0;
  for (const gmPLAYER_TRACK& t : player->tracks) played += t.raceCount > 0 ? 1 : 0;
  // The lowest title needs at least two tracks raced with both score and cash still under 50, so a
  // fresh profile with nothing played gets the next title instead.
  if (player->score < 50 && player->cash < 50 && played >= 2)
    return _vekGetString(vekCurTable, GM_TEXT_RANK_FIRST);
  static const int32_t kBelow[] = {100, 250, 500, 1000, 2000, 4000, 7000, 10000};
  // Eight limits give nine titles, plus the special lowest one. The check stops the build if a
  // limit is added without its text.
  static_assert(std::size(kBelow) + 2 == GM_RANK_TITLES);
  // Counts the limits reached: a score of 99 gives 1, 600 passes 100, 250 and 500 and gives 4, and
  // 10000 or more gives 9.
  int32_t rank = 1;
  while (rank <= static_cast<int32_t>(std::size(kBelow)) && player->score >= kBelow[rank - 1]) ++rank;
  return _vekGetString(vekCurTable, GM_TEXT_RANK_FIRST + rank);
}

uint32_t gmPlayerGetColor(int32_t index) {
  static const uint32_t kColors[] = {0x00F54545, 0x00F5B515, 0x001CFF1C, 0x0000FFFF, 0x00B5B33B,
                                     0x008368B3, 0x0000B5A1, 0x004343FF, 0x00FF48FF, 0x00FFFF23};
  // An index outside the table gives white, so callers need not check a colour number that came
  // from a profile.
  return index >= 0 && index < static_cast<int32_t>(std::size(kColors)) ? kColors[index] : 0x00FFFFFF;
}
