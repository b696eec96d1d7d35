# shellcheck shell=bash
# Sourced by every script that starts Wine. Needs $top.
#
# The shipped program is 32-bit, and these machines cannot run 32-bit code
# natively: Wine's 32-bit half runs under qemu's user-mode emulation, which
# the kernel hands i386 programs through binfmt_misc. That registration is
# lost at every boot, so each script makes sure of it (kvx_wow64_ready).
# 64-bit programs are started through Wine's 64-bit loader, so that nothing
# 64-bit depends on the emulation.

KVX_QEMU_I386=/usr/bin/qemu-i386-static
# i386 ELF programs, as qemu's own tables register them; F opens qemu now
# (so register again after upgrading it), P keeps argv[0].
KVX_QEMU_I386_ENTRY=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:FP'

# kvx_wow64_ready: binfmt_misc mounted and qemu's i386 entry enabled; mounts
# and registers what is missing (root only). Says what is missing and fails
# otherwise: the 32-bit tests are never skipped quietly.
kvx_wow64_ready() {
  local misc=/proc/sys/fs/binfmt_misc me
  me=$(basename "$0")
  if [ ! -x "$KVX_QEMU_I386" ]; then
    echo "$me: $KVX_QEMU_I386 is missing: run scripts/bootstrap as root" >&2
    return 1
  fi
  if [ -f "$misc/qemu-i386" ] && head -n 1 "$misc/qemu-i386" | grep -qx enabled; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "$me: 32-bit programs cannot run: qemu's i386 entry is not registered with binfmt_misc," >&2
    echo "$me: which needs root once after every boot: sudo $top/scripts/bootstrap" >&2
    return 1
  fi
  if [ ! -e "$misc/register" ] && ! mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null; then
    echo "$me: cannot mount binfmt_misc on $misc, so 32-bit programs cannot run here" >&2
    return 1
  fi
  # A disabled or stale entry of the same name is removed first.
  [ -e "$misc/qemu-i386" ] && echo -1 > "$misc/qemu-i386"
  if ! printf '%s\n' "$KVX_QEMU_I386_ENTRY" > "$misc/register" 2>/dev/null; then
    echo "$me: binfmt_misc refused qemu's i386 entry, so 32-bit programs cannot run here" >&2
    return 1
  fi
}

# kvx_wine_loader ARCH: Wine's loader for a prefix of ARCH (win64: the 64-bit
# loader, which hands 32-bit programs to the 32-bit one; win32: the 32-bit
# loader, every process emulated).
kvx_wine_loader() {
  case "$1" in
    win32) echo /usr/lib/wine/wine ;;
    *) echo /usr/lib/wine/wine64 ;;
  esac
}

# kvx_wine_target: what a Wine script runs on, from the environment:
#   KVX_WINE_BUILD  win64 (default) or win32: the build the T: drive shows
#   KVX_WINEARCH    win64 (default): 64-bit Windows, a 32-bit program under
#                   WOW64; win32: 32-bit Windows (only the win32 build runs)
# Sets kvx_build, kvx_arch and kvx_prefix_default (the prefix of that pair
# when KVX_WINEPREFIX names none).
kvx_wine_target() {
  kvx_build=${KVX_WINE_BUILD:-win64}
  kvx_arch=${KVX_WINEARCH:-win64}
  case "$kvx_build/$kvx_arch" in
    win64/win64) kvx_prefix_default=$top/build/wineprefix ;;
    win32/win64) kvx_prefix_default=$top/build/wineprefix-wow64 ;;
    win32/win32) kvx_prefix_default=$top/build/wineprefix-x86 ;;
    win64/win32)
      echo "$(basename "$0"): the 64-bit build cannot run on 32-bit Windows (KVX_WINEARCH=win32 needs KVX_WINE_BUILD=win32)" >&2
      return 1
      ;;
    *)
      echo "$(basename "$0"): KVX_WINE_BUILD and KVX_WINEARCH are win64 or win32, not '$kvx_build' and '$kvx_arch'" >&2
      return 1
      ;;
  esac
}

# kvx_wineserver_start PREFIX: one persistent wineserver for PREFIX, for a
# script that runs many programs there (the benchmarks), so that no run pays
# for starting one. It runs in the foreground of a background job, so its PID
# is known (KVX_WINESERVER_PID: what it spends is in /proc/PID/stat); a
# server of the prefix still running is waited for first, since a second one
# would not start. kvx_wineserver_stop ends it.
KVX_WINESERVER_PID=
KVX_WINESERVER_PREFIX=
kvx_wineserver_start() {
  KVX_WINESERVER_PREFIX=$(realpath -m -- "$1")
  WINEPREFIX="$KVX_WINESERVER_PREFIX" wineserver -w
  WINEPREFIX="$KVX_WINESERVER_PREFIX" wineserver -f -p >/dev/null 2>&1 &
  KVX_WINESERVER_PID=$!
  # Time to open its socket before the first program looks for a server.
  sleep 1
}

# kvx_wineserver_stop: the prefix's services end with its server (killing the
# server alone would leave them behind), then the started server by its PID.
# Safe to call more than once, or when none was started (from an EXIT trap).
kvx_wineserver_stop() {
  if [ -n "$KVX_WINESERVER_PID" ]; then
    WINEPREFIX="$KVX_WINESERVER_PREFIX" wineserver -k 2>/dev/null || true
    kill "$KVX_WINESERVER_PID" 2>/dev/null || true
    KVX_WINESERVER_PID=
  fi
}
