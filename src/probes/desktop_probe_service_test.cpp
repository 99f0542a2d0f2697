/*
 * Runs the probe service against fake ports that hold a small desktop of five windows. Each test
 * picks the active window or changes a fake, calls the service, and then checks the answer
 * together with the window cells, the query counters or the recorded window requests. The counters
 * show whether an answer came from the cache, which the returned value alone could not tell.
 */
#include "src/probes/desktop_probe_service.h"

#include <gtest/gtest.h>

#include "src/probes/testing/fake_probe_ports.h"

namespace zembo::platform {
namespace {

using testing::FakeProcessInfo;
using testing::FakeProductNames;
using testing::FakeSessionLockState;
using testing::FakeWindow;
using testing::FakeWindowSystem;

// Windows 1 to 4 belong to the processes 100 to 400 in the same order, so a window id in a failure
// message points to its process.
constexpr ProcessId kOwnProcess = 100;
constexpr ProcessId kEditorProcess = 200;
constexpr ProcessId kBrowserProcess = 300;
constexpr ProcessId kSealedProcess = 400;  // a process whose image cannot be read
constexpr WindowId kOwnWindow = 1;
constexpr WindowId kEditorWindow = 2;
constexpr WindowId kBrowserWindow = 3;
constexpr WindowId kSealedWindow = 4;
constexpr WindowId kOrphanWindow = 5;  // its process cannot be told

// A desktop with our own window, an editor, a browser, a process that cannot
// be queried and a window without process.
class DesktopProbeServiceTest : public ::testing::Test {
 protected:
  DesktopProbeServiceTest() {
    auto windows = std::make_unique<FakeWindowSystem>();
    auto processes = std::make_unique<FakeProcessInfo>();
    auto names = std::make_unique<FakeProductNames>();
    auto lock = std::make_unique<FakeSessionLockState>();
    // The raw pointers are taken before the fakes are moved into the service. They let a test
    // change a fake later and stay valid as long as service_ owns the ports.
    windows_ = windows.get();
    processes_ = processes.get();
    names_ = names.get();
    lock_ = lock.get();

    windows->windows = {{kOwnWindow, FakeWindow{.process = kOwnProcess}},
                        {kEditorWindow, FakeWindow{.process = kEditorProcess}},
                        {kBrowserWindow, FakeWindow{.process = kBrowserProcess}},
                        {kSealedWindow, FakeWindow{.process = kSealedProcess}},
                        {kOrphanWindow, FakeWindow{.process = 0}}};
    // Has to be set before the service is built, because its constructor reads the own process id
    // once and keeps it.
    processes->own = kOwnProcess;
    // The sealed process has no entry here, which makes its image path query come back empty.
    processes->image_paths = {{kOwnProcess, "/opt/zembo/zembo"},
                              {kEditorProcess, "/usr/bin/my-editor_ng"},
                              {kBrowserProcess, "/opt/browser/Chrome.EXE"}};
    // Just the editor has a product name, padded to show that it gets trimmed. The browser must
    // find its name through the table.
    names->names = {{"/usr/bin/my-editor_ng", "  Editor NG  "}};

    // The watch factory stays empty because no test in this fixture starts the monitor.
    service_.emplace(DesktopProbePorts{.windows = std::move(windows),
                                       .processes = std::move(processes),
                                       .product_names = std::move(names),
                                       .lock_state = std::move(lock),
                                       .open_active_window_watch = {}});
  }

  DesktopProbeService& probe() { return *service_; }
  WindowId foreground_cell() const { return service_->window_cells().foreground_window(); }
  WindowId last_external_cell() const { return service_->window_cells().last_external_window(); }

