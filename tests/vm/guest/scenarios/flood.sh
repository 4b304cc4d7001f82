# flood: a client flooding the helper with requests from two threads does not
# take the keyboard with it. Key requests beyond the bound drop it at once;
# requests that need no answer (cancels of nothing) are served in turns with
# the keyboard, which keeps typing, and the panic chord still drops the client.
source /kbvm/guest/lib.sh
usb_start 7080
helper_with_copies

vmclient_start pending flood --pending --seconds 30
wait_for 20 grep -q dropped "$OUT/vmclient-pending.log" ||
    fail "a client with ever more key requests waiting was not dropped: $(vmclient_log pending | tr '\n' ' ')"
wait_for 15 none_grabbed || fail "the keyboard stays grabbed after the flooding client went"
wait_for 15 no_held || fail "keys stay down after the flooding client went"
log "key requests: $(vmclient_log pending | tail -n 1)"

vmclient_start cancels flood --seconds 120
wait_for 30 all_grabbed || fail "the helper did not grab the keyboard for the flooding client"
keys=()
for i in $(seq 0 39); do keys+=("7:$(printf %x $((4 + i % 26)))"); done
# shellcheck disable=SC2046
WATCH_IDLE=5000 watch_start typed $(copy_nodes)
kbconf-vmprobe type --control "$CTL" --gap-us 20000 "${keys[@]}" >"$RUN/typed.expected" ||
    fail "the device server did not take the keys"
wait_for 30 bash -c "[ \$(wc -l <$RUN/typed.events) -ge \$(wc -l <$RUN/typed.expected) ]"
watch_end typed
[ "$(watched typed)" = "$(cat "$RUN/typed.expected")" ] ||
    fail "the keyboard did not type through the flood: $(wc -l <"$RUN/typed.events") of $(wc -l <"$RUN/typed.expected") events"
grep -q dropped "$OUT/vmclient-cancels.log" && fail "the flooding client was dropped before the panic chord: $(vmclient_log cancels)"
press 7:2a
press 7:29
press 7:28
for k in 7:28 7:29 7:2a; do release $k; done
wait_for 15 grep -q dropped "$OUT/vmclient-cancels.log" || fail "the panic chord did not drop the flooding client"
wait_for 15 none_grabbed || fail "the keyboard stays grabbed after the panic chord"
wait_for 15 no_held || fail "keys stay down after the panic chord: $(held_on_ours | tr '\n' ';')"
log "cancels: $(vmclient_log cancels | tail -n 1)"
vmclient_stop pending
vmclient_stop cancels
usb_stop
