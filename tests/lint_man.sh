#!/bin/sh
# lint_man.sh PAGE: man page PAGE renders without a warning in groff, and
# without a message at mandoc's style level, and man renders it at 80
# columns. At that level, mandoc also looks for each .Xr page on this
# machine and in a mandoc.db, which Debian does not keep. Those two messages
# tell of the machine, not of the page, so they are left out.
set -u
page=$1
warnings=$(
    groff -t -mandoc -ww -z -Tutf8 "$page" 2>&1
    mandoc -T lint -W style "$page" 2>&1 |
        grep -v -e 'outdated mandoc\.db lacks .* entry' -e 'STYLE: referenced manual not found: Xr '
)
if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings"
    echo "FAILED: $page renders with the warnings above" >&2
    exit 1
fi
MANWIDTH=80 man -l "$page" >/dev/null
