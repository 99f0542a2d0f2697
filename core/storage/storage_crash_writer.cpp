// Child process of the crash test: saves settings and state in a loop under
// LOCALAPPDATA until it is killed. After both files of round n are saved it
// writes n (8 bytes) to its standard output, so the parent knows which
// content must survive a kill.

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/storage/storage.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto paths = zembo::AppPaths::discover();
  if (!paths) return 3;
  zembo::Storage storage(std::move(*paths), std::make_shared<zembo::SystemWallClock>());
  zembo::PersistedState state = zembo::PersistedState::defaults_at(0);
  state.normalize(zembo::Settings::defaults(), 0);
  std::int64_t first_round = 0;
  if (const std::string_view text = argv[1];
      std::from_chars(text.data(), text.data() + text.size(), first_round).ec != std::errc{}) {
    return 2;
  }
  for (std::int64_t round = first_round;; ++round) {
    zembo::Settings settings = zembo::Settings::defaults();
    settings.activity.excluded_apps = {"round-" + std::to_string(round)};
    if (!storage.save_settings(settings)) return 4;
    state.timers["blink"].active_elapsed_secs = static_cast<double>(round);
    if (!storage.save_state(state)) return 4;
    if (::write(STDOUT_FILENO, &round, sizeof round) != sizeof round) return 5;
  }
}
