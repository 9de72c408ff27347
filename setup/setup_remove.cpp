// Removal of the game's saved data: the settings file with its backup, the
// log, the profiles with only their own backups, the ghost records in every
// sub-folder and the faces. Names match without case; each match is tried
// once and what stays is named, so one undeletable file hides nothing else;
// no symbolic link is followed, so a link never leads the removal outside,
// and a kept folder (the game's data, its program) is never entered.
// Depends on: POSIX directory calls and fnmatch; the game's file names.
#include "setup/setup.h"

#include "game/config/gm_config.h"
#include "game/player/gm_player.h"
#include "platform/win/winpath.h"

#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- internal functions ----------------------------------------------------

namespace {

struct Entry {
  std::string name;
  bool folder;  // a real folder, not a link to one
};

bool listOf(const std::string& folder, std::vector<Entry>* out) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    const std::string path = folder + "/" + e->d_name;
    const bool isFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out->push_back({e->d_name, isFolder});
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

std::string stemOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void stays(const std::string& path, std::vector<std::string>* stayed) {
  std::fprintf(stderr, "dksetup: %s stays: %s\n", path.c_str(), std::strerror(errno));
  if (stayed) stayed->push_back(path);
}

// The stems of a folder's profiles, before they go.
std::vector<std::string> profileStems(const std::string& folder) {
  std::vector<std::string> stems;
  std::vector<Entry> entries;
  if (!listOf(folder, &entries)) return stems;
  for (const Entry& e : entries)
    if (fnmatch("*." GM_PLAYER_EXT, e.name.c_str(), FNM_CASEFOLD) == 0) stems.push_back(stemOf(e.name));
  return stems;
}

void step(void (*progress)(int32_t), int32_t id) {
  if (progress) progress(id);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void setupDeleteFiles(const std::string& folder, const char* pattern, bool recursive,
                      std::vector<std::string>* stayed, const std::vector<std::string>* withStem,
                      const std::vector<std::string>* keep) {
  if (folder.empty() || !pattern) return;
  // Folder names come from config.gm: matched without case, as the game opens them.
  const std::string found = winResolvePath(folder.c_str());
  if (found != folder) return setupDeleteFiles(found, pattern, recursive, stayed, withStem, keep);
  if (keep &&
      std::any_of(keep->begin(), keep->end(), [&](const std::string& k) { return setupFolderWithin(folder, k); }))
    return;
  std::vector<Entry> entries;
  if (!listOf(folder, &entries)) return;
  for (const Entry& e : entries) {
    if (fnmatch(pattern, e.name.c_str(), FNM_CASEFOLD) != 0) continue;
    if (withStem) {
      const std::string stem = stemOf(e.name);
      const bool own = std::any_of(withStem->begin(), withStem->end(),
                                   [&](const std::string& s) { return strcasecmp(s.c_str(), stem.c_str()) == 0; });
      if (!own) continue;
    }
    const std::string path = folder + "/" + e.name;
    if (::unlink(path.c_str()) != 0) stays(path, stayed);
  }
  if (!recursive) return;
  for (const Entry& e : entries)
    if (e.folder && e.name[0] != '.')
      setupDeleteFiles(folder + "/" + e.name, pattern, true, stayed, withStem, keep);
}

void setupRemoveAlways(const setupGAMEFILES& files, std::vector<std::string>* stayed) {
  for (const std::string& home : files.homes) {
    setupDeleteFiles(home, GM_SETTINGS_FILE ".bak", false, stayed, nullptr, &files.keep);
    setupDeleteFiles(home, GM_LOG_FILE, false, stayed, nullptr, &files.keep);
  }
}

void setupRemoveChosen(const setupGAMEFILES& files, const setupREMOVAL& what, void (*progress)(int32_t),
                       std::vector<std::string>* stayed) {
  const std::vector<std::string>* keep = &files.keep;
  if (what.settings)
    for (const std::string& home : files.homes)
      setupDeleteFiles(home, GM_SETTINGS_FILE, false, stayed, nullptr, keep);
  if (what.profiles) {
    step(progress, SETUP_TEXT_PROGRESS_PROFILES);
    for (const std::string& folder : files.players) {
      const std::vector<std::string> stems = profileStems(folder);
      setupDeleteFiles(folder, "*." GM_PLAYER_EXT, false, stayed, nullptr, keep);
      setupDeleteFiles(folder, "*." GM_PLAYER_BACKUP_EXT, false, stayed, &stems, keep);
    }
  }
  if (what.ghosts) {
    step(progress, SETUP_TEXT_PROGRESS_GHOSTS);
    for (const std::string& folder : files.ghosts) setupDeleteFiles(folder, "*.scg", true, stayed, nullptr, keep);
  }
  if (what.faces) {
    step(progress, SETUP_TEXT_PROGRESS_FACES);
    for (const std::string& folder : files.faces) setupDeleteFiles(folder, "*.tga", false, stayed, nullptr, keep);
  }
}
