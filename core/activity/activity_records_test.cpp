/*
 * Pins the exact JSON text of the activity records, what the readers accept and refuse, and the
 * wording of activity errors. Two small builders supply a session and a source, which the writing
 * tests compare as literal text so that key order, null handling and number format are all
 * covered. The reading tests run tables of `ReadCase` through `expect_read`, once from text and
 * once from an already parsed value, so both routes must agree. No test here opens a database.
 */
#include <gtest/gtest.h>

#include "core/activity/activity_error.h"
#include "core/activity/activity_records.h"
#include "core/activity/activity_summaries.h"

namespace zembo {
namespace {

using json::JsonErrorKind;

// The start is 10:00 UTC on 2026-03-15, the same day as the local date; the missing end marks the
// session as still running.
ActivitySession active_session() {
  return {
      "0f8fad5b-d9cb-469f-a165-70867728950e", "2026-03-15", 1773568800000, std::nullopt, 180.0, "active", "pending"};
}

// An application without domain or title, so two nulls appear in its JSON.
ActivitySource chrome_source() {
  return {7, ActivitySourceKind::application, "chrome.exe", "Google Chrome", std::nullopt, std::nullopt};
}

// Compares whole texts, so a changed key, order or number format fails. Doubles keep ".0" even
// when whole, while integers such as `pendingReviews` have no fraction.
TEST(ActivityRecordsJson, AbsentValuesAreNullAndWholeSecondsKeepAFraction) {
  EXPECT_EQ(json::to_compact_text(active_session()),
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","localDate":"2026-03-15","startedAtEpochMs":1773568800000,)"
            R"("endedAtEpochMs":null,"activeSecs":180.0,"status":"active","reviewStatus":"pending"})");

  // Leaves out the last two members, so the expected 7200.0 and 0 come from the struct's defaults.
  EXPECT_EQ(json::to_compact_text(TrackingStatus{true, true, false, "Tracking activity", std::nullopt, 0.0}),
            R"({"consented":true,"enabled":true,"paused":false,"status":"Tracking activity","currentSessionId":null,)"
            R"("currentSessionActiveSecs":0.0,"sessionTargetSecs":7200.0,"pendingReviews":0})");

  // A negative id is written like any other, and having no source and no category yields null
  // rather than leaving the keys out.
  const ActivitySegment away{-3, "s", std::nullopt, 1, 2, 1.5, 0.0, "away", std::nullopt};
  EXPECT_EQ(json::to_compact_text(away),
            R"({"id":-3,"sessionId":"s","sourceId":null,"startedAtEpochMs":1,"endedAtEpochMs":2,)"
            R"("durationSecs":1.5,"creditedSecs":0.0,"bucket":"away","category":null})");

  // The enumerator carries an underscore because `break` is a C++ keyword; the JSON text is plain
  // "break".
  const ClassificationRule rule{
      4, ActivitySourceKind::browser, "browser-domain:example.org", "example.org", ActivityCategory::break_, true, 99};
  EXPECT_EQ(json::to_compact_text(rule),
            R"({"id":4,"sourceKind":"browser","matcher":"browser-domain:example.org","displayName":"example.org",)"
            R"("category":"break","domainWide":true,"createdAtEpochMs":99})");
}

// The totals are given out of order on purpose: "unclassified" goes in first and must come out
// last.
TEST(ActivityRecordsJson, MapsAreWrittenInByteOrderAndNonFiniteAsNull) {
  SessionReview review{active_session(),
                       {},
                       {},
                       {{"unclassified", 1.0}, {"away", 2.0}, {"productive", 3.0}, {"break", 4.0}}};
  // JSON has no number for infinity, so the writer has to put null there instead of producing
  // invalid text.
  review.short_activity_secs = std::numeric_limits<double>::infinity();
  const std::string text = json::to_compact_text(review);
  EXPECT_NE(text.find(R"("categoryTotals":{"away":2.0,"break":4.0,"productive":3.0,"unclassified":1.0})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("shortActivitySecs":null)"), std::string::npos) << text;
}

TEST(ActivityRecordsJson, DashboardPrettyAndCompactFormsCarryTheSameMembersInTheSameOrder) {
  ActivityDashboard dashboard;
  dashboard.range_days = 7;
  dashboard.sessions = {active_session()};
  dashboard.activities = {{chrome_source(), 240.0, ActivityCategory::productive, true}};
  dashboard.category_totals = {{"productive", 240.0}};
  // The day's totals are left empty to show how an empty map is written.
  dashboard.daily = {{"2026-03-15", {}, 1, 0}};
  dashboard.active_secs = 240.0;

  const std::string pretty = json::to_pretty_text(dashboard);
  const std::string compact = json::to_compact_text(dashboard);
  EXPECT_EQ(json::OrderedJson::parse(pretty), json::OrderedJson::parse(compact));
  // Parsing the pretty form and dumping it again must give the compact form byte for byte. That
  // also pins member order, which comparing parsed values alone might leave open.
  EXPECT_EQ(json::OrderedJson::parse(pretty).dump(), compact);
  // Pins the two-space indentation by spelling out the line breaks at the start of the sessions
  // array.
  EXPECT_NE(pretty.find("\n  \"sessions\": [\n    {\n      \"id\": "), std::string::npos) << pretty;
  EXPECT_NE(pretty.find("\"categoryTotals\": {},"), std::string::npos) << "empty map of the day: " << pretty;
  EXPECT_NE(compact.find(
                R"("source":{"id":7,"kind":"application","executable":"chrome.exe","name":"Google Chrome",)"
                R"("domain":null,"title":null},"durationSecs":240.0,"category":"productive","qualifying":true)"),
            std::string::npos)
      << compact;
}

// No trimming and no case folding. "unclassified" is refused as well: it is a key of the category
// totals, not a category.
TEST(ActivityCategoryText, ParseIsExact) {
  EXPECT_EQ(parse_activity_category("productive"), ActivityCategory::productive);
  EXPECT_EQ(parse_activity_category("neutral"), ActivityCategory::neutral);
  EXPECT_EQ(parse_activity_category("distraction"), ActivityCategory::distraction);
  EXPECT_EQ(parse_activity_category("break"), ActivityCategory::break_);
  for (const char* text : {"Productive", "unclassified", "", " break", "BREAK"}) {
    EXPECT_EQ(parse_activity_category(text), std::nullopt) << text;
  }
}

// One input and its expected outcome. An empty `message_part` is found in any message, so such a
// case checks the error kind alone.
struct ReadCase {
  const char* text;
  std::optional<JsonErrorKind> error;  // nothing: reads
  const char* message_part = "";
};

// Templated on the result so that one helper serves each record type. It returns early for a case
// that must read, since the checks below need an error to look at.
void expect_read(const ReadCase& c, const auto& result) {
  if (!c.error) {
    EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error().message;
    return;
  }
  // A fatal check, because calling `error()` on a result that holds a value is undefined
  // behaviour. It leaves this helper only, so the caller's table carries on.
  ASSERT_FALSE(result.has_value()) << c.text;
  EXPECT_EQ(result.error().kind, *c.error) << c.text << ": " << result.error().message;
  EXPECT_NE(result.error().message.find(c.message_part), std::string::npos) << result.error().message;
}

// A category may come as a text or as an object with one member whose value is null. Two members
// or none count as an invalid value, a value other than null as a wrong type.
TEST(ActivityCategoryReader, TextOrOneMemberObjectWithNull) {
  const ReadCase cases[] = {
      {R"("distraction")", std::nullopt},
      {R"({"break":null})", std::nullopt},
      {R"({"break":true})", JsonErrorKind::wrong_type},
      {R"({"break":null,"neutral":null})", JsonErrorKind::invalid_value},
      {R"({})", JsonErrorKind::invalid_value},
      {R"("BREAK")", JsonErrorKind::invalid_value,
       "unknown variant `BREAK`, expected one of `productive`, `neutral`, `distraction`, `break`"},
      {R"({"unclassified":null})", JsonErrorKind::invalid_value, "unknown variant `unclassified`"},
      {R"(3)", JsonErrorKind::wrong_type},
      {R"(null)", JsonErrorKind::wrong_type},
  };
  for (const auto& c : cases) {
    expect_read(c, json::from_json_text<ActivityCategory>(c.text));
    expect_read(c, json::from_json_value<ActivityCategory>(json::JsonValue::parse(c.text)));
  }
  // The table only shows that the object form reads; this shows which category it gives.
  EXPECT_EQ(json::from_json_text<ActivityCategory>(R"({"break":null})"), ActivityCategory::break_);
}

// Extra keys are ignored, but none of the four may be absent. 12.0 is a wrong type although it is
// whole, and 9223372036854775808 is an invalid value because it is one more than a signed 64-bit
// integer can hold. Arrays need exactly four elements, so both three and five are refused.
TEST(SessionClassificationReader, ObjectOrArrayOfAllFourMembers) {
  const ReadCase cases[] = {
      {R"({"sourceId":12,"category":"neutral","useNextTime":true,"domainWide":false})", std::nullopt},
      {R"({"extra":[1],"sourceId":-4,"category":{"break":null},"useNextTime":true,"domainWide":false})", std::nullopt},
      {R"([12,"neutral",true,false])", std::nullopt},
      {R"({"sourceId":12,"category":"neutral","useNextTime":true})", JsonErrorKind::missing_field, "`domainWide`"},
      {R"({"domainWide":false})", JsonErrorKind::missing_field, "`sourceId`"},
      {R"({"sourceId":12,"category":"neutral","useNextTime":true,"domainWide":null})", JsonErrorKind::wrong_type},
      {R"({"sourceId":12,"category":"unclassified","useNextTime":true,"domainWide":false})",
       JsonErrorKind::invalid_value, "unknown variant `unclassified`"},
      {R"({"sourceId":12.0,"category":"neutral","useNextTime":true,"domainWide":false})", JsonErrorKind::wrong_type},
      {R"({"sourceId":9223372036854775808,"category":"neutral","useNextTime":true,"domainWide":false})",
       JsonErrorKind::invalid_value},
      {R"({"sourceId":12,"category":"neutral","useNextTime":1,"domainWide":false})", JsonErrorKind::wrong_type},
      {R"([12,"neutral",true])", JsonErrorKind::wrong_length, "struct SessionClassification with 4 elements"},
      {R"([12,"neutral",true,false,1])", JsonErrorKind::wrong_length},
      {R"("12")", JsonErrorKind::wrong_type, "struct SessionClassification"},
  };
  for (const auto& c : cases) {
    expect_read(c, json::from_json_text<SessionClassification>(c.text));
    expect_read(c, json::from_json_value<SessionClassification>(json::JsonValue::parse(c.text)));
  }
  // Both forms read in the table above; here they must also give equal members.
  EXPECT_EQ(json::from_json_text<SessionClassification>(R"([12,"neutral",true,false])"),
            json::from_json_text<SessionClassification>(
                R"({"sourceId":12,"category":"neutral","useNextTime":true,"domainWide":false})"));
}

// The prefix tells the three kinds apart in the displayed text; the detail follows unchanged.
TEST(ActivityErrorText, EachKindHasItsPrefix) {
  EXPECT_EQ(ActivityError::database("disk I/O error").display_text(), "Activity database error: disk I/O error");
  EXPECT_EQ(ActivityError::storage("No space left").display_text(), "Activity storage error: No space left");
  EXPECT_EQ(ActivityError::data("Session not found").display_text(), "Activity data error: Session not found");
}

}  // namespace
}  // namespace zembo
