// Usage, help, exit status and the settings file of the zelto command.

#include "CliTestSupport.h"

namespace {

using CliUsageTest = TCliTest;

// Each name is checked three ways: its own --help, "help NAME" and its entry in the general help.
const char* const kCommands[] = {"drives", "format", "get", "info", "ls", "mkimage", "mv", "purge", "rm"};

TEST_F(CliUsageTest, EveryCommandHasHelp) {
  for (const char* strCommand : kCommands) {
    const TRRun r = Run({strCommand, "--help"});
    EXPECT_EQ(r.intExit, 0) << strCommand;
    // rfind with position 0 looks at the start only, so the usage line must come first.
    EXPECT_EQ(r.strOut.rfind(std::string("Usage: zelto [-d DEVICE] ") + strCommand, 0), 0u) << r.strOut;
    EXPECT_NE(r.strOut.find("\nOptions:\n"), std::string::npos) << strCommand;
    EXPECT_EQ(Run({"help", strCommand}).strOut, r.strOut);
  }
  const TRRun r = Run({"--help"});
  EXPECT_EQ(r.intExit, 0);
  // The line break, two spaces and the space behind the name match a list entry, not a mention of
  // the word in running text.
  for (const char* strCommand : kCommands)
    EXPECT_NE(r.strOut.find(std::string("\n  ") + strCommand + " "), std::string::npos) << strCommand;
}

// strErr is the complete error output, not a part of it.
struct TRUsageCase {
  std::vector<std::string> aArgs;
  const char* strErr;
};

// No card is made and the drive is empty, so the usage error has to be the only complaint. A wrong
// count of arguments shows the usage line, while a wrong option points to the help.
TEST_F(CliUsageTest, WrongUsageExitsWithTwo) {
  const TRUsageCase aCases[] = {
      {{"frobnicate"}, "zelto: unknown command 'frobnicate'\nTry 'zelto --help'.\n"},
      {{"ls", "--long"}, "zelto ls: unknown option '--long'\nTry 'zelto ls --help'.\n"},
      {{"ls", "extra"}, "zelto ls: wrong number of arguments\nUsage: zelto [-d DEVICE] ls [--type TYPE] [--raw]\n"},
      {{"get"},
       "zelto get: wrong number of arguments\nUsage: zelto [-d DEVICE] get [--type TYPE] [-o FILE] [--force] NAME\n"},
      {{"rm"},
       "zelto rm: wrong number of arguments\nUsage: zelto [-d DEVICE] rm [--type TYPE] [--permanent] NAME...\n"},
      {{"mv", "a"}, "zelto mv: wrong number of arguments\nUsage: zelto [-d DEVICE] mv [--type TYPE] NAME NEWNAME\n"},
      {{"get", "x", "-o"}, "zelto get: option '-o' needs a value (FILE)\nTry 'zelto get --help'.\n"},
      {{"ls", "--permanent"}, "zelto ls: unknown option '--permanent'\nTry 'zelto ls --help'.\n"},
      {{"--yes", "format", "--no"}, "zelto format: --yes and --no exclude each other\nTry 'zelto format --help'.\n"},
      {{"-x"}, "zelto: unknown option '-x'\nTry 'zelto --help'.\n"},
      {{"ls", "--help=yes"}, "zelto ls: option '--help' takes no value\nTry 'zelto ls --help'.\n"},
  };
  for (const TRUsageCase& c : aCases) {
    const TRRun r = Run(c.aArgs);
    EXPECT_EQ(r.intExit, 2) << c.aArgs[0];
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_EQ(r.strOut, "");
  }
  // Tested apart from the table, whose loop names each case by its first argument.
  const TRRun r = Run({});
  EXPECT_EQ(r.intExit, 2);
  EXPECT_EQ(r.strErr.rfind("Usage: zelto [-d DEVICE] [--yes|--no] COMMAND [ARGS...]\n", 0), 0u);
}

TEST_F(CliUsageTest, OptionsAndNamesAfterDoubleDash) {
  MakeCard();
  AddObjects("card.img", {{2, 0, "-v", 512}});
  // Everything behind "--" is a name, even with a dash in front. This also shows that -d is
  // accepted after the command.
  const TRRun r = Run({"get", "-d", "card.img", "-o", "out.bin", "--", "-v"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // 512 bytes fill whole card sectors, so no padding gets in the way of the comparison.
  EXPECT_EQ(ReadFile("out.bin"), Pattern("-v", 512));
}

TEST_F(CliUsageTest, SettingsAreWrittenBackButTheDeviceOptionIsNot) {
  MakeCard();
  // The configured drive must come back unchanged although -d names another card. CacheSize
  // differs from its default and is kept, while UseDeletedObjects=5 comes back as 1.
  WriteSettings("[General]\nMMCDrive=/dev/configured\nCacheSize=65536\nUseDeletedObjects=5\n");
  ASSERT_EQ(Run({"-d", "card.img", "ls"}).intExit, 0);
  const std::string strIni = ReadSettings();
  // The line end belongs to each pattern, so "CacheSize=65536" cannot match a longer number. The
  // last four were not in the file and are filled in with their defaults.
  for (const char* strLine :
       {"MMCDrive=/dev/configured\n", "CacheSize=65536\n", "UseDeletedObjects=1\n", "ViewerMaxNodebreaks=1\n",
        "EmulatorCLO=$img$\n", "HexviewerBytesTotal=256\n", "CheckForUpdates=0\n"})
    EXPECT_NE(strIni.find(strLine), std::string::npos) << strLine << strIni;
}

}  // namespace
