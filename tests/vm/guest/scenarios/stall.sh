# stall: a client that captures every key and never asks for one is dropped
# within the helper's bound (2 s after a key waits), leaving nothing held and
# nothing grabbed, and the keyboard types again.
source /kbvm/guest/lib.sh
KEY_B=48
usb_start 7080
helper_with_copies
vmclient_start stall stall
wait_for 30 all_grabbed || fail "the helper did not grab the keyboard for the client"
press 7:04
pressed=$(date +%s%N)
release 7:04
wait_for 15 grep -q dropped "$OUT/vmclient-stall.log" ||
    fail "a client that left keys waiting was not dropped: $(vmclient_log stall | tr '\n' ' ')"
dropped_ms=$((($(date +%s%N) - pressed) / 1000000))
figure stall_drop_ms "$dropped_ms"
# 2 s bound, and the guest's slow clock ticks and polls on top.
[ "$dropped_ms" -le 4000 ] || fail "the stalled client was dropped only after $dropped_ms ms"
wait_for 15 none_grabbed || fail "the keyboard stays grabbed after the stalled client went"
wait_for 15 no_held || fail "keys stay down after the stalled client went: $(held_on_ours | tr '\n' ';')"
# shellcheck disable=SC2046
watch_start after $(real_nodes) $(copy_nodes)
press 7:05
release 7:05
watch_end after
[ "$(watched after | tr '\n' ' ')" = "$KEY_B 1 $KEY_B 0 " ] || fail "the keyboard does not type after the drop: $(watched after | tr '\n' ' ')"
log "dropped $dropped_ms ms after the key; the keyboard types"
vmclient_stop stall
usb_stop
