# Shared by the guest's runner and scenarios (sourced; bash).
K=/kbvm
BIN=$K/bin
OUT=$K/out
RUN=/run/kbvm
CTL=$RUN/usb.ctl
SEAT=kbseat
OTHER=kbother
SEAT_CALLS=0
SEAT_HOME=/home/$SEAT
SEAT_CONFIG=$SEAT_HOME/.config/kbconf
export PATH=$BIN:$PATH

log() { echo "[$(date +%T.%3N)] ${SCENARIO:-bench}: $*" >&2; }

# Ends the scenario as failed, with the reason on the result line.
fail() {
    log "FAIL: $*"
    echo "$*" >"$OUT/why.$SCENARIO"
    # What the observers saw so far, for the post-mortem.
    local f
    for f in "$RUN"/*.events; do [ -f "$f" ] && cp "$f" "$OUT/$SCENARIO-$(basename "$f")"; done
    exit 1
}

figure() { echo "$1 $2" >>"$OUT/figures"; }

# wait_for SECONDS COMMAND...: true once the command succeeds, false when it
# has not within SECONDS.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

# --- the seat user's session ------------------------------------------------

seat_ready() { [ -p "$RUN/agent" ] && loginctl show-user "$SEAT" -p State 2>/dev/null | grep -q active; }

# as_seat COMMAND: runs it in the seat user's login session and waits; its
# output goes to our standard output, its status is ours.
as_seat() { agent_call seat "$RUN/agent" "$@"; }
# as_other_session COMMAND: the same in the second user's session on tty2
# (other_session_start).
as_other_session() { agent_call other "$RUN/agent-other" "$@"; }
agent_call() { # NAME PIPE COMMAND...
    local name=$1 pipe=$2
    shift 2
    # Unique in subshells too ($(as_seat ...) counts in a copy of SEAT_CALLS).
    local id=${BASHPID}_$((++SEAT_CALLS))_$RANDOM$RANDOM end=$((SECONDS + ${SEAT_TIMEOUT:-120}))
    rm -f "$RUN/$name.$id.rc" "$RUN/$name.$id.out"
    echo "$id PATH=$BIN:\$PATH; $*" >"$pipe"
    until [ -f "$RUN/$name.$id.rc" ]; do
        if [ $SECONDS -ge $end ]; then
            log "agent $name timed out: $*"
            return 124
        fi
        sleep 0.05
    done
    cat "$RUN/$name.$id.out"
    return "$(cat "$RUN/$name.$id.rc")"
}

# The logind session of USER on TTY (e.g. tty2), if any.
session_of() { loginctl list-sessions --no-legend | awk -v u="$1" -v t="$2" '$3 == u && $5 == t { print $1 }'; }
session_active() { [ "$(loginctl show-session "$1" -p State --value 2>/dev/null)" = active ]; }
has_session() { [ -n "$(session_of "$1" "$2")" ]; }

# other_session_start: the second user logs in on tty2 by itself (a drop-in
# for getty@tty2 made now, not in the image) and runs a session agent there;
# OTHER_SESSION is its session, not active until it is activated.
other_session_start() {
    local home=/home/$OTHER
    mkfifo -m 0622 "$RUN/agent-other" && chown "$OTHER" "$RUN/agent-other"
    echo '[ "$(tty)" = /dev/tty2 ] && exec /kbvm/guest/session-agent other' >"$home/.bash_profile"
    chown "$OTHER:$OTHER" "$home/.bash_profile"
    mkdir -p /run/systemd/system/getty@tty2.service.d
    printf '[Service]\nExecStart=\nExecStart=-/sbin/agetty --autologin %s --noclear %%I $TERM\n' "$OTHER" \
        >/run/systemd/system/getty@tty2.service.d/autologin.conf
    systemctl daemon-reload
    systemctl start getty@tty2.service || fail "getty@tty2 did not start"
    wait_for 60 has_session "$OTHER" tty2 || fail "the second user got no session on tty2"
    OTHER_SESSION=$(session_of "$OTHER" tty2)
}
other_session_stop() {
    systemctl stop getty@tty2.service
    loginctl terminate-user "$OTHER" 2>/dev/null
    rm -rf /run/systemd/system/getty@tty2.service.d "$RUN/agent-other"
    systemctl daemon-reload
}

# as_other COMMAND: as the second user, who has no session at the seat.
as_other() { runuser -u "$OTHER" -- bash -c "$*"; }

# --- the USB keyboard -------------------------------------------------------

# Event nodes of the keyboard itself (not the helper's copies), the copies,
# and the helper's virtual keyboard.
input_nodes() { # real|copy
    local e real vendor
    for e in /sys/class/input/event*; do
        vendor=$(cat "$e/device/id/vendor" 2>/dev/null) || continue
        [ "$vendor" = 1a2c ] || continue
        real=$(readlink -f "$e")
        case "$1:$real" in
        real:*/devices/virtual/*) ;;
        real:*) echo "/dev/input/${e##*/}" ;;
        copy:*/devices/virtual/*) echo "/dev/input/${e##*/}" ;;
        esac
    done
}
real_nodes() { input_nodes real; }
copy_nodes() { input_nodes copy; }
named_node() {
    local e
    for e in /sys/class/input/event*; do
        [ "$(cat "$e/device/name" 2>/dev/null)" = "$1" ] && echo "/dev/input/${e##*/}"
    done
}
vk_node() { named_node "kbconf virtual keyboard"; }

