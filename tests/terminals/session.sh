#!/bin/sh
# Runs inside the terminal under test: the program started from a shell, as a user starts it, and
# around it what the rig needs to see that the terminal came back whole.
#   session.sh DIR PROGRAM
# DIR gets stty.before and stty.after (the terminal's settings around the run), status (the
# program's exit status) and echo (a line typed at the shell afterwards, echoed by the terminal).
dir=$1
program=$2
# The rig looks at the empty terminal first, then says go.
: >"$dir/started"
while [ ! -e "$dir/go" ]; do sleep 0.1; done
stty -a >"$dir/stty.before" 2>&1
"$program"
echo $? >"$dir/status.tmp"
stty -a >"$dir/stty.after" 2>&1
mv "$dir/status.tmp" "$dir/status"
printf 'shell ready '
IFS= read -r line
printf '%s\n' "$line" >"$dir/echo.tmp"
mv "$dir/echo.tmp" "$dir/echo"
printf 'shell done\n'
# The window stays open for the last picture; the rig ends the terminal.
exec sleep 600
