# recording: the assignment dialog records a macro in real-time mode from keys
# pressed on the USB keyboard at known gaps.
source /kbvm/guest/lib.sh
fail "not built yet: the bench cannot yet drive the assignment dialog of an offscreen kbconf"
