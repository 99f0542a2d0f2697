/*
 * Drives a real ActivityEngine against a database in a scratch folder and compares what it holds
 * in memory with the rows it stored. Each test builds Observations with explicit times and passes
 * them through step or run_seconds, then reads the tables over separate connections. Failures are
 * provoked with SQL triggers that refuse one kind of statement, so the retry paths run against the
 * real store. Stored rows lag behind the engine until a flush, which is why many tests call flush
 * before they look.
 */
#include "core/activity_engine/activity_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/protect/scratch_folder_for_tests.h"

namespace zembo {
namespace {

using zembo::testing::ScopedConfigHome;
using zembo::testing::ScratchFolder;

// The engine takes its dates from the observations, never from the clock.
constexpr std::int64_t kStart = 1'773'000'000'000;
// The engine compares these with the session's date as plain strings and derives neither from a
// timestamp, so a test reaches the next day by passing kTomorrow, even one second later.
const std::string kToday = "2026-03-15";
const std::string kTomorrow = "2026-03-16";

// The idle cutoff is set here rather than left to the defaults, because the test of system time
// sends exactly 300 idle seconds and expects them to count as away.
ActivitySettings tracking_on() {
  ActivitySettings settings = ActivitySettings::defaults();
  settings.consented = true;
  settings.enabled = true;
  settings.idle_cutoff_secs = 300;
  return settings;
}

// The display name differs from the executable, and the two empty fields are the ones the browser
// source further down fills in. The stored identity key of code.exe is "app:code.exe".
ActivitySourceInput app(const std::string& executable) {
  return ActivitySourceInput{executable, executable + " program", std::nullopt, std::nullopt,
                             ActivitySourceKind::application};
}

// One observation, by default one second in code.exe today.
struct Observation {
  // The end of the step. It has no default and is independent of elapsed: moving now_ms ahead
  // without raising elapsed adds no counted time, as the engine credits elapsed alone.
  std::int64_t now_ms;
  double elapsed = 1.0;
  std::optional<ActivitySourceInput> source = app("code.exe");
  std::string date = kToday;
  std::uint64_t idle = 0;
  bool locked = false;
  bool break_running = false;

  // Filled by position, so the order must stay that of ActivityTick's fields; locked and
  // break_running are both bool and would swap without a compile error.
  ActivityTick tick() const { return ActivityTick{date, source, now_ms, elapsed, idle, locked, break_running}; }
};

// One stored segment, with fields in the order of the SELECT in segments(). A private segment has
// neither source nor classification, hence the two optionals.
struct SegmentRow {
  std::string session_id;
  std::optional<std::int64_t> source_id;
  std::int64_t started_at_ms;
  std::int64_t ended_at_ms;
  double duration_secs;
  double credited_secs;
  std::string bucket;
  std::optional<std::string> classification;
};

// Tests count events by kind because one step can return several, for example a completed session
// together with a periodic write.
int count_completed(const std::vector<ActivityEvent>& events) {
  int n = 0;
  for (const auto& e : events) n += std::holds_alternative<ActivityEvent::SessionCompleted>(e.value) ? 1 : 0;
  return n;
}

int count_flushed(const std::vector<ActivityEvent>& events) {
  int n = 0;
  for (const auto& e : events) n += std::holds_alternative<ActivityEvent::Flushed>(e.value) ? 1 : 0;
  return n;
}

class ActivityEngineTest : public ::testing::Test {
 protected:
  // config_home_ is built from folder_, so folder_ has to be declared before it: members are
  // initialised in the order of their declaration. The repository is opened in the body, when both
  // are in place.
  ActivityEngineTest() : config_home_(folder_ / "config") {
    auto repository = ActivityRepository::initialize(folder_ / "activity.db", kStart);
    EXPECT_TRUE(repository) << repository.error().display_text();
    repository_.emplace(std::move(*repository));
  }

  // Hands over a copy of repository_, so a test can start a second engine on the same database,
  // which is how a restart is played, while the fixture goes on reading the tables.
  ActivityEngine start(ActivitySettings settings = tracking_on(), std::int64_t now_ms = kStart,
                       const std::string& today = kToday) {
    auto engine = ActivityEngine::create(*repository_, std::move(settings), now_ms, today);
    EXPECT_TRUE(engine) << engine.error().display_text();
    return std::move(*engine);
  }

  // For steps that must succeed. A failed tick is recorded but does not end the test, and the
  // caller gets an empty list; tests that expect a failure call engine.tick themselves.
  std::vector<ActivityEvent> step(ActivityEngine& engine, const Observation& observation) {
    auto events = engine.tick(observation.tick());
    EXPECT_TRUE(events) << events.error().display_text();
    return events ? *events : std::vector<ActivityEvent>{};
  }

