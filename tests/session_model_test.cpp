// The window's session model without the window: the base field, the
// request, Program's state, the progress, the messages and the preview.
#include "assembly/session_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "assembly/image_preview.h"
#include "assembly/real_run.h"
#include "device_walk.h"
#include "fake_gpio.h"
#include "fakes.h"
#include "platform/arguments.h"
#include "port/device_ports.h"
#include "port/device_table.h"
#include "port/gpio_device.h"
#include "port/port_choice.h"
#include "port/port_list.h"
#include "port/sim_device.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

using assembly::BaseField;
using assembly::Choices;
using assembly::ImagePreview;
using assembly::SessionModel;

// One text typed into the base field. A Value of nullopt means that the text must be refused.
struct BaseCase {
  std::string Text;
  std::optional<std::uint32_t> Value;
  std::string Shown;  ///< a part of what the field shows
};

TEST(SessionModel, TheBaseFieldFollowsTheRuleOfMinusBaseAndSaysWhatItUnderstood) {
  // Digits without a prefix are decimal, so 1000 is 0x03E8, while E000 is refused and not guessed
  // to be hexadecimal. Blanks around the text are ignored, and an empty field means 0. The largest
  // value is 4294967295, or 0xFFFFFFFF; one more is refused and does not wrap to 0.
  const std::vector<BaseCase> cases = {
      {"", 0, "board address 0 is image address 0x0000"},
      {"1000", 1000, "board address 0 is image address 0x03E8"},
      {"0x1000", 0x1000, "board address 0 is image address 0x1000"},
      {"0XE000", 0xE000, "board address 0 is image address 0xE000"},
      {" 0xE000 ", 0xE000, "0xE000"},
      {"4294967295", 0xFFFFFFFFU, "board address 0 is image address 0xFFFFFFFF"},
      {"zz", std::nullopt, "not an address: give 0xHEX"},
      {"E000", std::nullopt, "not an address"},
      {"0x", std::nullopt, "not an address"},
      {"-1", std::nullopt, "not an address"},
      {"4294967296", std::nullopt, "not an address"},
  };
  for (const BaseCase& c : cases) {
    const BaseField field = assembly::ReadBaseField(c.Text);
    EXPECT_EQ(field.Value, c.Value) << c.Text;
    EXPECT_NE(field.Shown.find(c.Shown), std::string::npos) << c.Text << ": " << field.Shown;
    // Hex is empty exactly when there is no value, so the two can't disagree about whether the
    // text was understood.
    EXPECT_EQ(field.Hex.empty(), !c.Value.has_value()) << c.Text;
  }
}

TEST(SessionModel, TheFillFieldFollowsTheRuleOfMinusFill) {
  // An empty field is a fill of 0, not an error. The prefix rule is that of the base, so FF alone
  // is refused, and 256 is the first number too large for a byte.
  EXPECT_EQ(assembly::ReadFillField("").Value, std::optional<std::uint8_t>(0));
  EXPECT_EQ(assembly::ReadFillField("0xFF").Value, std::optional<std::uint8_t>(0xFF));
  EXPECT_EQ(assembly::ReadFillField("0xFF").Shown, "0xFF = 255");
  EXPECT_EQ(assembly::ReadFillField("255").Value, std::optional<std::uint8_t>(255));
  for (const char* bad : {"256", "zz", "FF", "-1", "0x"}) {
    EXPECT_FALSE(assembly::ReadFillField(bad).Value) << bad;
  }
}

TEST(SessionModel, ABaseOfTheOldRuleIsReadAsHexadecimalAndKeptWith0x) {
  // Under the old rule bare digits were hexadecimal, so 1000 has to become 0x1000 to keep its
  // meaning. Short values are padded to four digits (ff gives 0x00FF). Text that already has a
  // prefix or can't be read is left as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"E000", "0xE000"}, {"1000", "0x1000"}, {"0xE000", "0xE000"}, {"0X10", "0X10"},
      {"", ""},           {"zz", "zz"},       {" ff ", "0x00FF"},
  };
  for (const auto& [old, now] : cases) {
    EXPECT_EQ(assembly::MigratedBase(old), now) << old;
    // Read once: today's text stays as it is.
    EXPECT_EQ(assembly::MigratedBase(assembly::MigratedBase(old)), assembly::MigratedBase(old)) << old;
  }
}

