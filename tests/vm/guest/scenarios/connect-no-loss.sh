# connect-no-loss: keys typed on the keyboard while kbconf starts and connects
# to the helper all arrive, once each, on the keyboard's nodes or their
# copies: the copies exist (and are read) before kbconf comes, and what was
# queued at the grab reaches the copy.
source /kbvm/guest/lib.sh
seat_config_with_record
usb_start 7080
helper_with_copies
# shellcheck disable=SC2046
WATCH_IDLE=5000 watch_start nl $(real_nodes) $(copy_nodes)
# Letters only: none of them is assigned in record.xml, so all pass through.
keys=()
for i in $(seq 0 799); do keys+=("7:$(printf %x $((4 + i % 26)))"); done
kbconf-vmprobe type --control "$CTL" --gap-us 15000 "${keys[@]}" >"$RUN/nl.expected" &
typist=$!
started=$(date +%s%N)
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
grabbed_ms=$((($(date +%s%N) - started) / 1000000))
kill -0 "$typist" 2>/dev/null || fail "the keys were all typed before kbconf connected ($grabbed_ms ms): start to connect not covered"
wait "$typist" || fail "the device server did not take the keys"
wait_for 30 bash -c "[ \$(wc -l <$RUN/nl.events) -ge \$(wc -l <$RUN/nl.expected) ]"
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
