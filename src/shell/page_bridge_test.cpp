#include "src/shell/page_bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "src/shell/testing/fake_app.h"

namespace zembo::shell {
namespace {

class RecordingWindowActions : public OwnWindowActions {
 public:
  Result<void> hide() override { return record("hide"); }
  Result<void> minimize() override { return record("minimize"); }
  Result<void> start_dragging() override { return record("start_dragging"); }
  Result<void> toggle_maximize() override { return record("toggle_maximize"); }
  std::vector<std::string> calls;

 private:
  Result<void> record(std::string call) {
    calls.push_back(std::move(call));
    return {};
  }
};

class PageBridgeTest : public ::testing::Test {
 protected:
  std::string send(std::string_view message, std::string label = "quick", bool local = true) {
    BridgeCaller caller{7, std::move(label), local ? "zembo://app/index.html#/quick" : "https://elsewhere", local};
    std::vector<std::string> replies;
    bridge.handle(message, caller, app, window, [&replies](std::string envelope) { replies.push_back(envelope); });
    EXPECT_EQ(replies.size(), 1u) << message;
    return replies.empty() ? std::string() : replies.front();
  }

  testing::FakeApp app;
  RecordingWindowActions window;
  ListenerRegistry listeners;
  std::vector<PageCommand> commands;
  PageBridge bridge{config::page_permissions(), listeners,
                    [this](AppHandle&, const PageCommand& command) -> std::optional<CommandOutcome> {
                      commands.push_back(command);
                      if (command.name == "get_state") return std::string(R"({"status":"ok"})");
                      if (command.name == "skip_break") return std::unexpected(std::string("Unknown break: x"));
                      return std::nullopt;
                    }};
};

TEST_F(PageBridgeTest, CommandsReachTheHandlerWithTheHostsLabel) {
  EXPECT_EQ(send(R"({"kind":"invoke","command":"get_state","args":{}})", "settings"), R"({"ok":{"status":"ok"}})");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].window_label, "settings");
  EXPECT_EQ(commands[0].args_json, "{}");
  EXPECT_EQ(send(R"({"kind":"invoke","command":"skip_break","args":{"breakId":"x"}})"),
            R"({"error":"Unknown break: x"})");
}

TEST_F(PageBridgeTest, UnknownCommandIsRefusedWithTheShellsTextNamingIt) {
  EXPECT_EQ(send(R"({"kind":"invoke","command":"format_disk"})"), R"({"error":"command format_disk not found"})");
}

TEST_F(PageBridgeTest, CommandsFromPagesNotOursAreRefusedBeforeTheHandler) {
  const std::string answer = send(R"({"kind":"invoke","command":"get_state"})", "quick", false);
  EXPECT_NE(answer.find("\"error\""), std::string::npos);
  EXPECT_TRUE(commands.empty());
}

TEST_F(PageBridgeTest, WindowOperationsAreCheckedAgainstTheLabel) {
  struct Case {
    std::string label;
    std::string operation;
    std::optional<std::string> call;  // nullopt: refused
  };
  const Case cases[] = {
      {"quick", "window.hide", "hide"},
      {"overlay-3", "window.minimize", "minimize"},
      {"warning", "window.start_dragging", "start_dragging"},
      {"dashboard", "window.drag_region_toggle_maximize", "toggle_maximize"},
      {"main", "window.hide", std::nullopt},
      {"quick", "window.close", std::nullopt},
      {"quick", "window.show", std::nullopt},
      {"quick", "clipboard.write_text", std::nullopt},
  };
  for (const Case& c : cases) {
    window.calls.clear();
    const std::string answer = send(R"({"kind":"operation","operation":")" + c.operation + R"("})", c.label);
    if (c.call) {
      EXPECT_EQ(answer, R"({"ok":null})") << c.label << " " << c.operation;
      EXPECT_EQ(window.calls, std::vector<std::string>{*c.call});
    } else {
      EXPECT_EQ(answer, R"({"error":")" + c.operation + R"( not allowed on window \")" + c.label + R"(\""})");
      EXPECT_TRUE(window.calls.empty()) << c.label << " " << c.operation;
    }
  }
}