  // `seconds` one-second steps in code.exe after `now`; returns the last now.
  std::int64_t run_seconds(ActivityEngine& engine, std::int64_t now_ms, int seconds,
                           const std::string& executable = "code.exe") {
    // The time moves before the step, so three steps from kStart end at kStart + 1000, 2000 and
    // 3000, and the segment they fill begins at kStart.
    for (int i = 0; i < seconds; ++i) {
      now_ms += 1000;
      step(engine, Observation{.now_ms = now_ms, .source = app(executable)});
    }
    return now_ms;
  }

  // Returns void because ASSERT_TRUE can only leave such a function. A failure there ends this
  // helper, not the test that called it.
  template <class... Values>
  void sql(const std::string& text, const Values&... values) {
    auto connection = repository_->connect();
    ASSERT_TRUE(connection);
    const auto done = connection->execute(text, values...);
    ASSERT_TRUE(done) << text << ": " << done.error().display_text();
  }

  // Reads the stored rows, not the engine's copy. Sessions come oldest first, and rowid settles
  // equal start times, so index 0 is the session that began first.
  std::vector<ActivitySession> sessions() {
    std::vector<ActivitySession> rows;
    auto connection = repository_->connect();
    EXPECT_TRUE(connection);
    auto statement = connection->prepare(std::string("SELECT ") + kSessionColumns +
                                         " FROM activity_sessions ORDER BY started_at_ms, rowid");
    EXPECT_TRUE(statement);
    while (statement->step().value_or(false)) rows.push_back(map_session(*statement));
    return rows;
  }

  // The column numbers below follow the SELECT list. Ordering by id lets tests take the last
  // element as the segment written last.
  std::vector<SegmentRow> segments() {
    std::vector<SegmentRow> rows;
    auto connection = repository_->connect();
    EXPECT_TRUE(connection);
    auto statement = connection->prepare(
        "SELECT session_id, source_id, started_at_ms, ended_at_ms, duration_secs, credited_secs, bucket, "
        "classification FROM activity_segments ORDER BY id");
    EXPECT_TRUE(statement);
    while (statement->step().value_or(false)) {
      rows.push_back(SegmentRow{statement->text_at(0), statement->optional_int64_at(1), statement->int64_at(2),
                                statement->int64_at(3), statement->double_at(4), statement->double_at(5),
                                statement->text_at(6), statement->optional_text_at(7)});
    }
    return rows;
  }

  // The first column of the first row as text ("" when there is no row).
  template <class... Values>
  std::string scalar(const std::string& text, const Values&... values) {
    auto connection = repository_->connect();
    EXPECT_TRUE(connection);
    auto row = connection->query_first(text, values...);
    EXPECT_TRUE(row) << text;
    if (!row || !*row) return "";
    return (*row)->text_at(0);
  }

  // Tests expect one at most: a session has to be closed in the store before the next is inserted.
  int active_rows() {
    int n = 0;
    for (const auto& s : sessions()) n += s.status == "active" ? 1 : 0;
    return n;
  }

  // Spares a test two hours of steps: the row can start at 7199 s. It begins an hour before
  // kStart, so it sorts ahead of sessions the engine starts itself, and start() takes it up when
  // the date matches.
  void seed_active_session(const std::string& id, const std::string& date, double active_secs) {
    sql("INSERT INTO activity_sessions (id, local_date, started_at_ms, active_secs, status, review_status) "
        "VALUES (?, ?, ?, ?, 'active', 'pending')",
        id, date, kStart - 3'600'000, active_secs);
  }

  // Every later write that closes a session fails until `allow_closing`.
  void refuse_closing() {
    // Updates that leave the status at 'active' still pass, so flush keeps working and only
    // close_session fails. ABORT undoes the refused statement and hands its message back as the
    // error.
    sql("CREATE TRIGGER refuse_closing BEFORE UPDATE ON activity_sessions WHEN NEW.status <> 'active' "
        "BEGIN SELECT RAISE(ABORT, 'closing refused'); END");
  }
  void allow_closing() { sql("DROP TRIGGER refuse_closing"); }

