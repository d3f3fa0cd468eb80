# Sourced by the build and test scripts: the build folder of this run.
#   zd_build_dir ROOT SANITIZE   prints $ZD_BUILD_DIR if set, else
#   ROOT/build, ROOT/build-clang (CXX names clang), ROOT/build-asan (SANITIZE=1)
#   or ROOT/build-clang-asan, so each compiler and flavour keeps its own folder.
zd_build_dir() {
  local root=$1 sanitize=$2 dir=build
  if [ -n "${ZD_BUILD_DIR:-}" ]; then
    echo "$ZD_BUILD_DIR"
    return
  fi
  case "${CXX:-}" in
    *clang*) dir=$dir-clang ;;
  esac
  [ "$sanitize" = 1 ] && dir=$dir-asan
  echo "$root/$dir"
}
