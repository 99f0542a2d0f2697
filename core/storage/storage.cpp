/*
 * Builds a Storage from given paths and a clock, opening no file itself.
 */
#include "core/storage/storage.h"

namespace zembo {

Storage::Storage(AppPaths paths, std::shared_ptr<const WallClock> clock)
    : app_paths_(std::move(paths)), clock_(std::move(clock)), save_lock_(std::make_unique<std::mutex>()) {}

}  // namespace zembo