  ScratchFolder folder_;
  ScopedConfigHome config_home_;
  std::optional<ActivityRepository> repository_;
};

TEST_F(ActivityEngineTest, ElapsedTimeAboveFiveOrNotAboveZeroCountsNothing) {
  struct Case {
    double elapsed;
    std::optional<double> credited;  // none: no session at all
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The limit of 5 is inclusive, so 5.0 is cut to 2.0 while 5.01 counts nothing. Minus infinity
  // passes the upper check and is clamped to 0; NaN fails that check because no comparison with it
  // is true.
  const Case cases[] = {{0.0, std::nullopt}, {-1.0, std::nullopt}, {5.01, std::nullopt},
                        {5.0, 2.0},          {2.5, 2.0},           {0.25, 0.25},
                        {inf, std::nullopt}, {-inf, std::nullopt}, {std::nan(""), std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    // Without this, start() would take up the session of the case before, and the cases that
    // expect no session would find one.
    sql("DELETE FROM activity_sessions");
    ActivityEngine engine = start();
    EXPECT_TRUE(step(engine, Observation{.now_ms = kStart, .elapsed = c.elapsed}).empty());
    const auto session = engine.current_session();
    ASSERT_EQ(session.has_value(), c.credited.has_value());
    if (session) {
      EXPECT_EQ(session->active_secs, *c.credited);
    }
  }
}

TEST_F(ActivityEngineTest, IgnoredStepsDoNotCountTowardThePeriodicWrite) {
  ActivityEngine engine = start();
  // 14 s are counted, one short of the write. Had the 6 s step counted even the 2 s maximum, the
  // write would come there; it has to come with the next single second.
  std::int64_t now = run_seconds(engine, kStart, 14);
  EXPECT_EQ(count_flushed(step(engine, Observation{.now_ms = now + 6000, .elapsed = 6.0})), 0);
  EXPECT_EQ(count_flushed(step(engine, Observation{.now_ms = now + 7000})), 1);
}

TEST_F(ActivityEngineTest, FirstCreditedSecondCreatesTheSessionRowThenCreditsInMemory) {
  ActivityEngine engine = start();
  step(engine, Observation{.now_ms = kStart + 1000});
  ASSERT_EQ(sessions().size(), 1u);
  const ActivitySession row = sessions()[0];
  EXPECT_EQ(row.local_date, kToday);
  // The session starts at the end of its first slice, while the segment checked below starts where
  // that slice began, at kStart.
  EXPECT_EQ(row.started_at_epoch_ms, kStart + 1000);
  // The row is inserted before the slice is credited, so the first second exists only in memory
  // until the flush.
  EXPECT_EQ(row.active_secs, 0.0);
  EXPECT_EQ(row.status, "active");
  EXPECT_EQ(row.review_status, "pending");
  EXPECT_FALSE(row.ended_at_epoch_ms.has_value());
  // A UUID in text form has 36 characters, and the version digit follows 8 + 1 + 4 + 1 others, at
  // index 14.
  EXPECT_EQ(row.id.size(), 36u);
  EXPECT_EQ(row.id[14], '4');
  EXPECT_EQ(engine.current_session()->active_secs, 1.0);

  // Flushing half a second after the step shows that a segment ends at the time passed to flush;
  // its counted duration does not grow with it.
  ASSERT_TRUE(engine.flush(kStart + 1500));
  EXPECT_EQ(sessions()[0].active_secs, 1.0);
  ASSERT_EQ(segments().size(), 1u);
  EXPECT_EQ(segments()[0].started_at_ms, kStart);
  EXPECT_EQ(segments()[0].ended_at_ms, kStart + 1500);
  EXPECT_EQ(segments()[0].bucket, "activity");
}

TEST_F(ActivityEngineTest, FortyOneSecondStepsWriteTwoFifteenSecondSegmentsAndKeepTenOpen) {
  ActivityEngine engine = start();
  std::vector<int> flushed_at;
  std::int64_t now = kStart;
  for (int i = 1; i <= 40; ++i) {
    now += 1000;
    if (count_flushed(step(engine, Observation{.now_ms = now})) > 0) flushed_at.push_back(i);
  }
  // The segment opened by step 16 counts from zero again, so the second write comes at 30. Steps
  // 31 to 40 stay in memory until the flush below.
  EXPECT_EQ(flushed_at, (std::vector<int>{15, 30}));
  const auto rows = segments();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.duration_secs, 15.0);
    EXPECT_EQ(row.credited_secs, 15.0);
    EXPECT_EQ(row.ended_at_ms - row.started_at_ms, 15'000);
  }
  EXPECT_EQ(rows[0].started_at_ms, kStart);
  EXPECT_EQ(rows[1].started_at_ms, kStart + 15'000);
  // The stored row was last updated by the write at step 30, ten seconds behind the engine.
  EXPECT_EQ(sessions()[0].active_secs, 30.0);
  EXPECT_EQ(engine.current_session()->active_secs, 40.0);

  ASSERT_TRUE(engine.flush(now));
  ASSERT_EQ(segments().size(), 3u);
  EXPECT_EQ(segments()[2].duration_secs, 10.0);
}

TEST_F(ActivityEngineTest, SwitchingProgramsWritesOneSegmentPerSwitch) {
  ActivityEngine engine = start();
  std::int64_t now = kStart;
  // Each change of program writes the segment before it, which makes three rows; the flush adds
  // the fourth. Returning to a.exe opens a new segment but uses the same source row.
  for (const char* exe : {"a.exe", "b.exe", "a.exe", "b.exe"}) now = run_seconds(engine, now, 1, exe);
  ASSERT_TRUE(engine.flush(now));
  const auto rows = segments();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].source_id, rows[2].source_id);
  EXPECT_NE(rows[0].source_id, rows[1].source_id);
}

TEST_F(ActivityEngineTest, SessionCloseSplitsTheSliceThatCrossesTwoHours) {
  struct Case {
    double active_before;
    double slice;
    std::int64_t closing_segment_start;      // relative to now
    std::optional<double> next_session_secs;  // none: no next session yet
  };
  // For 7199.75 and a slice of 0.5, 0.25 s fill the session and 0.25 s are left. The first part
  // ends at now - 250 and began 250 ms earlier, hence -500. In the last row the slice equals what
  // remains, so it is not split and no new session starts.
  const Case cases[] = {
      {7199.0, 2.0, -2000, 1.0},
      {7199.5, 2.0, -2000, 1.5},
      {7199.75, 0.5, -500, 0.25},
      {7198.0, 2.0, -2000, std::nullopt},  // reaches 7200 exactly: nothing left over
  };
  const std::int64_t now = kStart + 60'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active_before);
    // The checks read segments()[0], so a case must begin without the segments of the one before;
    // deleting the sessions has to take them along.
    sql("DELETE FROM activity_sessions");
    seed_active_session("full-soon", kToday, c.active_before);
    ActivityEngine engine = start();

    const auto events = step(engine, Observation{.now_ms = now, .elapsed = c.slice});
    ASSERT_EQ(count_completed(events), 1);
    const auto& completed = std::get<ActivityEvent::SessionCompleted>(events[0].value).session;
    EXPECT_EQ(completed.id, "full-soon");
    EXPECT_EQ(completed.status, "complete");
    EXPECT_EQ(completed.active_secs, 7200.0);
    EXPECT_EQ(completed.ended_at_epoch_ms, now);

    const auto rows = sessions();
    EXPECT_EQ(rows[0], completed);
    ASSERT_GE(segments().size(), 1u);
    const SegmentRow closing = segments()[0];
    EXPECT_EQ(closing.session_id, "full-soon");
    EXPECT_EQ(closing.started_at_ms - now, c.closing_segment_start);
    // The closing segment ends at now, not at the moment the session became full, because
    // complete_session flushes with the time of the whole step.
    EXPECT_EQ(closing.ended_at_ms, now);
    EXPECT_EQ(closing.credited_secs, 7200.0 - c.active_before);

    ASSERT_EQ(engine.current_session().has_value(), c.next_session_secs.has_value());
    if (!c.next_session_secs) continue;
    const ActivitySession next = *engine.current_session();
    EXPECT_NE(next.id, "full-soon");
    EXPECT_EQ(next.active_secs, *c.next_session_secs);
    // The new session is stamped with the end of the step, though its first segment begins earlier
    // by the seconds left over, as checked below.
    EXPECT_EQ(next.started_at_epoch_ms, now);
    ASSERT_TRUE(engine.flush(now));
    const SegmentRow opening = segments().back();
    EXPECT_EQ(opening.session_id, next.id);
    EXPECT_EQ(opening.started_at_ms, now - static_cast<std::int64_t>(*c.next_session_secs * 1000));
  }
}

TEST_F(ActivityEngineTest, ChangeOfDateClosesTheSessionAsPartialBeforeCountingTheSlice) {
  ActivityEngine engine = start();
  std::int64_t now = run_seconds(engine, kStart, 20);
  const std::string first_id = engine.current_session()->id;

  now += 1000;
  const auto events = step(engine, Observation{.now_ms = now, .date = kTomorrow});
  // This is the event for the change of day. The flush before the close also restarted the 15 s
  // count, so no periodic write joins it.
  EXPECT_EQ(count_flushed(events), 1);
  EXPECT_EQ(count_completed(events), 0);

  const auto rows = sessions();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, first_id);
  EXPECT_EQ(rows[0].status, "partial");
  EXPECT_EQ(rows[0].ended_at_epoch_ms, now);
  // 15 of these seconds were stored by the periodic write and 5 by the flush at the change of
  // date. The step's own second belongs to the new session.
  EXPECT_EQ(rows[0].active_secs, 20.0);
  EXPECT_EQ(rows[1].local_date, kTomorrow);
  EXPECT_EQ(engine.current_session()->active_secs, 1.0);
  EXPECT_EQ(active_rows(), 1);
}

