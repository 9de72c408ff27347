// Scratch folders of tests: the one place that reads DROVAK_TEST_TMP, the
// folder CTest hands each test program (cmake/Drovak.cmake), so every test
// writes under its own folder and a run by hand still has somewhere to write.
// Depends on: the standard library only, so that platform/ tests can use it
// without linking anything of the project.
// Errors: a folder that cannot be made is still returned; the test's first
// write there fails. Ownership: paths are returned by value. Threads: any; the
// environment is read once, at the first call.
#pragma once

#include <map>
#include <string>

namespace drovak::testing {

// DROVAK_TEST_TMP, else /tmp/drovak-test-<pid>, removed when the process
// exits; made on demand.
const std::string& scratchRoot();

// The scratch folder, or its sub-folder `sub` ("a/b" allowed), made with its parents.
std::string scratchDir(const std::string& sub = "");

// The sub-folder `sub` of the scratch folder, emptied of what an earlier run
// left (or made, with its parents).
std::string freshScratchDir(const std::string& sub);

// The scratch folder (made) joined with `name`, a file or folder the caller makes.
std::string scratchPath(const std::string& name);

// A whole file as text ("" when it cannot be read), and a text written as a
// whole file, its folders made first.
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// A copy of the folder `from` in a scratch folder under `sub` whose path is
// exactly `depth` characters long, its folders at most 40 characters each;
// made anew. Empty when the scratch root leaves no room for it.
std::string deepCopy(const std::string& from, const std::string& sub, size_t depth);

// Everything below a folder byte for byte: each entry's path relative to it
// mapped to its bytes ("<folder>" for a folder, "-> target" for a link, not
// followed); empty for a folder that is not there. Two snapshots compared
// show a test touched nothing it was not asked to.
using FolderBytes = std::map<std::string, std::string>;
FolderBytes folderBytes(const std::string& folder);
// What differs between two snapshots, a line an entry ("changed a/b",
// "gone a/c", "new a/d"); "" when nothing does.
std::string folderChanges(const FolderBytes& before, const FolderBytes& after);

}  // namespace drovak::testing