  FakeWindowSystem* windows_;
  FakeProcessInfo* processes_;
  FakeProductNames* names_;
  FakeSessionLockState* lock_;
  // Optional because the service has no default constructor and can be built only after the fakes
  // are filled.
  std::optional<DesktopProbeService> service_;
};

// The expected name is the product name without its padding.
const ForegroundApplication kEditor{.executable = "my-editor_ng", .name = "Editor NG"};
// The file name keeps its letter case although the table is matched without regard to it.
const ForegroundApplication kBrowser{.executable = "Chrome.EXE", .name = "Google Chrome"};

TEST_F(DesktopProbeServiceTest, ResolvesTheForegroundProcessAndNotesItsWindow) {
  windows_->active = kEditorWindow;
  EXPECT_EQ(probe().foreground_application(), kEditor);
  EXPECT_EQ(foreground_cell(), kEditorWindow);
  EXPECT_EQ(last_external_cell(), kEditorWindow);

  windows_->active = kBrowserWindow;
  EXPECT_EQ(probe().foreground_application(), kBrowser);
}

TEST_F(DesktopProbeServiceTest, AnswersFromTheCacheOnlyForTheSameProcess) {
  windows_->active = kEditorWindow;
  ASSERT_EQ(probe().foreground_application(), kEditor);
  ASSERT_EQ(probe().foreground_application(), kEditor);
  // Two probes but one lookup: the second answer came from the cache, for the path as well as for
  // the product name.
  EXPECT_EQ(processes_->image_path_queries, 1);
  EXPECT_EQ(names_->queries, 1);

  // One entry only: the editor is resolved again after the browser.
  windows_->active = kBrowserWindow;
  ASSERT_EQ(probe().foreground_application(), kBrowser);
  windows_->active = kEditorWindow;
  ASSERT_EQ(probe().foreground_application(), kEditor);
  // One query for the editor, one for the browser that took over the entry, and one for the editor
  // again.
  EXPECT_EQ(processes_->image_path_queries, 3);

  // A second window of the cached process needs no query.
  windows_->windows[9] = FakeWindow{.process = kEditorProcess};
  // The cache is keyed by process and not by window, so the new window 9 hits the editor's entry.
  windows_->active = 9;
  EXPECT_EQ(probe().foreground_application(), kEditor);
  EXPECT_EQ(processes_->image_path_queries, 3);
}

TEST_F(DesktopProbeServiceTest, NeverCachesThePlaceholder) {
  windows_->active = kEditorWindow;
  ASSERT_EQ(probe().foreground_application(), kEditor);

  windows_->active = kSealedWindow;
  EXPECT_EQ(probe().foreground_application(), restricted_application());
  EXPECT_EQ(probe().foreground_application(), restricted_application());
  // One query for the editor and one for each of the two sealed probes, as a failed lookup leaves
  // nothing to answer from.
  EXPECT_EQ(processes_->image_path_queries, 3);

  // The process becomes readable: the next probe finds it.
  processes_->image_paths[kSealedProcess] = "/usr/bin/sealed";
  // This is the fourth query. With no product name given and no table entry matching, "sealed"
  // gets its name from the friendly form.
  EXPECT_EQ(probe().foreground_application(), (ForegroundApplication{"sealed", "Sealed"}));

  // The editor's entry was replaced by the sealed process, never by the placeholder.
  windows_->active = kEditorWindow;
  ASSERT_EQ(probe().foreground_application(), kEditor);
  // The editor needs a fifth query because the successful sealed lookup took the single entry.
  EXPECT_EQ(processes_->image_path_queries, 5);
}

TEST_F(DesktopProbeServiceTest, AWindowWithoutProcessIsThePlaceholderWithoutAnyQuery) {
  windows_->active = kOrphanWindow;
  EXPECT_EQ(probe().foreground_application(), restricted_application());
  // The foreground cell takes the window before its owner is looked up, while the external cell
  // asks for a known owner and so stays 0.
  EXPECT_EQ(foreground_cell(), kOrphanWindow);
  EXPECT_EQ(last_external_cell(), 0u);
  EXPECT_EQ(processes_->image_path_queries, 0);
}

TEST_F(DesktopProbeServiceTest, AnImagePathWithoutFileNameIsCachedUnderTheFallbackExecutable) {
  processes_->image_paths[kEditorProcess] = "/";
  windows_->active = kEditorWindow;
  // "Restricted" is the friendly name of the fallback file name, which sets this result apart from
  // the placeholder's "Restricted app".
  const ForegroundApplication nameless{.executable = "restricted.exe", .name = "Restricted"};
  EXPECT_EQ(probe().foreground_application(), nameless);
  EXPECT_EQ(probe().foreground_application(), nameless);
  EXPECT_EQ(processes_->image_path_queries, 1);
}

TEST_F(DesktopProbeServiceTest, OurOwnWindowInFrontKeepsTheLastExternalWindow) {
  windows_->active = kEditorWindow;
  ASSERT_EQ(probe().foreground_application(), kEditor);

  windows_->active = kOwnWindow;
  // Our own program is resolved like any other; just the external cell leaves it out.
  EXPECT_EQ(probe().foreground_application(), (ForegroundApplication{"zembo", "Zembo"}));
  EXPECT_EQ(foreground_cell(), kOwnWindow);
  EXPECT_EQ(last_external_cell(), kEditorWindow);
  // This call looks at the active window first, which is ours, and so must not lose the editor.
  EXPECT_EQ(probe().last_external_foreground_window(), FocusRestoreTarget{kEditorWindow});
}

TEST_F(DesktopProbeServiceTest, FallsBackToTheRememberedForegroundWindow) {
  EXPECT_EQ(probe().foreground_application(), std::nullopt) << "nothing in front, nothing remembered";

  windows_->active = kBrowserWindow;
  ASSERT_EQ(probe().foreground_application(), kBrowser);
  // With nothing active the probe takes the browser window from the foreground cell.
  windows_->active = 0;
  EXPECT_EQ(probe().foreground_application(), kBrowser);

  // The remembered window has died: its process is unknown.
  windows_->windows[kBrowserWindow].alive = false;
  // The owner of a dead window reads as 0, so the placeholder is returned even though the cache
  // still holds the browser.
  EXPECT_EQ(probe().foreground_application(), restricted_application());
}

TEST_F(DesktopProbeServiceTest, LastExternalWindowIsOnlyALiveWindowOfAnotherProcess) {
  EXPECT_EQ(probe().last_external_foreground_window(), std::nullopt);

  windows_->active = kEditorWindow;
  // No probe ran before this, so the editor can only have been noted by the call itself.
  EXPECT_EQ(probe().last_external_foreground_window(), FocusRestoreTarget{kEditorWindow});

  // Neither our own window, a window without process nor no window replaces it.
  for (const WindowId front : {kOwnWindow, kOrphanWindow, WindowId{0}}) {
    windows_->active = front;
    EXPECT_EQ(probe().last_external_foreground_window(), FocusRestoreTarget{kEditorWindow}) << front;
  }

  // The loop above ended with no active window, so nothing new can take the dead editor's place in
  // the cell.
  windows_->windows[kEditorWindow].alive = false;
  EXPECT_EQ(probe().last_external_foreground_window(), std::nullopt);
  EXPECT_EQ(last_external_cell(), kEditorWindow) << "a dead window stays in the cell";
}

TEST_F(DesktopProbeServiceTest, RememberExternalForegroundTakesOnlyAnotherProgramsWindow) {
  windows_->active = kOwnWindow;
  probe().remember_external_foreground();
  // Our window is skipped, and the cell keeps its initial 0.
  EXPECT_EQ(last_external_cell(), 0u);

  windows_->active = kBrowserWindow;
  probe().remember_external_foreground();
  EXPECT_EQ(last_external_cell(), kBrowserWindow);
  EXPECT_EQ(foreground_cell(), 0u) << "only the probe and the monitor write the foreground cell";
}

TEST_F(DesktopProbeServiceTest, RestoreFocusRefusesWindowsItMustNotActivate) {
  windows_->windows[6] = FakeWindow{.process = kEditorProcess, .visible = false};
  windows_->windows[7] = FakeWindow{.process = kEditorProcess, .alive = false};
  // Each id is refused for its own reason: no window, our own window, no known owner, hidden,
  // dead, and an id that the fake desktop does not contain.
  for (const WindowId window : {WindowId{0}, kOwnWindow, kOrphanWindow, WindowId{6}, WindowId{7}, WindowId{42}}) {
    EXPECT_FALSE(probe().restore_focus(FocusRestoreTarget{window})) << window;
  }
  // A refusal must come before any request, so not even an unminimize may be recorded.
  EXPECT_TRUE(windows_->requests.empty());
}

TEST_F(DesktopProbeServiceTest, RestoreFocusUnminimizesThenActivates) {
  windows_->windows[kEditorWindow].minimized = true;
  EXPECT_TRUE(probe().restore_focus(FocusRestoreTarget{kEditorWindow}));
  EXPECT_TRUE(probe().restore_focus(FocusRestoreTarget{kBrowserWindow}));
  // The editor was minimized and takes two requests in this order; the browser was not and takes
  // one.
  EXPECT_EQ(windows_->requests, (std::vector<std::string>{"unminimize 2", "activate 2", "activate 3"}));

  windows_->activation_accepted = false;
  // A refused activation is passed on to the caller as false.
  EXPECT_FALSE(probe().restore_focus(FocusRestoreTarget{kEditorWindow}));
}

TEST_F(DesktopProbeServiceTest, IdleSecondsAreWholeSecondsAndZeroWhenUnknown) {
  // No idle time has been set yet, so the unknown value reads as 0.
  EXPECT_EQ(probe().system_idle_seconds(), 0u);
  windows_->idle_ms = 999;
  EXPECT_EQ(probe().system_idle_seconds(), 0u);
  windows_->idle_ms = 8'999;
  EXPECT_EQ(probe().system_idle_seconds(), 8u);
  // The largest 32-bit millisecond count, 4294967295, must come through without wrapping and gives
  // 4294967 whole seconds.
  windows_->idle_ms = 4'294'967'295;
  EXPECT_EQ(probe().system_idle_seconds(), 4'294'967u);
}

TEST_F(DesktopProbeServiceTest, SessionIsLockedReadsTheLockState) {
  EXPECT_FALSE(probe().session_is_locked());
  // Changed after the service was built, which shows that the state is read on each call and not
  // kept from the start.
  lock_->locked = true;
  EXPECT_TRUE(probe().session_is_locked());
}

}  // namespace
}  // namespace zembo::platform
