// The watch mode as a compiler drives it: the image written in place,
// replaced by a rename, removed and made again, broken, and Ctrl-C; and a
// table of the ways builds write it (in pieces, among other files, through
// symlinks, in folders made anew), each of which must program every
// finished image once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "board_saves.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"

namespace emuload::testing {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

TEST_F(Cli, WatchProgramsTheBoardAgainWheneverTheImageChanges) {
  const std::string image = dir.Path("fw.bin");
  const auto a = RandomImage(8192, 21);
  WriteBytes(image, a);
  BoardSaves saves(board);
  Child child({image, "-nosound", "-Watch"}, Sim());
  const auto runs_done = [](std::size_t n) {
    return [n](const std::string& out) { return Count(out, "All done\r\n") >= n; };
  };
  child.ReadUntil(runs_done(1));
  EXPECT_EQ(saves.Holding(a), a);

  // Written in place.
  const auto b = RandomImage(8192, 22);
  WriteBytes(image, b);
  child.ReadUntil(runs_done(2));
  EXPECT_EQ(saves.Holding(b), b);

  // A new file renamed over the old one.
  const auto c = RandomImage(5000, 23);
  WriteBytes(dir.Path("fw.tmp"), c);
  ASSERT_EQ(std::rename(dir.Path("fw.tmp").c_str(), image.c_str()), 0);
  child.ReadUntil(runs_done(3));
  EXPECT_EQ(saves.Holding(Programmed(c)), Programmed(c));

  // Removed, then made again.
  ASSERT_EQ(std::remove(image.c_str()), 0);
  child.ReadUntil([](const std::string& out) { return out.find("is gone") != std::string::npos; });
  const auto d = RandomImage(8192, 24);
  WriteBytes(image, d);
  child.ReadUntil(runs_done(4));
  EXPECT_EQ(saves.Holding(d), d);

  // A damaged HEX file is reported and the watch goes on.
  const BoardSaves::Mark programmed = saves.Now();
  { std::ofstream(image) << ":0300300002337A1F\n:00000001FF\n"; }
  child.ReadUntil([](const std::string& out) { return out.find("program halted") != std::string::npos; });
  // Past the end of that run, its release (a signal during its last line
  // would be a break of the run), the watch waits again.
  EXPECT_TRUE(saves.Released()) << "the refused run releases the board";
  EXPECT_EQ(saves.Now(), programmed) << "and leaves its memory file as it was";
  EXPECT_FALSE(child.Exited());

  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0) << "Ctrl-C while waiting ends the watch normally";
  EXPECT_TRUE(r.Out.ends_with("program halted\a\r\nend of watch\r\n")) << r.Out;
  EXPECT_EQ(Count(r.Out, kBannerLine), 1U) << "the banner is shown once";
  EXPECT_EQ(Count(r.Out, "' changed at "), 4U);
  EXPECT_EQ(Count(r.Out, "' is gone, waiting for it to come back\r\n"), 1U);
  EXPECT_EQ(WholeFile<Bytes>(board), d) << "the damaged file stored nothing";
  EXPECT_EQ(r.Err, "emuload: watching " + image + " for changes; Ctrl-C ends the watch\nemuload: " + image +
                       ":1: wrong checksum 0x1F, the record needs 0x1E\n")
      << "the watch says once that it waits, then only the damaged file's reason, as compilers report theirs";
}

