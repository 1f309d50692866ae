# Sourced by the scripts. A bare environment (env -i) leaves the shell's own default PATH
# unexported, and cmake, started without one, cannot find its modules.
export PATH
# The program and its tests need a UTF-8 character set (file names beyond ASCII). The user's
# locale stays when its character set is UTF-8. LANG or LC_CTYPE naming a UTF-8 locale that the
# C library lacks leaves the character set at ASCII: the characters then come from C.UTF-8 and
# the names stay. LC_ALL naming one stays as it is: Wine takes its language from that name even
# where the C library lacks the locale (the tests choose Wine's language so). Any other locale
# is replaced by C.UTF-8.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  case ${LC_ALL:-} in
    *.UTF-8 | *.utf8 | *.utf-8 | *.UTF8) ;;
    ?*) export LC_ALL=C.UTF-8 ;;
    *)
      case ${LC_CTYPE:-${LANG:-}} in
        *.UTF-8 | *.utf8 | *.utf-8 | *.UTF8) export LC_CTYPE=C.UTF-8 ;;
        *) export LC_ALL=C.UTF-8 ;;
      esac ;;
  esac
fi
