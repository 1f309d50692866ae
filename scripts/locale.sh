# Sourced by the scripts: the program and its tests need a UTF-8 locale (file names beyond
# ASCII). The user's locale stays when it is one that works, or when it names UTF-8 (Wine takes
# its language from the name even where the C library lacks it); otherwise C.UTF-8 is used.
ov_locale=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  case $ov_locale in
    *.UTF-8 | *.utf8) ;;
    *) export LC_ALL=C.UTF-8 ;;
  esac
fi
unset ov_locale
