# setup: with the helper's socket disabled, kbconf's start takes the install
# path (pkexec, answered by a polkit rule for the seat user). Refused: lighting
# still works and the assignments wait. Allowed: the service is set up and the
# assignments are carried out.
source /kbvm/guest/lib.sh
KEY_1=2 KEY_B=48
trap 'systemctl enable --now kbconf-helper.socket >/dev/null 2>&1; rm -f /etc/polkit-1/rules.d/49-kbvm.rules' EXIT
install -m 0644 "$K/guest/polkit.rules" /etc/polkit-1/rules.d/49-kbvm.rules
systemctl disable --now kbconf-helper.socket >/dev/null 2>&1
systemctl stop kbconf-helper.service
[ -S /run/kbconf/helper.sock ] && fail "the helper's socket is still there after disabling it"
seat_config_with_record
usb_start 7080

# Refused.
echo no >"$RUN/polkit-answer"
kbconf_start
logf=$OUT/kbconf-$SCENARIO.log
wait_for 60 grep -q "Not authorized" "$logf" || fail "kbconf did not ask pkexec to set the service up (or pkexec was not refused)"
wait_for 10 grep -q "kbconf: the key service was not set up: not authorised" "$logf" ||
    fail "kbconf did not say that the set-up was refused"
[ "$(systemctl is-enabled kbconf-helper.socket)" = disabled ] || fail "the refused set-up enabled the service"
wait_for 30 grep -q "get_feature" "$USB_LOG" || fail "kbconf did not talk to the keyboard after the refusal"
kbconf_alive || fail "kbconf ended after the refusal"
real=$(real_nodes)
# shellcheck disable=SC2086
watch_start plain $real
press 7:1e
release 7:1e
wait_for 10 grep -q " $KEY_1 0$" "$RUN/plain.events" || fail "without the service the key 1 did not type as itself"
kill "$WATCH_plain" 2>/dev/null
none_grabbed || fail "the keyboard is grabbed without the service"
[ -z "$(vk_node)" ] || fail "a virtual keyboard exists without the service"
kbconf_stop

# Allowed.
echo yes >"$RUN/polkit-answer"
kbconf_start
wait_for 60 bash -c '[ "$(systemctl is-enabled kbconf-helper.socket)" = enabled ]' ||
    fail "the allowed set-up did not enable kbconf-helper.socket"
wait_for 60 all_grabbed || fail "after the set-up kbconf did not get the keyboard through the helper"
# shellcheck disable=SC2086
watch_start vk $(vk_node)
press 7:1e
release 7:1e
wait_for 10 grep -q " $KEY_B 0$" "$RUN/vk.events" || fail "after the set-up the assigned key 1 -> B was not typed"
kill "$WATCH_vk" 2>/dev/null
kbconf_stop
usb_stop
