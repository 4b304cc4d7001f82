# sessions: a process of the second user, who has no session at the seat, is
# refused by the helper, and the seat user's kbconf is not disturbed by it.
source /kbvm/guest/lib.sh
KEY_B=48
seat_config_with_record
usb_start 7080
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
since=$(date '+%Y-%m-%d %H:%M:%S')

answer=$(as_other "$BIN/kbconf-vmprobe hello /run/kbconf/helper.sock")
[ "$answer" = 6 ] || fail "the second user's client was answered '$answer', not 6 (not allowed)"
answer=$(as_seat "kbconf-vmprobe hello /run/kbconf/helper.sock")
[ "$answer" = 5 ] || fail "a second client of the seat user was answered '$answer', not 5 (busy)"
journalctl -u kbconf-helper --since "$since" --no-pager | grep -q "refused a client that is not the seat's user" ||
    fail "the helper did not note the refusal"

all_grabbed || fail "the seat user's kbconf lost the keyboard after the refusal"
kbconf_alive || fail "the seat user's kbconf ended after the refusal"
# shellcheck disable=SC2086
watch_start after $(vk_node)
press 7:1e
release 7:1e
wait_for 10 grep -q " $KEY_B 0$" "$RUN/after.events" || fail "the assigned key stopped working after the refusal"
kill "$WATCH_after" 2>/dev/null
kbconf_stop
usb_stop