TEST_F(ActivityEngineTest, SystemTimeIsStoredOnlyInsideASession) {
  ActivitySettings settings = tracking_on();
  // Written in other capitals than the program observed below, so the exclusion has to match
  // without regard to case.
  settings.excluded_apps = {"SECRET.EXE"};
  ActivityEngine engine = start(settings);
  std::int64_t now = kStart;
  step(engine, Observation{.now_ms = now += 1000, .locked = true});  // before any session: not kept
  step(engine, Observation{.now_ms = now += 1000});
  // From here a session is held, so uncredited time is stored with it. No program at all counts as
  // away, just as the idle time in the last step does.
  step(engine, Observation{.now_ms = now += 1000, .source = std::nullopt});
  step(engine, Observation{.now_ms = now += 1000, .break_running = true});
  step(engine, Observation{.now_ms = now += 1000, .source = app("Secret.exe")});
  // Exactly the cutoff set in tracking_on, so reaching it is enough to count as away.
  step(engine, Observation{.now_ms = now += 1000, .idle = 300});
  ASSERT_TRUE(engine.flush(now));

  const auto rows = segments();
  // Six steps leave five rows: the locked second had no session, and its segment was discarded
  // when the next one opened.
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::string> buckets{rows[0].bucket, rows[1].bucket, rows[2].bucket, rows[3].bucket,
                                         rows[4].bucket};
  EXPECT_EQ(buckets, (std::vector<std::string>{"activity", "away", "break", "private", "away"}));
  EXPECT_EQ(rows[2].classification, "break");
  EXPECT_EQ(rows[2].credited_secs, 0.0);
  // The row of an excluded program names neither source nor class, yet its second is credited like
  // any other activity.
  EXPECT_FALSE(rows[3].source_id.has_value());
  EXPECT_FALSE(rows[3].classification.has_value());
  EXPECT_EQ(rows[3].credited_secs, 1.0);
  EXPECT_EQ(engine.current_session()->active_secs, 2.0);  // the activity and the private second
}

