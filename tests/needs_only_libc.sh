#!/bin/sh
# needs_only_libc.sh FORMAT FILE: fails when FILE needs a shared library
# other than the C library. (The dynamic loader is no NEEDED entry, and a
# static FILE has no NEEDED entries at all.) RUN_LAUNCHER, when it is set,
# names the file instead, as for the rest of the suite. FORMAT is the
# platform's executable format, as CMake knows it. Only ELF is read here, and
# for any other format the test is skipped (status 77).
set -eu
format=$1
file=${RUN_LAUNCHER:-$2}
if [ "$format" != ELF ]; then
    echo "skipped: executables here are $format, not ELF; this check reads ELF only"
    exit 77
fi
# Each step runs on its own, so that a failure of readelf is not lost in a
# pipe.
if ! dynamic=$(readelf -h -d "$file" 2>&1); then
    echo "$file: cannot be read as ELF: $dynamic" >&2
    exit 1
fi
needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for lib in $needed; do
    case $lib in
    libc.so.*) ;;
    libasan.so.* | libubsan.so.*) ;; # This is the run time of a sanitizer build.
    *) echo "$file needs $lib" >&2; exit 1 ;;
    esac
done
echo "$file needs ${needed:-no shared library}"
