# recording: the key-assignment dialog (kbconf-vmrecord, on the linux
# platform, as the seat user) records a macro in real-time mode from keys the
# USB keyboard sends at known gaps; every key event is recorded. Figures: how
# far the recorded delays are from the gaps, beside the same gaps as they
# arrive on the keyboard's own event node.
source /kbvm/guest/lib.sh
usb_start 7080
# The dialog's process (the seat user's) drives the keyboard itself.
chmod 666 "$CTL"
# The boot keyboard's node (interface 0) carries the letters.
node=
for n in $(real_nodes); do
    case "$(readlink -f "/sys/class/input/${n##*/}")" in *:1.0/*) node=$n ;; esac
done
[ -n "$node" ] || fail "no event node of the keyboard's first interface"
bare=$(kbconf-vmrecord --bare "$node" "$CTL" 120) ||
    fail "the bare keyboard lost key events of the script: $bare"
read -r _ p50 p99 max <<<"$bare"
figure bare_gap_err_p50_ms "$p50"
figure bare_gap_err_p99_ms "$p99"
got=$(as_seat "kbconf-vmrecord /usr/share/kbconf/uires $CTL 120")
status=$?
echo "$got" >"$OUT/recording.out"
read -r _ p50 p99 max <<<"$(echo "$got" | tail -n 1)"
[ $status -eq 0 ] || fail "the dialog did not record every key event: $(echo "$got" | grep -m 1 kbconf-vmrecord)"
figure recording_err_p50_ms "$p50"
figure recording_err_p99_ms "$p99"
figure recording_err_max_ms "$max"
usb_stop
