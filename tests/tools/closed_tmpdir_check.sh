#!/usr/bin/env bash
# The tests that act as other users, run with TMPDIR below a folder closed to
# others (a home folder of mode 0700, say): where those users cannot reach
# the test folders, each test skips and says why; none fails.
# Arguments: the shared-folder test program.
set -euo pipefail
program="${1:?usage: closed_tmpdir_check.sh SHARED_FOLDER_TESTS}"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: acting as other users needs root"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/closed"
# One test of each kind of check: the second user's, both other users', and
# the ones that make their own.
filter="SharedFolderTest.AnSwdOfAnotherUserInAStickyFolderStopsTheBuildBeforeAnythingIsReplaced"
filter+=":Table/OneTurnTable.*/two_users:Table/LockTable.*:Table/MidPathTable.*"
filter+=":ScriptBuildTest.AnotherUsersLinkNamedKinetorLogIsNeverWrittenThrough"
filter+=":ScriptBuildTest.AFolderNamedByItsDescriptorIsWrittenThroughIt"
status=0
TMPDIR="$scratch/closed" "$program" --gtest_filter="$filter" >"$scratch/out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$scratch/out"
  echo "FAILED: tests acting as other users failed under a TMPDIR closed to them (exit $status)"
  exit 1
fi
if ! grep -q "cannot reach the test folder" "$scratch/out" && grep -q "a folder above it is closed to others" "$scratch/out"; then
  # The checkout itself is out of their reach: no test gets as far as the folder.
  echo "SKIPPED: users 65534 and 65533 cannot reach the test programs (a folder above the checkout is closed to others)"
  exit 77
fi
if ! grep -q "cannot reach the test folder" "$scratch/out"; then
  cat "$scratch/out"
  echo "FAILED: no test said that the other users cannot reach the test folder"
  exit 1
fi
echo "tests acting as other users skip with the reason under a TMPDIR closed to them"
