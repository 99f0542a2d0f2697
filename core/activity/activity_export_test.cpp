/*
 * Checks the two activity exports by writing them into the fixture's folder and comparing the
 * bytes. One test calls csv_escape alone; the others fill a store through add_two_days or
 * add_session, export at noon on 2026-03-15 and read the files back. The golden files pin the full
 * output, so a change to field order, number format or escaping shows up there. The last two tests
 * separate a failure while reading the store from one while writing the file.
 */
#include "core/activity/activity_export.h"

#include <gtest/gtest.h>

#include "core/activity/activity_store_for_tests.h"
#include "core/files/file_io.h"

namespace zembo {
namespace {

using testing::read_file_bytes;

// Noon UTC on 2026-03-15 (the store's tests run with TZ=UTC).
constexpr std::int64_t kMarch15 = 1773576000000;

const std::filesystem::path kGoldenFolder = ZEMBO_ACTIVITY_TESTDATA;

// A lone double quote becomes four: the opening one, the doubled pair and the closing one. Outer
// spaces, tabs and semicolons need no quoting, and a carriage return or line feed stays inside the
// quotes as it is.
TEST(CsvEscape, QuotesOnlyFieldsWithQuotesCommasOrLineBreaks) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"  padded  ", "  padded  "},
      {"Mail, Calendar", "\"Mail, Calendar\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"one\rtwo", "\"one\rtwo\""},
      {"one\ntwo", "\"one\ntwo\""},
      {"tab\there; semi", "tab\there; semi"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_escape(c.text), c.escaped) << c.text;
}

class ActivityExportTest : public testing::ActivityStoreTest {
 protected:
  std::int64_t browser_page(const std::string& domain, const std::string& title) {
    auto source = store_.resolve_source({"firefox.exe", "Firefox", domain, title, ActivitySourceKind::browser});
    // The streamed text is evaluated only when the check fails, so error() is not called on a
    // success. The check does not stop the test; the 0 returned below then stands in for the id.
    EXPECT_TRUE(source) << source.error().display_text();
    return source ? source->id : 0;
  }

  // The display name is set by SQL after the source is added. The identity must start with a
  // four-character prefix, since substr(4) cuts it off: "app:mail.exe" gives the executable
  // "mail.exe".
  std::int64_t named_app(const std::string& identity, const std::string& name) {
    const std::int64_t id = add_source(store_, identity);
    sql(store_, "UPDATE activity_sources SET display_name = ?, executable = ? WHERE id = ?", name, identity.substr(4),
        id);
    return id;
  }

  // Two days of sessions with names and titles that need escaping, short
  // and sourceless time, an active session and one outside the 90 days.
  void add_two_days() {
    add_session(store_, "0b5c7a52-4a4e-4c49-9d1b-6f0e3c2d1a01", "2026-03-15", "complete", kMarch15 - 4'000'000);
    // 90'000'000 ms are 25 hours, which gives 11:00 UTC on 2026-03-14 and so agrees with the local
    // date beside it.
    add_session(store_, "7d9e2f10-8c3b-4e5a-b6d7-1a2b3c4d5e02", "2026-03-14", "partial", kMarch15 - 90'000'000);
    add_session(store_, "c3a1e5b7-2d4f-4a6b-8c9d-0e1f2a3b4c03", "2026-03-15", "active", kMarch15 - 1'000'000);
    add_session(store_, "old", "2025-01-01", "complete", 1);
    // This also changes the "old" session, which is complete too; the active session is matched by
    // neither update.
    sql(store_, "UPDATE activity_sessions SET active_secs = 7200.0 WHERE status = 'complete'");
    sql(store_, "UPDATE activity_sessions SET active_secs = 52.0 WHERE status = 'partial'");
    const std::string today = "0b5c7a52-4a4e-4c49-9d1b-6f0e3c2d1a01";
    const std::string yesterday = "7d9e2f10-8c3b-4e5a-b6d7-1a2b3c4d5e02";

    const std::int64_t quoted = browser_page("www.Example.org", "He said \"hi\", then left");
    const std::int64_t broken = browser_page("notes.example", "line one\r\nline two");
    const std::int64_t comma = named_app("app:mail.exe", "Mail, Calendar");
    const std::int64_t padded = named_app("app:pad.exe", "  padded  ");
    const std::int64_t tiny = named_app("app:tiny.exe", "Tiny");
    const struct {
      // The "old" row binds this reference to a temporary string, which lives as long as the array
      // because the array is brace-initialized.
      const std::string& session;
      std::optional<std::int64_t> source;
      double secs;
      std::optional<std::string> classification;
      std::string bucket = "activity";
    } rows[] = {
        {today, quoted, 1234.5, "productive"},
        {today, comma, 180.0, {}},
        {today, broken, 200.0, "neutral"},
        {today, padded, 190.0, "distraction"},
        {today, tiny, 20.25, {}},
        {today, {}, 100.0, {}, "away"},
        {today, {}, 45.0, {}, "break"},
        {yesterday, tiny, 42.0, {}},
        {yesterday, {}, 10.0, {}, "private"},
        {"old", comma, 999.0, {}},
    };
    // Start times only need to differ and rise: each row adds one second, from kMarch15 -
    // 4'999'000 on, whatever its session or duration.
    std::int64_t start = kMarch15 - 5'000'000;
    for (const auto& row : rows) {
      add_segment(store_, {.session_id = row.session,
                           .source_id = row.source,
                           .started_at_ms = start += 1000,
                           .duration_secs = row.secs,
                           .bucket = row.bucket,
                           .classification = row.classification});
    }
  }

