# panic-latch: after Backspace+Escape+Enter the key service serves nobody: not
# the kbconf it let go (which says so), not another client of the session,
# until kbconf is started again or the keyboard is plugged in again; then
# kbconf is served again.
source /kbvm/guest/lib.sh
KEY_B=48
seat_config_with_record
usb_start 7080
since=$(date '+%Y-%m-%d %H:%M:%S')
helper_noted() { journalctl -u kbconf-helper --since "$since" --no-pager -o cat | grep -q "$1"; }
chord() {
    press 7:2a
    press 7:29
    press 7:28
    for k in 7:28 7:29 7:2a; do release $k; done
    wait_for 15 none_grabbed || fail "$1: the panic chord did not let the keyboard go"
}
hello() { as_seat "kbconf-vmprobe hello /run/kbconf/helper.sock"; }

kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
chord "first chord"
wait_for 15 grep -q "Backspace+Escape+Enter let the keyboard go" "$OUT/kbconf-$SCENARIO.log" ||
    fail "kbconf does not say that the panic chord holds the service back"
kbconf_alive || fail "kbconf ended after the panic chord"
answer=$(hello)
[ "$answer" = 7 ] || fail "after the chord a client of the session was answered '$answer', not 7 (held back)"
none_grabbed || fail "the probe's connection took the keyboard back"

# kbconf started again: a new start is served.
kbconf_stop
kbconf_start
wait_for 60 all_grabbed || fail "kbconf started again was not served"
helper_noted "the panic chord's hold ends: kbconf started again" || fail "the helper did not note why the hold ended"
typed_b restarted || fail "the assigned key did not work after kbconf started again"

# The keyboard plugged in again ends the hold as well.
chord "second chord"
answer=$(hello)
[ "$answer" = 7 ] || fail "after the second chord a client was answered '$answer', not 7"
kbconf_stop
simctl unplug >/dev/null || fail "the device server did not unplug"
wait_for 30 no_keyboard || fail "the keyboard's nodes stay after the unplug"
simctl plug 7080 >/dev/null || fail "the device server did not plug again"
wait_for 60 has_nodes 7080 || fail "the keyboard did not come back"
udevadm settle -t 30
wait_for 15 helper_noted "the panic chord's hold ends: the keyboard was plugged in again" ||
    fail "plugging the keyboard in again did not end the hold"
answer=$(hello)
[ "$answer" = 4 ] || fail "after the keyboard came back a client was answered '$answer', not 4 (welcome)"
kbconf_start
wait_for 60 all_grabbed || fail "kbconf was not served after the keyboard came back"
typed_b replugged || fail "the assigned key did not work after the keyboard came back"
kbconf_stop
usb_stop
