/*
 * Checks command-line parsing, the application object's start and end, the dialog helpers and the
 * message boxes. The parsing tests compare argument lists in both raw and unquoted form, and feed
 * joined program arguments back through the parser. The dialog test builds a dialog in memory and
 * drives it with queued script lines instead of a user. The box test records calls through a
 * callback kept in file-level variables, so it clears them before use and uninstalls the callback
 * before trying the platform box.
 */
#include "core/framework/vekapp.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/winpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One input line with its arguments read twice: `args` as written, quotes included, and `values`
// as GetArg returns them when the value is preferred. Quotes come off only when they enclose the
// whole argument, so "a b"c keeps its quotes in both.
struct ParseCase {
  const char* line;
  std::vector<std::string> args;
  std::vector<std::string> values;  // "" = none
};

std::vector<std::string> argsOf(const VEKCommandLine& c, bool preferValue) {
  std::vector<std::string> out;
  // The index stays below GetArgCount because GetArg returns null past the end, which a
  // std::string can't be built from.
  for (int32_t i = 0; i < c.GetArgCount(); ++i) out.emplace_back(c.GetArg(i, preferValue));
  return out;
}

struct BoxSeen {
  std::string text, caption;
  uint32_t style;
};
std::vector<BoxSeen> g_boxes;
// Lets a test choose what the callback answers, to check that the answer reaches the caller of the
// box.
int g_boxAnswer = VEK_IDOK;
int boxCB(const char* text, const char* caption, uint32_t style) {
  g_boxes.push_back({text, caption, style});
  return g_boxAnswer;
}

}  // namespace

TEST(CommandLine, SplitsOnBlanksOutsideQuotes) {
  const ParseCase cases[] = {
      {"-ini \"C:\\My Folder\" -debug 5",
       {"-ini", "\"C:\\My Folder\"", "-debug", "5"},
       {"-ini", "C:\\My Folder", "-debug", "5"}},
      {"", {}, {}},
      {"   \t ", {}, {}},
      {"  a\tb  c ", {"a", "b", "c"}, {"a", "b", "c"}},
      // A quoted argument runs to the closing quote and on to the next blank.
      {"\"a b\"c d", {"\"a b\"c", "d"}, {"\"a b\"c", "d"}},
      // A quote inside a word starts nothing.
      {"x\"y z\"", {"x\"y", "z\""}, {"x\"y", "z\""}},
      // An unclosed quote takes the rest of the line.
      {"-p \"open end", {"-p", "\"open end"}, {"-p", "\"open end"}},
      {"\"\"", {"\"\""}, {""}},
      {"\"", {"\""}, {"\""}},
  };
  for (const ParseCase& c : cases) {
    // Adds the input line to any failure message, since all cases share the same checks.
    SCOPED_TRACE(c.line);
    VEKCommandLine cl;
    cl.Parse(c.line);
    EXPECT_EQ(argsOf(cl, false), c.args);
    EXPECT_EQ(argsOf(cl, true), c.values);
  }
  VEKCommandLine cl;
  // A null line parses as an empty one.
  cl.Parse(nullptr);
  EXPECT_EQ(cl.GetArgCount(), 0);
  EXPECT_EQ(cl.GetArg(0, false), nullptr);
  EXPECT_STREQ(cl.GetObjectName(), "VEKCommandLine");
  EXPECT_EQ(cl.GetObjectVersion(), 0x10000u);
}

// A program's arguments joined into a line read back as the same arguments.
TEST(CommandLine, ArgumentsJoinedReadBackWhole) {
  const std::vector<std::vector<std::string>> cases = {
      {"drovak", "-ini", "/tmp/my folder", "-dev"}, {"drovak", ""}, {"dksetup", "a\tb", "-x"}, {"drovak"}};
  for (const std::vector<std::string>& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c) argv.push_back(const_cast<char*>(a.c_str()));
    std::string text;
    ASSERT_TRUE(vekCommandLineFromArgs(static_cast<int>(argv.size()), argv.data(), &text));
    VEKCommandLine cl;
    cl.Parse(text.c_str());
    // The first entry is the program's name, which the joined text leaves out, so the comparison
    // starts at the second. For {"drovak", ""} one empty argument must survive.
    EXPECT_EQ(argsOf(cl, true), std::vector<std::string>(c.begin() + 1, c.end())) << text;
  }
  // A double quote cannot be carried.
  std::string quoted = "say \"hi\"";
  char* argv[] = {const_cast<char*>("drovak"), quoted.data()};
  std::string text;
  EXPECT_FALSE(vekCommandLineFromArgs(2, argv, &text));
}

