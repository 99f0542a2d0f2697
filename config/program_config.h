#pragma once

#include "config/application_config.h"

namespace zembo::config {

// The configuration this executable was built with: the embedded pages in a
// release build, the address of the page development server in their place
// in a development build.
ApplicationConfig program_config();

}  // namespace zembo::config