TEST_F(ActivityEngineTest, TrackingSwitchedOffWhileASessionIsHeldCreditsNothingUntilTheDateChanges) {
  ActivityEngine engine = start();
  std::int64_t now = run_seconds(engine, kStart, 5);
  ActivitySettings off = tracking_on();
  off.enabled = false;
  engine.update_settings(off);

  int flushed = 0;
  // Twenty steps would be enough for a periodic write if they were counted. With tracking off each
  // step flushes and so zeroes the counter, and no event is returned.
  for (int i = 0; i < 20; ++i) flushed += count_flushed(step(engine, Observation{.now_ms = now += 1000}));
  EXPECT_EQ(flushed, 0);
  ASSERT_EQ(segments().size(), 1u);  // the open segment, written at the first step
  EXPECT_EQ(segments()[0].duration_secs, 5.0);
  EXPECT_EQ(sessions()[0].active_secs, 5.0);
  EXPECT_EQ(engine.current_session()->status, "active");

  // The date is checked before the settings, so the held session is still closed as partial. As
  // nothing is credited, no session follows it.
  const auto events = step(engine, Observation{.now_ms = now += 1000, .date = kTomorrow});
  EXPECT_EQ(count_flushed(events), 1);
  EXPECT_FALSE(engine.current_session().has_value());
  EXPECT_EQ(sessions()[0].status, "partial");
  EXPECT_EQ(sessions().size(), 1u);
}

TEST_F(ActivityEngineTest, RestartResumesTheSessionOfTheSameDateAndClosesAnOlderOne) {
  std::string id;
  {
    ActivityEngine engine = start();
    const std::int64_t now = run_seconds(engine, kStart, 10);
    id = engine.current_session()->id;
    ASSERT_TRUE(engine.flush(now));  // what shutdown does
  }
  {
    // Ten seconds pass with no engine running. They are not credited: the stored 10 s and the 5 s
    // counted here make 15.
    ActivityEngine engine = start(tracking_on(), kStart + 20'000);
    ASSERT_TRUE(engine.current_session());
    EXPECT_EQ(engine.current_session()->id, id);
    const std::int64_t now = run_seconds(engine, kStart + 20'000, 5);
    ASSERT_TRUE(engine.flush(now));
    EXPECT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].active_secs, 15.0);
  }
  // Exactly 24 hours later. Here create itself closes the session, without a single step, and uses
  // its own time as the end.
  const std::int64_t next_day = kStart + 86'400'000;
  ActivityEngine engine = start(tracking_on(), next_day, kTomorrow);
  EXPECT_FALSE(engine.current_session().has_value());
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].status, "partial");
  EXPECT_EQ(sessions()[0].ended_at_epoch_ms, next_day);
}

