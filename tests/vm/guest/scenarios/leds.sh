# leds: the copies of the keyboard's nodes carry a name of their own and the
# keyboard's repeat settings, and an LED set on a copy (by the console when
# Caps Lock is typed through it, or by hand) reaches the keyboard as an output
# report.
source /kbvm/guest/lib.sh
usb_start 7080
TRACE=${USB_LOG%.log}.trace
# Repeat settings of the keyboard's own (on its nodes that repeat), before
# the helper copies them.
systemctl stop kbconf-helper.service
repeating=()
for n in $(real_nodes); do
    kbconf-vmclient rep "$n" 400 50 >/dev/null 2>&1 && repeating+=("$(cat "/sys/class/input/${n##*/}/device/name")")
done
[ ${#repeating[@]} -gt 0 ] || fail "no node of the keyboard repeats"
helper_with_copies
checked=0
for c in $(copy_nodes); do
    name=$(cat "/sys/class/input/${c##*/}/device/name")
    [[ $name == *" (kbconf)" ]] || fail "the copy $c is named like the keyboard: $name"
    rep=$(kbconf-vmclient rep "$c" 2>/dev/null) || continue
    for r in "${repeating[@]}"; do
        if [ "$r (kbconf)" = "$name" ]; then
            [ "$rep" = "400 50" ] || fail "the copy $c repeats at \"$rep\", the keyboard at \"400 50\""
            checked=$((checked + 1))
            break
        fi
    done
done
[ "$checked" -gt 0 ] || fail "no copy repeats like the keyboard's nodes (${repeating[*]})"
# The LED byte of each output report the device server got after line $1 of
# its trace (SET_REPORT of an output report, or the interrupt OUT pipe).
led_bytes() {
    tail -n +"$(($1 + 1))" "$TRACE" | grep -E 'setup=21 ?09 ?[0-9a-f]{2} ?02|ep=[0-9]+ out data=' |
        sed -n 's/.* data=\([0-9a-f ]*\).*/\1/p' | tr -d ' ' | sed 's/.*\(..\)$/\1/'
}
caps_is() { # MARK 1|0: the last LED report after MARK has Caps Lock on/off
    local last
    last=$(led_bytes "$1" | tail -n 1)
    [ -n "$last" ] && [ $((0x$last >> 1 & 1)) = "$2" ]
}
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
leds=$(for c in $(copy_nodes); do grep -q . "/sys/class/input/${c##*/}/device/capabilities/led" 2>/dev/null &&
    [ "$(cat "/sys/class/input/${c##*/}/device/capabilities/led")" != 0 ] && echo "$c"; done)
[ -n "$leds" ] || fail "no copy has LEDs"
mark=$(wc -l <"$TRACE")
for c in $leds; do kbconf-vmclient led "$c" 1 1 || fail "cannot set Caps Lock's LED on $c"; done
wait_for 10 caps_is "$mark" 1 || fail "Caps Lock's LED set on the copy did not reach the keyboard: $(led_bytes "$mark" | tr '\n' ' ')"
mark=$(wc -l <"$TRACE")
for c in $leds; do kbconf-vmclient led "$c" 1 0; done
wait_for 10 caps_is "$mark" 0 || fail "Caps Lock's LED cleared on the copy stays on the keyboard"
# Caps Lock typed on the keyboard: the console, reading the copy, lights it.
mark=$(wc -l <"$TRACE")
press 7:39
release 7:39
wait_for 10 caps_is "$mark" 1 || fail "Caps Lock typed did not light its LED (the console's LED write on the copy)"
press 7:39
release 7:39
wait_for 10 caps_is "$mark" 0 || fail "Caps Lock typed again did not put its LED out"
log "names, repeat and Caps Lock's LED follow the copy"
kbconf_stop
usb_stop