/// The window's command line is read as emuload's: the image wherever it
/// stands, the option words in either dash, the run words starting nothing
/// but naming the button that does it, and the command line's refusals in
/// its own words.
TEST(WindowWords, AreReadAsTheCommandLineReadsThem) {
  // The words mix one and two dashes and upper and lower case, and the image stands between
  // options. The value IHEX keeps its case, although the option's name is matched without regard
  // to case.
  const assembly::WindowStart start =
      assembly::ReadWindowWords({"-slow", "rom.hex", "--base=0xE000", "-PORT=sim:b.bin", "-nosound", "-fill=0xFF",
                                 "--format=IHEX", "-watch", "-reset", "--test", "-verify"});
  EXPECT_EQ(start.Image, std::optional<std::string>("rom.hex"));
  EXPECT_EQ(start.Base, std::optional<std::string>("0xE000"));
  EXPECT_EQ(start.Fill, std::optional<std::string>("0xFF"));
  EXPECT_EQ(start.Format, std::optional<std::string>("IHEX"));
  ASSERT_TRUE(start.Port);
  // Compared through InitialPort with nothing remembered, so a port given as a word is split into
  // port and memory file just as one from the environment is.
  EXPECT_EQ(*start.Port, assembly::InitialPort({}, std::string("sim:b.bin")));
  EXPECT_TRUE(start.Slow);
  EXPECT_TRUE(start.NoSound);
  EXPECT_TRUE(start.Watch);
  // Notes come in the order of the words. None of them is a refusal, so Problem stays empty and
  // the window can still start.
  EXPECT_EQ(start.Notes, (std::vector<std::string>{"word '-reset' starts nothing in the window: press Reset",
                                                   "word '--test' starts nothing in the window: press Line test",
                                                   "unknown word '-verify' passed over"}));
  EXPECT_EQ(start.Problem, "");

  // With no words at all the fields stay absent and are not set to defaults, so a caller can tell
  // an option not given from one given.
  const assembly::WindowStart bare = assembly::ReadWindowWords({});
  EXPECT_FALSE(bare.Image);
  EXPECT_FALSE(bare.Base);
  EXPECT_FALSE(bare.Port);
  EXPECT_TRUE(bare.Notes.empty());

  struct Refused {
    std::vector<std::string> Words;
    std::string Problem;
  };
  // In these cases the word at fault is Words[1], which is why the messages below print that one.
  for (const Refused& c : {
           Refused{{"rom.hex", "-bas=0xE000"},
                   "word '-bas=0xE000' not understood, and not passed over: emuload has no option -bas=; did you "
                   "mean -base=0xE000?"},
           Refused{{"rom.hex", "-base", "0xE000"},
                   "word '-base' not understood, and not passed over: that would program the wrong addresses; write "
                   "-base=0xE000"},
           Refused{{"rom.hex", "-base=zz"},
                   "-base=zz: not an address; give -base=0xHEX (hexadecimal after 0x) or -base=DECIMAL, from 0 to "
                   "0xFFFFFFFF"},
           Refused{{"rom.hex", "-format=bin"},
                   "-format=bin: not a format; give " + app::FormatWords("-format=", ", ", " or ")},
       }) {
    EXPECT_EQ(assembly::ReadWindowWords(c.Words).Problem, c.Problem) << c.Words[1];
    // The command line refuses the same words with the same reason.
    const app::CommandLine line = app::ReadCommandLine(platform::Arguments(c.Words));
    // The command line can keep its refusal in two places: WordProblem for a word it can't read,
    // otherwise the problem of the run it understood. The first that has text must equal the
    // window's.
    EXPECT_EQ(line.WordProblem.empty() ? app::ProblemOf(line.Asked) : line.WordProblem, c.Problem) << c.Words[1];
  }
  // A -port= value that names no port is refused as emuload refuses it
  // when it comes to open the port, not kept as an absent port to choose.
  const assembly::WindowStart bogus = assembly::ReadWindowWords({"rom.hex", "-port=bogus"});
  // The beginning and the end of the message are checked, and the list of port forms between them
  // is left open.
  EXPECT_TRUE(bogus.Problem.starts_with("cannot use port bogus: the port must be empty (for ")) << bogus.Problem;
  EXPECT_TRUE(bogus.Problem.ends_with(", serial:PATH or serial:PATH@BAUD")) << bogus.Problem;
}

