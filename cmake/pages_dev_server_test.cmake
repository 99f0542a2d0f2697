# Which addresses a development build accepts for its page development
# server, and that a refused one stops the configuration of the project.
# Run with -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ZemboPagesDevServer.cmake)

set(failures 0)
macro(expect address accepted)
  zembo_pages_dev_server_refusal("${address}" refusal)
  if(${accepted} AND refusal)
    message(SEND_ERROR "refused ${address}: ${refusal}")
  elseif(NOT ${accepted} AND NOT refusal)
    message(SEND_ERROR "accepted ${address}")
  endif()
endmacro()

expect("http://127.0.0.1:5173" TRUE)
expect("http://127.0.0.1:1" TRUE)
expect("http://127.0.0.1:65535" TRUE)
expect("http://127.255.10.2:8080" TRUE)
expect("http://[::1]:5173" TRUE)
# Names resolve to whatever the resolver says; other hosts are not loopback.
expect("http://localhost:5173" FALSE)
expect("http://0.0.0.0:5173" FALSE)
expect("http://192.168.1.20:5173" FALSE)
expect("http://128.0.0.1:5173" FALSE)
expect("http://example.com:5173" FALSE)
expect("http://127.0.0.1.example.com:5173" FALSE)
expect("http://127.0.0.1:5173@example.com" FALSE)
expect("http://[::2]:5173" FALSE)
# Only the canonical form of an origin, which is what the views compare.
expect("http://127.0.0.01:5173" FALSE)
expect("http://127.1:5173" FALSE)
expect("http://127.0.0.256:5173" FALSE)
expect("http://127.0.0.1" FALSE)
expect("http://127.0.0.1:80" FALSE)
expect("http://127.0.0.1:05173" FALSE)
expect("http://127.0.0.1:65536" FALSE)
expect("http://127.0.0.1:5173/" FALSE)
expect("http://127.0.0.1:5173/pages" FALSE)
expect("https://127.0.0.1:5173" FALSE)
expect("HTTP://127.0.0.1:5173" FALSE)
expect("ws://127.0.0.1:5173" FALSE)
expect(" http://127.0.0.1:5173" FALSE)

# The project itself stops before it builds anything.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G Ninja -DZEMBO_PAGES_DEV_SERVER=http://192.168.1.20:5173
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${WORK_DIR})
if(result EQUAL 0)
  message(SEND_ERROR "a configuration with http://192.168.1.20:5173 succeeded")
elseif(NOT output MATCHES "ZEMBO_PAGES_DEV_SERVER: \"http://192.168.1.20:5173\" is not a loopback")
  message(SEND_ERROR "the configuration failed for another reason:\n${output}")
endif()
