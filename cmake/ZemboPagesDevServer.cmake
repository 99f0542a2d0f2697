# The page development server of a development build. Every page of that
# build runs with the rights of the program's own pages, so only a loopback
# HTTP address is accepted, written as the origin the views will see
# ("http://127.0.0.1:5173"): a literal loopback address and an explicit port,
# no name to resolve, no path.

# zembo_pages_dev_server_refusal(<address> <out>): sets <out> to why the
# address is refused, or to an empty text when it is accepted.
function(zembo_pages_dev_server_refusal address out)
  set(octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
  set(port_digits "([1-9][0-9]?[0-9]?[0-9]?[0-9]?)")
  set(port "")
  if(address MATCHES "^http://127\\.${octet}\\.${octet}\\.${octet}:${port_digits}$")
    set(port ${CMAKE_MATCH_4})
  elseif(address MATCHES "^http://\\[::1\\]:${port_digits}$")
    set(port ${CMAKE_MATCH_1})
  endif()
  if(port STREQUAL "")
    set(${out} "\"${address}\" is not a loopback HTTP address with a port, such as http://127.0.0.1:5173" PARENT_SCOPE)
  elseif(port GREATER 65535)
    set(${out} "\"${address}\" has no valid port" PARENT_SCOPE)
  elseif(port EQUAL 80)
    # Web views drop the default port from addresses, so the page's origin
    # would never read as the one given.
    set(${out} "\"${address}\": give a port other than 80" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Stops the configuration when ZEMBO_PAGES_DEV_SERVER is set and refused.
function(zembo_check_pages_dev_server)
  if(NOT ZEMBO_PAGES_DEV_SERVER STREQUAL "")
    zembo_pages_dev_server_refusal("${ZEMBO_PAGES_DEV_SERVER}" refusal)
    if(refusal)
      message(FATAL_ERROR "ZEMBO_PAGES_DEV_SERVER: ${refusal}")
    endif()
  endif()
endfunction()
