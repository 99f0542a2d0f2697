/*
 * Checks session reviews against an activity store: each test inserts sessions, sources and
 * segments, calls the repository, then compares the returned review or reads the rows back by SQL.
 * The first fixture deals mostly with reading: the 180-second threshold, sourceless buckets, the
 * choice of a category and the fields of a source. The second starts from a finished and an active
 * session with the same three sources and writes categories into them. Its tests also look at what
 * a refused call leaves behind, since classifications, rules and review status must change
 * together or not at all.
 */
#include "core/activity/activity_review.h"

#include <gtest/gtest.h>

#include "core/activity/activity_store_for_tests.h"
#include "core/protect/data_protection.h"

namespace zembo {
namespace {

// GoogleTest builds a new fixture object for each test, so store_ is opened again every time. The
// helpers report failures with EXPECT because ASSERT can only be used in functions returning void.
class ActivityReviewTest : public testing::ActivityStoreTest {
 protected:
  SessionReview review_of(const std::string& session_id) {
    auto review = store_.session_review(session_id);
    EXPECT_TRUE(review) << review.error().display_text();
    // After a failure the caller gets an empty review instead of a crash; the failed EXPECT has
    // already marked the test.
    return review.value_or(SessionReview{});
  }

  // Every segment's classification of a session, in row order ("NULL" for none).
  std::string classifications(const std::string& session_id) {
    // The inner query fixes the row order before group_concat joins the texts. Without ifnull,
    // group_concat would skip the NULLs, and "NULL,NULL,NULL" could not be told from a session
    // without segments.
    return scalar(store_,
                  "SELECT group_concat(ifnull(classification, 'NULL'), ',') FROM "
                  "(SELECT classification FROM activity_segments WHERE session_id = ? ORDER BY id)",
                  session_id);
  }

  std::string review_status(const std::string& session_id) {
    return scalar(store_, "SELECT review_status FROM activity_sessions WHERE id = ?", session_id);
  }