TEST(SessionModel, TheRequestCarriesTheChoicesAsTheCommandLineWould) {
  using assembly::WindowRun;
  // The sixth value is false and yet the run is expected to have NoSound set: the choice says
  // whether sound is on, the run whether it is off. Slow and Watch go over unchanged.
  Choices choices{"fw.hex", "0xE000", "sim", "/tmp/board.bin", true, false, true, "0xFF"};
  const assembly::RequestOrReason program = assembly::MakeRequest(WindowRun::Program, choices);
  ASSERT_TRUE(program.Request) << program.Reason;
  const auto* programming = std::get_if<app::ProgramRun>(&program.Request->Command.Asked);
  ASSERT_NE(programming, nullptr);
  EXPECT_EQ(programming->Image.File, "fw.hex");
  EXPECT_EQ(programming->Image.Base, 0xE000U);
  EXPECT_TRUE(programming->Slow);
  EXPECT_TRUE(programming->NoSound);
  EXPECT_TRUE(programming->Watch);
  EXPECT_EQ(programming->Image.FillByte, 0xFF);
  EXPECT_FALSE(programming->Image.ForcedFormat) << "read by its content";
  // The true marks a port chosen as a device's own entry, with the memory file kept apart from the
  // port's value. A plain path such as /dev/parport0 gets false and an empty setting.
  EXPECT_EQ(program.Request->Port, (assembly::PortRequest{"sim", true, "/tmp/board.bin"}));
  choices.Format = "raw";
  const assembly::RequestOrReason raw = assembly::MakeRequest(WindowRun::Program, choices);
  ASSERT_TRUE(raw.Request);
  EXPECT_EQ(std::get<app::ProgramRun>(raw.Request->Command.Asked).Image.ForcedFormat, image::Format::Raw);
  // Back to detection by content, so that the later requests don't carry the forced format.
  choices.Format.clear();

  // The line test takes neither the speed nor the sound, the reset no
  // image: their runs have no room for them.
  const assembly::RequestOrReason test = assembly::MakeRequest(WindowRun::LineTest, choices);
  ASSERT_TRUE(test.Request);
  // The choices still say slow and silent here, yet the run equals a default LineTestRun.
  EXPECT_TRUE(test.Request->Command.Asked == app::Run(app::LineTestRun{}));
  choices.Setting.clear();
  // An unreadable base is put in on purpose: the reset below must go through in spite of it, and
  // the Program request after that must be refused because of it.
  choices.Base = "zz";
  const assembly::RequestOrReason reset = assembly::MakeRequest(WindowRun::Reset, choices);
  ASSERT_TRUE(reset.Request) << "a reset needs no base";
  app::ResetRun slow_and_silent;
  slow_and_silent.Slow = true;
  slow_and_silent.NoSound = true;
  EXPECT_TRUE(reset.Request->Command.Asked == app::Run(slow_and_silent));
  EXPECT_EQ(reset.Request->Port, (assembly::PortRequest{"sim", true, ""}));
  choices.Port = "/dev/parport0";
  EXPECT_EQ(assembly::MakeRequest(WindowRun::Reset, choices).Request->Port,
            (assembly::PortRequest{"/dev/parport0", false, ""}));

  // The refusals are uncovered one at a time. The base is still zz here; clearing it brings out
  // the fill of 256, and clearing that leaves the missing image as the last reason.
  const assembly::RequestOrReason bad_base = assembly::MakeRequest(WindowRun::Program, choices);
  EXPECT_FALSE(bad_base.Request);
  EXPECT_NE(bad_base.Reason.find("Base zz: not an address"), std::string::npos) << bad_base.Reason;
  choices.Base.clear();
  choices.Fill = "256";
  const assembly::RequestOrReason bad_fill = assembly::MakeRequest(WindowRun::Program, choices);
  EXPECT_FALSE(bad_fill.Request);
  EXPECT_NE(bad_fill.Reason.find("Fill 256: not a byte"), std::string::npos) << bad_fill.Reason;
  choices.Fill.clear();
  choices.Image.clear();
  EXPECT_FALSE(assembly::MakeRequest(WindowRun::Program, choices).Request);
}

// MakeRequest does give a request for this choice. The refusal comes from ProblemOf on the run
// inside it, so the window and the command line share one text.
TEST(SessionModel, AWatchOfStandardInputIsRefusedFromTheWindowAsFromTheCommandLine) {
  const Choices choices{"-", "", "sim", "", false, true, true, ""};
  const assembly::RequestOrReason watch = assembly::MakeRequest(assembly::WindowRun::Program, choices);
  ASSERT_TRUE(watch.Request) << watch.Reason;
  const std::string typed = app::ProblemOf(app::ReadCommandLine(platform::Arguments({"-", "-watch"})).Asked);
  // Makes sure that the reference text is the expected refusal, since two empty texts would also
  // compare as equal.
  ASSERT_NE(typed.find("-watch cannot watch standard input"), std::string::npos) << typed;
  EXPECT_EQ(app::ProblemOf(watch.Request->Command.Asked), typed);

  // Without the watch, standard input is an image like any other.
  Choices once = choices;
  once.Watch = false;
  EXPECT_EQ(app::ProblemOf(assembly::MakeRequest(assembly::WindowRun::Program, once).Request->Command.Asked), "");
}

