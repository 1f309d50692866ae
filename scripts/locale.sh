# Sourced by the scripts: the program and its tests need a UTF-8 locale (file names beyond
# ASCII). The user's locale stays when it is one that works; otherwise C.UTF-8 is used.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
