# shellcheck shell=bash
# Sourced first by the scripts: with -h or --help as the first argument, the
# script prints its leading comment (what it does and its usage) and exits.
case "${1:-}" in
  -h | --help)
    sed -n '2,${/^#/!q;s/^# \{0,1\}//p}' "$0"
    exit 0
    ;;
esac
