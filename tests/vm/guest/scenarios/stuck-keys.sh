# stuck-keys: with a pass-through key (A), an assigned key (1) and the virtual
# key it types (B) held, one case at a time: kbconf exits, kbconf is killed,
# the helper is killed (systemd brings it back), the device leaves, the panic
# chord is played. Afterwards no key is down on any device of ours and the
# keyboard is not grabbed.
source /kbvm/guest/lib.sh
seat_config_with_record
usb_start 7080

hold_three() {
    kbconf_alive || kbconf_start
    wait_for 60 all_grabbed || fail "$1: kbconf did not get the keyboard through the helper"
    press 7:04
    press 7:1e
    local vk
    vk=$(vk_node)
    wait_for 10 bash -c "kbconf-vmprobe keys $vk | grep -qw 48" || fail "$1: B is not held on the virtual keyboard"
    wait_for 10 bash -c "kbconf-vmprobe keys $(copy_nodes | tr '\n' ' ') | grep -qw 30" ||
        fail "$1: A is not held on the pass-through copy"
}
after_case() {
    wait_for 15 no_held ||
        fail "$1: keys stay down on our devices: $(held_on_ours | tr '\n' ';')"
    wait_for 15 none_grabbed || fail "$1: the keyboard stays grabbed"
    simctl release 7:04 >/dev/null 2>&1
    simctl release 7:1e >/dev/null 2>&1
    log "$1: nothing held, nothing grabbed"
}

hold_three "kbconf exits"
kbconf_stop TERM
after_case "kbconf exits"

hold_three "kbconf killed"
kbconf_stop KILL
after_case "kbconf killed"

hold_three "helper killed"
helper=$(systemctl show -p MainPID --value kbconf-helper.service)
[ "${helper:-0}" -gt 0 ] || fail "helper killed: kbconf-helper.service has no process"
kill -KILL "$helper"
wait_for 30 bash -c "p=\$(systemctl show -p MainPID --value kbconf-helper.service); [ \"\$p\" -gt 0 ] && [ \"\$p\" != $helper ]" ||
    fail "helper killed: systemd did not bring kbconf-helper back"
after_case "helper killed"
kbconf_stop

hold_three "device leaves"
simctl unplug >/dev/null || fail "device leaves: the device server did not unplug"
wait_for 30 no_keyboard || fail "device leaves: the keyboard's nodes stay"
after_case "device leaves"
simctl plug 7080 >/dev/null || fail "device leaves: the device server did not plug again"
wait_for 60 has_nodes 7080 || fail "device leaves: the keyboard did not come back"
simctl release 7:04 >/dev/null 2>&1
simctl release 7:1e >/dev/null 2>&1

hold_three "panic chord"
press 7:2a
press 7:29
press 7:28
for k in 7:28 7:29 7:2a; do release $k; done
after_case "panic chord"
kbconf_alive || fail "panic chord: kbconf ended"
kbconf_stop
usb_stop
