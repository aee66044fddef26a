#!/usr/bin/env bash
# install_test.sh BUILD: the install and the uninstall of build directory
# BUILD, as a user and a packager meet them, with the cmake on PATH. It
# installs under scratch directories alone. The build's own record of its
# last install is set aside first and put back at the end, so a user's
# uninstall still finds it.
#
# 1. A staged install under umask 077 puts the program (under the name that
#    the build installs it as) and its man page, the directories that it
#    makes are 0755, and nothing of GoogleTest is there. The completion
#    cases of the build run while it is there: they install the component,
#    and must leave the record alone. With another name than run, no file is
#    named run, and the completion files and the page name the program.
#    Then the uninstall: with a wrong DESTDIR it removes nothing, fails and
#    keeps the record; with none it removes every file and directory that
#    the install made; a second one fails, as nothing is left.
# 2. The edges: a new DESTDIR is made 0755 under umask 077, and removed by
#    the uninstall, also after a second install over the first. A relative
#    DESTDIR or prefix is refused up front, with a message that names it,
#    and nothing is made. A prefix made again by hand is not
#    removed. A directory that cannot be made fails the install, which
#    names it and leaves no record. After an install that failed half-way,
#    the uninstall removes what it placed, and keeps what was there.
# 3. The paths: with each of ';', a blank, '${x}', '#', '[', ']', quotes, a
#    newline and 'é', in DESTDIR and then in the prefix, the install puts
#    the same tree with the same modes as under a plain DESTDIR, and nothing
#    else; the uninstall removes all of it. A backslash is refused up front,
#    and nothing is made.
set -eEuo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
name=$(sed -n 's/^RUN_PROGRAM_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
kept=$scratch/kept
mkdir "$kept"
for f in install_manifest.txt install_dirs.cmake; do
    [ ! -e "$build/$f" ] || mv "$build/$f" "$kept/"
done
trap 'echo "FAILED: install_test.sh $build, line $LINENO: $BASH_COMMAND" >&2' ERR
trap 'cp -a "$kept/." "$build/"; rm -rf "$scratch"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# Tells whether file $2 says $1, a grep pattern, wherever CMake broke its
# lines.
said() {
    tr -s ' \n' '  ' <"$2" | grep -- "$1" >/dev/null || { cat "$2"; fail "no '$1' in the output above"; }
}
# Fails, and prints what it found, when find finds anything, or fails.
finds_none() {
    local out
    out=$(find "$@") || return 2
    [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }
}
install_to() { # DESTDIR PREFIX [LOG]: the install under umask 077
    (umask 077 && DESTDIR="$1" cmake --install "$build" --prefix "$2" >"${3:-/dev/null}" 2>&1)
}
uninstall() { cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1; }

echo "-- a staged install of $name, and its uninstall"
stage=$scratch/stage
mkdir "$stage"
install_to "$stage" /usr/local
test -x "$stage/usr/local/bin/$name"
gzip -t "$stage/usr/local/share/man/man1/$name.1.gz"
finds_none "$stage" -iregex '.*\(gtest\|gmock\|googletest\).*' || fail "the install holds GoogleTest"
finds_none "$stage" -mindepth 1 -type d ! -perm 0755 || fail "directories not 0755"
if [ "$name" != run ]; then
    finds_none "$stage" -type f \( -name run -o -name 'run.*' -o -name _run \) ||
        fail "the install under the name $name holds files named run"
    for file in share/bash-completion/completions/$name share/zsh/site-functions/_$name \
        share/fish/vendor_completions.d/$name.fish; do
        grep -q "$name" "$stage/usr/local/$file" || fail "$file does not name $name"
    done
    zcat "$stage/usr/local/share/man/man1/$name.1.gz" >"$scratch/$name.1"
    grep -qx "\.Nm $name" "$scratch/$name.1"
    grep -qx "\.Dt ${name^^} 1" "$scratch/$name.1"
    sh "$here/lint_man.sh" "$scratch/$name.1"
    MANWIDTH=80 man -l "$scratch/$name.1" | grep "$name long-job --verbose &" >/dev/null
fi
if [ -f "$build/CTestTestfile.cmake" ]; then
    (cd "$build" && ctest --output-on-failure -R completion)
fi
! DESTDIR="$stage/wrong" uninstall || fail "the uninstall with a wrong DESTDIR went on"
said "nothing is removed" "$scratch/uninstall.log"
test -x "$stage/usr/local/bin/$name"
uninstall || { cat "$scratch/uninstall.log"; fail "the uninstall failed"; }
finds_none "$stage" -mindepth 1 || fail "the uninstall left these behind"
! uninstall || fail "a second uninstall passed"
said "nothing installed from .* is left" "$scratch/uninstall.log"
rm -rf "$stage"

echo "-- the edges: a new DESTDIR, a relative one, a prefix made by hand, failures"
install_to "$scratch/new/stage" /usr/local
finds_none "$scratch/new" -type d ! -perm 0755 || fail "a new DESTDIR, not 0755"
test -x "$scratch/new/stage/usr/local/bin/$name"
install_to "$scratch/new/stage" /usr/local  # again, as after a rebuild
uninstall
[ ! -e "$scratch/new" ] || fail "the uninstall after two installs left the DESTDIR that the first made"

mkdir "$scratch/rel"
! (cd "$scratch/rel" && install_to rel/stage /usr/local "$scratch/relative.log") ||
    fail "the install took a relative DESTDIR"
said "DESTDIR is 'rel/stage' and the prefix '/usr/local': give each as an absolute path" \
    "$scratch/relative.log"
! (cd "$scratch/rel" && install_to "" rel/prefix "$scratch/relative.log") ||
    fail "the install took a relative prefix"
said "the prefix 'rel/prefix': give each as an absolute path" "$scratch/relative.log"
finds_none "$scratch/rel" -mindepth 1 || fail "a relative path refused, but files placed"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
rm -rf "$prefix"
mkdir "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
uninstall
[ -d "$prefix" ] || fail "the uninstall removed a prefix that was made by hand"
finds_none "$prefix" -mindepth 1 || fail "the uninstall left these in $prefix"

mkdir "$scratch/blocked"
touch "$scratch/blocked/usr"
! install_to "$scratch/blocked" /usr/local "$scratch/blocked.log" ||
    fail "the install went on where it could not make a directory"
said "cannot make the directory $scratch/blocked/usr: .*File exists" "$scratch/blocked.log"
! uninstall || fail "an install that made nothing left a record"
said "nothing installed from .* is left" "$scratch/uninstall.log"

# The install fails at a directory where a file goes: the program, the
# first file, or the copyright file, half-way.
half=$scratch/half
for blocker in bin/$name share/doc/run/copyright; do
    mkdir -p "$half/$blocker/${blocker##*/}"
    # CMake takes a file of the same time as its source as up to date.
    touch -d @0 "$half/$blocker"
    (cd "$half" && find . | sort) >"$scratch/before"
    ! cmake --install "$build" --prefix "$half" >/dev/null 2>&1 ||
        fail "the install went on where it could not place $blocker"
    [ "$blocker" = "bin/$name" ] || test -x "$half/bin/$name"
    uninstall
    (cd "$half" && find . | sort | diff "$scratch/before" -) ||
        fail "the uninstall after an install that failed at $blocker did not remove the rest"
    rm -rf "$half"
done

echo "-- paths with odd characters in DESTDIR and in the prefix"
paths=$scratch/paths
mkdir "$paths"
# What directory $1 holds, with the modes; and whether $paths holds just
# plain.tree and the names given.
install_tree() { (cd "$1" && find . -printf '%m %p\0' | sort -z); }
paths_hold() {
    diff <(cd "$paths" && find . -mindepth 1 -maxdepth 1 -print0 | sort -z | tr '\0' '\n') \
        <(printf './%s\0' plain.tree "$@" | sort -z | tr '\0' '\n')
}
install_to "$paths/plain" /usr/local
install_tree "$paths/plain" >"$paths/plain.tree"
uninstall
paths_hold || fail "the uninstall of a plain DESTDIR left the above behind"
for odd in ';' ' ' '${x}' '#' '[' ']' '"' "'" $'\n' 'é' "\\"; do
    top="$paths/a${odd}b"
    for where in DESTDIR prefix; do
        destdir=$top prefix=/usr/local
        [ "$where" = DESTDIR ] || destdir="" prefix=$top/usr/local
        if [ "$odd" = "\\" ]; then
            ! install_to "$destdir" "$prefix" "$scratch/log" || fail "a backslash in the $where taken"
            said "cannot take a backslash" "$scratch/log"
            paths_hold || fail "a backslash in the $where refused, but the above made"
            continue
        fi
        install_to "$destdir" "$prefix"
        install_tree "$top" | cmp -s - "$paths/plain.tree" && paths_hold "a${odd}b" ||
            fail "with '$odd' in the $where, the install put another tree, or put files elsewhere"
        uninstall || { cat "$scratch/uninstall.log"; fail "the uninstall with '$odd' in the $where"; }
        paths_hold || fail "the uninstall with '$odd' in the $where left the above behind"
    done
done
echo "install_test.sh $build: passed"
