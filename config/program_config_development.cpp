#include "config/program_config.h"

// Given by the build only when it is configured as a development build, so a
// release build holds no address of a development server.
#ifndef ZEMBO_PAGES_DEV_SERVER
#error "a development build needs ZEMBO_PAGES_DEV_SERVER"
#endif

namespace zembo::config {

ApplicationConfig program_config() { return development_application_config(ZEMBO_PAGES_DEV_SERVER); }

}  // namespace zembo::config
