# The Wine environment every Windows program of ours runs in. Sourced with
# WINEPREFIX set to the build tree's prefix.
# shellcheck source=scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="     # no Mono or Gecko prompt
# GBK as the ANSI code page: Wine takes it from the glibc locale. Set for Wine only
# (bash itself would look the locale up before LOCPATH reaches its environment).
export LOCPATH="$VEXA_CACHE/locale"
wine_exec() { exec env LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 "$WINE" "$@"; }
wine_quiet() { env LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 "$WINE" "$@" </dev/null >/dev/null 2>&1; }
# Wine's WinInet lets these override the registry's proxy settings.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

REG_FILES=("$VEXA_ROOT/scripts/wine/fonts.reg" "$VEXA_ROOT/scripts/wine/crash-exit-code.reg"
           "$VEXA_ROOT/tests/fixtures/loopback-settings.reg")
# A prefix whose programs show only on a virtual display (Xvfb, where no window manager
# runs) is marked by a file "<prefix>.headless" beside it. There Wine must not wait for a
# manager to map or withdraw a window: it would wait 2 s each time one is hidden or ends.
if [ -f "$WINEPREFIX.headless" ]; then
  REG_FILES+=("$VEXA_ROOT/scripts/wine/no-window-manager.reg")
fi

# What the prefix must have imported: a digest of the registry files.
wine_reg_digest() { { cat "${REG_FILES[@]}" 2>/dev/null || true; } | sha256sum | cut -c1-16; }

# A prefix made while this machine could not run 32-bit code (before wine32 was
# installed) has no 32-bit system (syswow64): the win32 programs do not start in it. It
# is made anew once, and marked so that it never is again.
wine_prefix_lacks_wow64() {
  [ ! -f "$WINEPREFIX/.vexa-wow64" ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] &&
    "$VEXA_ROOT/scripts/runs-win32"
}

# Creates the prefix once (boot, Chinese font replacements, loopback settings), and
# imports the registry files again whenever they change.
wine_prefix_ready() {
  local digest; digest=$(wine_reg_digest)
  [ "$(cat "$WINEPREFIX/.vexa-ready" 2>/dev/null)" = "$digest" ] && ! wine_prefix_lacks_wow64 && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ "$(cat "$WINEPREFIX/.vexa-ready" 2>/dev/null)" = "$digest" ] && ! wine_prefix_lacks_wow64 && exit 0
    [ -d "$VEXA_CACHE/locale/zh_CN.UTF-8" ] || die "the zh_CN locale is missing: run scripts/bootstrap"
    if [ ! -f "$WINEPREFIX/.vexa-ready" ] || wine_prefix_lacks_wow64; then
      "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
      wine_quiet wineboot -i
      if "$VEXA_ROOT/scripts/runs-win32"; then touch "$WINEPREFIX/.vexa-wow64"; fi
    fi
    local reg
    for reg in "${REG_FILES[@]}"; do
      [ -f "$reg" ] || continue
      # regedit wants UTF-16 for the Chinese names.
      iconv -f UTF-8 -t UTF-16 "$reg" > "$WINEPREFIX/drive_c/import.reg"
      wine_quiet regedit /S 'C:\import.reg'
      rm -f "$WINEPREFIX/drive_c/import.reg"
    done
    # Let this server end: the warm one must be started afresh with its own stdio.
    "$WINESERVER" -w
    echo "$digest" > "$WINEPREFIX/.vexa-ready"
  ) 9>"$WINEPREFIX.lock"
}
