# Sourced by the scripts. A bare environment (env -i) leaves the shell's own default PATH
# unexported, and cmake, started without one, cannot find its modules.
export PATH
# The program and its tests need a UTF-8 character set (file names beyond ASCII). The user's
# locale stays when its character set is UTF-8. A locale that names UTF-8 but is missing from the
# C library leaves the character set at ASCII: the characters then come from C.UTF-8 while the
# name stays for the language (Wine takes its language from it). Any other locale is replaced by
# C.UTF-8.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  ov_locale=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
  case $ov_locale in
    *.UTF-8 | *.utf8 | *.utf-8 | *.UTF8)
      # LC_ALL would override the character set: its name moves to LANG.
      if [ -n "${LC_ALL:-}" ]; then
        export LANG=$LC_ALL
        unset LC_ALL
      fi
      export LC_CTYPE=C.UTF-8 ;;
    *) export LC_ALL=C.UTF-8 ;;
  esac
  unset ov_locale
fi