  ActivityRepository store_ = open_store();
};

TEST_F(ActivityReviewTest, SessionWithoutSegmentsIsEmptyAndCanBeCompletedWithAnEmptyList) {
  add_session(store_, "s", "2026-03-15", "complete", 100);
  // Only the session is filled in, so comparing whole reviews also proves that the activities,
  // timeline, totals and counts stay at their defaults.
  SessionReview empty;
  empty.session = {"s", "2026-03-15", 100, std::nullopt, 0.0, "complete", "pending"};
  EXPECT_EQ(review_of("s"), empty);

  // An empty list is enough here because no source qualifies, so no category can be lacking.
  ASSERT_TRUE(store_.complete_session_review("s", {}, 0));
  EXPECT_EQ(review_status("s"), "reviewed");
}

TEST_F(ActivityReviewTest, SourcesQualifyFrom180SecondsAndShorterTimeIsShortActivity) {
  add_session(store_, "s", "2026-03-15", "partial");
  const std::int64_t exactly = add_source(store_, "app:exactly.exe");
  const std::int64_t almost = add_source(store_, "app:almost.exe");
  const std::int64_t switched = add_source(store_, "app:switched.exe");
  const std::int64_t tiny = add_source(store_, "app:tiny.exe");
  // Exactly 180 seconds must qualify and 179.9 must not: the two sources sit on either side of the
  // threshold.
  add_segment(store_, {.session_id = "s", .source_id = exactly, .started_at_ms = 0, .duration_secs = 180.0});
  add_segment(store_, {.session_id = "s", .source_id = almost, .started_at_ms = 1, .duration_secs = 179.9});
  // Five times 60 makes 300, so the sum lifts this source over the threshold although no single
  // segment gets there.
  for (int i = 0; i < 5; ++i) {  // 300 seconds in short switches: qualifies, and each switch counts
    add_segment(store_, {.session_id = "s",
                         .source_id = switched,
                         .started_at_ms = 10 + i,
                         .duration_secs = 60.0,
                         .classification = "neutral"});
  }
  add_segment(store_, {.session_id = "s", .source_id = tiny, .started_at_ms = 20, .duration_secs = 0.5});

  const SessionReview review = review_of("s");
  // Sources below the threshold are not listed as activities; their time shows up only in the
  // short sum. The listed ones come longest first, 300 before 180.
  ASSERT_EQ(review.activities.size(), 2u);
  EXPECT_EQ(review.activities[0].source.id, switched);
  EXPECT_EQ(review.activities[0].duration_secs, 300.0);
  EXPECT_EQ(review.activities[0].category, ActivityCategory::neutral);
  EXPECT_EQ(review.activities[1].source.id, exactly);
  EXPECT_EQ(review.activities[1].category, std::nullopt);
  for (const auto& activity : review.activities) EXPECT_TRUE(activity.qualifying);

  // 179.9 + 0.5 = 180.4. The short sum may itself pass 180, because the threshold applies to each
  // source and not to their total. The comparison allows for rounding in the fractions.
  EXPECT_DOUBLE_EQ(review.short_activity_secs, 180.4);
  // Three keys and no more: a category without any time has no entry in the totals, so at() would
  // throw for "productive".
  EXPECT_EQ(review.category_totals.size(), 3u);
  EXPECT_EQ(review.category_totals.at("neutral"), 300.0);
  EXPECT_EQ(review.category_totals.at("unclassified"), 180.0);
  EXPECT_DOUBLE_EQ(review.category_totals.at("shortActivity"), 180.4);
  // The 180-second segment is no short switch; 179.9, the five switches and 0.5 are.
  EXPECT_EQ(review.short_switch_count, 7u);
  // Only the 180-second source waits for an answer. The switched one is already neutral, and short
  // sources are never asked about.
  EXPECT_EQ(review.pending_count, 1u);

  auto connection = connect(store_);
  // This count comes from a query on the caller's own connection and has to agree with
  // pending_count above.
  EXPECT_EQ(qualifying_unclassified_count(connection, "s"), 1);
}

TEST_F(ActivityReviewTest, SourcelessTimeGoesUnderItsBucketAndBreakTimeAddsUp) {
  add_session(store_, "s", "2026-03-15", "complete");
  const std::int64_t stretch = add_source(store_, "app:stretch.exe");
  // The start times are deliberately not in insertion order, so that the timeline check below
  // depends on sorting and not on row ids.
  add_segment(store_, {.session_id = "s",
                       .source_id = stretch,
                       .started_at_ms = 500,
                       .duration_secs = 200.0,
                       .classification = "break"});
  add_segment(store_, {.session_id = "s", .started_at_ms = 400, .duration_secs = 30.0, .bucket = "break"});
  add_segment(store_, {.session_id = "s", .started_at_ms = 300, .duration_secs = 40.0, .bucket = "away"});
  add_segment(store_, {.session_id = "s", .started_at_ms = 200, .duration_secs = 50.0, .bucket = "private"});
  add_segment(store_, {.session_id = "s", .started_at_ms = 100, .duration_secs = 60.0, .bucket = "tracking-paused"});
  add_segment(store_, {.session_id = "s", .started_at_ms = 600, .duration_secs = 5.0, .bucket = "away"});

  const SessionReview review = review_of("s");
  // Segments with and without a source meet in one total: break is 200 + 30 = 230, and away is 40
  // + 5 = 45. The stored bucket "private" is reported as "privateActivity", while the other
  // buckets keep their names.
  EXPECT_EQ(review.category_totals,
            (CategoryTotals{{"away", 45.0}, {"break", 230.0}, {"privateActivity", 50.0}, {"tracking-paused", 60.0}}));
  // Every sourceless segment is far below 180 seconds, yet none is short activity or a short
  // switch: both apply only to time that has a source.
  EXPECT_EQ(review.short_activity_secs, 0.0);
  EXPECT_EQ(review.short_switch_count, 0u);
  ASSERT_EQ(review.activities.size(), 1u);

  ASSERT_EQ(review.timeline.size(), 6u);
  std::vector<std::int64_t> starts;
  for (const ActivitySegment& segment : review.timeline) starts.push_back(segment.started_at_epoch_ms);
  EXPECT_EQ(starts, (std::vector<std::int64_t>{100, 200, 300, 400, 500, 600}));
  EXPECT_EQ(review.timeline[0].source_id, std::nullopt);
  EXPECT_EQ(review.timeline[0].bucket, "tracking-paused");
  // Index 4 is the segment that starts at 500, the only one with a source.
  EXPECT_EQ(review.timeline[4].source_id, stretch);
  EXPECT_EQ(review.timeline[4].category, ActivityCategory::break_);
  EXPECT_EQ(review.timeline[4].session_id, "s");
}

TEST_F(ActivityReviewTest, CategoryIsTheGreatestStoredTextOfTheSourcesSegments) {
  add_session(store_, "s", "2026-03-15", "complete");
  // Each source gets two segments of 100 seconds. Neither reaches 180 alone, but the sum of 200
  // does, so every case appears among the activities. The greater text wins by plain comparison,
  // "productive" over "neutral", and a NULL loses to any text. "Productive" is the greatest text
  // of its source but parses to no category, so none is shown.
  const struct {
    const char* identity;
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::optional<ActivityCategory> shown;
  } cases[] = {
      {"app:a.exe", "neutral", "productive", ActivityCategory::productive},
      {"app:b.exe", "break", "distraction", ActivityCategory::distraction},
      {"app:c.exe", std::nullopt, "break", ActivityCategory::break_},
      {"app:d.exe", std::nullopt, std::nullopt, std::nullopt},
      {"app:e.exe", "Productive", std::nullopt, std::nullopt},  // not one of the four texts
  };
  std::int64_t start = 0;
  for (const auto& c : cases) {
    const std::int64_t source = add_source(store_, c.identity);
    add_segment(store_, {.session_id = "s",
                         .source_id = source,
                         .started_at_ms = ++start,
                         .duration_secs = 100.0,
                         .classification = c.first});
    add_segment(store_, {.session_id = "s",
                         .source_id = source,
                         .started_at_ms = ++start,
                         .duration_secs = 100.0,
                         .classification = c.second});
  }
  const SessionReview review = review_of("s");
  ASSERT_EQ(review.activities.size(), std::size(cases));
  for (const auto& c : cases) {
    // All sources add up to the same 200 seconds, so duration gives no order to rely on; each is
    // looked up by name instead.
    const auto found = std::find_if(review.activities.begin(), review.activities.end(),
                                    [&](const ActivityAggregate& a) { return a.source.name == c.identity; });
    // This has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(found, review.activities.end()) << c.identity;
    EXPECT_EQ(found->category, c.shown) << c.identity;
  }
}

TEST_F(ActivityReviewTest, SourceFieldsComeFromTheRowAndOnlyReadableTitlesShow) {
  add_session(store_, "s", "2026-03-15", "complete");
  // Going through resolve_source, unlike add_source, gives the row a domain and a sealed title
  // from raw input.
  auto page = store_.resolve_source(
      {"firefox.exe", "Firefox", "www.Example.org", "Quarterly plan", ActivitySourceKind::browser});
  ASSERT_TRUE(page) << page.error().display_text();
  const std::int64_t sealed_garbage = add_source(store_, "browser:x:y", "browser");
  // These bytes cannot be opened as a sealed title. The review must still succeed and merely show
  // no title.
  sql(store_, "UPDATE activity_sources SET encrypted_title = x'00010203' WHERE id = ?", sealed_garbage);
  const std::int64_t not_text = add_source(store_, "sys:odd", "something else");
  // Here the sealing is valid but the content is not: 0xff and 0xfe never occur in UTF-8. Opening
  // succeeds, and the title has to be dropped at the later step that turns bytes into text.
  auto sealed = protect::protect_data(protect::Bytes{0xff, 0xfe, 0x41});
  ASSERT_TRUE(sealed);
  sql(store_, "UPDATE activity_sources SET encrypted_title = ? WHERE id = ?", *sealed, not_text);
  std::int64_t start = 0;
  // The durations become 201, 202 and 203, so the longest-first order reverses this list: page
  // ends up at index 2 and not_text at index 0.
  for (const std::int64_t source : {page->id, sealed_garbage, not_text}) {
    add_segment(store_, {.session_id = "s",
                         .source_id = source,
                         .started_at_ms = ++start,
                         .duration_secs = 200.0 + static_cast<double>(start)});
  }

  const SessionReview review = review_of("s");
  ASSERT_EQ(review.activities.size(), 3u);
  EXPECT_EQ(review.activities[2].source, (ActivitySource{page->id, ActivitySourceKind::browser, "firefox.exe",
                                                         "example.org", "example.org", "Quarterly plan"}));
  EXPECT_EQ(review.activities[1].source.kind, ActivitySourceKind::browser);
  EXPECT_EQ(review.activities[1].source.title, std::nullopt);
  // The stored kind "something else" matches no known kind and reads as application.
  EXPECT_EQ(review.activities[0].source.kind, ActivitySourceKind::application);
  EXPECT_EQ(review.activities[0].source.executable, std::nullopt);
  EXPECT_EQ(review.activities[0].source.title, std::nullopt);
}

TEST_F(ActivityReviewTest, UnknownSessionIsRefusedAndTheCurrentReviewIsTheActiveSessions) {
  const auto missing = store_.session_review("nope");
  // An error may only be read from a result that holds one, so this check must end the test if it
  // fails.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display_text(), "Activity data error: Activity session not found");

  const auto none = store_.current_session_review();
  ASSERT_TRUE(none);
  // Having no active session is a success with an empty optional, unlike asking for an unknown id,
  // which is an error.
  EXPECT_EQ(*none, std::nullopt);
  add_session(store_, "done", "2026-03-15", "complete", 1);
  add_session(store_, "live", "2026-03-15", "active", 2);
  const auto current = store_.current_session_review();
  // Two layers are tested: the call succeeded, and it found a session. "done" is in the store as
  // well but is not active.
  ASSERT_TRUE(current && *current);
  EXPECT_EQ((*current)->session.id, "live");
}

// A finished session with two qualifying sources and one short one.
class CompleteReviewTest : public ActivityReviewTest {
 protected:
  // "done" and "live" get the same sources and times, so a change that leaks from one session into
  // the other becomes visible. "other" has no segments, so no source belongs to it. With 400 and
  // 200 seconds editor and chat qualify; clock with 10 does not. The segments go in as editor,
  // chat, clock, which is the order classifications() lists them in.
  CompleteReviewTest() {
    add_session(store_, "done", "2026-03-15", "complete", 1);
    add_session(store_, "live", "2026-03-15", "active", 2);
    add_session(store_, "other", "2026-03-15", "complete", 3);
    for (const std::string session : {"done", "live"}) {
      add_segment(store_, {.session_id = session, .source_id = editor_, .duration_secs = 400.0});
      add_segment(store_, {.session_id = session, .source_id = chat_, .started_at_ms = 1, .duration_secs = 200.0});
      add_segment(store_, {.session_id = session, .source_id = clock_, .started_at_ms = 2, .duration_secs = 10.0});
    }
  }