TEST(CommandLine, OptionsAndTheirValues) {
  VEKCommandLine cl;
  // The indexes below count every argument, values too: -ini is 0, its folder 1, -debug 2, 5 is 3,
  // /x is 4 and -last is 5.
  cl.Parse("-ini \"C:\\My Folder\" -debug 5 /x -last");
  EXPECT_EQ(cl.FindOption('-', "DEBUG"), 2);
  // With 0 as the switch character, the name is compared with the whole argument, dash included.
  EXPECT_EQ(cl.FindOption(0, "-debug"), 2);
  EXPECT_EQ(cl.FindOption('/', "X"), 4);
  // The x option is there, but only with a slash.
  EXPECT_EQ(cl.FindOption('-', "x"), -1);
  EXPECT_EQ(cl.FindOption('-', ""), -1);
  EXPECT_EQ(cl.FindOption('-', nullptr), -1);
  int32_t index = -1;
  bool missing = true;
  EXPECT_STREQ(cl.GetOptionValue("ini", &index, &missing), "C:\\My Folder");
  // The index reported is that of the value (1), not of the option (0).
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(missing);
  EXPECT_STREQ(cl.GetOptionValue("debug", nullptr, nullptr), "5");
  EXPECT_EQ(cl.GetOptionValue("last", &index, &missing), nullptr);
  // `missing` tells two null results apart: true when the option is there without a value, false
  // when the option itself is absent.
  EXPECT_TRUE(missing);
  EXPECT_EQ(cl.GetOptionValue("none", nullptr, &missing), nullptr);
  EXPECT_FALSE(missing);
  cl.SetCaseSensitive(true);
  EXPECT_EQ(cl.FindOption('-', "DEBUG"), -1);
  EXPECT_EQ(cl.FindOption('-', "debug"), 2);
  // Parsing again replaces the arguments.
  cl.Parse("one");
  EXPECT_EQ(cl.GetArgCount(), 1);
}

TEST(Application, InitTermAndThePlatformFacts) {
  VEKApplicationWin app;
  EXPECT_STREQ(app.GetObjectName(), "VEKApplication");
  EXPECT_EQ(app.GetObjectVersion(), 0x10000u);
  app.SetComMode(4);
  app.Init("-window 2");
  ASSERT_TRUE(app.IsInitialised());
  ASSERT_NE(app.GetCommandLine(), nullptr);
  EXPECT_EQ(app.GetCommandLine()->GetArgCount(), 2);
  ASSERT_NE(app.GetProgramFolder(), nullptr);
  EXPECT_EQ(std::string(app.GetProgramFolder()), winProgramDir());
  EXPECT_TRUE(winIsDirectory(app.GetProgramFolder()));
  std::string name = app.GetComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
  VEKCommandLine* first = app.GetCommandLine();
  app.Init("other");  // a second Init does nothing
  // An unchanged pointer shows that the second Init didn't replace the command line.
  EXPECT_EQ(app.GetCommandLine(), first);
  app.Term();
  EXPECT_FALSE(app.IsInitialised());
  EXPECT_EQ(app.GetCommandLine(), nullptr);
  EXPECT_EQ(app.GetProgramFolder(), nullptr);
  // Init works again after Term, and a null line gives a command line with no arguments.
  app.Init(nullptr);
  EXPECT_EQ(app.GetCommandLine()->GetArgCount(), 0);
  app.Term();
}