TEST_F(ActivityEngineTest, AFailedCompletionKeepsTheSessionUntilItsCloseIsWritten) {
  seed_active_session("full-soon", kToday, 7199.0);
  ActivityEngine engine = start();
  refuse_closing();

  std::int64_t now = kStart + 1000;
  // One second fills the session to 7200 and is flushed; then the close is refused and the step
  // ends, so the second left over starts no session.
  const auto failed = engine.tick(Observation{.now_ms = now, .elapsed = 2.0}.tick());
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("closing refused"), std::string::npos);
  EXPECT_EQ(engine.current_session()->id, "full-soon");
  EXPECT_EQ(active_rows(), 1);

  // Still failing: nothing new may start beside the unclosed session.
  EXPECT_FALSE(engine.tick(Observation{.now_ms = now += 1000}.tick()));
  EXPECT_EQ(sessions().size(), 1u);

  allow_closing();
  // The held session is closed before this step's slice is counted, so the new one begins with
  // just this one second, without time from the failed steps.
  const auto events = step(engine, Observation{.now_ms = now += 1000});
  ASSERT_EQ(count_completed(events), 1);
  const auto rows = sessions();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, "complete");
  EXPECT_EQ(rows[0].active_secs, 7200.0);
  EXPECT_EQ(rows[1].status, "active");
  EXPECT_EQ(engine.current_session()->id, rows[1].id);
  EXPECT_EQ(engine.current_session()->active_secs, 1.0);
}

TEST_F(ActivityEngineTest, AFailedCloseAtAChangeOfDateIsRetriedAtTheNextStep) {
  ActivityEngine engine = start();
  std::int64_t now = run_seconds(engine, kStart, 3);
  refuse_closing();
  // The flush before the close succeeds, so only the status is missing in the store. The session
  // keeps its old date in memory, and that makes the next step take the same path again.
  EXPECT_FALSE(engine.tick(Observation{.now_ms = now += 1000, .date = kTomorrow}.tick()));
  EXPECT_TRUE(engine.current_session());
  EXPECT_EQ(sessions().size(), 1u);

  allow_closing();
  EXPECT_EQ(count_flushed(step(engine, Observation{.now_ms = now += 1000, .date = kTomorrow})), 1);
  const auto rows = sessions();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, "partial");
  EXPECT_EQ(rows[1].local_date, kTomorrow);
  EXPECT_EQ(active_rows(), 1);
}

TEST_F(ActivityEngineTest, AFailedSessionInsertKeepsNoSession) {
  ActivityEngine engine = start();
  sql("CREATE TRIGGER refuse_sessions BEFORE INSERT ON activity_sessions "
      "BEGIN SELECT RAISE(ABORT, 'no new sessions'); END");
  // The insert comes before the engine takes the session over, so its failure must leave nothing
  // held. The two later seconds then start a session of their own and make 2.0 with no trace of
  // the failed one.
  EXPECT_FALSE(engine.tick(Observation{.now_ms = kStart + 1000}.tick()));
  EXPECT_FALSE(engine.current_session().has_value());

  sql("DROP TRIGGER refuse_sessions");
  const std::int64_t now = run_seconds(engine, kStart + 1000, 2);
  ASSERT_TRUE(engine.flush(now));
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].active_secs, 2.0);
  EXPECT_EQ(segments().size(), 1u);
}

TEST_F(ActivityEngineTest, AFullSessionFoundAtStartIsCompletedByTheFirstStep) {
  // Stands for a run that ended with the session full but not closed. start() takes it up as
  // active, and the first step completes it before counting its own second.
  seed_active_session("left-full", kToday, 7200.0);
  ActivityEngine engine = start();
  const auto events = step(engine, Observation{.now_ms = kStart + 1000});
  ASSERT_EQ(count_completed(events), 1);
  EXPECT_EQ(sessions()[0].status, "complete");
  EXPECT_EQ(engine.current_session()->active_secs, 1.0);
}

TEST_F(ActivityEngineTest, PauseWritesTheOpenSegmentAndSurvivesARestart) {
  ActivityEngine engine = start();
  std::int64_t now = run_seconds(engine, kStart, 4);
  ASSERT_TRUE(engine.pause(now));
  EXPECT_EQ(segments().size(), 1u);
  EXPECT_EQ(engine.status()->status, "Tracking paused");

  // The new engine has only the database to go by: the pause comes from the stored flag, and the 4
  // s from the row that pause flushed.
  ActivityEngine restarted = start(tracking_on(), now);
  EXPECT_TRUE(restarted.status()->paused);
  // Paused time gets a segment of its own in the held session but no credit, so the session stays
  // at 4.0. resume writes that segment, since it flushes before it switches.
  for (int i = 0; i < 3; ++i) step(restarted, Observation{.now_ms = now += 1000});
  ASSERT_TRUE(restarted.resume(now));
  EXPECT_EQ(segments().back().bucket, "tracking-paused");
  EXPECT_EQ(segments().back().credited_secs, 0.0);
  EXPECT_EQ(restarted.current_session()->active_secs, 4.0);
  // A third engine on the same store shows that the resume was stored as well.
  EXPECT_FALSE(start(tracking_on(), now).status()->paused);
}