  // Nothing of a refused call may remain: classifications, rules, status.
  void expect_untouched() {
    EXPECT_EQ(classifications("done"), "NULL,NULL,NULL");
    EXPECT_EQ(count(store_, "classification_rules"), 0);
    EXPECT_EQ(review_status("done"), "pending");
  }

  // These are initialized after store_ in the base class and before the constructor body, which
  // needs their ids.
  const std::int64_t editor_ = add_source(store_, "app:editor.exe");
  const std::int64_t chat_ = add_source(store_, "app:chat.exe");
  const std::int64_t clock_ = add_source(store_, "app:clock.exe");
};

// Each row isolates one refusal. The answers for "nope" and "live" would otherwise be complete.
// The stranger stands between two valid answers, so work done for the editor must be undone. The
// last row leaves out chat, which qualifies with 200 seconds; clock may be left out because it is
// short. Every answer asks for a rule, so a surviving rule would show up too.
TEST_F(CompleteReviewTest, RefusalsComeInOrderAndUndoTheWholeCall) {
  const SessionClassification editor{editor_, ActivityCategory::productive, true, false};
  const SessionClassification chat{chat_, ActivityCategory::distraction, true, false};
  const SessionClassification stranger{9999, ActivityCategory::neutral, true, false};
  const struct {
    const char* session;
    std::vector<SessionClassification> answers;
    const char* refusal;
  } cases[] = {
      {"nope", {editor, chat}, "Activity session not found"},
      {"live", {editor, chat}, "The current session can be reviewed after it is complete"},
      {"done", {editor, stranger, chat}, "An activity no longer belongs to this session"},
      {"other", {editor}, "An activity no longer belongs to this session"},
      {"done", {editor}, "Choose a category for every meaningful activity"},
  };
  for (const auto& c : cases) {
    const auto refused = store_.complete_session_review(c.session, c.answers, 42);
    ASSERT_FALSE(refused) << c.session;
    EXPECT_EQ(refused.error(), ActivityError::data(c.refusal)) << c.session;
    // All cases share one store, so checking after each call pins a leftover to the case that
    // caused it.
    expect_untouched();
  }
}

TEST_F(CompleteReviewTest, CompletionClassifiesStoresRulesAndCanBeRepeated) {
  // Only the first answer asks for a rule, so exactly one is expected, carrying the time 42. Clock
  // is short and needs no answer, but one that is given is still applied.
  ASSERT_TRUE(store_.complete_session_review("done",
                                             {{editor_, ActivityCategory::productive, true, false},
                                              {chat_, ActivityCategory::neutral, false, false},
                                              {clock_, ActivityCategory::break_, false, false},
                                              {chat_, ActivityCategory::distraction, false, false}},
                                             42));
  EXPECT_EQ(classifications("done"), "productive,distraction,break") << "a source named twice: the later wins";
  // The same sources have segments in the live session, and those must keep their NULLs.
  EXPECT_EQ(classifications("live"), "NULL,NULL,NULL");
  EXPECT_EQ(review_status("done"), "reviewed");
  EXPECT_EQ(scalar(store_, "SELECT matcher || '|' || category || '|' || created_at_ms FROM classification_rules"),
            "app:editor.exe|productive|42");

  // Already reviewed: completing again re-applies the list.
  ASSERT_TRUE(store_.complete_session_review("done",
                                             {{editor_, ActivityCategory::neutral, false, false},
                                              {chat_, ActivityCategory::neutral, false, false}},
                                             43));
  // Clock is not in the second list and keeps its "break": repeating the completion overwrites the
  // named sources and does not clear the rest.
  EXPECT_EQ(classifications("done"), "neutral,neutral,break");
  EXPECT_EQ(review_status("done"), "reviewed");
}

TEST_F(CompleteReviewTest, ClassifyingOneActivitySetsTheReviewStatusOfAnySession) {
  // An active session is accepted here, whereas completing its review is refused.
  ASSERT_TRUE(store_.classify_activity("live", editor_, ActivityCategory::productive, false, false, 1));
  EXPECT_EQ(classifications("live"), "productive,NULL,NULL");
  // Chat with its 200 seconds still has no category, so the review stays pending.
  EXPECT_EQ(review_status("live"), "pending");
  ASSERT_TRUE(store_.classify_activity("live", chat_, ActivityCategory::neutral, true, true, 7));
  EXPECT_EQ(classifications("live"), "productive,neutral,NULL");
  EXPECT_EQ(review_status("live"), "reviewed") << "the short source needs no category";
  // The domain-wide flag is stored as given, although the matcher of an application stays its
  // identity.
  EXPECT_EQ(scalar(store_, "SELECT matcher || '|' || domain_wide FROM classification_rules"), "app:chat.exe|1");

  // No segment of that source in the session: nothing changes, the status is recomputed.
  sql(store_, "UPDATE activity_sessions SET review_status = 'pending' WHERE id = 'live'");
  ASSERT_TRUE(store_.classify_activity("live", 9999, ActivityCategory::productive, false, false, 1));
  EXPECT_EQ(review_status("live"), "reviewed");
  // An unknown session is no error either, as long as no rule is asked for.
  EXPECT_TRUE(store_.classify_activity("nope", editor_, ActivityCategory::productive, false, false, 1));

  // Asking for a rule makes the difference: the rule is built from the source's row, and there is
  // none with id 9999.
  const auto unknown = store_.classify_activity("done", 9999, ActivityCategory::productive, true, false, 1);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display_text(), "Activity database error: Query returned no rows");

  // A rule that cannot be stored undoes the classification it came with.
  sql(store_,
      "CREATE TRIGGER refuse_rules BEFORE INSERT ON classification_rules "
      "BEGIN SELECT RAISE(ABORT, 'no rules'); END");
  const auto refused = store_.classify_activity("done", editor_, ActivityCategory::productive, true, false, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display_text(), "Activity database error: no rules");
  // The trigger refused only the rule, yet the category written by the same call must be gone as
  // well.
  EXPECT_EQ(classifications("done"), "NULL,NULL,NULL");
  EXPECT_EQ(review_status("done"), "pending");
}

}  // namespace
}  // namespace zembo