  ActivityRepository store_ = open_store();
  std::filesystem::path csv_ = folder_ / "export.csv";
  std::filesystem::path json_ = folder_ / "export.json";
};

// Byte comparison covers the escaped names and the three decimals, such as 1234.5 written as
// 1234.500.
TEST_F(ActivityExportTest, CsvAndJsonMatchTheGoldenFiles) {
  add_two_days();
  ASSERT_TRUE(store_.export_csv(csv_, kMarch15));
  ASSERT_TRUE(store_.export_json(json_, kMarch15));
  EXPECT_EQ(read_file_bytes(csv_), read_file_bytes(kGoldenFolder / "activity_export.csv"));
  EXPECT_EQ(read_file_bytes(json_), read_file_bytes(kGoldenFolder / "activity_export.json"));
}

// The only session lies outside the 90 days, so no row or total comes from it, yet pendingReviews
// is 1: that count is not limited to the range. The JSON ends without a line feed, the CSV header
// with one.
TEST_F(ActivityExportTest, WithoutSessionsTheCsvIsTheHeaderAndTheJsonAnEmptyDashboard) {
  add_session(store_, "old", "2025-01-01", "complete");
  ASSERT_TRUE(store_.export_csv(csv_, kMarch15));
  ASSERT_TRUE(store_.export_json(json_, kMarch15));
  EXPECT_EQ(read_file_bytes(csv_),
            "date,session_id,session_status,source_type,source,domain,title,duration_seconds,category\n");
  EXPECT_EQ(read_file_bytes(json_),
            "{\n"
            "  \"rangeDays\": 90,\n"
            "  \"sessions\": [],\n"
            "  \"activities\": [],\n"
            "  \"categoryTotals\": {},\n"
            "  \"daily\": [],\n"
            "  \"pendingReviews\": 1,\n"
            "  \"activeSecs\": 0.0,\n"
            "  \"breakSecs\": 0.0\n"
            "}");
}

TEST_F(ActivityExportTest, AFailureBeforeWritingLeavesTheFileAsItWas) {
  add_two_days();
  for (const auto& file : {csv_, json_}) ASSERT_EQ(write_file_synced(file, "earlier export"), std::error_code{});
  // Without this table the dashboard cannot be built, and both exports return that error before
  // they reach write_export, so the earlier content survives.
  sql(store_, "DROP TABLE activity_segments");
  const auto csv = store_.export_csv(csv_, kMarch15);
  const auto json = store_.export_json(json_, kMarch15);
  ASSERT_FALSE(csv);
  ASSERT_FALSE(json);
  EXPECT_EQ(csv.error().kind, ActivityError::Kind::database);
  EXPECT_EQ(read_file_bytes(csv_), "earlier export");
  EXPECT_EQ(read_file_bytes(json_), "earlier export");
}

// The empty store reads without error, so the failure comes from writing into a folder that does
// not exist. Comparing the two errors checks both kind and message.
TEST_F(ActivityExportTest, AnUnwritablePathIsAStorageError) {
  const auto csv = store_.export_csv(folder_ / "missing" / "export.csv", kMarch15);
  const auto json = store_.export_json(folder_ / "missing" / "export.json", kMarch15);
  ASSERT_FALSE(csv);
  ASSERT_FALSE(json);
  EXPECT_EQ(csv.error().display_text(), "Activity storage error: No such file or directory");
  EXPECT_EQ(json.error(), csv.error());
}

}  // namespace
}  // namespace zembo