// Builds a preview as if the file had been read with this base. An empty refusal stands for an
// image that can be programmed, and then it gets a figure to show.
ImagePreview Previewed(const std::string& path, std::uint32_t base, std::string refusal = {}) {
  ImagePreview preview;
  preview.Path = path;
  preview.Base = base;
  preview.Refusal = std::move(refusal);
  if (preview.Refusal.empty()) {
    preview.Figures = {"format: raw"};
  }
  return preview;
}

// Walks one model through a user's steps. Program is free when the image is named, the base can be
// read, and the latest preview is for this same path and base and has no refusal.
TEST(SessionModel, ProgramWaitsForAnImageThatItCanProgram) {
  SessionModel model;
  EXPECT_EQ(model.Program().Reason, "No image chosen");
  model.SetImage("rom.hex");
  EXPECT_EQ(model.Program().Reason, "Reading the image");
  ImagePreview refused = Previewed("rom.hex", 0, "addresses 0xE000-0xFFFF are outside");
  // The suggestion is what fills Fix; the preview without one, further down, gives a text that
  // ends with the reason.
  refused.SuggestedBase = 0xE000;
  model.Previewed(refused);
  // The file and why, as the command line names them, and the fix as a sentence.
  EXPECT_EQ(model.Program().Reason, "Refused: rom.hex: addresses 0xE000-0xFFFF are outside");
  EXPECT_EQ(model.Program().Fix, "press Use base to take base 0xE000");
  EXPECT_EQ(model.Program().Text(),
            "Refused: rom.hex: addresses 0xE000-0xFFFF are outside: press Use base to take base 0xE000");
  // A file that cannot be opened: its reason says it all.
  model.SetImage("nothere.hex");
  ImagePreview missing = Previewed("nothere.hex", 0, "can't open file: No such file or directory");
  model.Previewed(missing);
  EXPECT_EQ(model.Program().Text(), "Refused: nothere.hex: can't open file: No such file or directory");
  model.SetImage("rom.hex");
  // The same refused preview is given again for base 0, so that the change of base below has an
  // outdated preview to disregard.
  model.Previewed(refused);
  // The base taken: until its own preview comes, the old one does not count.
  model.SetBase("0xE000");
  EXPECT_EQ(model.Program().Reason, "Reading the image");
  model.Previewed(Previewed("rom.hex", 0xE000));
  EXPECT_FALSE(model.Program().Blocked());
  // A preview of another file or base comes late: it is not this one's.
  model.Previewed(Previewed("other.hex", 0xE000));
  // The late preview takes the place of the fitting one, so Program is blocked until a preview for
  // rom.hex at 0xE000 arrives again.
  EXPECT_TRUE(model.Program().Blocked());
  model.Previewed(Previewed("rom.hex", 0xE000));
  model.SetBase("zz");
  EXPECT_EQ(model.Program().Reason, "The base is not an address");
  // Bases are compared as numbers and not as text. The preview taken at 0xE000 also outlived the
  // unreadable zz, so no new one is needed here.
  model.SetBase("57344");
  EXPECT_FALSE(model.Program().Blocked()) << "57344 is 0xE000";
  model.SetImage("");
  EXPECT_TRUE(model.Program().Blocked());
}

TEST(SessionModel, ASlowPassSaysHowLongItHasLeftAFastOneDoesNot) {
  assembly::PassProgress fast;
  fast.Start(false, 0);
  // After ten dots 10 * 255 = 2550 bytes are stored and 5642 are left, but a pass that isn't slow
  // shows the count alone.
  fast.Dot(10, 33, 8192 - 10 * 255, 5);
  EXPECT_EQ(fast.Text(), "10 of 33");
  assembly::PassProgress slow;
  slow.Start(true, 1000);
  // A quarter stored in 14 s: some 42 s left.
  slow.Dot(8, 33, 6144, 15000);
  EXPECT_EQ(slow.Value(), 8U);
  EXPECT_EQ(slow.Maximum(), 33U);
  EXPECT_EQ(slow.Text(), "8 of 33, about 43 s left");
  slow.Dot(33, 33, 0, 58000);
  // With nothing left to store the time is dropped from the text, even in a slow pass.
  EXPECT_EQ(slow.Text(), "33 of 33");
}