hidraw_nodes() { # [product]
    local h
    for h in /sys/class/hidraw/hidraw*; do
        grep -qi "HID_ID=0003:00001A2C:0000${1:-....}" "$h/device/uevent" 2>/dev/null || continue
        echo "/dev/${h##*/}"
    done
}
hidraw_count() { hidraw_nodes "$@" | grep -c .; }

USB_PID=
USB_LOG=
# usb_start MODEL: the device server plugs the keyboard into vhci-hcd; waits
# until udev has handled its nodes.
usb_start() {
    USB_LOG=$OUT/usb-$SCENARIO-$1.log
    command -v kbconf-usbdev >/dev/null || fail "kbconf-usbdev is not in this build"
    rm -f "$CTL"
    # The device server stands for the keyboard's own chip, which a busy
    # machine does not slow down.
    chrt -f 20 kbconf-usbdev --model "$1" --control "$CTL" --log "$USB_LOG" --trace "${USB_LOG%.log}.trace" \
        >>"$OUT/usbdev.stderr" 2>&1 &
    USB_PID=$!
    echo "$USB_PID" >"$RUN/usbdev.pid"
    wait_for 60 test -S "$CTL" || fail "kbconf-usbdev made no control socket"
    wait_for 60 has_nodes "$1" || fail "the kernel made no hidraw and event nodes for 1a2c:$1"
    udevadm settle -t 30
}
has_nodes() { [ "$(hidraw_count "$1")" -gt 0 ] && [ -n "$(real_nodes)" ]; }
usb_stop() {
    [ -n "$USB_PID" ] || return 0
    kill "$USB_PID" 2>/dev/null
    wait "$USB_PID" 2>/dev/null
    USB_PID=
    wait_for 30 no_keyboard || log "the keyboard's nodes stay after the device server ended"
    udevadm settle -t 30
}
no_keyboard() { [ "$(hidraw_count)" -eq 0 ] && [ -z "$(real_nodes)" ]; }
simctl() { kbconf-simctl "$CTL" "$@"; }
press() { simctl press "$1" >/dev/null || fail "the device server refused: press $1"; }
release() { simctl release "$1" >/dev/null || fail "the device server refused: release $1"; }

# Report lines of a transfer log without their times: "<vid>:<pid> <mi> <col> <kind> <bytes>".
reports() { cut -d' ' -f2- "$1" 2>/dev/null; }

# --- kbconf -----------------------------------------------------------------

KBCONF_ENV="QT_QPA_PLATFORM=offscreen"
# kbconf_start: the program in the seat user's session, as a desktop would
# start it; its output in $OUT/kbconf-<scenario>.log.
kbconf_start() {
    local logf=$OUT/kbconf-$SCENARIO.log
    touch "$logf" && chmod 666 "$logf"
    as_seat "$KBCONF_ENV nohup kbconf -hid >>$logf 2>&1 & echo \$! >$RUN/kbconf.pid" >/dev/null ||
        fail "kbconf did not start in the seat's session"
    KBCONF_PID=$(cat "$RUN/kbconf.pid")
}
kbconf_alive() { [ -n "${KBCONF_PID:-}" ] && kill -0 "$KBCONF_PID" 2>/dev/null; }
kbconf_stop() { # [signal]
    kbconf_alive || return 0
    kill -"${1:-TERM}" "$KBCONF_PID"
    wait_for 30 bash -c "! kill -0 $KBCONF_PID" || fail "kbconf did not end on SIG${1:-TERM}"
    KBCONF_PID=
}

