#!/bin/bash
# The line test as a person runs it: in a real terminal (tmux), keys typed one
# at a time, the screen read back. Checks that no key is echoed, that each key
# advances one step, that Ctrl-C breaks, and that the terminal works normally
# afterwards.
set -euo pipefail
emuload=$1
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

session=emuload-test-$$
work=$(mktemp -d)
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- screen:"; tmux capture-pane -p -t "$session"; exit 1; }

# The screen's text, taken whole before anything reads it (no pipe to break).
screen() {
  local text
  text=$(tmux capture-pane -p -t "$session")
  printf '%s\n' "$text"
}
# Waits until the screen holds $1 (a grep pattern), up to 10 s.
wait_for() {
  for _ in $(seq 100); do
    grep -q -- "$1" <<< "$(screen)" && return 0
    sleep 0.1
  done
  fail "never saw: $1"
}

tmux -f /dev/null new-session -d -s "$session" -x 120 -y 60 "env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile"
wait_for '^\$'
tmux send-keys -t "$session" "export EMULOAD_PORT=sim:$work/board.bin" Enter
tmux send-keys -t "$session" "clear; $emuload -test; echo \"exit=\$?\"" Enter
wait_for 'state+address: 01100000'

# Address step 0 shows; type the keys one at a time, a letter that the
# program never prints, so an echo would show.
tmux send-keys -t "$session" q
wait_for 'set address:   00000000 00000010'
[ "$(screen | grep -c 'set address:')" -eq 2 ] || fail "one key must advance one step"
for _ in $(seq 22); do tmux send-keys -t "$session" q; done
wait_for 'set data: 10000000'
grep -q 'end of test bits' <<< "$(screen)" && fail "the last step must wait for its key"
tmux send-keys -t "$session" q
wait_for 'exit=0'
grep -q 'All done' <<< "$(screen)" || fail "no All done"
grep -q q <<< "$(tail -n +2 <<< "$(screen)")" && fail "a key was echoed"

# The terminal is back to normal: typed text echoes and lines are cooked.
tmux send-keys -t "$session" "clear; stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo" Enter
wait_for '^icanon echo'

# A break in the middle of the test: "^C", exit code 255, terminal restored.
tmux send-keys -t "$session" "clear; $emuload -test; echo \"exit=\$?\"" Enter
wait_for 'state+address: 01100000'
tmux send-keys -t "$session" q q q
wait_for 'set address:   00000000 00001000'
tmux send-keys -t "$session" C-c
wait_for 'exit=255'
grep -q '\^C' <<< "$(screen)" || fail "no ^C after the break"
grep -q 'All done' <<< "$(screen)" && fail "a break must skip the closing sequence"
tmux send-keys -t "$session" "clear; stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo" Enter
wait_for '^icanon echo'
tmux send-keys -t "$session" "echo typed-\$((40+2))" Enter
wait_for '^typed-42'
grep -q 'echo typed-' <<< "$(screen)" || fail "typed input is not echoed after the run"

# steps N: the screen shows N address steps.
steps() { [ "$(screen | grep -c 'set address:')" -eq "$1" ]; }
modes_are_normal() {
  tmux send-keys -t "$session" "clear; stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo" Enter
  wait_for '^icanon echo'
}

# Keys that send several bytes are one key each: Up (ESC [ A), F5
# (ESC [ 1 5 ~) and a UTF-8 letter.
tmux send-keys -t "$session" "clear; $emuload -test; echo \"exit=\$?\"" Enter
wait_for 'state+address: 01100000'
tmux send-keys -t "$session" Up
wait_for 'set address:   00000000 00000010'
sleep 0.3
steps 2 || fail "Up must advance one step"
tmux send-keys -t "$session" F5
wait_for 'set address:   00000000 00000100'
sleep 0.3
steps 3 || fail "F5 must advance one step"
tmux send-keys -t "$session" -l "é"
wait_for 'set address:   00000000 00001000'
sleep 0.3
steps 4 || fail "a two-byte UTF-8 letter must advance one step"

# Ctrl-Z stops the run with the terminal back to normal; fg takes up the
# test again with single unechoed keys.
tmux send-keys -t "$session" C-z
wait_for 'Stopped'
modes_are_normal
tmux send-keys -t "$session" "clear; fg" Enter
wait_for 'emuload'
tmux send-keys -t "$session" q
wait_for 'set address:   00000000 00010000'
sleep 0.3
grep -q q <<< "$(screen | grep -v 'emuload')" && fail "a key was echoed after fg"
[ "$(screen | grep -c 'set address:')" -eq 1 ] || fail "one key must advance one step after fg"
tmux send-keys -t "$session" C-c
wait_for '\^C'
tmux send-keys -t "$session" "echo \"exit=\$?\"" Enter
wait_for 'exit=255'
modes_are_normal

# Ctrl-\ ends the test as a break, with the terminal restored.
tmux send-keys -t "$session" "clear; $emuload -test; echo \"exit=\$?\"" Enter
wait_for 'state+address: 01100000'
tmux send-keys -t "$session" 'C-\'
wait_for 'exit=255'
grep -q '\^C' <<< "$(screen)" || fail "no ^C after Ctrl-\\"
modes_are_normal

echo "tmux line test: keys unechoed, one step per key (multi-byte keys too), break, quit, stop and continue, terminal restore work"
