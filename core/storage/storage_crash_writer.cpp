// Child process of the crash test: saves settings and state in a loop under
// LOCALAPPDATA until it is killed. After both files of round n are saved it
// writes n (8 bytes) to its standard output, so the parent knows which
// content must survive a kill.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/storage/storage.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto paths = zembo::AppPaths::discover();
  if (!paths) return 3;
  zembo::Storage storage(std::move(*paths), std::make_shared<zembo::SystemWallClock>());
  zembo::PersistedState state = zembo::PersistedState::defaults_at(0);
  state.normalize(zembo::Settings::defaults(), 0);
  for (std::int64_t round = std::atoll(argv[1]);; ++round) {
    zembo::Settings settings = zembo::Settings::defaults();
    settings.activity.excluded_apps = {"round-" + std::to_string(round)};
    if (!storage.save_settings(settings)) return 4;
    state.timers["blink"].active_elapsed_secs = static_cast<double>(round);
    if (!storage.save_state(state)) return 4;
    if (::write(STDOUT_FILENO, &round, sizeof round) != sizeof round) return 5;
  }
}
