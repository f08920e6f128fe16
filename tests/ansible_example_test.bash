#!/usr/bin/env bash
# The example playbook run by Ansible against scratch game directories: a check-mode run
# reports changed for exactly the directories that differ and writes nothing; the real
# run changes exactly those; a second run changes nothing and leaves every file's inode
# and modification time; a directory whose file another process holds locked is waited
# for. Exit status 77 (skipped) where ansible-playbook is missing.
#
#   tests/ansible_example_test.bash KELPOCFG PLAYBOOK
set -uo pipefail
command -v ansible-playbook >/dev/null || {
  echo "skipped: no ansible-playbook (the ansible-core package)"
  exit 77
}
kelpocfg=$1
playbook=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Ansible keeps its own files under the scratch directory, not in the caller's home.
export ANSIBLE_HOME=$scratch/ansible ANSIBLE_LOCAL_TEMP=$scratch/ansible/tmp \
  ANSIBLE_REMOTE_TEMP=$scratch/ansible/tmp ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 \
  ANSIBLE_PYTHON_INTERPRETER=auto_silent ANSIBLE_RETRY_FILES_ENABLED=0
nodes=$scratch/nodes
mkdir -p "$nodes"/{same,differs,reordered,fresh}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A vars file listing the directories given, each with its own settings when given as
# DIR:TURNS.
vars() {
  local file=$scratch/vars-$RANDOM.yml entry
  {
    echo "kelpocfg: $kelpocfg"
    echo "kelpo_directories:"
    for entry in "$@"; do
      echo "  - path: $nodes/${entry%%:*}"
      [[ $entry == *:* ]] && printf '    settings:\n      turns: "%s"\n' "${entry#*:}"
    done
  } >"$file"
  echo "$file"
}

# Runs the playbook; its output in $output, the directories it reported changed (their
# names, sorted, one line) in $changed.
play() {
  output=$(ansible-playbook -i localhost, -c local "$playbook" "$@" 2>&1)
  local status=$?
  changed=$(sed -n 's|^changed: \[localhost\] => (item=.*/\(.*\))$|\1|p' <<<"$output" | sort |
    tr '\n' ' ')
  changed=${changed% }
  [ $status -eq 0 ] || fail "ansible-playbook $* ended $status: $output"
}

# Every file under the nodes: name, inode, modification time, bytes.
snapshot() {
  find "$nodes" -type f -printf '%P %i %T@ ' -exec md5sum {} \; | sort
}

all=(same differs reordered fresh)
# The starting state: "same" as the playbook leaves it, "differs" with other turns,
# "reordered" with the list in another order, "fresh" empty.
play -e @"$(vars same differs reordered)"
"$kelpocfg" -C "$nodes/differs" --set turns=7 || fail "setting up differs"
"$kelpocfg" -C "$nodes/reordered" --set lockout-list=TWIT,NEWUSER || fail "setting up reordered"
everyone=$(vars "${all[@]}")

before=$(snapshot)
play -e @"$everyone" --check
[ "$changed" = "differs fresh reordered" ] || fail "check mode reported changed: '$changed'"
[ "$(snapshot)" = "$before" ] || fail "check mode wrote"
[ -z "$(ls -A "$nodes/fresh")" ] || fail "check mode created files in fresh"

play -e @"$everyone"
[ "$changed" = "differs fresh reordered" ] || fail "the first run reported changed: '$changed'"
shown=$("$kelpocfg" -C "$nodes/same" --show)
for node in differs reordered fresh; do
  [ "$("$kelpocfg" -C "$nodes/$node" --show)" = "$shown" ] || fail "$node is not as same is"
done

after=$(snapshot)
play -e @"$everyone"
[ -z "$changed" ] || fail "the second run reported changed: '$changed'"
grep -q 'changed=0 ' <<<"$output" || fail "the second run's recap: $output"
[ "$(snapshot)" = "$after" ] || fail "the second run touched a file"

# Another process holds a write lock on same/KELPO.CFG until it sees kelpocfg running
# there, looks that the file is still as it was, and lets go: the run waits, then saves.
held=$scratch/held
python3 - "$nodes/same/KELPO.CFG" "$nodes/same" "$held" <<'PYTHON' &
import fcntl, os, sys, time
path, directory, report = sys.argv[1:]
with open(path, "r+b") as held:
    fcntl.lockf(held, fcntl.LOCK_EX)
    open(report + ".taken", "w").close()
    # Read through the locked descriptor: closing any other would let go of the lock.
    before = held.read()
    deadline = time.time() + 60
    seen = False
    while not seen and time.time() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                words = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            except OSError:
                continue
            if directory.encode() in words and any(w.endswith(b"kelpocfg") for w in words):
                seen = True
        time.sleep(0.05)
    time.sleep(0.3)
    held.seek(0)
    waited = seen and held.read() == before
    open(report, "w").write("waited" if waited else f"not waited: seen {seen}")
PYTHON
holder=$!
while [ ! -e "$held.taken" ]; do sleep 0.05; done
play -e @"$(vars same:6)"
wait $holder
[ "$(cat "$held" 2>/dev/null)" = waited ] || fail "the run did not wait for the lock: $(cat "$held")"
[ "$changed" = same ] || fail "the run behind the lock reported changed: '$changed'"
[ "$("$kelpocfg" -C "$nodes/same" --get=turns)" = 6 ] || fail "the run behind the lock did not save"

[ $failures -eq 0 ] && echo "ansible example: all checks hold"
[ $failures -eq 0 ]