// Feeds one model with exit codes and checks the text for each. The texts depend on what was
// reported since Begin, so the order of the calls matters.
TEST(SessionModel, EachEndOfARunHasItsMessage) {
  SessionModel model;
  model.SetImage("fw.hex");
  ASSERT_TRUE(model.Begin(assembly::WindowRun::Program, {"fw.hex", "", "sim", "", false, true, false, ""}).Request);
  EXPECT_EQ(model.Ended(0), "");
  EXPECT_EQ(model.Ended(255), "") << "Stop is no error";
  // Code 2 stands for an unusable image. With no reason reported yet, a general sentence follows
  // the file's name.
  EXPECT_EQ(model.Ended(2), "fw.hex: the image cannot be used");
  model.Halted("bad Intel HEX file, line 3: wrong checksum");
  EXPECT_EQ(model.Ended(2), "fw.hex: bad Intel HEX file, line 3: wrong checksum");
  // The reason given to Halted is used with code 2; another code does not pick it up and falls
  // back to the general message.
  EXPECT_EQ(model.Ended(1), "the run ended with exit code 1");
  model.Diagnostic("cannot open parallel port /dev/parport0: Permission denied");
  model.Diagnostic("add yourself to the lp group");
  // Diagnostics are kept in order and joined by line breaks, so advice that follows an error stays
  // below it.
  EXPECT_EQ(model.Ended(1), "cannot open parallel port /dev/parport0: Permission denied\nadd yourself to the lp group");
  // The next run starts afresh.
  ASSERT_TRUE(model.Begin(assembly::WindowRun::Reset, {}).Request);
  // Begin has thrown away the diagnostics and the halt reason of the run before, or the old
  // parallel port error would show up again here.
  EXPECT_EQ(model.Ended(1), "the run ended with exit code 1");
}

TEST(SessionModel, TheLineTestSaysHowItEnded) {
  SessionModel model;
  ASSERT_TRUE(model.Begin(assembly::WindowRun::LineTest, {}).Request);
  // No step has been reported since Begin, so there is no number to name.
  EXPECT_EQ(model.LineTestEnd(255), "line test ended before its first step");
  app::LineTestStep step;
  step.Number = 5;
  model.LineTestStepped(step);
  EXPECT_EQ(model.LineTestEnd(255), "line test stopped at step 5 of 24");
  // The last step's number equals kLineTestSteps, which is 24 as the texts show, so numbers count
  // from 1.
  step.Number = app::kLineTestSteps;
  model.LineTestStepped(step);
  EXPECT_EQ(model.LineTestEnd(0), "line test done: all 24 lines stepped");
}

TEST(SessionModel, TheFirstPortIsTheRememberedOneThenEmuloadPorts) {
  using assembly::PortSetting;
  const PortSetting none;
  // With neither a remembered port nor one from the environment the setting stays empty, and no
  // port is picked for the user.
  EXPECT_EQ(assembly::InitialPort(none, std::nullopt), none);
  EXPECT_EQ(assembly::InitialPort(none, std::string("/dev/parport1")), (PortSetting{"/dev/parport1", ""}));
  EXPECT_EQ(assembly::InitialPort(none, std::string("sim")), (PortSetting{"sim", ""}));
  EXPECT_EQ(assembly::InitialPort(none, std::string("sim:/tmp/m.bin")), (PortSetting{"sim", "/tmp/m.bin"}));
  const PortSetting remembered{"io:0x378", "/tmp/kept.bin"};
  // A remembered port wins as a whole: neither its value nor its memory file is mixed with what
  // the environment says.
  EXPECT_EQ(assembly::InitialPort(remembered, std::string("sim:/tmp/m.bin")), remembered);
  // The simulated board as older windows remembered it, by its words.
  EXPECT_EQ(assembly::InitialPort({"Simulated board", "/tmp/kept.bin"}, std::string("/dev/parport1")),
            (PortSetting{"sim", "/tmp/kept.bin"}));
}

