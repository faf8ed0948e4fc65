#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal of 67 x 240 (TERM=linux) in a fresh directory holding
# a glossary, a samples file and a weights file whose records are all at their initial values,
# and drives the DIALOG agent (F2) with exact key bytes. The dialog page is PELORA_DIALOG_PAGE.
# Usage: dialog_test.sh path/to/main
set -u
program=$(realpath "$1")
socket="pelora-dialog-$$-$RANDOM"
work=$(mktemp -d)
limit=120

source "$(dirname "$0")/tmux_lib.sh"
bells() { tr -cd '\a' < "$work/said.log" | wc -c; }
more_bells() { (($(bells) > $1)); }
page_lines() { [[ -f $work/dialog.html ]] && wc -l < "$work/dialog.html" || echo 0; }
page_has_lines() { (($(page_lines) >= $1)); }
epochs() { said | grep -o 'Epoch: [0-9]*' | wc -l; }

# Weights files: 128,880 records of 80 bytes at their initial values; the crafted one has the
# output biases +10 where the bits of code 3 are set in each word position, -10 elsewhere.
perl -e '
  my $rec = "\0" x 16 . "\x01" . "\0" x 15 . "\x3b\xdf\x4f\x8d\x97\x6e\x12\x83\xf6\x3f" . "\0" x 22
          . "\x2c\x65\x19\xe2\x58\x17\xb7\xd1\xf1\x3f" . "\0" x 6;
  my $all = $rec x 128880;
  open(my $f, ">", "$ARGV[0]/zero.wgt") or die; binmode $f; print $f $all; close $f;
  my $first = 800 * 80 + 80 * 801;
  for my $o (0 .. 799) {
    my $bit = (3 >> (9 - $o % 10)) & 1;
    substr($all, ($first + $o) * 80, 10) =
      "\0\0\0\0\0\0\0\xa0\x02" . ($bit ? "\x40" : "\xc0");
  }
  open($f, ">", "$ARGV[0]/crafted.wgt") or die; binmode $f; print $f $all; close $f;
' "$work" || { echo "FAIL: perl"; exit 1; }
[[ $(stat -c %s "$work/zero.wgt") == 10310400 ]] || { echo "FAIL: weights size"; exit 1; }

: > "$work/main_game.txt"
mkdir -p "$work/data"
printf 'one\ntwo\na&b\n' > "$work/data/glossary.txt"
printf 'one two.\ntwo one.\n' > "$work/data/samples_set.txt"
cp "$work/zero.wgt" "$work/ixaran.wgt2"

open_main "PELORA_DIALOG_PAGE='$work/dialog.html'"
wait_until "Console ok!" said_has "Console ok!"
# The agent's start-up lines, in their order among main's.
expected=("Loading ./data/glossary.txt, please wait..." "Loading 1" "Please wait...Done."
          "initializing sample_set" "Samples set initialization..."
          "Samples set : reading a file : data/samples_set.txt" "Going to train")
# (The running count before "Loading 1" ends with CR, not a line end.)
[[ $(said | grep -oF -f <(printf "%s\n" "${expected[@]}")) == "$(printf '%s\n' "${expected[@]}")" ]] ||
  fail "start-up lines: $(said | grep -oF -f <(printf "%s\n" "${expected[@]}") | tr '\n' '|')"

keys 1b 5b 5b 42  # F2
wait_rows '5~^\|Input ' '9~^\|Response ' '15~^\|Internal ' '21~^\|Dialog '
wait_rows '63~^\|\| two esc to quit +; Alphabet : aàâäeéèêëiïîoôuùybcdfghjklmnpqrstvwxz\.;\?!'"'"'_ - +\|'
wait_rows '64~^\|\| Chars max +:  236  ; word max +:   80 +; lines max +: 2880 +\|' \
          '65~^\|\| Char\(s\) left +:  236  ; Word number :   0 +; Lines count : 0 +; Overwrite : FALSE +\|'
[[ $(row 9) =~ Samples/Glossary ]] || fail "no right pane title: $(row 9)"
[[ $(row 10 | cut -c120) == "+" ]] || fail "right pane not at column 120"
[[ $(row 22 | cut -c2) == "+" && $(row 61 | cut -c2) == "+" ]] || fail "Dialog pane not rows 22-61"
grep -q "one two\." <(screen) || fail "samples view empty"

