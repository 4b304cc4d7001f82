# sessions: who the key service serves. Processes outside the seat user's
# session at seat0 are refused (the second user without a session there, and
# the seat user's own process started outside its session); a second client in
# that session waits as busy. When the second user's session on tty2 becomes
# the active one, the seat user's kbconf is let go and the second user's
# kbconf is served; back on tty1 the seat user's kbconf is served again,
# without being started again.
source /kbvm/guest/lib.sh
seat_config_with_record
usb_start 7080
since=$(date '+%Y-%m-%d %H:%M:%S')
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
helper_log() { journalctl -u kbconf-helper --since "$since" --no-pager -o cat; }
# The pid the service serves now, from its last word on its client.
served() { helper_log | grep -E "^kbconf-helper: client (connected: pid|let go \(pid|dropped \(pid)" | tail -n 1 | sed -n 's/^kbconf-helper: client connected: pid \([0-9]*\),.*/\1/p'; }
serving() { [ "$(served)" = "$1" ]; }

answer=$(as_other "$BIN/kbconf-vmprobe hello /run/kbconf/helper.sock")
[ "$answer" = 6 ] || fail "the second user's client (no session at the seat) was answered '$answer', not 6 (not allowed)"
answer=$(runuser -u "$SEAT" -- "$BIN/kbconf-vmprobe" hello /run/kbconf/helper.sock)
[ "$answer" = 6 ] || fail "a process of the seat user outside its session was answered '$answer', not 6 (not allowed)"
answer=$(as_seat "kbconf-vmprobe hello /run/kbconf/helper.sock")
[ "$answer" = 5 ] || fail "a second client in the seat session was answered '$answer', not 5 (busy)"
wait_for 10 bash -c "journalctl -u kbconf-helper --since '$since' --no-pager | grep -q 'refused pid [0-9]*: not in a login session'" ||
    fail "the helper did not note the refusal of the process outside any session"
all_grabbed || fail "the seat user's kbconf lost the keyboard after the refusals"
kbconf_alive || fail "the seat user's kbconf ended after the refusals"
typed_b before || fail "the assigned key stopped working after the refusals"
serving "$KBCONF_PID" || fail "the helper does not say it serves the seat user's kbconf ($KBCONF_PID): $(served)"

# The second user logs in on tty2, and that session becomes the active one.
other_session_start
seat_session=$(session_of "$SEAT" tty1)
[ -n "$seat_session" ] || fail "the seat user has no session on tty1"
loginctl activate "$OTHER_SESSION" || fail "loginctl could not activate the second user's session"
wait_for 30 session_active "$OTHER_SESSION" || fail "the second user's session did not become active"
wait_for 15 bash -c "journalctl -u kbconf-helper --since '$since' --no-pager | grep -q 'client let go (pid $KBCONF_PID)'" ||
    fail "the seat user's kbconf was not let go when its session stopped being active"
wait_for 15 none_grabbed || fail "the keyboard stays grabbed for the inactive session's kbconf"
kbconf_alive || fail "the seat user's kbconf ended when its session stopped being active"

mkdir -p "/home/$OTHER/.config/kbconf"
cp "$K/guest/record.xml" "/home/$OTHER/.config/kbconf/record.xml"
chown -R "$OTHER:$OTHER" "/home/$OTHER/.config"
logf=$OUT/kbconf-$SCENARIO-other.log
touch "$logf" && chmod 666 "$logf"
as_other_session "$KBCONF_ENV nohup kbconf -hid >>$logf 2>&1 & echo \$! >$RUN/kbconf-other.pid" >/dev/null ||
    fail "kbconf did not start in the second user's session"
other_pid=$(cat "$RUN/kbconf-other.pid")
wait_for 60 serving "$other_pid" || fail "the second user's kbconf was not served in the active session: $(served)"
wait_for 60 all_grabbed || fail "the second user's kbconf did not get the keyboard"
typed_b other || fail "the assigned key did not work for the second user's kbconf"

# Back to tty1: the seat user's kbconf, still running, is served again.
loginctl activate "$seat_session" || fail "loginctl could not activate the seat user's session"
wait_for 30 session_active "$seat_session" || fail "the seat user's session did not become active again"
wait_for 30 serving "$KBCONF_PID" || fail "the seat user's kbconf was not served again: $(served)"
wait_for 60 all_grabbed || fail "the seat user's kbconf did not get the keyboard back"
typed_b after || fail "the assigned key did not work after the seat user's session came back"
kill "$other_pid" 2>/dev/null
other_session_stop
kbconf_stop
usb_stop
