# This is the fish completion for run(1). The first word is a command, and
# the rest are its own, as for nohup. The launcher has no options to offer.
complete -c run -x -a '(__fish_complete_subcommand)'