# The clock ticks on row 2.
wait_until "the clock" screen_has '^\|.* 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
first_time=$(row 2)
wait_until "the clock to tick" eval '[[ $(row 2) != "$first_time" ]]'

# "7" and "," ring; "é" and "K" go in.
b=$(bells); keys 37; wait_until "the bell of 7" more_bells "$b"
b=$(bells); keys 2c; wait_until "the bell of ," more_bells "$b"
keys c3 a9 4b
wait_rows '7~^\|\|éK +\|'
[[ $(row 65) =~ Char\(s\)\ left\ +:\ \ 234 ]] || fail "chars left: $(row 65)"
# Paging back past the first line rings.
b=$(bells); keys 1b 5b 35 7e; wait_until "the bell of page up" more_bells "$b"
keys 7f 7f
wait_rows '7~^\|\| +\|'

# Enter on an empty input: two answers of 80 blanks; the zero file learns nothing: 4 epochs.
keys 0d
wait_until "two page lines" page_has_lines 2
blank_line="Chaos : $(printf '%80s' '')<br>"
[[ $(sed -n 1p "$work/dialog.html") == "$blank_line" && $(sed -n 2p "$work/dialog.html") == "$blank_line" ]] ||
  fail "page: $(cat "$work/dialog.html")"
wait_until "the training" said_holds "Epoch: 4"
# The turn ends (its last save done) before the counters are drawn again.
wait_rows '65~Lines count : 3 '
said | grep -q "Epoch: 5" && fail "trained past epoch 4"

# A typed sentence of known words, answered from the crafted file: the user line and two
# escaped answers; training follows.
cp "$work/crafted.wgt" "$work/ixaran.wgt2"
type_text "one two."
keys 0d
wait_until "five page lines" page_has_lines 5
offered=$SECONDS  # the training offer follows the page lines at once
answer="Chaos : $(for _ in $(seq 80); do printf 'a&amp;b'; done)<br>"
[[ $(sed -n 3p "$work/dialog.html") == "Le Tout puissant : one two.<br>" ]] ||
  fail "user line: $(sed -n 3p "$work/dialog.html")"
[[ $(sed -n 4p "$work/dialog.html") == "$answer" && $(sed -n 5p "$work/dialog.html") == "$answer" ]] ||
  fail "answers: $(sed -n 4,5p "$work/dialog.html")"
limit=600
wait_until "the end of the training" said_holds "Epoch: 250"
wait_rows '65~Lines count : 6 '
trained=$(epochs)

# 90 s of silence: the network talks to itself, two more lines, no training.
limit=200
wait_until "the inner turn" page_has_lines 7
((SECONDS - offered >= 88)) || fail "inner turn $((SECONDS - offered)) s after the offer"
sed -n 6,7p "$work/dialog.html" | grep -qv '^Chaos : .*<br>$' && fail "inner lines: $(sed -n 6,7p "$work/dialog.html")"
[[ $(epochs) == "$trained" ]] || fail "the inner turn trained"
limit=120

# Ctrl-D hands the screen to PLANNING; a key then reaches it and the console goes on.
# PLANNING (line 0, an empty organizer) draws its frame over the left half, rows 1 to 64: its
# bottom edge on row 64 from column 1, where the dialog's panes leave column 1 blank.
planning_frame() { [[ $(row 64) =~ ^\+-{118}\+ ]]; }
planning_frame && fail "row 64 already framed before Ctrl-D"
keys 04
wait_until "the PLANNING agent's frame" planning_frame
keys 78
keys 1b 5b 32 31 7e  # F10: MENU, then out through the shell
wait_until "the MENU agent" screen_has 'MENU'
keys 1b 1b
wait_until "the shell" screen_has '\$ *$'
keys 1b 1b
wait_until "the quit question" screen_has 'Realy quit \?'
keys 1b 1b
wait_until "the end of main" ended
[[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
said_holds "Clocking halted" || fail "no Clocking halted"
[[ -s $work/stderr.log ]] && { fail "errors reported"; cat "$work/stderr.log"; }

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -40
  exit 1
fi
echo "PASS: dialog"
