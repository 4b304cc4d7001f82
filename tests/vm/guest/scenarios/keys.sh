# keys: kbconf (offscreen, in the seat user's session) with a record.xml of a
# single key, a media key, a combination and macros "while held" and "toggle":
# keys pressed on the USB keyboard come out of the helper's virtual keyboard as
# assigned; unassigned keys come out of the pass-through copy; a 1000-key
# stream at 1 ms gaps arrives complete and in order.
source /kbvm/guest/lib.sh
KEY_1=2 KEY_A=30 KEY_B=48 KEY_C=46 KEY_D=32 KEY_E=18 KEY_LEFTCTRL=29 KEY_VOLUMEUP=115 KEY_F24=194

seat_config_with_record
usb_start 7080
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper (grab, copy, virtual keyboard)"
vk=$(vk_node)
copies=$(copy_nodes)
# It watches through the whole scenario, the stream included, and is ended by hand.
# shellcheck disable=SC2086
WATCH_IDLE=120000 watch_start all $vk $copies
sentinel() { # ends a stretch of the stream: F24 passes through
    press 7:73
    release 7:73
}
tap() {
    press "$1"
    release "$1"
}
# Tapped until kbconf's key table is in place (a key before it passes through);
# what is checked below comes after.
for try in $(seq 30); do
    tap 7:1e
    wait_for 2 grep -q "^[0-9]* 0 $KEY_B 0$" "$RUN/all.events" && break
done
grep -q "^[0-9]* 0 $KEY_B 0$" "$RUN/all.events" || fail "the single key 1 -> B never came out of the virtual keyboard"
mark=$(wc -l <"$RUN/all.events")
tap 7:1e
tap 7:1f
tap 7:20
tap 7:04
press 7:21
wait_for 10 bash -c "[ \$(grep -c '^[0-9]* 0 $KEY_D 1$' $RUN/all.events) -ge 2 ]" ||
    fail "the macro 'while held' did not repeat while its key was held"
release 7:21
tap 7:22
wait_for 10 bash -c "[ \$(grep -c '^[0-9]* 0 $KEY_E 1$' $RUN/all.events) -ge 2 ]" ||
    fail "the macro 'toggle' did not repeat after its key was pressed once"
tap 7:22
sentinel
wait_for 10 grep -q " $KEY_F24 0$" "$RUN/all.events" || fail "F24 never came out of the pass-through copy"
held=$(held_on_ours)
[ -z "$held" ] || fail "keys stay down after the macros stopped: $held"

# The 1000-key stream, on the copies alone.
keys=()
for i in $(seq 0 999); do keys+=("7:$(printf %x $((4 + i % 26)))"); done
# shellcheck disable=SC2086
WATCH_IDLE=10000 watch_start stream $copies
kbconf-vmprobe type --control "$CTL" --gap-us 1000 "${keys[@]}" >"$RUN/stream.expected" ||
    fail "the device server did not take the 1000-key stream"
wait_for 60 bash -c "[ \$(wc -l <$RUN/stream.events) -ge 2000 ]"
kill "$WATCH_stream" 2>/dev/null
watch_end stream
watched stream >"$OUT/keys-stream.got"
cp "$RUN/stream.expected" "$OUT/keys-stream.expected"
if ! diff -q "$OUT/keys-stream.expected" "$OUT/keys-stream.got" >/dev/null; then
    fail "the 1000-key stream came out as $(wc -l <"$OUT/keys-stream.got") of 2000 events, first difference at line $(cmp "$OUT/keys-stream.expected" "$OUT/keys-stream.got" 2>&1 | grep -o 'line [0-9]*')$(tr '\n' ' ' <"$RUN/stream.stderr" | sed 's/^./; &/')$(journalctl -b -u kbconf-helper.service -o cat | grep -m1 'dropped by the kernel' | sed 's/^/; helper: /')"
fi

# One more key after the stream proves the macros stayed stopped.
sentinel
wait_for 10 bash -c "[ \$(grep -c ' $KEY_F24 0$' $RUN/all.events) -ge 2 ]" || fail "F24 after the stream never came"
kill "$WATCH_all" 2>/dev/null
watch_end all
vkout=$(tail -n +"$((mark + 1))" "$RUN/all.events" | awk '$2 == 0 {print $3, $4}')
copyout=$(tail -n +"$((mark + 1))" "$RUN/all.events" | awk '$2 != 0 {print $3, $4}')
echo "$vkout" >"$OUT/keys-vk.got"
echo "$copyout" >"$OUT/keys-copy.got"

# Each part of what the virtual keyboard typed, in order.
expect_in_order() { # what... : the lines appear in this order in $vkout
    local rest=$vkout line
    for line in "$@"; do
        rest=$(echo "$rest" | sed -n "/^$line\$/,\$p")
        [ -n "$rest" ] || return 1
        rest=$(echo "$rest" | tail -n +2)
    done
}
expect_in_order "$KEY_B 1" "$KEY_B 0" "$KEY_VOLUMEUP 1" "$KEY_VOLUMEUP 0" ||
    fail "the single key and the media key did not come out as B, Volume Up"
expect_in_order "$KEY_LEFTCTRL 1" "$KEY_C 1" "$KEY_LEFTCTRL 0" "$KEY_C 0" ||
    fail "the combination did not come out as Ctrl+C"
echo "$vkout" | grep -q "^$KEY_A " && fail "the unassigned key A came out of the virtual keyboard"
echo "$copyout" | grep -q "^$KEY_A 1$" || fail "the unassigned key A did not come out of the pass-through copy"
for code in $KEY_1 $((KEY_1 + 1)) $((KEY_1 + 2)) $((KEY_1 + 3)) $((KEY_1 + 4)); do
    echo "$copyout" | grep -q "^$code " && fail "the assigned key with code $code passed through to the copy"
done
# Once the stream began (seconds after the toggle went off), no macro typed again.
t0=$(head -n 1 "$OUT/keys-stream.events" | cut -d' ' -f1)
after=$(awk -v t0="$t0" '$1 > t0 && $2 == 0 && $4 == 1' "$RUN/all.events")
[ -z "$after" ] || fail "a macro typed on after it was stopped: $(echo "$after" | head -n 1)"
kbconf_stop
usb_stop
