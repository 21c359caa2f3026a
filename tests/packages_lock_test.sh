#!/bin/bash
# The scripts' package installation waits while another apt-get or dpkg
# holds the package lock, and says so once for each lock: run against a stand-in apt-get
# whose update finds the lists locked twice and whose install waits for the
# dpkg lock, as apt-get does, before both go through.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/bash
echo "$*" >> "$FAKE_LOG"
case " $* " in
  *" update "*)
    tries=$(($(cat "$FAKE_DIR/update-tries" 2> /dev/null || echo 0) + 1))
    echo "$tries" > "$FAKE_DIR/update-tries"
    if [ "$tries" -le 2 ]; then
      echo "Reading package lists..."
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
      echo "E: Unable to lock directory /var/lib/apt/lists/"
      exit 100
    fi
    echo "Reading package lists..."
    ;;
  *" install "*)
    for _ in 1 2 3; do
      echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)..."
    done
    echo "Setting up fakepkg (1.0) ..."
    ;;
esac
exit 0
FAKE
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg" # nothing is installed
# For a run that is not root's: sudo's options passed over, the command run.
# shellcheck disable=SC2016 # the stand-in's own text
printf '#!/bin/sh\nwhile [ "${1#-}" != "$1" ]; do shift; done\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*
export FAKE_LOG=$work/calls FAKE_DIR=$work PATH="$work/bin:$PATH" EMULOAD_APT_LOCK_RETRY=0
out=$(source "$source_dir/scripts/packages.sh" && ensure_packages fakepkg < /dev/null 2>&1)
fail() {
  echo "FAIL: $*"
  echo "--- output:"; echo "$out"; echo "--- apt-get calls:"; cat "$work/calls"
  exit 1
}
# Once for the lists' lock of the update, once for the dpkg lock of the install.
[ "$(grep -c 'waiting for the package lock' <<< "$out")" = 2 ] || fail "each wait is not said exactly once"
for lock in /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend; do
  grep -q -x "emuload: waiting for the package lock, which another apt-get or dpkg holds (up to 900 s): $lock. It is held by process 4242 (apt-get)" <<< "$out" ||
    fail "the wait does not name $lock and who holds it"
done
grep -q 'Could not get lock\|Waiting for cache lock' <<< "$out" && fail "apt-get's own lock lines are shown"
grep -q 'Setting up fakepkg' <<< "$out" || fail "the installation's output is not shown"
[ "$(grep -c 'update -q$' "$work/calls")" = 3 ] || fail "the update is not tried again until the lists are free"
[ "$(grep -c -- '-o DPkg::Lock::Timeout=900 update -q' "$work/calls")" = 3 ] || fail "the update does not ask apt-get to wait"
grep -q -- '-o DPkg::Lock::Timeout=900 install -y --no-install-recommends fakepkg$' "$work/calls" ||
  fail "the install does not ask apt-get to wait for the dpkg lock"
echo "package lock: waited for the lists' lock (update tried 3 times) and the dpkg lock, said so once each"
