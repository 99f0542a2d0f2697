/*
 * Turns the JSON text of a page call into a typed record. Each record has a RecordSpec that pairs
 * the page's key names with its members, and read_arguments walks that table: it parses the text
 * into an object, looks up each key, reads the value with the codec of the member's type and
 * stores it. The first failure ends the reading and becomes the error text. A new argument needs
 * both the member and its table entry, since a member without an entry keeps its default
 * unnoticed.
 */
#pragma once

// The arguments of the page commands: one small record per argument set,
// described by the same field tables as every other JSON record, and one
// reader that checks them key by key with the strict JSON reader.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/activity/activity_category.h"
#include "core/activity/activity_records.h"
#include "core/json/json_codec.h"
#include "core/settings/settings.h"

namespace zembo::commands {

// For commands without arguments. The text must still be a JSON object or empty, because it is
// parsed before the table is looked at.
struct NoArguments {};

struct BreakArguments {
  std::string break_id;
};

// Any unsigned 64-bit number passes the reader. Which snooze lengths are allowed is decided later,
// so 3 is read without complaint and then refused by the scheduler.
struct SnoozeArguments {
  std::string break_id;
  std::uint64_t minutes = 0;
};

// Plain text at this stage: an unknown mode is a valid argument and is refused by the command
// itself.
struct PauseArguments {
  std::string mode;
};

// Holds a complete settings record, read by the record's own codec, so a fault inside it is
// reported under the key "settings".
struct SaveSettingsArguments {
  Settings settings;
};

struct TrackingEnabledArguments {
  bool enabled = false;
};

struct SessionArguments {
  std::string session_id;
};

// The unsigned 32-bit width is part of the check: -1 and 4294967296 are refused here, while 0 and
// 4294967295 go through.
struct DashboardArguments {
  std::uint32_t days = 0;
};

// The initial values are not defaults for the page. They just keep the record defined until it is
// filled; a call that leaves out "category" is refused rather than read as neutral.
struct ClassifyArguments {
  std::string session_id;
  std::int64_t source_id = 0;
  ActivityCategory category = ActivityCategory::neutral;
  bool use_next_time = false;
  bool domain_wide = false;
};

// The list may be empty as far as the reader is concerned; whether enough activities are
// classified is for the review to decide.
struct CompleteReviewArguments {
  std::string session_id;
  std::vector<SessionClassification> classifications;
};

struct SaveRuleArguments {
  std::int64_t source_id = 0;
  ActivityCategory category = ActivityCategory::neutral;
  bool domain_wide = false;
};

struct RuleArguments {
  std::int64_t id = 0;
};

// Kept as text, so an unknown format gets the export command's own message and not one about an
// invalid argument.
struct ExportArguments {
  std::string format;
};

// Reads each key of `R`'s table from the call's argument object, in table
// order; keys the command does not read are ignored. The first refusal (a
// missing key, null, a wrong type, an integer out of its width or written
// with a fraction or exponent) names the command and the key and carries the
// reader's own reason.
template <class R>
std::expected<R, std::string> read_arguments(std::string_view command, std::string_view args_json);

// "command <name>: invalid argument `<key>`: <reason>"
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace zembo::commands

namespace zembo::json {

template <>
struct RecordSpec<commands::NoArguments> {
  static constexpr std::string_view name = "NoArguments";
  // An empty table: read_arguments then looks up no key and returns the empty record.
  static constexpr auto fields = std::tuple{};
};

template <>
struct RecordSpec<commands::BreakArguments> {
  static constexpr std::string_view name = "BreakArguments";
  static constexpr auto fields = std::tuple{field("breakId", &commands::BreakArguments::break_id)};
};

template <>
struct RecordSpec<commands::SnoozeArguments> {
  static constexpr std::string_view name = "SnoozeArguments";
  // The order matters when several keys are wrong. A call with just "minutes":"x" is refused for
  // the missing breakId, because that entry comes first.
  static constexpr auto fields = std::tuple{field("breakId", &commands::SnoozeArguments::break_id),
                                            field("minutes", &commands::SnoozeArguments::minutes)};
};

template <>
struct RecordSpec<commands::PauseArguments> {
  static constexpr std::string_view name = "PauseArguments";
  static constexpr auto fields = std::tuple{field("mode", &commands::PauseArguments::mode)};
};

template <>
struct RecordSpec<commands::SaveSettingsArguments> {
  static constexpr std::string_view name = "SaveSettingsArguments";
  static constexpr auto fields = std::tuple{field("settings", &commands::SaveSettingsArguments::settings)};
};

template <>
struct RecordSpec<commands::TrackingEnabledArguments> {
  static constexpr std::string_view name = "TrackingEnabledArguments";
  static constexpr auto fields = std::tuple{field("enabled", &commands::TrackingEnabledArguments::enabled)};
};

template <>
struct RecordSpec<commands::SessionArguments> {
  static constexpr std::string_view name = "SessionArguments";
  static constexpr auto fields = std::tuple{field("sessionId", &commands::SessionArguments::session_id)};
};

template <>
struct RecordSpec<commands::DashboardArguments> {
  static constexpr std::string_view name = "DashboardArguments";
  static constexpr auto fields = std::tuple{field("days", &commands::DashboardArguments::days)};
};

template <>
struct RecordSpec<commands::ClassifyArguments> {
  static constexpr std::string_view name = "ClassifyArguments";
  static constexpr auto fields = std::tuple{field("sessionId", &commands::ClassifyArguments::session_id),
                                            field("sourceId", &commands::ClassifyArguments::source_id),
                                            field("category", &commands::ClassifyArguments::category),
                                            field("useNextTime", &commands::ClassifyArguments::use_next_time),
                                            field("domainWide", &commands::ClassifyArguments::domain_wide)};
};

template <>
struct RecordSpec<commands::CompleteReviewArguments> {
  static constexpr std::string_view name = "CompleteReviewArguments";
  static constexpr auto fields =
      std::tuple{field("sessionId", &commands::CompleteReviewArguments::session_id),
                 field("classifications", &commands::CompleteReviewArguments::classifications)};
};

template <>
struct RecordSpec<commands::SaveRuleArguments> {
  static constexpr std::string_view name = "SaveRuleArguments";
  static constexpr auto fields = std::tuple{field("sourceId", &commands::SaveRuleArguments::source_id),
                                            field("category", &commands::SaveRuleArguments::category),
                                            field("domainWide", &commands::SaveRuleArguments::domain_wide)};
};

template <>
struct RecordSpec<commands::RuleArguments> {
  static constexpr std::string_view name = "RuleArguments";
  static constexpr auto fields = std::tuple{field("id", &commands::RuleArguments::id)};
};

template <>
struct RecordSpec<commands::ExportArguments> {
  static constexpr std::string_view name = "ExportArguments";
  static constexpr auto fields = std::tuple{field("format", &commands::ExportArguments::format)};
};

}  // namespace zembo::json

namespace zembo::commands {

namespace detail {
// The member of the argument object with this key; a key given twice is
// refused like everywhere else in the reader.
std::expected<const json::JsonNode*, json::JsonError> find_argument(const json::JsonNode& object, std::string_view key);
// Parses the call's text and makes sure that it is an object; the error is already a complete text
// naming the command.
std::expected<json::JsonNode, std::string> parse_argument_object(std::string_view command, std::string_view args_json);
}  // namespace detail

// A template, so it has to stay in the header; the steps that are the same for all records are in
// the detail functions.
template <class R>
std::expected<R, std::string> read_arguments(std::string_view command, std::string_view args_json) {
  auto object = detail::parse_argument_object(command, args_json);
  if (!object) return std::unexpected(std::move(object.error()));
  R record{};
  // Set by the first entry that fails. It serves as both the stop signal for the remaining entries
  // and the error to return.
  std::optional<std::string> refusal;
  std::apply(
      [&](const auto&... f) {
        // With an empty table the fold below calls this lambda zero times, and the attribute
        // prevents a warning about it being unused.
        [[maybe_unused]] auto read_one = [&](const auto& entry) {
          // The fold can't be left early, so after a refusal each remaining entry returns at once
          // and the first reason is kept.
          if (refusal) return;
          using T = typename std::remove_cvref_t<decltype(entry)>::value_type;
          // Points into the parsed object, which lives until the function returns, so the value
          // can be read without a copy of the node.
          auto member = detail::find_argument(*object, entry.key);
          if (!member) {
            refusal = invalid_argument_text(command, entry.key, member.error().message);
            return;
          }
          // The codec is chosen by the member's type, so changing that type in the record also
          // changes which values are accepted.
          auto value = json::Codec<T>::read(**member);
          if (!value) {
            refusal = invalid_argument_text(command, entry.key, value.error().message);
            return;
          }
          record.*(entry.member) = std::move(*value);
        };
        (read_one(f), ...);
      },
      json::RecordSpec<R>::fields);
  // A refusal discards the record, so a caller never sees one that is partly filled.
  if (refusal) return std::unexpected(std::move(*refusal));
  return record;
}

}  // namespace zembo::commands
