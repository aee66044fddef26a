#!/bin/sh
# completion_test.sh SHELL NAME FILE: the shell completion in FILE, for the
# program NAME, in the real SHELL (bash, zsh or fish): "NAME ech" offers
# echo, and "NAME ls --al" offers ls's own --all, since after the command
# word the command's own completion takes over. First the control: without
# FILE, "NAME ls --al" offers no --all.
#
# completion_test.sh SHELL NAME --installed CMAKE BUILD_DIR CROSS: the same,
# with BUILD_DIR installed by CMAKE under the prefix /usr/local and the
# shell looking where it looks by default (fish: with /usr/local/share added
# to XDG_DATA_DIRS, as README says); NAME is the name that the build
# installs the program under, and where it is not run, "run ls --al" offers
# no --all. The install names its component, so that it leaves the record
# of the user's last install from BUILD_DIR as it is. The staged install is
# bound over /usr/local in a mount namespace of the test's own (unshare, as
# root); the control binds an empty directory there. CROSS is yes for a
# cross build, whose install is for its target, not for the host's shells:
# the case is skipped.
#
# The machine may have the program installed, with its completion: the
# package puts it in /usr/share, and README's install in /usr/local. Such a
# file would answer the control, and the control would fail. So no shell
# here sees a completion of NAME but the one under test: bash's loader is
# given the test's own directories alone, and zsh and fish search none of
# theirs that holds one, other than the one under test.
#
# Status 77 (skipped) where the shell, bash-completion or, for --installed,
# the mount namespace is missing.
set -u
shell=$1
name=$2
shift
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/with/completions" "$dir/without/completions" "$dir/home" "$dir/loader"

command -v "$shell" >/dev/null 2>&1 || { echo "skipped: $shell is not installed"; exit 77; }

if [ "$2" = --installed ]; then
    installed=yes
    if [ "$5" = yes ]; then
        case $shell in
        fish) echo "skipped: fish completes no command that is not on PATH, and a cross build" \
            "installs the program under the target's file name (run.exe on Cygwin)" ;;
        *) echo "skipped: a cross build installs for its target, not for the host's $shell;" \
            "completion_$shell tries the completion file itself" ;;
        esac
        exit 77
    fi
    DESTDIR=$dir/with "$3" --install "$4" --prefix /usr/local --component run >/dev/null || exit 1
    mkdir -p "$dir/with/usr/local" "$dir/without/usr/local"
    if ! unshare -m sh -c 'mount --bind "$0" /usr/local' "$dir/without/usr/local" 2>/dev/null; then
        echo "skipped: cannot bind over /usr/local here (needs unshare and mount, as root)"
        exit 77
    fi
else
    installed=no
    file=$(realpath "$2")
fi

# at with|without COMMAND...: COMMAND, where the install is (with) or an
# empty /usr/local (without); for a test of the file alone, COMMAND as is.
at() {
    where=$1
    shift
    if [ "$installed" = yes ]; then
        unshare -m sh -c 'mount --bind "$0" /usr/local && exec "$@"' "$dir/$where/usr/local" "$@"
    else
        "$@"
    fi
}

# offers with|without LINE: every completion that SHELL offers at the end of
# LINE, one to a line, with FILE installed where the shell looks. No file of
# the user's takes part: HOME and the XDG directories are the test's own.
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_DATA_HOME="$dir/home/data"
case $shell in
bash)
    loader=/usr/share/bash-completion/bash_completion
    [ -r "$loader" ] || { echo "skipped: bash-completion is not installed"; exit 77; }
    [ "$installed" = yes ] || cp "$file" "$dir/with/completions/$name"
    # Sourced through a link, the loader looks for completions beside the
    # link, where there are none, and not in its own directory, where the
    # package puts NAME's. Its XDG_DATA_DIRS is /usr/local/share alone for
    # an install there (/usr/share, of its default, left out), else none.
    ln -s "$loader" "$dir/loader/bash_completion"
    offers() {
        if [ "$installed" = yes ]; then
            user_dir=$dir/home/data data_dirs=/usr/local/share
        else
            user_dir=$dir/$1 data_dirs=$dir/none
        fi
        BASH_COMPLETION_USER_DIR=$user_dir XDG_DATA_DIRS=$data_dirs at "$1" bash --norc --noprofile -c '
            . "$0"
            read -ra COMP_WORDS <<<"$1"
            COMP_LINE=$1 COMP_POINT=${#1} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            __load_completion "${COMP_WORDS[0]}"
            spec=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null) || exit 0
            function=${spec##*-F }
            function=${function%% *}
            "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf "%s\n" "${COMPREPLY[@]}"' "$dir/loader/bash_completion" "$2" 2>/dev/null
    }
    ;;
zsh)
    [ "$installed" = yes ] || cp "$file" "$dir/with/completions/_$name"
    offers() {
        # With the install, its directory, which is on zsh's own fpath.
        if [ "$installed" = yes ]; then
            functions=/usr/local/share/zsh/site-functions
        else
            functions=$dir/$1/completions
        fi
        at "$1" zsh -f "$here/complete.zsh" "$functions" "$2" "$name" | tr -d '\r' |
            sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr ' ' '\n'
    }
    ;;
fish)
    [ "$installed" = yes ] || cp "$file" "$dir/with/completions/$name.fish"
    # fish_complete_path, less each directory but the one under test
    # ($argv[1]) that holds a completion of NAME ($argv[2]).
    search='set fish_complete_path (for d in $fish_complete_path
        if test "$d" = "$argv[1]"; or not test -e "$d/$argv[2].fish"; echo $d; end
    end)'
    offers() {
        if [ "$installed" = yes ]; then
            XDG_DATA_DIRS=/usr/local/share:/usr/share at "$1" fish -c "$search"'
                complete -C $argv[3]' /usr/local/share/fish/vendor_completions.d "$name" "$2" |
                cut -f1
        else
            fish -c "$search"'
                for f in $argv[1]/*.fish; source $f; end; complete -C $argv[3]' \
                "$dir/$1/completions" "$name" "$2" | cut -f1
        fi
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
        echo "ok: $shell, $1 the completion (installed: $installed), \"$2\" offers $3: $got"
    else
        echo "FAILED: $shell, $1 the completion (installed: $installed), \"$2\" offers $3: $got, not $4"
        status=1
    fi
}
expect without "$name ls --al" --all no
expect with "$name ech" echo yes
expect with "$name ls --al" --all yes
if [ "$name" != run ]; then
    expect with "run ls --al" --all no
fi
exit $status
