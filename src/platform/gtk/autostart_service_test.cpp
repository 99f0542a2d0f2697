/*
 * Checks the autostart service against a real directory: enabling writes the desktop entry and
 * leaves no temporary file, disabling removes it, and a sync that fails is reported and cleaned
 * up. The fixture gives each test its own config directory and a service already set up on a fake
 * application, and removes the directory afterwards.
 */
#include "src/platform/gtk/autostart_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "src/shell/testing/fake_app.h"

namespace zembo::platform {
namespace {

class AutostartServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a modifiable
    // string.
    std::string pattern = "/tmp/zembo-autostart-test-XXXXXX";
    config_home_ = mkdtemp(pattern.data());
    // This has to come before setup(), so that the entry path lands in the temporary directory and
    // not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
    shell::AppContext context;
    context.config.identifier = "com.dunmo.zembo";
    context.config.product_name = "Zembo";
    app_ = std::make_unique<shell::testing::FakeApp>(std::move(context));
    shell::ServiceContext service_context{*app_, [](std::function<void()> task) { task(); }};
    ASSERT_TRUE(service_.setup(service_context));
  }
  void TearDown() override { std::filesystem::remove_all(config_home_); }

  std::filesystem::path config_home_;
  std::unique_ptr<shell::testing::FakeApp> app_;
  AutostartService service_{{"--autostart"}};
};

TEST_F(AutostartServiceTest, EnableWritesTheEntryAndDisableRemovesIt) {
  ASSERT_TRUE(service_.enable());
  EXPECT_EQ(service_.entry_path(), config_home_ / "autostart/com.dunmo.zembo.desktop");
  EXPECT_TRUE(service_.is_enabled().value());
  EXPECT_FALSE(std::filesystem::exists(service_.entry_path().string() + ".tmp"));
  ASSERT_TRUE(service_.disable());
  EXPECT_FALSE(service_.is_enabled().value());
}

TEST_F(AutostartServiceTest, AFailedSyncStillClosesTheFileAndLeavesNoEntry) {
  // A pipe in place of the temporary file takes the text but cannot be
  // synced; its reader sees the end of the data only once the writer is closed.
  std::filesystem::create_directories(config_home_ / "autostart");
  const std::string temporary = service_.entry_path().string() + ".tmp";
  ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0);
  // The reader opens first and without blocking: opening either end of a pipe normally waits for
  // the other, so this open, or the later one inside enable(), could hang the test.
  const int reader = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  const auto enabled = service_.enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find("unable to write " + temporary), std::string::npos) << enabled.error();
  EXPECT_FALSE(service_.is_enabled().value());
  EXPECT_FALSE(std::filesystem::exists(temporary)) << "the temporary file is removed";

  char buffer[4096];
  ssize_t got = 0;
  // Reads past the text to the end: read gives 0 once no writer is left, but -1 while one is still
  // open with nothing to read.
  do {
    got = ::read(reader, buffer, sizeof buffer);
  } while (got > 0);
  EXPECT_EQ(got, 0) << "the writing end was left open";
  ::close(reader);
}

}  // namespace
}  // namespace zembo::platform
