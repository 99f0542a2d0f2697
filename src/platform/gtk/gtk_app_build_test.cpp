// Building the host on the test script's virtual display, when a service's
// set-up fails after another has started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "config/page_assets.h"
#include "fixture_pages/fixture_pages.h"
#include "src/platform/gtk/gtk_app.h"

namespace zembo::platform {
namespace {

// Posts to the main thread until it is torn down, as the single-instance
// guard's thread may while a later start hands over.
class PostingUntilTornDown final : public shell::Service {
 public:
  ~PostingUntilTornDown() override {
    if (post_) post_([] {});
  }
  std::string_view name() const override { return "posting"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext& context) override {
    post_ = context.post_to_main;
    return shell::ServiceSetup::proceed();
  }

 private:
  std::function<void(std::function<void()>)> post_;
};

class FailingSetUp final : public shell::Service {
 public:
  std::string_view name() const override { return "failing"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext&) override {
    return std::unexpected(std::string("no clipboard today"));
  }
};

TEST(GtkAppBuild, AFailedBuildTearsItsServicesDownBeforeWhatTheyPostTo) {
  std::string config = "/tmp/zembo-app-build-config-XXXXXX";
  setenv("XDG_CONFIG_HOME", mkdtemp(config.data()), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  shell::AppContext context{config::application_config(
                                config::page_assets_from(zembo::fixture_pages::page_files(),
                                                         zembo::fixture_pages::page_script_sha256_base64())),
                            config::page_permissions()};
  shell::AppBuilder builder;
  builder.service(std::make_unique<PostingUntilTornDown>()).service(std::make_unique<FailingSetUp>());
  const auto built = GtkApp::build(builder.take(), std::move(context));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "no clipboard today");
}

}  // namespace
}  // namespace zembo::platform
