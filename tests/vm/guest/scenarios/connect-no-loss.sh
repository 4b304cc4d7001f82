# connect-no-loss: keys typed on the keyboard while kbconf starts and connects
# to the helper all arrive, once each, on the keyboard's nodes or their
# copies: the copies exist (and are read) before kbconf comes, and what was
# queued at the grab reaches the copy.
source /kbvm/guest/lib.sh
seat_config_with_record
usb_start 7080
helper_with_copies
# It watches through the whole scenario and is ended by hand.
# shellcheck disable=SC2046
WATCH_IDLE=600000 watch_start nl $(real_nodes) $(copy_nodes)
# Letters only (none of them is assigned in record.xml, so all pass through),
# typed from before kbconf starts until after it has the keyboard.
keys=()
for i in $(seq 0 25); do keys+=("7:$(printf %x $((4 + i)))"); done
rm -f "$RUN/nl.stop"
: >"$RUN/nl.expected"
(
    until [ -f "$RUN/nl.stop" ]; do
        kbconf-vmprobe type --control "$CTL" --gap-us 15000 "${keys[@]}" >>"$RUN/nl.expected" || exit 1
    done
) &
typist=$!
started=$(date +%s%N)
kbconf_start
wait_for 120 all_grabbed || fail "kbconf did not get the keyboard through the helper"
grabbed_ms=$((($(date +%s%N) - started) / 1000000))
# One more round of the alphabet after the grab, then the typist stops.
rounds=$(wc -l <"$RUN/nl.expected")
wait_for 60 bash -c "[ \$(wc -l <$RUN/nl.expected) -gt $rounds ]"
touch "$RUN/nl.stop"
wait "$typist" || fail "the device server did not take the keys"
wait_for 60 bash -c "[ \$(wc -l <$RUN/nl.events) -ge \$(wc -l <$RUN/nl.expected) ]"
# shellcheck disable=SC2154
kill "$WATCH_nl" 2>/dev/null
watch_end nl
figure connect_no_loss_grab_ms "$grabbed_ms"
# Each key's presses, counted over all the nodes, are those typed. (A key held
# while a client goes is released on the copy then, and its own release comes
# from the keyboard's node: releases may come twice.)
presses() { awk '$2 == 1' | sort | uniq -c | sort -k2; }
if [ "$(watched nl | presses)" != "$(presses <"$RUN/nl.expected")" ]; then
    diff <(presses <"$RUN/nl.expected") <(watched nl | presses) >"$OUT/connect-no-loss.diff"
    fail "keys lost or doubled while kbconf connected ($(wc -l <"$RUN/nl.events") events for $(wc -l <"$RUN/nl.expected"); see connect-no-loss.diff)"
fi
wait_for 10 no_held || fail "keys stay down on our devices: $(held_on_ours | tr '\n' ';')"
log "$(wc -l <"$RUN/nl.expected") key events, all there; kbconf had the keyboard after $grabbed_ms ms"
kbconf_stop
usb_stop