TEST(DialogHelpers, CombosAndChecksWorkOnTheDialogModel) {
  winDIALOG* d = winDialogCreate("Setup");
  winDialogAddControl(d, 100, WIN_CTL_COMBO, nullptr);
  winDialogAddControl(d, 101, WIN_CTL_CHECK, "Sound");
  winDialogAddControl(d, 102, WIN_CTL_TEXT, "");
  // Needs more than 32 bits, so item data cut to an int anywhere on the way would fail the
  // comparisons below.
  const vekPtrInt big = static_cast<vekPtrInt>(0x1122334455667788);
  EXPECT_EQ(vekComboAddString(d, 100, "%dx%d", 11, 640, 480), 0);
  // The item data comes before the format's own arguments, and the result is the new entry's
  // index. The text of 2000 characters is cut to 1023, as checked below.
  EXPECT_EQ(vekComboAddString(d, 100, "%s", big, std::string(2000, 'w').c_str()), 1);
  EXPECT_EQ(vekComboAddString(d, 102, "not a combo", 1), -1);
  std::string text;
  winItemGetText(d, 100, 0, &text);
  EXPECT_EQ(text, "640x480");
  winItemGetText(d, 100, 1, &text);
  EXPECT_EQ(text.size(), 1023u);
  // No selection also reads as 0, so item data of 0 couldn't be told apart from it.
  EXPECT_EQ(vekComboGetSelData(d, 100), 0);  // nothing selected
  winItemSetSel(d, 100, 1);
  EXPECT_EQ(vekComboGetSelData(d, 100), big);
  EXPECT_EQ(vekComboFindData(d, 100, 11), 0);
  EXPECT_EQ(vekComboFindData(d, 100, big), 1);
  EXPECT_EQ(vekComboFindData(d, 100, 12), -1);
  EXPECT_EQ(vekComboFindData(d, 999, 11), -1);

  // Any nonzero value checks the box, and it reads back as 1.
  vekSetCheck(d, 101, 7);
  EXPECT_EQ(vekGetCheck(d, 101), 1);
  vekSetCheck(d, 101, 0);
  EXPECT_EQ(vekGetCheck(d, 101), 0);
  EXPECT_EQ(vekGetCheck(d, 999), 0);

  vekSetItemTextF(d, 102, "Lap %d of %d", 2, 3);
  winGetItemText(d, 102, &text);
  EXPECT_EQ(text, "Lap 2 of 3");
  vekSetItemTextF(d, 0, "%s setup", "Game");
  winGetItemText(d, 0, &text);
  EXPECT_EQ(text, "Game setup");
  // The user's choices come through the scripted front end.
  winDialogClearScript();
  // Lines run in the order queued. The first moves the selection from entry 1 to entry 0, whose
  // data is 11, and the press ends the run with 1 as its result.
  winDialogPushScript("select 100 0");
  winDialogPushScript("check 101 1");
  winDialogPushScript("press 1");
  EXPECT_EQ(winDialogRun(d), 1);
  EXPECT_EQ(vekComboGetSelData(d, 100), 11);
  EXPECT_EQ(vekGetCheck(d, 101), 1);
  winDialogDestroy(d);
}

TEST(Boxes, WarningAndErrorBoxesUseTheBoxCallbackWhenInstalled) {
  winSetHeadless(1);
  g_boxes.clear();
  // Installing returns the previous callback; null here means that none was set before this test.
  EXPECT_EQ(vekSetBoxCB(boxCB), nullptr);
  // Cancel differs from the initial OK, so the result below must come from this setting.
  g_boxAnswer = VEK_IDCANCEL;
  EXPECT_EQ(vekWarningBox("Insert disc %d", 2), VEK_IDCANCEL);
  vekErrorBox("bad %s", "thing");
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, "Insert disc 2");
  EXPECT_EQ(g_boxes[0].style, 49u);
  EXPECT_EQ(g_boxes[0].caption, vekGetAppTitle());
  EXPECT_EQ(g_boxes[1].text, "bad thing");
  EXPECT_EQ(g_boxes[1].style, 16u);
  EXPECT_EQ(vekSetBoxCB(nullptr), boxCB);
  // Without the callback the platform box answers; headless it takes the reply queued.
  winPushBoxReply(VEK_IDCANCEL);
  EXPECT_EQ(vekWarningBox("again"), VEK_IDCANCEL);
  // The single queued reply was used up by the call before, so this one gets the default, OK.
  EXPECT_EQ(vekWarningBox("default"), VEK_IDOK);
  // Still two entries: the uninstalled callback saw neither of the last boxes.
  EXPECT_EQ(g_boxes.size(), 2u);
}
