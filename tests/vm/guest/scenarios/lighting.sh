# lighting: as the seat user, without root, kbconf-cli reads the version, sets
# an effect and a side light and resets the keyboard on the linux platform; the
# device server receives exactly the reports the emulator receives from the
# same commands (feature reports on 7080, 64-byte frames on 7fff).
source /kbvm/guest/lib.sh
commands="version effect 3 --speed 2 --brightness 4 side 5 --level 7 status reset"
for model in 7080 7fff; do
    usb_start $model
    # What the kernel sent while it set the device up (the LED report) is not ours.
    mark=$(wc -l <"$USB_LOG")
    as_seat "mkdir -p $SEAT_HOME/cli-$model $SEAT_HOME/sim-$model && kbconf-cli --home $SEAT_HOME/cli-$model $commands" >"$OUT/lighting-$model.out" 2>&1 ||
        fail "kbconf-cli on 1a2c:$model: $(tail -n 1 "$OUT/lighting-$model.out")"
    as_seat "KBCONF_SIM_LOG=$RUN/sim-$model.log kbconf-cli --sim=$model --home $SEAT_HOME/sim-$model $commands" \
        >"$OUT/lighting-sim-$model.out" 2>&1 || fail "kbconf-cli on the emulated 1a2c:$model failed"
    diff "$OUT/lighting-sim-$model.out" "$OUT/lighting-$model.out" >"$OUT/lighting-$model.diff" ||
        fail "kbconf-cli says other things on 1a2c:$model than on the emulator: $(grep -m 1 '^[<>]' "$OUT/lighting-$model.diff")"
    usb_stop
    # What the keyboard received, without times, from both.
    pick() { reports "$1" | awk '$4 ~ /^(set_feature|get_feature|output)/'; }
    pick "$RUN/sim-$model.log" >"$OUT/lighting-sim-$model.reports"
    tail -n +"$((mark + 1))" "$USB_LOG" >"$RUN/usb-$model.cli.log"
    pick "$RUN/usb-$model.cli.log" >"$OUT/lighting-usb-$model.reports"
    [ -s "$OUT/lighting-sim-$model.reports" ] || fail "the emulator received nothing from kbconf-cli on $model"
    diff "$OUT/lighting-sim-$model.reports" "$OUT/lighting-usb-$model.reports" >"$OUT/lighting-reports-$model.diff" ||
        fail "1a2c:$model received other reports than the emulator: $(grep -m 1 '^[<>]' "$OUT/lighting-reports-$model.diff")"
done
