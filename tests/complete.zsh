# zsh -f complete.zsh DIR LINE: prints what zsh lists as the completions of
# LINE, with the completion functions in DIR first on fpath. The completion
# system needs the line editor, so an interactive zsh runs on a
# pseudo-terminal (the zpty module), and each step waits for the prompt.
zmodload zsh/zpty
zmodload zsh/datetime
dir=$1 line=$2

# Reads from the terminal until PATTERN has been seen or five seconds have
# gone by; what was read is in $seen.
await() {
    local chunk deadline=$(( EPOCHREALTIME + 5 ))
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
zpty -w z "fpath=($dir \$fpath); autoload -Uz compinit; compinit -u -D; LISTMAX=0"
await '*<P>*' || exit 1
zpty -w z "zle -C list-all list-choices _main_complete; bindkey '^X' list-all"
await '*<P>*' || exit 1
# The list comes before the prompt and the line are drawn again.
zpty -n -w z "$line"$'\C-x'
await "*<P>*<P>*"
print -r -- $seen
zpty -d z
