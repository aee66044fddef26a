# zsh -f complete.zsh DIR LINE NAME: prints what zsh lists as the
# completions of LINE, with the completion functions in DIR on fpath (first,
# unless zsh has it there already) and in no other directory that holds a
# completion of NAME. The completion system needs the line editor, so an
# interactive zsh runs on a pseudo-terminal (the zpty module), and each step
# waits for the prompt.
zmodload zsh/zpty
zmodload zsh/datetime
dir=$1 line=$2 name=$3
kept=()
for d in $fpath; [[ $d == $dir || ! -e $d/_$name ]] && kept+=($d)
(( ${kept[(Ie)$dir]} )) || kept=($dir $kept)

# Reads from the terminal until PATTERN has been seen or three seconds have
# gone by; what was read is in $seen.
await() {
    local chunk deadline=$(( EPOCHREALTIME + 3 ))
    seen=
    while (( EPOCHREALTIME < deadline )); do
        if zpty -r -t z chunk; then
            seen+=$chunk
            [[ $seen == $~1 ]] && return 0
        else
            sleep 0.05
        fi
    done
    return 1
}

zpty z "env PS1='<P>' TERM=dumb zsh -f -i"
await '*<P>*' || exit 1
zpty -w z "fpath=(${(j: :)${(@q)kept}}); autoload -Uz compinit; compinit -u -D; LISTMAX=0"
await '*<P>*' || exit 1
zpty -w z "zle -C list-all list-choices _main_complete; bindkey '^X' list-all"
await '*<P>*' || exit 1
# The terminal shows the line as typed, then the list, then the line drawn
# again; with nothing to list, zsh rings the bell after the line instead.
zpty -n -w z "$line"$'\C-x'
bell=$'\a'
await "*${(b)line}(*${(b)line}|$bell)*"
print -r -- $seen
zpty -d z
