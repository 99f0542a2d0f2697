/*
 * Decides whether a page may call a built-in shell operation or one of the program's own commands.
 * The table is built once and maps operation names to grants; a check finds the operation's grants
 * and compares each with the caller's origin and labels. What no grant covers is refused, and an
 * entry among the refusals beats a grant.
 */
#include "config/page_permissions.h"

namespace zembo::config {
namespace {

PagePermissions build_page_permissions() {
  // A single grant shared by the six operations: local pages only, in windows whose label fits one
  // of these patterns. A window with a new label gets none of these operations until it is listed
  // here.
  const PermissionGrant every_window{
      .context = ExecutionContext::local,
      .remote_url_pattern = {},
      .window_patterns = {"dashboard", "overlay-*", "quick", "settings", "warning"},
      .webview_patterns = {},
      .scope = std::nullopt,
  };
  PagePermissions permissions;
  for (std::string_view operation :
       {page_operations::listen, page_operations::unlisten, page_operations::hide_window,
        page_operations::minimize_window, page_operations::start_dragging, page_operations::toggle_maximize}) {
    permissions.granted.emplace(std::string(operation), std::vector{every_window});
  }
  return permissions;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  // Without this, a "*" pattern would match a caller that has no label.
  if (label.empty()) return false;
  for (const std::string& pattern : patterns) {
    if (label_matches(pattern, label)) return true;
  }
  return false;
}

bool grant_matches(const PermissionGrant& grant, const PageCaller& caller) {
  // A local grant never serves a remote page, nor a remote grant a local one. Remote grants must
  // also match the page's URL.
  if (grant.context == ExecutionContext::local) {
    if (!caller.local) return false;
  } else if (caller.local || !label_matches(grant.remote_url_pattern, caller.page_url)) {
    return false;
  }
  // A match on either label is enough, so a window pattern covers its webviews whatever their own
  // labels are.
  return any_matches(grant.window_patterns, caller.window_label) ||
         any_matches(grant.webview_patterns, caller.webview_label);
}

bool listed_for(const OperationGrants& grants, std::string_view operation, const PageCaller& caller) {
  // The map's std::less<> comparator allows this lookup by string_view without building a string.
  auto found = grants.find(operation);
  if (found == grants.end()) return false;
  for (const PermissionGrant& grant : found->second) {
    if (grant_matches(grant, caller)) return true;
  }
  return false;
}

std::string not_allowed(std::string_view what, const PageCaller& caller) {
  return std::string(what) + " not allowed on window \"" + std::string(caller.window_label) + "\"";
}

}  // namespace

const PagePermissions& page_permissions() {
  // Built on the first call; the language guarantees one initialisation even if threads race to
  // it.
  static const PagePermissions permissions = build_page_permissions();
  return permissions;
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative wildcard match with one backtrack point: linear enough for labels
  // and free of the exponential cases of a naive recursion.
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and first lets it stand for nothing. On a later mismatch it swallows
      // one more character and matching resumes behind it. For "*ab" against "aab", 'b' meets the
      // second 'a', so the star takes the first 'a' and "ab" then fits.
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The label is used up here; only trailing stars may be left over, since they can match nothing.
  return p == pattern.size();
}

std::expected<void, std::string> check_page_operation(const PagePermissions& permissions, std::string_view operation,
                                                      const PageCaller& caller) {
  if (listed_for(permissions.refused, operation, caller) || !listed_for(permissions.granted, operation, caller)) {
    return std::unexpected(not_allowed(operation, caller));
  }
  return {};
}

std::expected<void, std::string> check_own_command(const PagePermissions& permissions, std::string_view command,
                                                   const PageCaller& caller) {
  // With the flag off, local callers pass without a table lookup, whatever their window. Remote
  // callers always go on to the tables.
  if (caller.local && !permissions.check_own_commands) return {};
  // The prefix keeps commands apart from shell operations in the same map: "get_state" is looked
  // up as "command get_state".
  return check_page_operation(permissions, "command " + std::string(command), caller);
}

}  // namespace zembo::config
