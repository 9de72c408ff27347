// The path layer: every open, stat and directory walk of the project goes
// through it. Data names use '\' and match without case; this layer accepts
// '\' and '/', and resolves each component without case against the real
// directory. Names that come from data can be checked to stay inside a folder.
// Depends on: the C library and POSIX file calls; nothing of the project.
// Errors: as the wrapped call returns them (null, -1, false), errno set by it.
// Ownership: a FILE* or descriptor opened here is the caller's to close;
// names are only read during the call; a winSAVE is the caller's until its
// commit or abort. Threads: any; the layer keeps no state but an atomic
// counter for temporary names.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Turns '\' into '/' and resolves each existing component without case.
// Components that do not exist (a file about to be created) are kept as given.
// When two entries differ only in case, the exact match wins, else the first
// in byte order.
std::string winResolvePath(const char* name);

// True when `name` is relative and has no ".." component (either delimiter),
// no drive prefix ("c:") and no leading delimiter: safe to join to a folder.
// An empty name is refused too.
bool winNameIsContained(const char* name);

// Joins a relative data name to a folder after checking it stays inside.
// Returns false (and leaves `out` empty) when the name would escape.
bool winJoinContained(const char* folder, const char* name, std::string* out);

// Wrappers of the C and POSIX calls over resolved names.
FILE* winFopen(const char* name, const char* mode);
int winOpen(const char* name, int flags, int mode = 0644);  // returns fd or -1
int winStat(const char* name, struct stat* st);
bool winExists(const char* name);
bool winIsDirectory(const char* name);
int winRemove(const char* name);                  // 0 success
int winRename(const char* from, const char* to);  // 0 success, replaces `to`
int winMkdir(const char* name);                   // 0 success or already there
int winMkdirs(const char* name);                  // creates every missing level

struct winDIRENTRY {
  std::string name;  // as on disk
  bool directory;
  bool readOnly;
  bool hidden;  // a leading '.'
  uint64_t size;
  int64_t mtimeNs;  // modification time, ns since 1970
};

// Lists a folder (without "." and ".."); false when it cannot be opened.
bool winListDir(const char* folder, std::vector<winDIRENTRY>* out);
// The entry of one name as winListDir would list it (its last component as
// on disk, found without case); false when there is none.
bool winStatEntry(const char* name, winDIRENTRY* out);

// Saves that replace a file whole. The bytes go to a temporary name beside
// the target (a linked target: beside the file it points to), are synced and
// renamed over it, the old file's mode kept, the folder synced after. Until
// the commit the target is untouched; a killed writer leaves at most its
// temporary file, which the next save in that folder removes (a live
// writer's is locked). With `backup`, the old file (when there is one)
// becomes that name after the new bytes are synced and before they go in
// place, so both names hold a whole file at every moment; a backup that
// cannot be kept does not stop the save (`backupKept` tells).
struct winSAVE;
// A save of `name` under way; null (errno set) when no temporary file can be made.
winSAVE* winSaveBegin(const char* name);
// Appends bytes; false (errno set) when they were not all written.
bool winSaveWrite(winSAVE* save, const void* data, size_t size);
// The save as a stdio stream (read, write, seek over the new bytes); it is
// the save's, closed by the commit or the abort.
FILE* winSaveStream(winSAVE* save);
// The new file's size so far, -1 on error.
int64_t winSaveSize(winSAVE* save);
// Puts the new file in place; false (errno set, target untouched) on any
// failure. Frees the save either way.
bool winSaveCommit(winSAVE* save, const char* backup = nullptr, bool* backupKept = nullptr);
// Drops the new bytes; the target stays as it was. Frees the save.
void winSaveAbort(winSAVE* save);
// A whole file written by one save.
bool winWriteFileAtomic(const char* name, const void* data, size_t size, const char* backup = nullptr,
                        bool* backupKept = nullptr);
// Gives the file `existing` the further name `name`, one copy of its bytes
// under both: a temporary link beside `name` renamed over it. True too when
// both names are one file already. False (`name` untouched) where the file
// system has no such links or any step fails. The folder is not synced: the
// bytes are the file's, and a later synced change in the folder (as a save
// makes) makes the new name durable with its own.
bool winLinkAtomic(const char* existing, const char* name);

// The folder of the running program (from /proc/self/exe), without trailing '/'.
std::string winProgramDir();
