# unit: the key service's unit rates an exposure of at most 1.5 in
# systemd-analyze security and the service still does its work under it: kbconf
# gets the keyboard through it, the loop's keep-alive reaches the watchdog, and
# the service sees its client's process the way logind's lookup of a pid's
# session reads it (/proc/<pid>/cgroup, through the service's own /proc).
source /kbvm/guest/lib.sh
unit=kbconf-helper.service
report=$OUT/unit-security.txt
systemd-analyze security --no-pager "$unit" >"$report" 2>&1
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$report")
[ -n "$exposure" ] || fail "systemd-analyze security rated nothing: $(tail -n 1 "$report")"
figure unit_exposure "$exposure"
log "exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' ||
    fail "exposure $exposure is above 1.5: $(grep '✗' "$report" | awk '{print $2}' | tr '\n' ' ')"

seat_config_with_record
usb_start 7080
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
main=$(systemctl show -p MainPID --value "$unit")
[ "${main:-0}" -gt 0 ] || fail "the service has no main process"
restarts=$(systemctl show -p NRestarts --value "$unit")
# How much of MemoryMax= the running service uses.
figure helper_memory_bytes "$(systemctl show -p MemoryCurrent --value "$unit")"

first=$(systemctl show -p WatchdogTimestampMonotonic --value "$unit")
wait_for 30 bash -c "[ \"\$(systemctl show -p WatchdogTimestampMonotonic --value $unit)\" != '$first' ]" ||
    fail "the watchdog heard nothing from the service's loop"
[ "$(systemctl show -p WatchdogUSec --value "$unit")" != 0 ] || fail "the unit has no watchdog"

# As the service: its mount namespace (its /proc), root without capabilities.
as_service() { nsenter -t "$main" -m -- setpriv --bounding-set=-all --inh-caps=-all "$@"; }
as_service grep -q "hidepid=invisible" /proc/self/mounts || fail "the service's /proc does not hide processes"
cgroup=$(as_service cat "/proc/$KBCONF_PID/cgroup") || fail "the service cannot read /proc/$KBCONF_PID of its client"
echo "$cgroup" | grep -q 'session-[^/]*\.scope' || fail "the client's cgroup names no session: $cgroup"
log "the service sees its client in $(echo "$cgroup" | grep -o 'session-[^/]*\.scope')"

kbconf_stop
usb_stop
[ "$(systemctl show -p MainPID --value "$unit")" = "$main" ] || fail "the service was restarted meanwhile"
[ "$(systemctl show -p NRestarts --value "$unit")" = "$restarts" ] || fail "the service was restarted meanwhile"
