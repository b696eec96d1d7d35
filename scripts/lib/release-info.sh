# shellcheck shell=bash
# Sourced by scripts/release and scripts/build-language-module: the vendor's
# product values, checked, and the header that compiles them in.
#
#   KVX_VERSION=1.2.3             up to four numbers 0-65535 joined by dots
#                                 (default 1.0.0, resources/version.h)
#   KVX_PUBLISHER='Name'          printable ASCII, no " or \ (default The
#                                 Kelvox project)
#   KVX_URL_INFO_ABOUT=https://.. the uninstall entry's URLInfoAbout (none
#   KVX_HELP_LINK=https://..      unless set) and HelpLink: http:// or https://,
#                                 printable ASCII without blanks, " or \
#
# An empty variable counts as unset. The header holds only what is set;
# resources/version.h gives the rest its default.

# kvx_release_info_check: checks the variables above; on the first one that
# cannot be used, says why on stderr (prefixed with the calling script's
# name) and fails.
kvx_release_info_check() {
  local me version part parts name value
  me=$(basename "$0")
  version=${KVX_VERSION:-}
  if [ -n "$version" ]; then
    # Checked in the C locale: [0-9] and the ranges below mean ASCII only.
    if ! LC_ALL=C grep -Eqx '[0-9]{1,5}(\.[0-9]{1,5}){0,3}' <<<"$version" ||
        [ "$(wc -l <<<"$version")" -ne 1 ]; then
      echo "$me: KVX_VERSION '$version' is not a version: up to four numbers joined by dots, such as 1.2.3 or 2.0.0.417" >&2
      return 1
    fi
    IFS=. read -r -a parts <<<"$version"
    for part in "${parts[@]}"; do
      # 10#: a leading zero is no octal number here.
      if [ $((10#$part)) -gt 65535 ]; then
        echo "$me: KVX_VERSION '$version': $part is larger than 65535, the most a version resource holds" >&2
        return 1
      fi
    done
  fi
  # The publisher and the links go into C and resource-script strings as
  # they stand: a quote or backslash would end or escape the string. The
  # uninstall entry is written in the system's ANSI code page, so a
  # non-ASCII name would read differently on every code page.
  if [ -n "${KVX_PUBLISHER:-}" ]; then
    value=$KVX_PUBLISHER
    if ! LC_ALL=C grep -Eqx '[ -~]+' <<<"$value" || [ "$(wc -l <<<"$value")" -ne 1 ]; then
      echo "$me: KVX_PUBLISHER '$value' holds a character other than printable ASCII (a control character, a line end, or a letter outside ASCII: the uninstall entry is written in each system's own code page, where it would read differently)" >&2
      return 1
    fi
    case "$value" in
      *'"'* | *'\'*)
        echo "$me: KVX_PUBLISHER '$value' holds a double quote or a backslash, which would end or escape its string in the version resource" >&2
        return 1
        ;;
      ' '* | *' ')
        echo "$me: KVX_PUBLISHER '$value' starts or ends with a blank" >&2
        return 1
        ;;
    esac
  fi
  for name in KVX_URL_INFO_ABOUT KVX_HELP_LINK; do
    value=${!name:-}
    [ -n "$value" ] || continue
    if ! LC_ALL=C grep -Eqx 'https?://[]!#-[^-~]+' <<<"$value" || [ "$(wc -l <<<"$value")" -ne 1 ]; then
      echo "$me: $name '$value' is not a link the uninstall entry can hold: http:// or https:// followed by printable ASCII without blanks, double quotes or backslashes (percent-encode the rest)" >&2
      return 1
    fi
  done
}

# kvx_release_info_header FILE: writes the header with the values set (after
# kvx_release_info_check). Its bytes depend on the values alone.
kvx_release_info_header() {
  local file=$1 parts=() i
  {
    echo '/* The vendor'"'"'s values for this build (scripts/lib/release-info.sh); the'
    echo '   rest keep their defaults in resources/version.h. */'
    if [ -n "${KVX_VERSION:-}" ]; then
      IFS=. read -r -a parts <<<"$KVX_VERSION"
      for i in 0 1 2 3; do parts[i]=$((10#${parts[i]:-0})); done
      printf '#define KVX_VERSION_TEXT "%s"\n' "$KVX_VERSION"
      printf '#define KVX_VERSION_MAJOR %s\n' "${parts[0]}"
      printf '#define KVX_VERSION_MINOR %s\n' "${parts[1]}"
      printf '#define KVX_VERSION_NUMBERS %s, %s, %s, %s\n' "${parts[@]}"
    fi
    [ -z "${KVX_PUBLISHER:-}" ] || printf '#define KVX_PUBLISHER "%s"\n' "$KVX_PUBLISHER"
    [ -z "${KVX_URL_INFO_ABOUT:-}" ] ||
      printf '#define KVX_URL_INFO_ABOUT "%s"\n' "$KVX_URL_INFO_ABOUT"
    [ -z "${KVX_HELP_LINK:-}" ] || printf '#define KVX_HELP_LINK "%s"\n' "$KVX_HELP_LINK"
  } >"$file"
}
