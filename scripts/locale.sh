# Sourced by the scripts. A bare environment (env -i) leaves the shell's own default PATH
# unexported, and cmake, started without one, cannot find its modules.
export PATH
# The program and its tests need a UTF-8 character set (file names beyond ASCII). The user's
# locale stays when its character set is UTF-8. LANG or LC_CTYPE naming a UTF-8 locale that the
# C library lacks leaves the character set at ASCII: the characters then come from C.UTF-8 and
# the names stay. LC_ALL naming one keeps its name, as Wine takes its language from LC_ALL (the
# tests choose Wine's language so): the locale is made from the C library's sources into
# build/locale (LOCPATH) once the packages are there. Any other locale is replaced by C.UTF-8.
ov_make_locale() {
  local name=$1 base=${1%%.*} folder
  folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/locale
  [ -f "/usr/share/i18n/locales/$base" ] && command -v localedef >/dev/null || return 0
  if [ ! -d "$folder/$name" ]; then
    # Made aside and moved in one step: several scripts may ask at once.
    local work
    mkdir -p "$folder" && work=$(mktemp -d "$folder/.make.XXXXXX") || return 0
    { localedef -i "$base" -f UTF-8 "$work/$name" >/dev/null 2>&1 && mv -T "$work/$name" "$folder/$name"; } 2>/dev/null || true
    rm -rf "$work"
  fi
  [ -d "$folder/$name" ] && export LOCPATH=$folder
  return 0
}
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  case ${LC_ALL:-} in
    *.UTF-8 | *.utf8 | *.utf-8 | *.UTF8) ov_make_locale "$LC_ALL" ;;
    ?*) export LC_ALL=C.UTF-8 ;;
    *)
      case ${LC_CTYPE:-${LANG:-}} in
        *.UTF-8 | *.utf8 | *.utf-8 | *.UTF8) export LC_CTYPE=C.UTF-8 ;;
        *) export LC_ALL=C.UTF-8 ;;
      esac ;;
  esac
fi