/// The window lists each device's ports as -ports does, but for a device
/// with an entry of its own (the simulated board, with its memory file),
/// which stands in their place; a device that the test does not know is
/// offered by its ports.
TEST(SessionModel, ThePortListLeavesTheStandInsToTheWindow) {
  // Entries as a listing of ports would give them, one device each. The sim entry with its FILE
  // placeholder must not reach the window's list, and the loop entry matters just for tables that
  // have such a device.
  const std::vector<port::PortEntry> entries = {
      {"/dev/parport0", "ppdev", "parallel port parport0", true, "", false},
      {"sim:FILE", "sim", "simulated board", true, "", true},
      {"ftdi", "ftdi", "USB adapter FT232H", false, "the udev rule", false},
      {"loop:3", "loop", "loop-back line 3", true, "", false},
  };
  // The expected items are written out for the devices known here, so that a change in what the
  // window shows for them is noticed and not simply copied from the code under test.
  const std::map<std::string, std::vector<assembly::PortItem>, std::less<>> pinned = {
      {"ppdev", {{"/dev/parport0", "parallel port parport0", true, ""}}},
      {"ftdi", {{"ftdi", "USB adapter FT232H", false, "the udev rule"}}},
      {"sim", {{"sim", "", true, "", "Simulated board", "memory file (empty: forgotten at the end)"}}},
  };
  WalkedTables walked(port::Machine{});
  for (const auto& [what, table] : walked.Tables) {
    std::vector<assembly::PortItem> expected;
    // The expected list follows ShownOrder and not the order of the entries, because the window
    // must offer the ports in the devices' order.
    for (const port::PortDevice* device : port::ShownOrder(table)) {
      if (const auto known = pinned.find(device->Name()); known != pinned.end()) {
        expected.insert(expected.end(), known->second.begin(), known->second.end());
        // Skips the entries of a device with pinned items, which would otherwise be listed twice.
        continue;
      }
      for (const port::PortEntry& entry : entries) {
        if (entry.Device == device->Name()) {
          expected.push_back({entry.Value, entry.Description, entry.MayOpen, entry.Fix});
        }
      }
    }
    EXPECT_EQ(assembly::PortItems(table, entries), expected) << what;
    EXPECT_EQ(expected.back(), pinned.at("sim").front()) << what << ": the stand-in's own entry comes last";
  }
  // Without a table PortItems uses the built-in devices, and these are expected to be the first of
  // the walked tables.
  EXPECT_EQ(assembly::PortItems(entries), assembly::PortItems(walked.Tables.front().second, entries))
      << "the machine's are the built-in devices'";
}

/// The window's list is the machine's: a GPIO chip that the device table
/// lists is there with its value and what it is, one that this user may not
/// open with the fix, and a chip that comes later at the next look.
TEST(SessionModel, ThePortListShowsTheMachinesGpioChipsFromTheDeviceTable) {
  FakeGpio gpio = HeaderAndClosedChip();
  const port::DeviceTable table = SimAndGpio(gpio);
  // The table works on the test's fake and not on a copy, so the fake must outlive it, and a chip
  // added later can be seen.
  const assembly::PortFinder finder = assembly::PortFinder::Of(table);
  const std::vector<assembly::PortItem> items = finder.All();
  ASSERT_EQ(items.size(), 3U) << "the chips, then the simulated board's own entry";
  EXPECT_EQ(items[2].Value, "sim");
  EXPECT_EQ(items[2].Words, "Simulated board");
  EXPECT_EQ(items[0], (assembly::PortItem{"gpio:pinctrl-bcm2711",
                                          "GPIO chip gpiochip0 \"pinctrl-bcm2711\", 58 lines (the Raspberry Pi's "
                                          "header), default lines free",
                                          true,
                                          {}}));
  EXPECT_EQ(items[1].Value, "gpio:/dev/gpiochip1");
  EXPECT_EQ(items[1].Description, "GPIO chip gpiochip1");
  EXPECT_FALSE(items[1].MayOpen);
  EXPECT_NE(items[1].Fix.find("60-emuload-gpio.rules"), std::string::npos) << items[1].Fix;

  // Added after the finder was made and has already listed once. The second All must look at the
  // machine again for this chip to appear.
  gpio.Chips.push_back(PiChip("/dev/gpiochip2", "gpio-sim.0-node0", 32));
  gpio.Chips[2].Lines[20].Used = true;
  gpio.Chips[2].Lines[20].Consumer = "ledtrig";
  const std::vector<assembly::PortItem> again = finder.All();
  // The new chip goes in before the simulated board's entry, which moves from index 2 to 3.
  ASSERT_EQ(again.size(), 4U);
  EXPECT_EQ(again[2].Value, "gpio:gpio-sim.0-node0");
  EXPECT_NE(again[2].Description.find("default lines held: 20 by \"ledtrig\""), std::string::npos)
      << again[2].Description;
  EXPECT_FALSE(again[2].MayOpen);
}

