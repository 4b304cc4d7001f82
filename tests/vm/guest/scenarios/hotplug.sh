# hotplug: the USB device leaves while kbconf runs: a key held at that moment
# is released on every device of ours, and kbconf ends (its window closes with
# the keyboard unless a factory reset is under way). It comes back, as the
# same model and as the other: kbconf started again reads its version, sends
# the lighting it sends at every start (the selected effect's start-up slot,
# two seconds in) exactly as on the emulator, and takes the keyboard.
source /kbvm/guest/lib.sh
KEY_A=30 KEY_B=48

# What reading the version looks like on the wire, from the emulator.
version_reports() { # model
    as_seat "mkdir -p $SEAT_HOME/v-$1 && KBCONF_SIM_LOG=$RUN/version-$1.log kbconf-cli --sim=$1 --home $SEAT_HOME/v-$1 version" >/dev/null ||
        fail "kbconf-cli version on the emulated $1 failed"
    reports "$RUN/version-$1.log" | awk '$4 ~ /^(set_feature|get_feature|output)/' | sort -u
}
# True once every line of the version exchange is in the device server's log
# after line $2.
version_read_after() { # model line
    local missing
    missing=$(comm -23 <(version_reports_cached "$1") <(tail -n +"$(($2 + 1))" "$USB_LOG" | cut -d' ' -f2- | sort -u))
    [ -z "$missing" ]
}
version_reports_cached() { cat "$RUN/version-$1.sig"; }
version_reports 7080 >"$RUN/version-7080.sig"
version_reports 7fff >"$RUN/version-7fff.sig"
[ -s "$RUN/version-7080.sig" ] || fail "the emulator saw no version exchange"

seat_config_with_record
# What kbconf itself sends to the keyboard when it starts with the seat's
# files, on the emulator: the version exchange and the start-up slot.
start_reports() { # model
    local home=$RUN/start-$1 logf=$RUN/start-$1.log pid
    rm -rf "$home" && mkdir -p "$home" && cp "$SEAT_CONFIG"/*.xml "$home/"
    KBCONF_PLATFORM=sim KBCONF_SIM_MODEL=$1 KBCONF_SIM_WINDOW=0 KBCONF_SIM_LOG=$logf KBCONF_HOME=$home \
        QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$home kbconf -hid >"$home/out.log" 2>&1 &
    pid=$!
    # The start-up slot (a set-effect report, "07 ff ff ...") is the last thing it sends.
    wait_for 60 grep -q "^[0-9]* 1a2c:.* 07 ff ff " "$logf" ||
        fail "kbconf on the emulated $1 sent no start-up slot"
    kill "$pid"
    wait "$pid" 2>/dev/null
    cp "$logf" "$OUT/hotplug-start-$1.log"
    reports "$logf" | awk '$1 ~ /^1a2c:/ && $4 ~ /^(set_feature|output)/' | sort -u
}
# True once every report of kbconf's start is in the device server's log
# after line $2.
start_sent_after() { # model line
    local missing
    missing=$(comm -23 "$RUN/start-$1.sig" <(tail -n +"$(($2 + 1))" "$USB_LOG" | cut -d' ' -f2- | sort -u))
    [ -z "$missing" ]
}
start_reports 7080 >"$RUN/start-7080.sig"
start_reports 7fff >"$RUN/start-7fff.sig"
grep -q "set_feature 07 ff ff" "$RUN/start-7080.sig" || fail "the emulator's 1a2c:7080 saw no start-up slot"

usb_start 7080
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
wait_for 30 version_read_after 7080 0 || fail "kbconf did not read the version of 1a2c:7080 at start"
wait_for 30 start_sent_after 7080 0 || fail "kbconf's start-up lighting on 1a2c:7080 differs from the emulator's: $(comm -23 "$RUN/start-7080.sig" <(reports "$USB_LOG" | sort -u) | head -n 1)"

vk=$(vk_node)
# shellcheck disable=SC2086
watch_start all $vk $(copy_nodes)
press 7:04
press 7:1e
wait_for 10 grep -q "^[0-9]* 0 $KEY_B 1$" "$RUN/all.events" || fail "the assigned key 1 -> B was not typed"
wait_for 10 grep -q "^[0-9]* [1-9][0-9]* $KEY_A 1$" "$RUN/all.events" || fail "A did not pass through"
mark=$(wc -l <"$USB_LOG")
simctl unplug >/dev/null || fail "the device server did not unplug"
wait_for 30 no_keyboard || fail "the keyboard's nodes stay after the device left"
wait_for 10 grep -q "^[0-9]* 0 $KEY_B 0$" "$RUN/all.events" ||
    fail "B, typed for the held key 1, was not released on the virtual keyboard when the device left"
grep -q "^[0-9]* [1-9][0-9]* $KEY_A 0$" "$RUN/all.events" ||
    fail "A, held at the detach, was not released on the pass-through copy before it went"
held=$(held_on_ours)
[ -z "$held" ] || fail "keys stay down after the device left: $held"
kill "$WATCH_all" 2>/dev/null
watch_end all
# Without a factory reset under way, the keyboard's removal closes the window,
# and with it the program.
wait_for 30 bash -c "! kill -0 $KBCONF_PID" || fail "kbconf still runs after its keyboard left"
KBCONF_PID=

# Back again (the keys that were down go up), and kbconf started anew.
simctl plug 7080 >/dev/null || fail "the device server did not plug 7080 again"
wait_for 60 has_nodes 7080 || fail "the keyboard did not come back"
simctl release 7:04 >/dev/null 2>&1
simctl release 7:1e >/dev/null 2>&1
mark=$(wc -l <"$USB_LOG")
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not take the keyboard after it came back"
wait_for 60 version_read_after 7080 "$mark" || fail "kbconf did not read the version when the keyboard came back"
wait_for 30 start_sent_after 7080 "$mark" || fail "kbconf did not send its start-up lighting when the keyboard came back"

# Back as the other model.
mark=$(wc -l <"$USB_LOG")
simctl unplug >/dev/null || fail "the device server did not unplug"
wait_for 30 no_keyboard || fail "the keyboard's nodes stay after the device left"
wait_for 30 bash -c "! kill -0 $KBCONF_PID" || fail "kbconf still runs after its keyboard left"
KBCONF_PID=
simctl plug 7fff >/dev/null || fail "the device server did not plug 7fff"
wait_for 60 has_nodes 7fff || fail "1a2c:7fff did not appear"
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not take 1a2c:7fff"
wait_for 60 version_read_after 7fff "$mark" || fail "kbconf did not read the version of 1a2c:7fff"
wait_for 30 start_sent_after 7fff "$mark" || fail "kbconf's start-up lighting on 1a2c:7fff differs from the emulator's: $(comm -23 "$RUN/start-7fff.sig" <(tail -n +"$((mark + 1))" "$USB_LOG" | cut -d' ' -f2- | sort -u) | head -n 1)"
kbconf_stop
usb_stop
