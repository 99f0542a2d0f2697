#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembo::config {

// The built-in operations our shell offers pages. Nothing else is offered, so
// nothing else can be granted.
namespace page_operations {
inline constexpr std::string_view listen = "event.listen";
inline constexpr std::string_view unlisten = "event.unlisten";
inline constexpr std::string_view hide_window = "window.hide";
inline constexpr std::string_view minimize_window = "window.minimize";
inline constexpr std::string_view start_dragging = "window.start_dragging";
inline constexpr std::string_view toggle_maximize = "window.drag_region_toggle_maximize";
}  // namespace page_operations

enum class ExecutionContext { local, remote };

struct PermissionGrant {
  ExecutionContext context = ExecutionContext::local;
  std::string remote_url_pattern;  // only for ExecutionContext::remote
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::string> scope;
};

using OperationGrants = std::map<std::string, std::vector<PermissionGrant>, std::less<>>;

struct PagePermissions {
  OperationGrants granted;
  OperationGrants refused;
  bool check_own_commands = false;
};

// Who is calling: decided by the host from the view, never told by the page.
struct PageCaller {
  bool local = true;
  std::string_view page_url;
  std::string_view window_label;
  std::string_view webview_label;
};

// The one permission set of the program, fixed at build time.
const PagePermissions& page_permissions();

// "*" stands for any run of characters, the empty run included.
bool label_matches(std::string_view pattern, std::string_view label);

// Success, or the shell's refusal naming the operation.
std::expected<void, std::string> check_page_operation(const PagePermissions& permissions, std::string_view operation,
                                                      const PageCaller& caller);

// The program's own commands are open to local pages and to nothing else.
std::expected<void, std::string> check_own_command(const PagePermissions& permissions, std::string_view command,
                                                   const PageCaller& caller);

}  // namespace zembo::config
