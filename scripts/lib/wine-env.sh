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

# Creates the prefix once: boot, Chinese font replacements, loopback settings.
wine_prefix_ready() {
  [ -f "$WINEPREFIX/.vexa-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.vexa-ready" ] && exit 0
    [ -d "$VEXA_CACHE/locale/zh_CN.UTF-8" ] || die "the zh_CN locale is missing: run scripts/bootstrap"
    rm -rf "$WINEPREFIX"
    wine_quiet wineboot -i
    local reg
    for reg in "$VEXA_ROOT/scripts/wine/fonts.reg" "$VEXA_ROOT/tests/fixtures/loopback-settings.reg"; do
      [ -f "$reg" ] || continue
      # regedit wants UTF-16 for the Chinese names.
      iconv -f UTF-8 -t UTF-16 "$reg" > "$WINEPREFIX/drive_c/import.reg"
      wine_quiet regedit /S 'C:\import.reg'
      rm -f "$WINEPREFIX/drive_c/import.reg"
    done
    "$WINESERVER" -w
    touch "$WINEPREFIX/.vexa-ready"
  ) 9>"$WINEPREFIX.lock"
}
