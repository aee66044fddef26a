# This is the bash completion for run(1). The first word is a command, and
# every word after it belongs to that command, as for nohup and nice. The
# launcher has no options of its own, so the command starts at word 1 even
# when it begins with a dash.
_run() {
    _command_offset 1
}
complete -F _run run