TEST_F(ActivityEngineTest, StatusReportsSessionAndPendingReviews) {
  struct Case {
    bool consented, enabled, paused;
    const char* text;
  };
  // Each of the first three rows leaves the flags of lower rank in place, so the text proves which
  // one wins.
  const Case cases[] = {{false, true, true, "Consent required"},
                        {true, false, true, "Tracking off"},
                        {true, true, true, "Tracking paused"},
                        {true, true, false, "Tracking activity"}};
  for (const Case& c : cases) EXPECT_EQ(tracking_status_text(c.consented, c.enabled, c.paused), c.text);

  // Two closed sessions wait for review and the third is reviewed, so the count is 2. None is
  // active, so start() takes up no session.
  sql("INSERT INTO activity_sessions (id, local_date, started_at_ms, status, review_status) VALUES "
      "('a', '2026-03-14', 1, 'complete', 'pending'), ('b', '2026-03-14', 2, 'partial', 'pending'), "
      "('c', '2026-03-14', 3, 'complete', 'reviewed')");
  ActivityEngine engine = start();
  TrackingStatus status = *engine.status();
  EXPECT_EQ(status.pending_reviews, 2u);
  EXPECT_FALSE(status.current_session_id.has_value());
  EXPECT_EQ(status.current_session_active_secs, 0.0);
  EXPECT_EQ(status.session_target_secs, 7200.0);

  run_seconds(engine, kStart, 3);
  // A status is a snapshot and has to be fetched again. The 3 s are read from memory, as nothing
  // has been flushed since they were counted.
  status = *engine.status();
  EXPECT_EQ(status.current_session_id, engine.current_session()->id);
  EXPECT_EQ(status.current_session_active_secs, 3.0);
  EXPECT_EQ(status.status, "Tracking activity");
}

TEST_F(ActivityEngineTest, RulesReachNewSegmentsAfterTheSourceCacheIsCleared) {
  ActivityEngine engine = start();
  std::int64_t now = run_seconds(engine, kStart, 2, "code.exe");
  sql("INSERT INTO classification_rules (source_kind, matcher, display_name, category, created_at_ms) "
      "VALUES ('application', 'app:code.exe', 'Code', 'productive', 0)");
  // The detour makes code.exe open a new segment, the place where a newly looked-up category can
  // show. Its cached source was resolved before the rule existed, so the third row has none.
  now = run_seconds(engine, now, 1, "other.exe");
  now = run_seconds(engine, now, 1, "code.exe");  // still cached: no category
  engine.clear_source_cache();
  // The same detour after clearing the cache. This time code.exe is looked up again, finds the
  // rule and gives the fifth row its category.
  now = run_seconds(engine, now, 1, "other.exe");
  now = run_seconds(engine, now, 1, "code.exe");
  ASSERT_TRUE(engine.flush(now));
  const auto rows = segments();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[2].classification.has_value());
  EXPECT_EQ(rows[4].classification, "productive");
}

// Pruning (after every settings save) removes sources no stored segment
// uses, which includes the one whose time is still in memory.
TEST_F(ActivityEngineTest, ASegmentWhoseSourceWasPrunedIsWrittenUnderTheSourceResolvedAgain) {
  ActivityEngine engine = start();
  // Ten seconds stay below the periodic write, so no stored segment refers to code.exe when the
  // pruning runs. The count of 0 confirms that its source row is gone.
  std::int64_t now = run_seconds(engine, kStart, 10);
  ASSERT_TRUE(repository_->prune(30, now));
  ASSERT_EQ(std::stoll(scalar("SELECT count(*) FROM activity_sources")), 0);

  // The first insert finds no source row; write_segment resolves code.exe again and repeats the
  // insert under the new id. Without that the 10 s would be in the session but in no segment.
  ASSERT_TRUE(engine.flush(now)) << "the credited seconds keep a segment behind them";
  now = run_seconds(engine, now, 3);  // the cache follows the new row
  ASSERT_TRUE(engine.flush(now));

  const auto rows = segments();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].credited_secs, 10.0);
  EXPECT_EQ(rows[1].credited_secs, 3.0);
  ASSERT_TRUE(rows[0].source_id.has_value());
  // Equal ids show that the cache took over the new row. With the old id still cached, the second
  // segment would have needed another lookup.
  EXPECT_EQ(rows[1].source_id, rows[0].source_id);
  EXPECT_EQ(scalar("SELECT identity_key FROM activity_sources WHERE id = ?", *rows[0].source_id), "app:code.exe");
  EXPECT_EQ(sessions().at(0).active_secs, 13.0);
}