/// What the window's About says it programs through comes from the devices:
/// each real port's kind once, the stand-ins left out.
TEST(SessionModel, ThePortKindsAreTheRealDevicesNounsEachOnce) {
  FakeGpio gpio;
  port::DeviceTable table;
  table.Devices.push_back(port::MakeSimDevice(port::Machine{}));
  EXPECT_EQ(assembly::PortKinds(table), "");
  table.Devices.push_back(port::MakeGpioDevice({.Gpio = gpio}));
  EXPECT_EQ(assembly::PortKinds(table), "GPIO chip");
  table.Devices.push_back(port::MakeGpioDevice({.Gpio = gpio}));
  EXPECT_EQ(assembly::PortKinds(table), "GPIO chip") << "a kind of two devices is named once";
  // Every real device's kind, in the table's order, of the devices that the
  // test knows as pinned and of any other by its noun.
  const std::map<std::string, std::string, std::less<>> pinned = {
      {"ppdev", "parallel port"}, {"io", "parallel port"}, {"ftdi", "USB adapter"}, {"gpio", "GPIO chip"}};
  const auto kinds_of = [&pinned](const port::DeviceTable& devices) {
    std::vector<std::string> nouns;
    for (const port::PortDevice* device : port::ShownOrder(devices)) {
      const auto known = pinned.find(device->Name());
      std::string noun = known != pinned.end() ? known->second : std::string(device->Noun());
      if (!device->StandIn() && std::find(nouns.begin(), nouns.end(), noun) == nouns.end()) {
        nouns.push_back(std::move(noun));
      }
    }
    std::string text;
    for (std::size_t i = 0; i < nouns.size(); ++i) {
      // The first noun has nothing before it, the last gets " or " and those between get a comma.
      // Three nouns read "parallel port, USB adapter or GPIO chip".
      text += (i == 0 ? "" : i + 1 == nouns.size() ? " or " : ", ") + nouns[i];
    }
    return text;
  };
  EXPECT_EQ(assembly::PortKinds(), kinds_of(port::TheDevices()));
  WalkedTables walked(port::Machine{});
  for (const auto& [what, table] : walked.Tables) {
    EXPECT_EQ(assembly::PortKinds(table), kinds_of(table)) << what;
  }
  // The last of the walked tables has a loop-back device that is not in the pinned map, which
  // shows that a kind can come from the device's own noun.
  EXPECT_TRUE(assembly::PortKinds(walked.Tables.back().second).ends_with(" or loop-back port"));
}

/// The pictures of the window's Help come from the devices: the USB
/// adapter's wiring, and any other device's own.
TEST(SessionModel, TheHelpPicturesAreTheDevices) {
  const assembly::HelpPicture wiring{"USB adapter &wiring", "Wiring an FT232H to the board", "ftdi-wiring.png"};
  WalkedTables walked(port::Machine{});
  for (const auto& [what, table] : walked.Tables) {
    std::vector<assembly::HelpPicture> expected;
    for (const std::unique_ptr<port::PortDevice>& device : table.Devices) {
      // The adapter's picture is compared with fixed texts and not with what the device returns,
      // so a change there fails the test. A device without a picture adds nothing.
      if (device->Name() == "ftdi") {
        expected.push_back(wiring);
      } else if (const std::optional<port::DevicePicture> own = device->Picture()) {
        expected.push_back({own->MenuText, own->Title, own->Resource});
      }
    }
    EXPECT_EQ(assembly::HelpPictures(table), expected) << what;
  }
  EXPECT_EQ(assembly::HelpPictures(), assembly::HelpPictures(walked.Tables.front().second));
}

TEST(SessionModel, TheFileDialogKnowsEveryImageFormatsNames) {
  const std::vector<std::string> patterns = assembly::ImagePatterns();
  for (const char* pattern :
       {"*.bin", "*.hex", "*.ihx", "*.s19", "*.s28", "*.s37", "*.srec", "*.mot", "*.rom", "*.elf"}) {
    // Each pattern has to be present, while extra patterns and the order are left free.
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), pattern), patterns.end()) << pattern;
  }
}

TEST(SessionModel, RunsAreSeparatedInTheLogByName) {
  EXPECT_EQ(assembly::RunSeparator(assembly::WindowRun::Program, "fw.hex"), "---- Program fw.hex ----");
  // The file name is passed in but not shown, since a reset works on no image.
  EXPECT_EQ(assembly::RunSeparator(assembly::WindowRun::Reset, "fw.hex"), "---- Reset ----");
  EXPECT_EQ(assembly::RunSeparator(assembly::WindowRun::LineTest, ""), "---- Line test ----");
  EXPECT_EQ(assembly::WatchSeparator("fw.hex"), "---- watching fw.hex ----");
}