/// After its first run the watch says on standard error that it waits and
/// how it ends; a rebuild that gives the same bytes says so when it comes.
TEST_F(Cli, TheWatchSaysItWaitsAndARebuildOfTheSameBytesSaysSo) {
  const std::string image = dir.Path("fw.bin");
  const auto a = RandomImage(4000, 25);
  WriteBytes(image, a);
  BoardSaves saves(board);
  Child child({image, "-nosound", "-watch"}, Sim());
  const std::string waiting = "emuload: watching " + image + " for changes; Ctrl-C ends the watch\n";
  EXPECT_TRUE(child.ReadErrUntil([&](const std::string& err) { return err == waiting; }, 10'000));
  child.ReadUntil([](const std::string& out) { return Count(out, "All done\r\n") >= 1; });
  EXPECT_FALSE(child.Exited());

  WriteBytes(image, a);  // the same build again
  child.ReadUntil([](const std::string& out) { return Count(out, "All done\r\n") >= 2; });
  const auto b = RandomImage(4000, 26);
  WriteBytes(image, b);
  child.ReadUntil([](const std::string& out) { return Count(out, "All done\r\n") >= 3; });
  EXPECT_EQ(saves.Holding(Programmed(b)), Programmed(b));
  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, waiting) << "said once";
  const std::size_t first = r.Out.find("' changed at ");
  const std::size_t second = r.Out.find("' changed at ", first + 1);
  ASSERT_NE(second, std::string::npos) << r.Out;
  const auto line_at = [&r](std::size_t at) { return r.Out.substr(at, r.Out.find("\r\n", at) - at); };
  EXPECT_TRUE(line_at(first).ends_with(", the same bytes as the last pass")) << line_at(first);
  EXPECT_EQ(line_at(second).find("the same bytes"), std::string::npos) << line_at(second);
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(b));
}

/// How long a whole-program watch case may take before its child is ended.
constexpr std::chrono::seconds kCaseTimeLimit{30};
/// Longer than the watch's quiet period: a writer that pauses this long has
/// let the watch take what it wrote so far.
constexpr useconds_t kPauseUs = 700'000;
/// Shorter than the quiet period: pieces this far apart are one change.
constexpr useconds_t kPieceGapUs = 100'000;
/// How often the other file changes while pieces of the image are written.
constexpr useconds_t kNoiseGapUs = 50'000;

/// Ends a child (SIGKILL) that is still running when its time is up, so a
/// watch that never wakes fails its test instead of blocking it.
class TimeLimit {
 public:
  TimeLimit(pid_t pid, std::chrono::seconds limit)
      : killer_([this, pid, limit] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            ::kill(pid, SIGKILL);
          }
        }) {}
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;
  ~TimeLimit() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    killer_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread killer_;
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// `image` as Intel HEX data records of 16 bytes from address 0, with the
/// end record when `with_end`.
std::string IntelHexOf(const std::vector<std::uint8_t>& image, bool with_end = true) {
  constexpr std::size_t kRecordBytes = 16;
  std::string text;
  char field[8];
  for (std::size_t at = 0; at < image.size(); at += kRecordBytes) {
    const std::size_t n = std::min(kRecordBytes, image.size() - at);
    unsigned sum = static_cast<unsigned>(n) + (at >> 8) + (at & 0xFF);
    std::snprintf(field, sizeof field, ":%02X%04X", static_cast<unsigned>(n), static_cast<unsigned>(at));
    text += field;
    text += "00";
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(field, sizeof field, "%02X", image[at + i]);
      text += field;
      sum += image[at + i];
    }
    std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += field;
  }
  if (with_end) {
    text += ":00000001FF\n";
  }
  return text;
}

/// The line that follows each "open binary file" line: what each run made
/// of the image ("read N bytes ...", or why it refused it).
std::vector<std::string> Outcomes(const std::string& out) {
  std::vector<std::string> outcomes;
  const std::string open = "open binary file '";
  for (std::size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1)) {
    const std::size_t start = out.find("\r\n", at);
    const std::size_t end = start == std::string::npos ? start : out.find("\r\n", start + 2);
    if (end == std::string::npos) {
      break;
    }
    outcomes.push_back(out.substr(start + 2, end - start - 2));
  }
  return outcomes;
}

/// Runs that have ended, well or refusing their image.
std::size_t RunsEnded(const std::string& out) {
  return Count(out, "All done\r\n") + Count(out, "program halted\a\r\n");
}

/// The files under `folder` that process `pid` holds open.
std::vector<std::string> OpenFilesUnder(pid_t pid, const std::string& folder) {
  std::vector<std::string> open;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (target.starts_with(folder)) {
      open.push_back(target);
    }
  }
  return open;
}