// Programs need no per-user key: a home without ~/.config/Zembo (a restored
// or copied data folder) keeps tracking them.
TEST_F(ActivityEngineTest, TrackingGoesOnWhenThePerUserKeyIsGone) {
  // Puts a browser source into the store while the fixture's config home is still in use; key_gone
  // then switches to a folder with nothing in it.
  ASSERT_TRUE(repository_->resolve_source(
      ActivitySourceInput{"chrome.exe", "Chrome", "docs.example", "Plan", ActivitySourceKind::browser}));
  ScratchFolder cleaned_home;
  ScopedConfigHome key_gone(cleaned_home / "config");
  ActivityEngine engine = start();
  std::int64_t now = kStart;
  // Sixty steps pass four periodic writes, so storing is covered as well as counting in memory.
  for (int i = 0; i < 60; ++i) {
    now += 1000;
    ASSERT_TRUE(engine.tick(Observation{.now_ms = now}.tick())) << "step " << i;
  }
  ASSERT_TRUE(engine.flush(now));
  EXPECT_EQ(sessions().at(0).active_secs, 60.0);
}

TEST_F(ActivityEngineTest, DeletingHistoryForgetsTheSessionAndKeepsThePause) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused);
    ActivityEngine engine = start();
    // The second pass runs 100,000 s later, which keeps its times apart from the first. The date
    // passed to the engine stays kToday.
    std::int64_t now = run_seconds(engine, kStart + (paused ? 100'000'000 : 0), 20);
    const std::string before = engine.current_session()->id;
    if (paused) {
      ASSERT_TRUE(engine.pause(now));
    }

    ASSERT_TRUE(engine.delete_history(now));
    EXPECT_EQ(engine.current_session(), std::nullopt);
    EXPECT_TRUE(sessions().empty());
    EXPECT_TRUE(segments().empty());
    // The pause is a choice, not history, so both the engine's flag and the stored one have to
    // outlive the deletion.
    EXPECT_EQ(engine.status()->paused, paused);
    EXPECT_EQ(repository_->tracking_paused(), paused);

    if (paused) {
      // A paused step earns no credit, and only credited time starts a session, so the check below
      // needs tracking to run again.
      ASSERT_TRUE(engine.resume(now));
    }
    now = run_seconds(engine, now, 1);
    ASSERT_TRUE(engine.current_session());
    EXPECT_NE(engine.current_session()->id, before) << "the next credited second starts a new session";
    ASSERT_TRUE(engine.delete_history(now));
  }
}

TEST_F(ActivityEngineTest, AHistoryDeletionThatStopsPartWayLeavesNoWritesIntoDeletedRows) {
  // Each trigger stops the deletion at one of its statements.
  const struct {
    const char* table;
    bool session_kept;
  } cases[] = {{"activity_segments", true}, {"activity_sessions", true}, {"classification_rules", false}};
  // The flag tells whether the session's row is still stored when the deletion stops. By the time
  // the rules are deleted the sessions are gone, so only the last case makes the engine let go of
  // its session.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    sql("DELETE FROM activity_sessions");
    // A row trigger fires only when there is a row to delete, so the last case needs a rule in the
    // table. OR IGNORE is there because the rule may have survived the case before.
    sql("INSERT OR IGNORE INTO classification_rules (source_kind, matcher, display_name, category, created_at_ms) "
        "VALUES ('application', 'app:other.exe', 'Other', 'neutral', 0)");
    ActivityEngine engine = start();
    // After 20 s one segment is stored and 5 s are open; delete_history writes those first, so the
    // deletion finds segments as well as a session.
    std::int64_t now = run_seconds(engine, kStart, 20);
    const std::string before = engine.current_session()->id;
    sql(std::string("CREATE TRIGGER stop_deletion BEFORE DELETE ON ") + c.table +
        " BEGIN SELECT RAISE(ABORT, 'stopped'); END");

    const auto stopped = engine.delete_history(now);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().display_text(), "Activity database error: stopped");
    EXPECT_EQ(engine.current_session().has_value(), c.session_kept);
    sql("DROP TRIGGER stop_deletion");

    // Tracking goes on: the next periodic write lands in a session row that
    // exists, with a source row that exists.
    now = run_seconds(engine, now, 16);
    ASSERT_TRUE(engine.current_session());
    EXPECT_EQ(engine.current_session()->id == before, c.session_kept);
    const auto rows = segments();
    ASSERT_FALSE(rows.empty());
    const SegmentRow& last = rows.back();
    // Had the engine kept a session whose row was deleted, this segment would have been refused.
    // The source is checked for the same reason: the cache was cleared, so the program had to be
    // resolved again.
    EXPECT_EQ(last.session_id, engine.current_session()->id);
    ASSERT_TRUE(last.source_id);
    auto connection = repository_->connect();
    ASSERT_TRUE(connection);
    auto source = connection->query_first("SELECT 1 FROM activity_sources WHERE id = ?", *last.source_id);
    EXPECT_TRUE(source && *source);
  }
}

}  // namespace
}  // namespace zembo
