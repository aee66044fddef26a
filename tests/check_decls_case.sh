#!/bin/sh
# check_decls_case.sh CHECKER UNIT [--unbuilt] [FLAG...]: builds UNIT alone,
# as a host build would (g++ FLAGS -c), in a scratch build directory with a
# compile_commands.json of its own. Then it runs CHECKER on that build. With
# --unbuilt, the object file is not made, as in a tree that was never built.
# Where the checker cannot check at all, the case is skipped (status 77), and
# the checker says why.
set -eu
checker=$1
unit=$2
shift 2
build=yes
if [ "${1:-}" = --unbuilt ]; then
    build=no
    shift
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" "$unit" "$@" <<'PY'
import json, sys
build, unit, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
entry = {"directory": build, "file": unit,
         "arguments": ["g++"] + flags + ["-c", unit, "-o", build + "/unit.o"]}
json.dump([entry], open(build + "/compile_commands.json", "w"))
PY
if [ $build = yes ]; then
    g++ "$@" -c "$unit" -o "$dir/unit.o"
fi
status=0
python3 "$checker" "$dir" "$(dirname "$unit")" || status=$?
if [ $status -eq 2 ]; then
    exit 77
fi
exit $status
