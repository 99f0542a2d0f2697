# Sourced, not run: what the commands that build Zembo share.

# Installs what is missing for the build: Debian's packages and the page
# project's npm packages.
zembo_prepare_build() {
  bash scripts/setup-deps.sh
  source scripts/pages-deps.sh
  zembo_install_page_deps
}

# Configures build/release, the program without its benchmarks and never a
# development build, with any further CMake arguments given.
zembo_configure_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF \
    -DZEMBO_PAGES_DEV_SERVER= "$@" >/dev/null
}
