# Shared by the project's scripts: where the dependency cache lives, and messages.
VEXA_CACHE=${VEXA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vexa}
VEXA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
log() { printf '[vexa] %s\n' "$*" >&2; }
die() { printf '[vexa] error: %s\n' "$*" >&2; exit 1; }