/// Until no file under `folder` is open in `pid` (a run just ended may
/// still be saving the board), up to two seconds; gives what stays open.
std::vector<std::string> FilesStillOpen(pid_t pid, const std::string& folder) {
  std::vector<std::string> open = OpenFilesUnder(pid, folder);
  for (int i = 0; i < 100 && !open.empty(); ++i) {
    ::usleep(20'000);
    open = OpenFilesUnder(pid, folder);
  }
  return open;
}

/// What the writer in a watch case has to hand: the case's folder and the
/// watching program.
struct Writer {
  const TempDir& Dir;
  Child& Watching;
  std::string Path(const std::string& name) const { return Dir.Path(name); }
  /// Waits until `n` runs (the first one included) have ended.
  void WaitForRuns(std::size_t n) const {
    Watching.ReadUntil([n](const std::string& out) { return RunsEnded(out) >= n; });
  }
};

const std::vector<std::uint8_t> kFirst = RandomImage(8192, 31);
const std::vector<std::uint8_t> kSecond = RandomImage(8192, 32);
const std::vector<std::uint8_t> kThird = RandomImage(6000, 33);
const std::vector<std::uint8_t> kFirstRecords = RandomImage(4096, 34);
const std::vector<std::uint8_t> kSecondRecords = RandomImage(4096, 35);
const std::string kReadWhole = "read 8192 bytes";
const std::string kReadThird = "read 6000 bytes";
const std::string kReadRecords = "read 4096 bytes (Intel HEX, 0x0000-0x0FFF)";

/// One way a build writes the image while the watch waits.
struct WatchCase {
  std::string Name;
  std::string Image;                         ///< the file watched, under the case's folder
  std::function<void(const TempDir&)> Lay;   ///< the folder as the first run finds it
  std::function<void(const Writer&)> Write;  ///< what the build does after the first run
  std::vector<std::string> Outcomes;         ///< each run's outcome, the first run's included
  std::vector<std::uint8_t> Memory;          ///< the board after the last run
};

void MakeFolder(const TempDir& dir, const std::string& name) { std::filesystem::create_directories(dir.Path(name)); }

const std::vector<WatchCase>& BuildCases() {
  static const std::vector<WatchCase> cases = {
      {"SdccTruncatesTheImageAndWritesItsOtherFilesBeforeIt",
       "fw.ihx",
       [](const TempDir& dir) { WriteText(dir.Path("fw.ihx"), IntelHexOf(kFirstRecords)); },
       [](const Writer& w) {
         WriteText(w.Path("fw.ihx"), "");
         for (const char* other : {"fw.map", "fw.mem", "fw.lk"}) {
           ::usleep(kPieceGapUs);
           WriteText(w.Path(other), "linker output\n");
         }
         ::usleep(kPieceGapUs);
         WriteText(w.Path("fw.ihx"), IntelHexOf(kSecondRecords));
       },
       {kReadRecords, kReadRecords},
       Programmed(kSecondRecords)},
      {"PiecesOfTheImageWhileAnotherFileChanges",
       "fw.bin",
       [](const TempDir& dir) { WriteBytes(dir.Path("fw.bin"), kFirst); },
       [](const Writer& w) {
         std::atomic<bool> writing{true};
         std::thread noise([&] {
           for (int n = 0; writing; ++n) {
             WriteText(w.Path("notes.txt"), std::to_string(n));
             ::usleep(kNoiseGapUs);
           }
         });
         constexpr std::size_t kPieces = 4;
         const std::size_t piece = kSecond.size() / kPieces;
         for (std::size_t i = 0; i < kPieces; ++i) {
           std::ofstream out(w.Path("fw.bin"), std::ios::binary | (i == 0 ? std::ios::trunc : std::ios::app));
           out.write(reinterpret_cast<const char*>(kSecond.data() + i * piece), static_cast<std::streamsize>(piece));
           out.close();
           ::usleep(kPieceGapUs);
         }
         writing = false;
         noise.join();
       },
       {kReadWhole, kReadWhole},
       kSecond},
      {"AnEmptyImageIsStillBeingWritten",
       "fw.bin",
       [](const TempDir& dir) { WriteBytes(dir.Path("fw.bin"), kFirst); },
       [](const Writer& w) {
         WriteText(w.Path("fw.bin"), "");
         ::usleep(kPauseUs);
         WriteBytes(w.Path("fw.bin"), kSecond);
       },
       {kReadWhole, kReadWhole},
       kSecond},
      {"ARecordFileWithoutItsEndRecordIsStillBeingWritten",
       "fw.hex",
       [](const TempDir& dir) { WriteText(dir.Path("fw.hex"), IntelHexOf(kFirstRecords)); },
       [](const Writer& w) {
         const std::string whole = IntelHexOf(kSecondRecords);
         const std::size_t half = whole.find('\n', whole.size() / 2) + 1;
         WriteText(w.Path("fw.hex"), whole.substr(0, half));
         ::usleep(kPauseUs);
         std::ofstream(w.Path("fw.hex"), std::ios::binary | std::ios::app) << whole.substr(half);
       },
       {kReadRecords, kReadRecords},
       Programmed(kSecondRecords)},
      {"TheFolderIsRemovedAndMadeAgain",
       "out/fw.bin",
       [](const TempDir& dir) {
         MakeFolder(dir, "out");
         WriteBytes(dir.Path("out/fw.bin"), kFirst);
       },
       [](const Writer& w) {
         std::filesystem::remove_all(w.Path("out"));
         ::usleep(kPauseUs);
         MakeFolder(w.Dir, "out");
         WriteBytes(w.Path("out/fw.bin"), kSecond);
       },
       {kReadWhole, kReadWhole},
       kSecond},
      {"TheFolderIsMovedAwayAndANewOneMade",
       "out/fw.bin",
       [](const TempDir& dir) {
         MakeFolder(dir, "out");
         WriteBytes(dir.Path("out/fw.bin"), kFirst);
       },
       [](const Writer& w) {
         std::filesystem::rename(w.Path("out"), w.Path("out.old"));
         MakeFolder(w.Dir, "out");
         WriteBytes(w.Path("out/fw.bin"), kSecond);
         w.WaitForRuns(2);
         // The folder moved away is no longer the image's.
         WriteBytes(w.Path("out.old/fw.bin"), kThird);
         ::usleep(kPauseUs);
       },
       {kReadWhole, kReadWhole},
       kSecond},
      {"TheImageIsASymlinkWhoseTargetIsRewrittenInPlace",
       "fw.bin",
       [](const TempDir& dir) {
         WriteBytes(dir.Path("real.bin"), kFirst);
         std::filesystem::create_symlink("real.bin", dir.Path("fw.bin"));
       },
       [](const Writer& w) { WriteBytes(w.Path("real.bin"), kSecond); },
       {kReadWhole, kReadWhole},
       kSecond},
      {"TheSymlinksTargetInAnotherFolderIsRewrittenInPlace",
       "img/fw.bin",
       [](const TempDir& dir) {
         MakeFolder(dir, "img");
         MakeFolder(dir, "lib");
         WriteBytes(dir.Path("lib/real.bin"), kFirst);
         std::filesystem::create_symlink("../lib/real.bin", dir.Path("img/fw.bin"));
       },
       [](const Writer& w) { WriteBytes(w.Path("lib/real.bin"), kSecond); },
       {kReadWhole, kReadWhole},
       kSecond},
      {"AFolderSymlinkOnThePathIsRepointed",
       "cur/fw.bin",
       [](const TempDir& dir) {
         MakeFolder(dir, "b1");
         MakeFolder(dir, "b2");
         WriteBytes(dir.Path("b1/fw.bin"), kFirst);
         WriteBytes(dir.Path("b2/fw.bin"), kSecond);
         std::filesystem::create_directory_symlink("b1", dir.Path("cur"));
       },
       [](const Writer& w) {
         std::filesystem::create_directory_symlink("b2", w.Path("cur.new"));
         std::filesystem::rename(w.Path("cur.new"), w.Path("cur"));
         w.WaitForRuns(2);
         WriteBytes(w.Path("b2/fw.bin"), kThird);
       },
       {kReadWhole, kReadWhole, kReadThird},
       Programmed(kThird)},
      {"TheEventQueueOverflowsBeforeTheImageChanges",
       "fw.bin",
       [](const TempDir& dir) { WriteBytes(dir.Path("fw.bin"), kFirst); },
       [](const Writer& w) {
         // Stopped, the program reads no events: other files' writes fill its
         // queue, and the image's own events find no room.
         w.Watching.Signal(SIGSTOP);
         constexpr int kWrites = 20'000;
         const int a = ::open(w.Path("a.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         const int b = ::open(w.Path("b.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         for (int i = 0; i < kWrites; ++i) {
           [[maybe_unused]] const ssize_t ignored = ::write(i % 2 == 0 ? a : b, "x", 1);
         }
         ::close(a);
         ::close(b);
         WriteBytes(w.Path("fw.bin"), kSecond);
         w.Watching.Signal(SIGCONT);
       },
       {kReadWhole, kReadWhole},
       kSecond},
  };
  return cases;
}

void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.Name; }

class CliWatch : public Cli, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(CliWatch, EachFinishedImageIsProgrammedOnce) {
  const WatchCase& c = GetParam();
  c.Lay(dir);
  BoardSaves saves(board);
  Child child({dir.Path(c.Image), "-nosound", "-watch"}, Sim());
  const TimeLimit limit(child.Pid(), kCaseTimeLimit);
  const Writer writer{dir, child};
  writer.WaitForRuns(1);
  c.Write(writer);
  writer.WaitForRuns(c.Outcomes.size());
  // Time for a run too many to show itself.
  ::usleep(kPauseUs);
  EXPECT_TRUE(saves.Holding(c.Memory) == c.Memory) << "the board holds the last image";
  const std::string folder = std::filesystem::canonical(dir.Path("")).string();
  EXPECT_EQ(FilesStillOpen(child.Pid(), folder), std::vector<std::string>{}) << "nothing is held open between runs";

  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(Outcomes(r.Out), c.Outcomes) << r.Out;
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_TRUE(r.Out.ends_with("All done\r\nend of watch\r\n")) << r.Out;
  EXPECT_EQ(Count(r.Out, "' changed at "), c.Outcomes.size() - 1) << r.Out;
}

INSTANTIATE_TEST_SUITE_P(Builds, CliWatch, ::testing::ValuesIn(BuildCases()),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return info.param.Name; });

TEST_F(Cli, CtrlCAsARunEndsEndsTheWatch) {
  const std::string image = dir.Path("fw.bin");
  WriteBytes(image, kFirst);
  // The break lands while the run saves the board or right after: a few
  // tries, each of which must end the watch.
  constexpr int kTries = 5;
  for (int i = 0; i < kTries; ++i) {
    Child child({image, "-nosound", "-watch"}, Sim());
    const TimeLimit limit(child.Pid(), kCaseTimeLimit);
    child.ReadUntil([](const std::string& out) { return out.find("All done\r\n") != std::string::npos; });
    child.Signal(SIGINT);
    const ChildResult r = child.Finish();
    ASSERT_NE(r.Signal, SIGKILL) << "try " << i << ": the break was lost and the watch went on waiting";
    // Right on the run's last line the break is the run's own.
    if (r.Code == 255) {
      EXPECT_TRUE(r.Out.ends_with("All done\r\n^C\r\n")) << r.Out;
    } else {
      EXPECT_EQ(r.Code, 0) << r.Out;
      EXPECT_TRUE(r.Out.ends_with("All done\r\nend of watch\r\n")) << r.Out;
    }
  }
}

}  // namespace
}  // namespace emuload::testing
