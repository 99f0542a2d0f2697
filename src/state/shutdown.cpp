#include "src/state/shutdown.h"

#include "core/json/json_value.h"
#include "src/state/persist_runtime.h"

namespace zembo::state {

void shutdown(ZemboState& state, std::chrono::milliseconds pass_wait) {
  if (!state.passes.stop(state.stopping)) return;
  // A pass that began before the flag was set may still journal; let it end
  // first so "app_stopped" is the last line. The pass never waits for the
  // main thread, so this wait is short; the bound keeps a stuck probe from
  // holding up the exit.
  (void)state.passes.wait_for_pass_end(pass_wait);
  (void)persist_runtime(state);
  if (auto activity = state.activity_lock.lock()) (void)(*activity)->flush(state.now_epoch_ms());
  (void)state.storage.event("app_stopped", json::JsonValue::object());
  (void)state.storage.app_log("INFO", "Zembo stopped");
}

}  // namespace zembo::state
