# fish completion for run(1): the first word is a command and the rest are
# its own, as for nohup; run has no options to offer.
complete -c run -x -a '(__fish_complete_subcommand)'
