// Page arguments are outside input: a page passes on whatever its script
// builds. The first byte picks a command, the rest is its argument text.
// Every reader must accept, or refuse with a text that names its command;
// nothing may crash. The handler reads all of a command's arguments before
// it changes anything, so a refusal cannot leave a partial change behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/commands/command_arguments.h"

namespace {

using namespace zembo::commands;

template <class Arguments>
void read_as(std::string_view command, std::string_view args_json) {
  const auto read = read_arguments<Arguments>(command, args_json);
  if (!read && !read.error().starts_with("command " + std::string(command) + ": ")) std::abort();
}

struct CommandReader {
  std::string_view command;
  void (*read)(std::string_view, std::string_view);
};

constexpr CommandReader kReaders[] = {
    {"get_state", read_as<NoArguments>},
    {"save_settings", read_as<SaveSettingsArguments>},
    {"pause", read_as<PauseArguments>},
    {"start_break", read_as<BreakArguments>},
    {"snooze_break", read_as<SnoozeArguments>},
    {"set_tracking_enabled", read_as<TrackingEnabledArguments>},
    {"get_session_review", read_as<SessionArguments>},
    {"query_activity_dashboard", read_as<DashboardArguments>},
    {"classify_activity", read_as<ClassifyArguments>},
    {"complete_session_review", read_as<CompleteReviewArguments>},
    {"save_classification_rule", read_as<SaveRuleArguments>},
    {"delete_classification_rule", read_as<RuleArguments>},
    {"export_activity", read_as<ExportArguments>},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CommandReader& reader = kReaders[data[0] % std::size(kReaders)];
  reader.read(reader.command, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