# Grabbed and copied: kbconf is connected to the helper and the keyboard's
# keys go through it.
all_grabbed() {
    local n
    for n in $(real_nodes); do [ "$(kbconf-vmprobe grabbed "$n")" = grabbed ] || return 1; done
    [ -n "$(real_nodes)" ] && [ -n "$(copy_nodes)" ] && [ -n "$(vk_node)" ]
}
none_grabbed() {
    local n
    for n in $(real_nodes); do [ "$(kbconf-vmprobe grabbed "$n")" = free ] || return 1; done
}

# Keys held on the helper's devices (copies and virtual keyboard): empty when
# nothing is down.
held_on_ours() {
    local nodes
    nodes=$(
        copy_nodes
        vk_node
    )
    [ -n "$nodes" ] || return 0
    # shellcheck disable=SC2086
    kbconf-vmprobe keys $nodes | awk 'NF > 1'
}

# watch_start NAME NODE...: records key events of the nodes in the background
# into $RUN/NAME.events; watch_end NAME waits for it to end (idle 1.5 s).
watch_start() {
    local name=$1
    shift
    rm -f "$RUN/$name.ready"
    # The observer stands for the desktop's input stack, which is no slower
    # than the key service: it must not be the reader that loses keys.
    chrt -f 10 kbconf-vmprobe read --idle "${WATCH_IDLE:-1500}" --ready "$RUN/$name.ready" "$@" >"$RUN/$name.events" \
        2>"$RUN/$name.stderr" &
    eval "WATCH_$name=$!"
    wait_for 10 test -f "$RUN/$name.ready" || fail "the observer could not open $*"
}
watch_end() {
    local pid
    eval "pid=\$WATCH_$1"
    wait "$pid"
    cp "$RUN/$1.events" "$OUT/$SCENARIO-$1.events"
    cp "$RUN/$1.stderr" "$OUT/$SCENARIO-$1.stderr"
}
# "code value" lines of a watch, in order.
watched() { awk '{print $3, $4}' "$RUN/$1.events"; }

# The seat user's kbconf data folder holds the bench's record.xml.
seat_config_with_record() {
    mkdir -p "$SEAT_CONFIG"
    cp "$K/guest/record.xml" "$SEAT_CONFIG/record.xml"
    chown -R "$SEAT:$SEAT" "$SEAT_HOME/.config"
}
no_held() { [ -z "$(held_on_ours)" ]; }

# --- misbehaving clients of the helper (kbconf-vmclient) ---------------------

# vmclient_start NAME ARGS...: kbconf-vmclient ARGS in the seat user's session,
# in the background, its output in $OUT/vmclient-NAME.log; waits until it is
# connected.
vmclient_start() {
    local name=$1 logf=$OUT/vmclient-$1.log
    shift
    : >"$logf" && chmod 666 "$logf"
    as_seat "nohup kbconf-vmclient $* >>$logf 2>&1 & echo \$! >$RUN/vmclient-$name.pid" >/dev/null ||
        fail "kbconf-vmclient $1 did not start in the seat's session"
    wait_for 30 grep -q connected "$logf" || fail "kbconf-vmclient $*: not let in: $(tr '\n' ' ' <"$logf")"
}
vmclient_log() { cat "$OUT/vmclient-$1.log"; }
vmclient_stop() {
    local pid
    pid=$(cat "$RUN/vmclient-$1.pid" 2>/dev/null) || return 0
    kill "$pid" 2>/dev/null
    rm -f "$RUN/vmclient-$1.pid"
}
# The helper runs, with a copy of each of the keyboard's nodes.
has_copies() { [ -n "$(copy_nodes)" ]; }
helper_with_copies() {
    systemctl start kbconf-helper.service || fail "kbconf-helper.service did not start"
    wait_for 30 has_copies || fail "the helper made no copy of the keyboard's nodes without a client"
}

# typed_b WATCH: the key 1 (assigned 1 -> B by record.xml), pressed and
# released, comes out of the virtual keyboard.
typed_b() {
    # shellcheck disable=SC2046
    watch_start "$1" $(vk_node)
    press 7:1e
    release 7:1e
    wait_for 10 grep -q " 48 0$" "$RUN/$1.events"
    local ok=$?
    kill "$(eval echo "\$WATCH_$1")" 2>/dev/null
    return $ok
}