TEST(ImagePreview, TheFiguresAreThoseOfTheRunWhereverTheBaseLies) {
  const TempDir dir;
  // 3 MB of raw file, the window at 2 MB.
  const std::string path = dir.Path("big.bin");
  constexpr std::uint32_t kBase = 2U << 20;
  {
    // The stream lives in a block of its own, so the file is flushed and closed before
    // PreviewImage opens it.
    std::ofstream file(path, std::ios::binary);
    std::vector<char> bytes(3U << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Adding the number of the 4096-byte page to the position makes each page start on a
      // different value from the one before it, so the content isn't one repeated page.
      bytes[i] = static_cast<char>(i / 4096 + i);
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const ImagePreview preview = assembly::PreviewImage(path, kBase);
  EXPECT_TRUE(preview.Refusal.empty()) << preview.Refusal;
  ASSERT_GE(preview.Figures.size(), 6U);
  // The window of 8192 bytes begins at 2 MB, or 0x200000, and its last address is 0x200000 +
  // 0x1FFF.
  EXPECT_EQ(preview.Figures[2], "ranges: 0x200000-0x201FFF");
  EXPECT_EQ(preview.Figures[3], "bytes: 8192");
  // Filled counts in board addresses with both ends included, so the full window is 0 to 8191
  // whatever the base is.
  EXPECT_EQ(preview.Filled, (std::vector<std::pair<unsigned, unsigned>>{{0, 8191}}));

  const ImagePreview missing = assembly::PreviewImage(dir.Path("missing.bin"), 0);
  // A file that can't be opened gives a refusal and no figures, and the preview returns normally.
  EXPECT_EQ(missing.Refusal, "can't open file: No such file or directory");
  EXPECT_TRUE(missing.Figures.empty());
}

TEST(ImagePreview, ARefusedImageNamesTheBaseThatLoadsIt) {
  const TempDir dir;
  const std::string path = dir.Path("rom.hex");
  // An Intel HEX record with the two bytes 01 02 at address 0xE000, then the end record. The
  // checksum 1B brings the sum of the record's bytes to zero modulo 256. The temporary stream
  // closes the file at the end of the statement.
  std::ofstream(path) << ":02E0000001021B\n:00000001FF\n";
  const ImagePreview preview = assembly::PreviewImage(path, 0);
  EXPECT_FALSE(preview.Refusal.empty());
  // At base 0 the data lies outside the window of 8192 bytes. The suggested 0xE000 moves it to
  // board addresses 0 and 1, as the second preview confirms.
  EXPECT_EQ(preview.SuggestedBase, std::optional<std::uint32_t>(0xE000));
  EXPECT_EQ(preview.SuggestedBaseText, "0xE000");
  const ImagePreview loaded = assembly::PreviewImage(path, 0xE000);
  EXPECT_TRUE(loaded.Refusal.empty()) << loaded.Refusal;
  EXPECT_EQ(loaded.Filled, (std::vector<std::pair<unsigned, unsigned>>{{0, 1}}));
}

}  // namespace
}  // namespace emuload::testing

namespace emuload::testing {
namespace {

TEST(WindowPort, TheSimulatedBoardIsHandedOverChosenNotSpeltOut) {
  const TempDir dir;
  FakeClock clock;
  FakeConsole console;
  // A memory file whose name would read as another port value.
  const std::string memory = dir.Path("io:0x378");
  // The memory file goes in through OwnEntryChoice and not as part of a port value, so its name is
  // never read as a port.
  port::DevicePorts ports({"sim", nullptr, std::nullopt, port::OwnEntryChoice("sim", memory)}, clock, console);
  const Result<link::Port*> port = ports.OpenPort();
  ASSERT_TRUE(port) << port.Error().Reason;
  // Finish is given the run's exit code and returns it unchanged when saving succeeds. The file's
  // size is checked after this call.
  EXPECT_EQ(ports.Finish(0), 0);
  EXPECT_EQ(std::filesystem::file_size(memory), 8192U) << "the board's memory is kept in the file chosen";
  // Without a memory file nothing is kept.
  port::DevicePorts forgotten({"sim", nullptr, std::nullopt, port::OwnEntryChoice("sim", "")}, clock, console);
  ASSERT_TRUE(forgotten.OpenPort());
  EXPECT_EQ(forgotten.Finish(0), 0);
  // The one entry is the memory file of the first board, so the second board has left nothing in
  // the directory.
  EXPECT_EQ(dir.Entries().size(), 1U);
}

}  // namespace
}  // namespace emuload::testing
