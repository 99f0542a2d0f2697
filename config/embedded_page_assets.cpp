/*
 * Adapts the generated page tables to a PageAssets, with paths and hash source normalised by
 * page_assets_from.
 */
#include "config/embedded_page_assets.h"

#include "pages/embed/embedded_pages.h"

namespace zembo::config {

PageAssets embedded_page_assets() {
  return page_assets_from(zembo::embedded::page_files(), zembo::embedded::page_script_sha256_base64());
}

}  // namespace zembo::config