TEST_F(PageBridgeTest, ListenAndUnlistenKeepTheViewsRegistrations) {
  EXPECT_EQ(send(R"({"kind":"operation","operation":"event.listen","event":"state_changed"})"), R"({"ok":null})");
  EXPECT_EQ(send(R"({"kind":"operation","operation":"event.listen","event":"state_changed"})"), R"({"ok":null})");
  EXPECT_EQ(listeners.listeners_of("state_changed"), std::vector<ListenerRegistry::ViewId>{7});
  send(R"({"kind":"operation","operation":"event.unlisten","event":"state_changed"})");
  EXPECT_TRUE(listeners.listens(7, "state_changed"));  // one of two handlers is left
  send(R"({"kind":"operation","operation":"event.unlisten","event":"state_changed"})");
  EXPECT_FALSE(listeners.listens(7, "state_changed"));

  EXPECT_NE(send(R"({"kind":"operation","operation":"event.listen"})").find("error"), std::string::npos);
  // A window outside the patterns may not listen.
  send(R"({"kind":"operation","operation":"event.listen","event":"state_changed"})", "main");
  EXPECT_TRUE(listeners.listeners_of("state_changed").empty());
}

// A command answered later reaches the page once, through the main-thread
// queue when it is completed elsewhere, whether it was completed before or
// after the bridge asked for it; one the handler drops unanswered still
// answers.
TEST(PageBridgeDeferredTest, LaterAnswersArriveOnceOnTheMainThread) {
  testing::FakeApp app;
  ListenerRegistry listeners;
  std::vector<DeferredAnswer> pending;
  bool complete_at_once = false;
  PageBridge bridge{config::page_permissions(), listeners,
                    [&](AppHandle&, const PageCommand& command) -> std::optional<CommandOutcome> {
                      DeferredAnswer answer(command.name);
                      if (complete_at_once) answer.complete(std::string("\"early\""));
                      pending.push_back(answer);
                      return answer;
                    }};
  class NoWindow : public OwnWindowActions {
    Result<void> hide() override { return {}; }
    Result<void> minimize() override { return {}; }
    Result<void> start_dragging() override { return {}; }
    Result<void> toggle_maximize() override { return {}; }
  } window;
  const BridgeCaller caller{1, "dashboard", "zembo://app/index.html#/dashboard", true};
  std::vector<std::string> replies;
  auto send = [&](std::string_view command) {
    bridge.handle(R"({"kind":"invoke","command":")" + std::string(command) + R"(","args":{}})", caller, app, window,
                  [&replies](std::string envelope) { replies.push_back(envelope); });
  };

  send("query_activity_dashboard");
  EXPECT_TRUE(replies.empty());
  std::thread worker([&] {
    pending.back().complete(std::string(R"({"rangeDays":7})"));
    pending.back().complete(std::unexpected(std::string("second answer")));
  });
  worker.join();
  EXPECT_TRUE(replies.empty()) << "answers wait for the main thread";
  EXPECT_EQ(app.run_posted(), 1);
  EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":{"rangeDays":7}})"});

  // Completed on the main thread, before the bridge asked: answered at once.
  complete_at_once = true;
  send("export_activity");
  EXPECT_EQ(replies.back(), R"({"ok":"early"})");

  complete_at_once = false;
  send("delete_activity_history");
  std::thread([&] { pending.clear(); }).join();
  EXPECT_EQ(app.run_posted(), 1);
  EXPECT_EQ(replies.back(), R"({"error":"command delete_activity_history ended without an answer"})");
  EXPECT_EQ(replies.size(), 3u);
}

TEST_F(PageBridgeTest, MalformedMessagesAnswerAnError) {
  EXPECT_NE(send("{").find("\"error\""), std::string::npos);
  EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace zembo::shell
