#!/usr/bin/env bash
# Runs a scripted test with TMPDIR naming a scratch folder of its own under
# the TMPDIR it was given, as the test programs' main does, so nothing it
# starts uses the user's own $TMPDIR/kinetor-UID. The exit status is the
# command's; the scratch goes afterwards.
# Usage: own_tmpdir.sh COMMAND [ARG...]
set -uo pipefail
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kinetor-tests-XXXXXX")" || { echo "own_tmpdir.sh: cannot make a scratch folder" >&2; exit 1; }
chmod 1777 "$scratch"
status=0
TMPDIR="$scratch" "$@" || status=$?
chmod -R u+rwx "$scratch" 2>/dev/null
rm -rf "$scratch"
exit "$status"
