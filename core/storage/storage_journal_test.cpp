/*
 * Checks the exact lines that event() and app_log() append to the daily files under logs/. The
 * fixture's clock moves only when a test moves it, so stamps and file names can be compared as
 * literal text. The last test writes to both files from two threads and reads them back to show
 * that no line is torn or lost.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/storage/storage.h"
#include "core/storage/storage_test_folder.h"

namespace zembo {
namespace {

using testing::kMorning;
using testing::read_text;
using testing::ScopedEnv;

class JournalAndLogTest : public testing::DiscoveredStorageTest {
 protected:
  std::filesystem::path logs() const { return data_dir() / "logs"; }
};

TEST_F(JournalAndLogTest, JournalLineHasPayloadTsTypeWithKeysSortedAtEveryDepth) {
  json::JsonValue payload = json::JsonValue::object();
  payload["name"] = "Look Away";
  payload["breakId"] = "lookaway";
  // Only keys inside objects are sorted; the array keeps its order, so "walk" stays second while
  // "z" and "a" change places.
  payload["covered"] = json::JsonValue::array({json::JsonValue{{"z", 1}, {"a", nullptr}}, "walk"});
  payload["nested"] = json::JsonValue{{"y", true}, {"b", 2.5}, {"m", json::JsonValue::object()}};
  ASSERT_TRUE(storage_->event("break_started", std::move(payload)).has_value());
  ASSERT_TRUE(storage_->event("app_stopped", json::JsonValue::object()).has_value());
  EXPECT_EQ(read_text(logs() / "events-2025-03-04.jsonl"),
            R"({"payload":{"breakId":"lookaway","covered":[{"a":null,"z":1},"walk"],"name":"Look Away",)"
            R"("nested":{"b":2.5,"m":{},"y":true}},"ts":"2025-03-04T09:05:07.042+00:00","type":"break_started"})"
            "\n"
            R"({"payload":{},"ts":"2025-03-04T09:05:07.042+00:00","type":"app_stopped"})"
            "\n");
}

TEST_F(JournalAndLogTest, DailyFilesAreNamedByTheLocalDateWhileTsStaysUtc) {
  // In a POSIX TZ value the sign is reversed: "JST-9" is nine hours ahead of UTC. The zone must be
  // set before the calls, which work out the local date as they run.
  ScopedEnv tokyo("TZ", "JST-9");
  clock_->set(1741015800000);  // 2025-03-03 15:30 UTC, 00:30 of 2025-03-04 in Tokyo
  ASSERT_TRUE(storage_->event("app_started", {{"version", "2.1.1"}}).has_value());
  ASSERT_TRUE(storage_->app_log("INFO", "Zembo started").has_value());
  EXPECT_EQ(read_text(logs() / "events-2025-03-04.jsonl"),
            R"({"payload":{"version":"2.1.1"},"ts":"2025-03-03T15:30:00+00:00","type":"app_started"})"
            "\n");
  EXPECT_EQ(read_text(logs() / "zembo-2025-03-04.log"), "2025-03-04 00:30:00.000 [INFO] Zembo started\n");
}

TEST_F(JournalAndLogTest, LogLinesAreAppendedWithLocalMillisecondsAndTheMessageUnescaped) {
  ASSERT_TRUE(storage_->app_log("INFO", "Storage initialized").has_value());
  clock_->advance(1000);
  // The line break inside the message is written as it is, so this one entry takes two lines of
  // the file and the second has no stamp.
  ASSERT_TRUE(storage_->app_log("ERROR", "Scheduler event failed: \"x\"\nsecond line").has_value());
  // Exactly 24 hours, or 86,400,000 ms, later: the same time on 5 March, which must open a new
  // file and leave the old one alone.
  clock_->set(kMorning + 24 * 3600 * 1000);
  ASSERT_TRUE(storage_->app_log("WARN", "next day").has_value());
  EXPECT_EQ(read_text(logs() / "zembo-2025-03-04.log"),
            "2025-03-04 09:05:07.042 [INFO] Storage initialized\n"
            "2025-03-04 09:05:08.042 [ERROR] Scheduler event failed: \"x\"\nsecond line\n");
  EXPECT_EQ(read_text(logs() / "zembo-2025-03-05.log"), "2025-03-05 09:05:07.042 [WARN] next day\n");
}

TEST_F(JournalAndLogTest, MissingLogsFolderIsAnIoErrorAndIsNotCreated) {
  // Neither call creates folders, so both fail on opening the file. For the journal this matters:
  // only a failure in the write step would be reported as a JSON error.
  std::filesystem::remove_all(logs());
  auto journal = storage_->event("app_started", json::JsonValue::object());
  auto log = storage_->app_log("INFO", "Zembo started");
  ASSERT_FALSE(journal.has_value());
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(journal.error().display_text(), "I/O error: No such file or directory (os error 2)");
  EXPECT_EQ(log.error().display_text(), "I/O error: No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(logs()));
}

TEST_F(JournalAndLogTest, LinesFromTwoThreadsNeverMix) {
  constexpr int kLines = 400;
  const std::string long_text(3000, 'q');  // lines longer than a stdio buffer's worth of small writes
  auto writer = [&](const std::string& who) {
    for (int i = 0; i < kLines; ++i) {
      EXPECT_TRUE(storage_->event("tick", {{"who", who}, {"i", i}, {"text", long_text}}).has_value());
      EXPECT_TRUE(storage_->app_log("INFO", who + " " + long_text).has_value());
    }
  };
  std::thread a(writer, "a");
  std::thread b(writer, "b");
  // Both threads must be done before the files are read, or the counts below would come up short.
  a.join();
  b.join();

  std::map<std::string, int> journal_lines;
  std::istringstream journal(read_text(logs() / "events-2025-03-04.jsonl"));
  for (std::string line; std::getline(journal, line);) {
    // With exceptions turned off, a torn line comes back as a discarded value and fails the check
    // below with its first 80 characters shown.
    auto entry = json::JsonValue::parse(line, nullptr, false);
    ASSERT_FALSE(entry.is_discarded()) << line.substr(0, 80);
    ++journal_lines[entry["payload"]["who"].get<std::string>()];
  }
  // 400 lines from each thread: together with the parsing above this shows that none was lost,
  // doubled or mixed.
  EXPECT_EQ(journal_lines, (std::map<std::string, int>{{"a", kLines}, {"b", kLines}}));

  std::map<std::string, int> log_lines;
  std::istringstream log(read_text(logs() / "zembo-2025-03-04.log"));
  for (std::string line; std::getline(log, line);) {
    ASSERT_TRUE(line.starts_with("2025-03-04 09:05:07.042 [INFO] ")) << line.substr(0, 80);
    // The prefix is 31 characters: 23 for the stamp, a space, 6 for "[INFO]" and a space.
    const std::string message = line.substr(31);
    // The writer's letter, a space and 3000 times 'q' make 3002; another length would mean that
    // two lines ran into each other.
    ASSERT_EQ(message.size(), 2 + long_text.size()) << message.substr(0, 80);
    ++log_lines[message.substr(0, 1)];
  }
  EXPECT_EQ(log_lines, (std::map<std::string, int>{{"a", kLines}, {"b", kLines}}));
}

}  // namespace
}  // namespace zembo
