# install: the package installs offline; its socket unit is enabled; the udev
# rule gives the seat user read-write on both keyboards' hidraw nodes and the
# second user nothing.
source /kbvm/guest/lib.sh
deb=$K/kbconf.deb

# Every Depends must already be in the guest: there is no network.
missing=()
IFS=',' read -r -a groups <<<"$(dpkg-deb -f "$deb" Depends)"
for group in "${groups[@]}"; do
    found=
    IFS='|' read -r -a alternatives <<<"$group"
    for alt in "${alternatives[@]}"; do
        name=$(echo "$alt" | awk '{print $1}')
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && found=1
    done
    [ -n "$found" ] || missing+=("$(echo "$group" | xargs)")
done
[ ${#missing[@]} -eq 0 ] || fail "the image lacks dependencies: ${missing[*]}"

dpkg -i "$deb" >"$OUT/dpkg.log" 2>&1 || fail "dpkg -i failed: $(grep -m 1 -i error "$OUT/dpkg.log")"
[ "$(systemctl is-enabled kbconf-helper.socket)" = enabled ] || fail "kbconf-helper.socket is not enabled"
[ "$(systemctl is-active kbconf-helper.socket)" = active ] || fail "kbconf-helper.socket is not listening"
[ -S /run/kbconf/helper.sock ] || fail "no socket at /run/kbconf/helper.sock"

for model in 7080 7fff; do
    usb_start $model
    nodes=$(hidraw_nodes $model)
    # uaccess is applied by logind's udev rules after ours: wait for udev.
    for node in $nodes; do
        wait_for 10 as_seat "exec 3<>$node" ||
            fail "the seat user cannot open $node (1a2c:$model) for reading and writing"
        if as_other "exec 3<$node" 2>/dev/null; then fail "the second user can read $node"; fi
        if as_other "exec 3>$node" 2>/dev/null; then fail "the second user can write $node"; fi
    done
    log "hidraw nodes of $model: $(echo $nodes)"
    usb_stop
done
