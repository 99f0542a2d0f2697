/*
 * Builds the release configuration by passing the embedded page assets to application_config.
 */
#include "config/embedded_page_assets.h"
#include "config/program_config.h"

namespace zembo::config {

ApplicationConfig program_config() { return application_config(embedded_page_assets()); }

}  // namespace zembo::config
