#pragma once

#include "config/application_config.h"
#include "config/page_permissions.h"

namespace zembo::shell {

// Everything the shell is built from: fixed data, read-only once built.
struct AppContext {
  config::ApplicationConfig config;
  config::PagePermissions permissions;
};

}  // namespace zembo::shell
