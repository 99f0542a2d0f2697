#include "src/commands/window_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/commands/testing/command_fixture.h"

namespace zembo::commands {
namespace {

using testing::CommandFixture;
using ::testing::HasSubstr;

class WindowCommandsTest : public CommandFixture {};

TEST_F(WindowCommandsTest, OpenLogsOpensTheLogsFolderOrAnswersWhyNot) {
  start();
  EXPECT_EQ(call("open_logs"), std::string("null"));
  EXPECT_EQ(app_.desktop_services.opened_folders, std::vector<std::filesystem::path>{paths_.logs_dir});

  app_.desktop_services.fail_next("open_folder", "Failed to execute child process “xdg-open”");
  EXPECT_EQ(call("open_logs"), std::unexpected(std::string("Failed to execute child process “xdg-open”")));
}

// "quit" asks the process to end with 0 first, so the shell takes no more
// later starts while the stop runs; it answers null once the stop has run:
// the runtime state saved, the open activity segment written, "app_stopped"
// the journal's last line.
TEST_F(WindowCommandsTest, QuitAsksToEndWithZeroThenStopsAndAnswersNull) {
  start(tracking_settings());
  for (int i = 0; i < 3; ++i) observe("editor");
  ASSERT_EQ(call("pause", R"({"mode":"15m"})"), std::string("null"));
  clock_->advance(1000);
  const std::string state_file = file(paths_.state_file);
  std::vector<std::string> journal_at_exit;
  app_.desktop_services.on_exit = [&] { journal_at_exit = journal_kinds(); };

  EXPECT_EQ(call("quit"), std::string("null"));
  EXPECT_EQ(app_.desktop_services.exit_codes, std::vector<int>{0});
  EXPECT_EQ(journal_at_exit, std::vector<std::string>{"app_paused"}) << "stopped before asking to end";
  EXPECT_EQ(journal_kinds(), (std::vector<std::string>{"app_paused", "app_stopped"}));
  EXPECT_NE(file(paths_.state_file), state_file);
  EXPECT_EQ(scalar("SELECT sum(credited_secs) FROM activity_segments"), "3.0");
  EXPECT_THAT(log_text(), HasSubstr("[INFO] Zembo stopped"));
}

}  // namespace
}  // namespace zembo::commands
