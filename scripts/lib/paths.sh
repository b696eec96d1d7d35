# shellcheck shell=bash
# Sourced by the scripts that delete or hand folders to Wine. Needs $top, the
# project's top folder.

# kvx_below_build PATH WHAT: prints PATH as an absolute path with every link
# resolved, when that lies strictly below the project's build folder; else
# says why on stderr (naming it WHAT) and fails. Used before anything below
# PATH is deleted, so a typo or a link cannot aim a deletion at host files.
kvx_below_build() {
  local path=$1 what=$2 build resolved
  case "/$path/" in
    */../*) echo "$(basename "$0"): $what '$path' contains '..'" >&2; return 1 ;;
  esac
  # shellcheck disable=SC2154  # $top comes from the sourcing script
  if [ -L "$top/build" ]; then
    echo "$(basename "$0"): $top/build is a link; it must be a real folder" >&2
    return 1
  fi
  build=$(realpath -m -- "$top/build")
  resolved=$(realpath -m -- "$path")
  case "$resolved" in
    "$build"/?*) printf '%s\n' "$resolved" ;;
    *)
      echo "$(basename "$0"): $what '$path' ($resolved) must lie strictly below $build" >&2
      return 1
      ;;
  esac
}
