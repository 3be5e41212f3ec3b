# Shared by the Windows-side installer tests (sourced, not a test of its own):
#   installer_setup NAME MODULE_BUILD_DIR SOURCE_DIR   (build/win64, or build/win32 for the release module)
# sets build, src, module (kivsfx.exe), kiv (the host tool packing the installers:
# KIV_HOST_TOOL, default SOURCE_DIR/build/host/kiv), a fresh work folder removed on exit,
# fail=0 and check NAME CONDITION...; and the helpers same_tree and stamp_times below.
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
  trap 'keep_evidence "$work"; rm -rf "$work"' EXIT
  fail=0
}
. "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

# Runs an installer under wine64 through the dialog driver, which answers every window the
# run shows with OK (the error summary, then Close), as a user who reads and agrees would;
# the exit code is the installer's.
sfx_run() {  # INSTALLER [ARGUMENTS...]
  "$src/scripts/wine-run.sh" "$build/kivdrive.exe" "finish 300000" -- "$@"
}

# Same tree: names, kinds, contents and modification times to the 100 ns.
same_tree() {
  python3 - "$1" "$2" <<'PY'
import hashlib, os, stat, sys
def walk(root):
    out = {}
    for d, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(d, n)
            st = os.lstat(p)
            digest = None
            if stat.S_ISREG(st.st_mode):
                h = hashlib.sha256()
                with open(p, 'rb') as f:
                    for block in iter(lambda: f.read(1 << 20), b''):
                        h.update(block)
                digest = h.hexdigest()
            out[os.path.relpath(p, root)] = (stat.S_ISDIR(st.st_mode), digest, st.st_mtime_ns // 100)
    return out
a, b = walk(sys.argv[1]), walk(sys.argv[2])
ok = True
for k in sorted(set(a) | set(b)):
    if k not in a or k not in b:
        print("    only in one tree:", k); ok = False
    elif a[k][:2] != b[k][:2]:
        print("    contents differ:", k); ok = False
    elif a[k][2] != b[k][2]:
        print("    time differs:", k, a[k][2], b[k][2]); ok = False
sys.exit(0 if ok else 1)
PY
}

# Gives every file and folder below DIR its own modification time with digits down to the
# 100 ns (folders last, as creating files changes them), so that a lost or rounded time shows.
stamp_times() {  # DIR
  local n=0 p
  while IFS= read -r -d '' p; do
    n=$((n + 1))
    touch -m -d "2021-03-$(( n % 28 + 1 )) 10:$(( n % 60 )):07.$(printf '%07d' $((n * 1234567 % 9999999)))" "$p"
  done < <(find "$1" -mindepth 1 -type f -print0)
  while IFS= read -r -d '' p; do
    n=$((n + 1))
    touch -m -d "2020-11-$(( n % 28 + 1 )) 08:$(( n % 60 )):41.$(printf '%07d' $((n * 7654321 % 9999999)))" "$p"
  done < <(find "$1" -mindepth 1 -type d -depth -print0)
}

# Signing as a publisher does after packing: a throw-away code-signing key and self-signed
# certificate in DIR (made once), and an Authenticode signature over the whole installer,
# module image and archive, appended at its end. The signature is checked with the
# certificate as the only trusted root. Each returns 0 on success.
make_signing_key() {  # DIR
  [ -s "$1/sign.crt" ] && return 0
  openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=Installer Test Publisher" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$1/sign.key" -out "$1/sign.crt" \
    > "$1/sign.log" 2>&1
}
sign_installer() {  # DIR FILE: signs FILE in place with the key of DIR
  osslsigncode sign -certs "$1/sign.crt" -key "$1/sign.key" -n "Test installer" \
    -in "$2" -out "$2.signed" >> "$1/sign.log" 2>&1 && mv "$2.signed" "$2"
}
signature_verifies() {  # DIR FILE
  osslsigncode verify -CAfile "$1/sign.crt" -in "$2" >> "$1/sign.log" 2>&1
}
