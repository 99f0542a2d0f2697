# Run at build time before the page build: without the npm packages the build
# cannot start, and the reason should be plain.
if(NOT EXISTS "${PAGES_DIR}/node_modules/.bin/vite")
  message(FATAL_ERROR
    "The page build needs its npm packages, but ${PAGES_DIR}/node_modules is missing or incomplete: "
    "run scripts/test.sh or scripts/run.sh, which run npm ci (or run `npm ci` in pages/ yourself).")
endif()
