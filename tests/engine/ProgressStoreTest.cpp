/*
 * Drives ProgressStore through open, write, commit, close and reopen, and judges it by what a
 * later open reads back, by the bytes of the file and by the captured log lines. Reads see a write
 * at once, but the file gets it only with a commit; a store that cannot write its file keeps
 * working from memory and says so in one line. Tests that need a kill, fewer rights or a file size
 * limit fork a child, since these act on a whole process. Apart from the test of two runs at once,
 * a store is closed before its file is opened again, because a store in use sends the next one to
 * memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/ProgressStore.h"

namespace ts {
namespace {

// Owns a fresh folder and deletes it with all its contents at the end. Copying is ruled out
// because the copy's destructor would delete the folder while the other still uses it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/progressstore-XXXXXX";
    if (mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  // The whole tree goes, so files that SQLite puts beside the database, such as its log, need no
  // cleanup of their own.
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty string, not a failure, so two failed reads would
// compare equal.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on a database the way another program would, outside the store.
void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates a missing file, which is how the databases of other applications below
  // come into being. The ASSERT leaves only this function, not the calling test.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  // On success the error pointer is still null, which sqlite3_free accepts.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Checks the fixed start and end of the message and asks only that some reason stands between
// them, since its words depend on what went wrong. The count is an ASSERT because the lines after
// it read the first entry.
void expectOneFallbackWarning(const CaptureLogSink& log, const std::string& path) {
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
  const std::string& line = log.lines[0].message;
  const std::string prefix = "store: cannot use " + path + ": ";
  const std::string suffix = "; progress is kept in memory for this run";
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  // Besides demanding a reason, this keeps the unsigned subtraction in the next check from
  // wrapping round on a short line.
  ASSERT_GT(line.size(), prefix.size() + suffix.size()) << "no reason given: " << line;
  EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
}

struct Stored {
  const char* key;
  int32_t value;
};

// Values where a store could slip: both ends of int32_t, a negative, and a zero that must not pass
// for a missing key. One key contains a space.
const Stored kStored[] = {
    {"zero", 0},
    {"minus one", -1},
    {"lowest", std::numeric_limits<int32_t>::min()},
    {"highest", std::numeric_limits<int32_t>::max()},
    {"coins", 120},
};

void storeAll(ProgressStore& store) {
  for (const Stored& s : kStored) store.setInt(s.key, s.value);
}

// The default 77 is none of the stored values, so a lookup that misses cannot look like a hit. The
// absent key is asked with two defaults to show that the caller's own one comes back.
void expectAll(const ProgressStore& store) {
  for (const Stored& s : kStored) {
    SCOPED_TRACE(s.key);
    EXPECT_TRUE(store.has(s.key));
    EXPECT_EQ(store.getInt(s.key, 77), s.value);
  }
  EXPECT_FALSE(store.has("absent"));
  EXPECT_EQ(store.getInt("absent", 77), 77);
  EXPECT_EQ(store.getInt("absent", -5), -5);
}

// A commit without a file behind it must leave the values readable.
TEST(ProgressStore, InMemoryReturnsStoredValuesAndDefaultsForMissingKeys) {
  auto store = ProgressStore::open(":memory:");
  EXPECT_FALSE(store->persistent());
  storeAll(*store);
  store->commit();
  expectAll(*store);
}

// dir_ has to be declared before path_, whose initializer calls it. Members are destroyed in
// reverse order, so the folder is removed last.
class ProgressStoreFile : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("progress.db");
  CaptureLogSink log_;
};

TEST_F(ProgressStoreFile, ValuesSurviveCloseAndReopen) {
  {
    // The block closes this store before the reopen; otherwise the second open would find it in
    // use and not be persistent.
    auto store = ProgressStore::open(path_);
    ASSERT_TRUE(store->persistent());
    storeAll(*store);
    expectAll(*store);  // reads see writes before commit
    store->commit();
  }
  auto reopened = ProgressStore::open(path_);
  ASSERT_TRUE(reopened->persistent());
  expectAll(*reopened);
  EXPECT_TRUE(log_.lines.empty());
}

// Level 2 is the last committed value. The 3 and the coins are set but never committed, so closing
// the store must drop them and not save them on the way out.
TEST_F(ProgressStoreFile, OnlyCommittedWritesReachTheFile) {
  {
    auto store = ProgressStore::open(path_);
    store->setInt("level", 1);
    store->commit();
    store->setInt("level", 2);
    store->commit();  // replaces the saved row
    store->setInt("level", 3);
    store->setInt("coins", 50);
  }
  auto reopened = ProgressStore::open(path_);
  EXPECT_EQ(reopened->getInt("level", -1), 2);
  EXPECT_FALSE(reopened->has("coins"));
}

// The listener is called from within setInt, once for each call and in order, whether or not the
// value changes. The commit adds no calls, so the count stays at 3.
TEST(ProgressStore, WriteListenerSeesEveryWriteBeforeCommit) {
  auto store = ProgressStore::inMemory();
  std::vector<std::pair<std::string, int32_t>> seen;
  store->setWriteListener(
      [&](const std::string& key, int32_t value) { seen.emplace_back(key, value); });
  store->setInt("a", 1);
  store->setInt("b", -2);
  store->setInt("a", 1);  // same value again is still a write
  const std::vector<std::pair<std::string, int32_t>> expected = {{"a", 1}, {"b", -2}, {"a", 1}};
  EXPECT_EQ(seen, expected);
  store->commit();
  EXPECT_EQ(seen.size(), 3u);
}

// Both keys get the same number in each frame, so after the kill a difference between them would
// mean that half a commit was saved.
TEST_F(ProgressStoreFile, KilledProcessKeepsTheLastCommittedFrameWhole) {
  // The child says when it has committed a few frames, then goes on committing until it is
  // killed, most likely in the middle of one.
  constexpr int32_t kSignalledFrame = 10;
  // The child sends one byte through this pipe once frame 10 is committed, so the kill cannot come
  // before there is something to lose.
  int sign[2];
  ASSERT_EQ(pipe(sign), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(sign[0]);
    auto store = ProgressStore::open(path_);
    if (!store->persistent()) _exit(2);
    for (int32_t frame = 1;; ++frame) {
      store->setInt("a", frame);
      store->setInt("b", frame);
      store->commit();
      if (frame == kSignalledFrame && (write(sign[1], "c", 1) != 1 || close(sign[1]) != 0)) _exit(3);
    }
  }
  // With the parent's copy of the write end closed, a child that dies early causes end of file:
  // poll wakes, read returns 0 and signalled stays false.
  close(sign[1]);
  pollfd ready{sign[0], POLLIN, 0};
  const int polled = poll(&ready, 1, 60'000);  // a stuck child fails the test, not the run
  char byte = 0;
  const bool signalled = polled == 1 && read(sign[0], &byte, 1) == 1;
  close(sign[0]);
  int status = 0;
  // With WNOHANG, 0 means that the child still runs. Any other result means there is no running
  // child left to kill, so the kill is skipped.
  const pid_t early = waitpid(child, &status, WNOHANG);
  if (early == 0) {
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  // Checked only now, after the child has been killed and reaped, so a failure here leaves no
  // process behind.
  ASSERT_TRUE(signalled) << "the child did not commit frame " << kSignalledFrame;
  ASSERT_EQ(early, 0) << "child ended early, status " << status;
  ASSERT_TRUE(WIFSIGNALED(status));

  auto store = ProgressStore::open(path_);
  ASSERT_TRUE(store->persistent());
  const int32_t a = store->getInt("a", -1);
  // At least, not exactly: the child goes on committing between its signal and the kill.
  EXPECT_GE(a, kSignalledFrame);
  EXPECT_EQ(store->getInt("b", -1), a);
}

// Runs `body` in a child process that may not write the file `path` nor its folder (as user
// "nobody" when the tests run as root, who may write anything); its exit code.
int runWithoutWriteAccess(const std::string& path, const std::function<int()>& body) {
  // The folder is locked as well as the file, because SQLite may need to create files beside the
  // database.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  chmod(path.c_str(), 0444);
  chmod(folder.c_str(), 0555);
  const pid_t child = fork();
  if (child == 0) {
    // The group must change first: once the user is no longer root, setgid would be refused. Code
    // 90 stands apart from the codes of the body.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    // _exit skips the destructors of the objects copied by fork, so the child does not delete the
    // parent's temporary folder.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Write access is given back so that the fixture can delete the folder and its contents.
  chmod(folder.c_str(), 0755);
  chmod(path.c_str(), 0644);
  // A child ended by a signal has no exit code and is reported as 99.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The child must read the saved 6 and 5, then see its own 8 after two commits, with a single
// warning for the whole run and the file unchanged byte for byte.
TEST_F(ProgressStoreFile, AReadOnlyFileIsPlayedFromWithThisRunsWritesKeptInMemory) {
  {
    auto store = ProgressStore::open(path_);
    store->setInt("LNo", 6);
    store->setInt("ScNo", 5);
    store->commit();
  }
  const std::string before = readBytes(path_);
  const int code = runWithoutWriteAccess(path_, [&] {
    CaptureLogSink log;
    auto store = ProgressStore::open(path_);
    if (store->getInt("LNo", -1) != 6 || store->getInt("ScNo", -1) != 5) return 1;
    store->setInt("LNo", 7);
    store->commit();
    store->setInt("LNo", 8);
    store->commit();
    if (store->getInt("LNo", -1) != 8) return 2;
    if (log.lines.size() != 1 || log.lines[0].level != LogLevel::Warning) return 3;
    const std::string& line = log.lines[0].message;
    if (line != "store: " + path_ + " is read-only; this run plays from its saved progress and keeps its own in "
                                    "memory: it will not be saved")
      return 4;
    return 0;
  });
  // 1: saved progress not read, 2: writes lost in memory, 3: not one warning, 4: its words
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readBytes(path_), before);
}

// The second store starts from the committed 3 but then goes its own way. A hundred commits on
// each side must not add a second warning.
TEST_F(ProgressStoreFile, ASecondRunOnAStoreInUseSaysSoOnceAndKeepsItsProgressInMemory) {
  auto first = ProgressStore::open(path_);
  ASSERT_TRUE(first->persistent());
  first->setInt("LNo", 3);
  first->commit();
  auto second = ProgressStore::open(path_);
  EXPECT_FALSE(second->persistent());
  EXPECT_EQ(second->getInt("LNo", -1), 3);
  for (int frame = 0; frame < 100; ++frame) {
    first->setInt("LNo", 10 + frame);
    first->commit();
    second->setInt("LNo", 500 + frame);
    second->commit();
  }
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(log_.lines[0].message, "store: " + path_ +
                                       " is in use by another run; this run plays from its saved progress and keeps "
                                       "its own in memory: it will not be saved");
  // The second run's last value, 599, is dropped here. The first run's last frame is 99, so the
  // file must hold 10 + 99 = 109.
  second.reset();
  first.reset();
  // The first run's progress is what was saved, and the store is free again.
  auto after = ProgressStore::open(path_);
  EXPECT_TRUE(after->persistent());
  EXPECT_EQ(after->getInt("LNo", -1), 109);
}

// A child writes "LNo" and "ScNo" every frame, each run resuming from what the last one
// saved, and is killed at random moments. After each kill the file is whole, both keys come
// from one committed frame, and the next run starts from it. 200 kills here;
// TAPSTORY_KILLS=1000 for a longer run by hand.
// Checkpoints run beside the frames; whatever a long run of committing frames left in the
// log is folded into the file when the store closes, and the log is emptied.
TEST_F(ProgressStoreFile, ManyCommittingFramesEndInTheFileWithAnEmptyLog) {
  {
    auto store = ProgressStore::open(path_);
    ASSERT_TRUE(store->persistent());
    for (int32_t frame = 1; frame <= 3000; ++frame) {
      store->setInt("LNo", frame);
      store->setInt("ScNo", frame);
      store->commit();
    }
  }
  // The log file may also be gone altogether; file_size then sets ec, and that passes too.
  std::error_code ec;
  const auto walSize = std::filesystem::file_size(path_ + "-wal", ec);
  EXPECT_TRUE(ec || walSize == 0) << walSize << " bytes left in the log";
  auto reopened = ProgressStore::open(path_);
  EXPECT_EQ(reopened->getInt("LNo", 0), 3000);
  EXPECT_EQ(reopened->getInt("ScNo", 0), 3000);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ProgressStoreFile, TwoHundredKillsLoseNoCommittedFrameAndTearNothing) {
  // The fixed seed repeats the same delays on each run, though where a kill lands still depends on
  // the machine.
  std::mt19937 random(20261224);
  int32_t last = 0;
  int kills = 0;
  const char* wanted = std::getenv("TAPSTORY_KILLS");
  // The variable can only raise the count: text that is no number, or anything up to 200, leaves
  // it at 200.
  const int rounds = wanted && std::atoi(wanted) > 200 ? std::atoi(wanted) : 200;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      auto store = ProgressStore::open(path_);
      if (!store->persistent()) _exit(2);
      // Resuming from the saved frame keeps the numbers rising across the rounds, which lets the
      // parent compare each one with the last.
      int32_t frame = store->getInt("LNo", 0);
      if (store->getInt("ScNo", 0) != frame) _exit(3);
      for (;;) {
        ++frame;
        store->setInt("LNo", frame);
        store->setInt("ScNo", frame);
        store->commit();
      }
    }
    // Up to 8 ms: kills land while the store opens, loads, and writes.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << WEXITSTATUS(status);
    ++kills;

    // Killed before it made the file: nothing was saved, nothing can be torn.
    if (!std::filesystem::exists(path_)) {
      // A missing file is acceptable only while no earlier round has read back a saved frame.
      ASSERT_EQ(last, 0);
      continue;
    }
    // Plain SQLite looks at the file first, before the store has a chance to touch it. Without the
    // CREATE flag a missing file would be an error and not a new, empty database.
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands out a handle even when opening fails, and it must be closed before the
    // ASSERT leaves the test.
    if (opened != SQLITE_OK) sqlite3_close(db);
    ASSERT_EQ(opened, SQLITE_OK) << "after kill " << kills;
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") << "after kill " << kills;
    sqlite3_finalize(check);
    sqlite3_close(db);

    // This store closes at the end of the round, so the next child finds the file free and does
    // not inherit an open connection.
    auto store = ProgressStore::open(path_);
    ASSERT_TRUE(store->persistent()) << "after kill " << kills;
    const int32_t lno = store->getInt("LNo", 0);
    ASSERT_EQ(store->getInt("ScNo", 0), lno) << "after kill " << kills;
    // last is what the previous round read back from the file, so a smaller number now would mean
    // that saved progress went backwards.
    ASSERT_GE(lno, last) << "a committed frame was lost after kill " << kills;
    last = lno;
  }
  EXPECT_EQ(kills, rounds);
  // Guards against a run in which each kill came before the first commit, which would prove
  // nothing.
  EXPECT_GT(last, 0);
  EXPECT_TRUE(log_.lines.empty()) << log_.lines[0].message;
}

// A full disk is simulated with a file size limit of zero: every write then fails.
TEST_F(ProgressStoreFile, FailedCommitIsReportedOnceAndSavedWithTheNextGoodOne) {
  // The size limit and the ignored signal belong to the process, so a child takes them and the
  // other tests are not affected.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Exceeding the limit would otherwise end the process by SIGXFSZ; when ignored, the write
    // returns an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    auto store = ProgressStore::open(path_);
    if (!store->persistent()) _exit(2);
    store->setInt("a", 1);
    store->commit();

    CaptureLogSink log;
    rlimit normal{};
    getrlimit(RLIMIT_FSIZE, &normal);
    rlimit none = normal;
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
    // without special rights.
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(3);
    store->setInt("a", 2);
    store->setInt("b", 2);
    store->commit();
    store->setInt("c", 3);
    store->commit();
    if (setrlimit(RLIMIT_FSIZE, &normal) != 0) _exit(3);

    // Two commits failed, yet only one error line may appear.
    if (log.lines.size() != 1 || log.lines[0].level != LogLevel::Error) _exit(4);
    if (store->getInt("a", -1) != 2 || store->getInt("c", -1) != 3) _exit(5);
    // This commit succeeds again and must carry a, b and c from the failed ones along with d.
    store->setInt("d", 4);
    store->commit();
    // Leaving without closing the store means that the values read below were saved by the commit,
    // not by the destructor.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 2: not persistent, 3: setrlimit, 4: not exactly one error line, 5: values lost in memory
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto store = ProgressStore::open(path_);
  EXPECT_EQ(store->getInt("a", -1), 2);
  EXPECT_EQ(store->getInt("b", -1), 2);
  EXPECT_EQ(store->getInt("c", -1), 3);
  EXPECT_EQ(store->getInt("d", -1), 4);
}

// The store must not create the missing folder, and its values must still be readable after a
// commit.
TEST_F(ProgressStoreFile, MissingDirectoryFallsBackToMemory) {
  const std::string missingDir = dir_.file("missing");
  const std::string path = missingDir + "/progress.db";
  auto store = ProgressStore::open(path);
  EXPECT_FALSE(store->persistent());
  expectOneFallbackWarning(log_, path);
  EXPECT_FALSE(std::filesystem::exists(missingDir));
  store->setInt("a", 1);
  store->commit();
  EXPECT_EQ(store->getInt("a", 0), 1);
}

// Files the store must not use, each made by a function given the path.
struct ForeignFile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

// Our own file, then changed by hand.
void makeOursThen(const std::string& path, const std::string& sql) {
  {
    // Closed before the SQL runs, so the change comes to a file that no store has open.
    auto store = ProgressStore::open(path);
    ASSERT_TRUE(store->persistent());
    store->setInt("coins", 1);
    store->commit();
  }
  runSql(path, sql);
}

// Three kinds: files that are no database, databases not marked as ours even where the table looks
// right, and our own file with a value that does not fit, such as 2147483648, one above the
// int32_t maximum.
const ForeignFile kForeignFiles[] = {
    {"TextFile", [](const std::string& path) { writeBytes(path, "level=3\ncoins=120\n"); }},
    {"RandomBytes",
     [](const std::string& path) {
       std::mt19937 random(7);
       std::string bytes(4096, '\0');
       for (char& c : bytes) c = static_cast<char>(random());
       writeBytes(path, bytes);
     }},
    {"OtherApplicationsDatabase",
     [](const std::string& path) {
       runSql(path, "CREATE TABLE other(x INTEGER); INSERT INTO other VALUES(1);");
     }},
    {"UnmarkedDatabaseWithATableNamedProgress",
     [](const std::string& path) {
       runSql(path,
              "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
              "INSERT INTO progress VALUES('coins', 5);");
     }},
    {"OtherApplicationIdWithATableNamedProgress",
     [](const std::string& path) {
       runSql(path,
              "PRAGMA application_id = 305419896;"
              "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
              "INSERT INTO progress VALUES('coins', 5);");
     }},
    {"ValueAboveInt32",
     [](const std::string& path) { makeOursThen(path, "UPDATE progress SET value = 2147483648"); }},
    {"ValueBelowInt32",
     [](const std::string& path) {
       makeOursThen(path, "UPDATE progress SET value = -2147483649");
     }},
    {"TextValue",
     [](const std::string& path) { makeOursThen(path, "UPDATE progress SET value = 'lots'"); }},
};

// googletest finds this by argument lookup, so it must stay in the namespace of ForeignFile;
// without it the parameter would be printed as raw bytes.
void PrintTo(const ForeignFile& file, std::ostream* out) {
  *out << file.name;
}

// Has no log member: some makers open a store themselves, so the test captures only the open it is
// about.
class ProgressStoreForeignFile : public ::testing::TestWithParam<ForeignFile> {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("progress.db");
};

TEST_P(ProgressStoreForeignFile, FallsBackToMemoryAndLeavesTheFileAsItWas) {
  GetParam().make(path_);
  // An ASSERT that fails in a helper returns from that helper only, so the test has to stop
  // itself.
  if (HasFatalFailure()) return;
  const std::string before = readBytes(path_);
  // Without this, two unreadable files would count as unchanged in the last check.
  ASSERT_FALSE(before.empty());
  {
    CaptureLogSink log;
    auto store = ProgressStore::open(path_);
    EXPECT_FALSE(store->persistent());
    expectOneFallbackWarning(log, path_);
    // Several of these files do hold a coins row; none of it may be taken over, not even a value
    // that would fit.
    EXPECT_FALSE(store->has("coins"));
    store->setInt("coins", 9);
    store->commit();
    EXPECT_EQ(store->getInt("coins", 0), 9);
  }
  // Compared after the store has closed, so a write made while closing would show as well.
  EXPECT_EQ(readBytes(path_), before);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressStoreForeignFile, ::testing::ValuesIn(kForeignFiles),
                         [](const ::testing::TestParamInfo<ForeignFile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ts
