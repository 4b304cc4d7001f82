# figures: key delays through kbconf beside the bare keyboard, in this guest
# and this run. Each delay runs from telling the device server about a key to
# reading its event: on the keyboard's own event node with kbconf not running
# (bare), on the pass-through copy, and on the virtual keyboard for an
# assigned key. Printed, not judged.
source /kbvm/guest/lib.sh
KEY_B=48
n=${KBVM_LATENCY_COUNT:-200}
seat_config_with_record
usb_start 7080

measure() { # name key [--expect CODE] nodes...
    local name=$1 key=$2
    shift 2
    local r
    r=$(kbconf-vmprobe latency --control "$CTL" --key "$key" --count "$n" "$@") || fail "$name: key events were lost"
    read -r count p50 p99 <<<"$r"
    figure "${name}_p50_us" "$p50"
    figure "${name}_p99_us" "$p99"
    eval "${name}_p50=$p50 ${name}_p99=$p99"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# shellcheck disable=SC2046
measure bare_key 7:04 $(real_nodes)
# shellcheck disable=SC2046
measure bare_assigned_key 7:1e $(real_nodes)
kbconf_start
wait_for 60 all_grabbed || fail "kbconf did not get the keyboard through the helper"
# shellcheck disable=SC2046
measure passthrough 7:04 $(copy_nodes)
measure assigned 7:1e --expect $KEY_B "$(vk_node)"
figure passthrough_p50_ratio "$(ratio "$passthrough_p50" "$bare_key_p50")"
figure passthrough_p99_ratio "$(ratio "$passthrough_p99" "$bare_key_p99")"
figure assigned_p50_ratio "$(ratio "$assigned_p50" "$bare_assigned_key_p50")"
figure assigned_p99_ratio "$(ratio "$assigned_p99" "$bare_assigned_key_p99")"
kbconf_stop
usb_stop
