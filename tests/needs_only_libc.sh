#!/bin/sh
# needs_only_libc.sh FILE: fails when FILE needs a shared library other than
# the C library (the dynamic loader is no NEEDED entry; a static FILE has
# none at all).
set -e
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for lib in $needed; do
    case $lib in
    libc.so.*) ;;
    libasan.so.* | libubsan.so.*) ;; # the run time of a sanitizer build
    *) echo "$1 needs $lib" >&2; exit 1 ;;
    esac
done
