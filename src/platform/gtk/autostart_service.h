#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "src/shell/service.h"

namespace zembo::platform {

// Start at sign-in as an XDG autostart entry that runs this executable with
// the given extra arguments.
class AutostartService final : public shell::Service {
 public:
  explicit AutostartService(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  std::string_view name() const override { return "autostart"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext& context) override;

  shell::Result<void> enable();
  shell::Result<void> disable();
  shell::Result<bool> is_enabled() const;

  const std::filesystem::path& entry_path() const { return entry_path_; }

 private:
  std::vector<std::string> arguments_;
  std::filesystem::path entry_path_;
  std::filesystem::path executable_;
  std::string name_;
  std::string comment_;
};

}  // namespace zembo::platform
