# Shared by the Windows-side installer tests (sourced, not a test of its own):
#   installer_setup NAME WIN64_BUILD_DIR SOURCE_DIR
# sets build, src, module (kivsfx.exe), kiv (the host tool packing the installers:
# KIV_HOST_TOOL, default SOURCE_DIR/build/host/kiv), a fresh work folder removed on exit,
# fail=0 and check NAME CONDITION....
installer_setup() {
  build=$(cd "$2" && pwd)
  src=$(cd "$3" && pwd)
  module=$build/kivsfx.exe
  kiv=${KIV_HOST_TOOL:-$src/build/host/kiv}
  case $kiv in /*) ;; *) kiv=$PWD/$kiv ;; esac
  [ -f "$module" ] || { echo "FAIL: missing $module"; exit 1; }
  [ -x "$kiv" ] || { echo "FAIL: missing the host kiv tool $kiv (scripts/build-all.sh builds it)"; exit 1; }
  work=$build/$1.work
  rm -rf "$work"; mkdir -p "$work"
  trap 'rm -rf "$work"' EXIT
  fail=0
}
. "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
