#!/bin/sh
# completion_test.sh SHELL FILE: the shell completion in FILE, in the real
# SHELL (bash, zsh or fish): "run ech" offers echo, and "run ls --al" offers
# ls's own --all, since after the command word the command's own completion
# takes over. First the control: without FILE, "run ls --al" offers no
# --all. Status 77 (skipped) where the shell or bash-completion is missing.
set -u
shell=$1
file=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/with/completions" "$dir/without/completions"

command -v "$shell" >/dev/null 2>&1 || { echo "skipped: $shell is not installed"; exit 77; }

# offers LINE: every completion that SHELL offers at the end of LINE, one
# to a line, with FILE installed where the shell looks ($1: with|without).
case $shell in
bash)
    loader=/usr/share/bash-completion/bash_completion
    [ -r "$loader" ] || { echo "skipped: bash-completion is not installed"; exit 77; }
    cp "$file" "$dir/with/completions/run"
    offers() {
        BASH_COMPLETION_USER_DIR="$dir/$1" bash --norc --noprofile -c '
            . "$0"
            read -ra COMP_WORDS <<<"$1"
            COMP_LINE=$1 COMP_POINT=${#1} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            __load_completion run
            spec=$(complete -p run 2>/dev/null) || exit 0
            function=${spec##*-F }
            function=${function%% *}
            "$function" run "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf "%s\n" "${COMPREPLY[@]}"' "$loader" "$2" 2>/dev/null
    }
    ;;
zsh)
    cp "$file" "$dir/with/completions/_run"
    offers() {
        zsh -f "$here/complete.zsh" "$dir/$1/completions" "$2" | tr -d '\r' |
            sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr ' ' '\n'
    }
    ;;
fish)
    cp "$file" "$dir/with/completions/run.fish"
    offers() {
        # A home of its own, so that no configuration of the user's takes part.
        HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data fish -c \
            'for f in $argv[1]/*.fish; source $f; end; complete -C $argv[2]' \
            "$dir/$1/completions" "$2" | cut -f1
    }
    ;;
*)
    echo "no such shell here: $shell" >&2
    exit 2
    ;;
esac

status=0
# expect with|without LINE WORD yes|no
expect() {
    if offers "$1" "$2" | grep -qx -- "$3"; then got=yes; else got=no; fi
    if [ "$got" = "$4" ]; then
        echo "ok: $shell, $1 the completion, \"$2\" offers $3: $got"
    else
        echo "FAILED: $shell, $1 the completion, \"$2\" offers $3: $got, not $4"
        status=1
    fi
}
expect without "run ls --al" --all no
expect with "run ech" echo yes
expect with "run ls --al" --all yes
exit $status
