#!/usr/bin/env bash
# scripts/deps against stand-in dpkg-query, apt-get, sudo and id that behave as
# on a machine where some packages, or none, are installed.
set -uo pipefail
DEPS=$(cd "$(dirname "$0")/.." && pwd)/deps
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

# The packages scripts/deps asks for, from its own list.
list_of() { sed -n "/^$1=(/,/^)/p" "$DEPS" | sed "s/#.*//; s/$1=(//; s/)//" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u; }
mapfile -t ALL < <(list_of PACKAGES)
# And what --tests adds: the 32-bit build's, named with their architecture.
mapfile -t I386 < <(list_of I386_PACKAGES)

# Stand-ins. The state folder holds: installed (one name a line), uid,
# install_fails, install_noop (apt-get says yes but installs nothing).
BIN=$WORK/bin
mkdir -p "$BIN"
cat >"$BIN/dpkg-query" <<'SH'
#!/usr/bin/env bash
# As dpkg-query -W -f='${Package} ${db:Status-Status}\n': unknown names go to
# stderr and make the exit status 1. The state names foreign packages as
# name:arch; as with dpkg, ${Package} alone prints them without it.
with_arch=0
[[ $2 == *'${Architecture}'* ]] && with_arch=1
shift 2
declare -A state
if [[ -e $STATE/config_files ]]; then
  while read -r p; do [[ -n $p ]] && state[$p]=config-files; done <"$STATE/config_files"
fi
while read -r p; do [[ -n $p ]] && state[$p]=installed; done <"$STATE/installed"
status=0
for p in "$@"; do
  if [[ -n ${state[$p]:-} ]]; then
    if ((with_arch)); then
      [[ $p == *:* ]] && echo "$p ${state[$p]}" || echo "$p:amd64 ${state[$p]}"
    else
      echo "${p%%:*} ${state[$p]}"
    fi
  else echo "dpkg-query: no packages found matching $p" >&2; status=1; fi
done
exit $status
SH
cat >"$BIN/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get uid=$(id -u) front=${DEBIAN_FRONTEND:-} $*" >>"$STATE/calls"
args=()
for a in "$@"; do [[ $a == -* || $a == DPkg::* ]] || args+=("$a"); done
case ${args[0]} in
  update) mkdir -p "$QV_APT_LISTS" && touch "$QV_APT_LISTS/deb.debian.org_dists_bookworm_main_binary-amd64_Packages"; exit 0 ;;
  install)
    [[ -e $STATE/install_fails ]] && { echo "E: Unable to locate package ${args[1]}" >&2; exit 100; }
    [[ -e $STATE/install_noop ]] || printf '%s\n' "${args[@]:1}" >>"$STATE/installed"
    exit 0 ;;
esac
exit 2
SH
cat >"$BIN/dpkg" <<'SH'
#!/usr/bin/env bash
case $1 in
  --print-foreign-architectures) cat "$STATE/foreign_archs" 2>/dev/null ;;
  --add-architecture) echo "dpkg uid=$(id -u) $*" >>"$STATE/calls"; echo "$2" >>"$STATE/foreign_archs" ;;
  *) exit 2 ;;
esac
SH
cat >"$BIN/sudo" <<'SH'
#!/usr/bin/env bash
echo "sudo $1" >>"$STATE/calls"
env ID_U=0 "$@"
SH
cat >"$BIN/id" <<'SH'
#!/usr/bin/env bash
[[ $1 == -u ]] && { echo "${ID_U:-$(cat "$STATE/uid")}"; exit 0; }
exec /usr/bin/id "$@"
SH
chmod +x "$BIN"/*

# prepare <name> <uid> <installed count> <lists: none|fresh|stale> [flags...]
# then go [PATH]: sets out and rc for the checks.
prepare() {
  local name=$1 uid=$2 have=$3 lists=$4
  shift 4
  CASE=$name STATE=$WORK/$name
  mkdir -p "$STATE"
  printf '%s\n' "${ALL[@]:0:$have}" >"$STATE/installed"
  echo "$uid" >"$STATE/uid"
  : >"$STATE/calls"
  for f in "$@"; do touch "$STATE/$f"; done
  export STATE QV_APT_LISTS=$STATE/lists
  case $lists in
    fresh) mkdir -p "$QV_APT_LISTS" && touch "$QV_APT_LISTS/x_Packages" ;;
    stale) mkdir -p "$QV_APT_LISTS" && touch -d '3 days ago' "$QV_APT_LISTS/x_Packages" ;;
  esac
}
go() {  # go [PATH [arguments...]]
  local path=${1:-$BIN:$PATH}
  shift $(($# ? 1 : 0))
  out=$(PATH=$path "$DEPS" "$@" 2>&1)
  rc=$?
}
check() {  # check <description> <command...>
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL [$CASE] $what"
    echo "  output: $out"
    sed 's/^/  call: /' "$STATE/calls"
    failures=$((failures + 1))
  fi
}
calls() { grep -c "$1" "$STATE/calls"; }
install_line() { grep ' install ' "$STATE/calls" | tail -n1; }
asks_for() {  # every named package is on the last install line, and nothing else
  local line want got
  line=$(install_line)
  want=$(printf '%s\n' "$@" | sort -u)
  got=$(echo "${line#* --no-install-recommends }" | tr ' ' '\n' | sed '/^$/d' | sort -u)
  [[ $want == "$got" ]]
}

# A fresh machine as root: nothing known, no lists. Lists first, then all of it.
prepare fresh 0 0 none
go
check "exits 0" test $rc -eq 0
check "updates once, before the install" test "$(sed -n 1p "$STATE/calls" | grep -c ' update')" -eq 1
check "asks for every package" asks_for "${ALL[@]}"
check "no sudo as root" test "$(calls '^sudo')" -eq 0
check "noninteractive" test "$(calls 'front=noninteractive')" -eq 2
check "names what it installs" grep -q "installing ${#ALL[@]} packages: ${ALL[0]} " <<<"$out"

# Some installed, fresh lists, not root: only the missing ones, through sudo, no update.
prepare partly 1000 10 fresh
printf '%s\n' "${ALL[10]}" >"$STATE/config_files"   # removed but not purged
go
check "exits 0" test $rc -eq 0
check "asks only for the missing ones" asks_for "${ALL[@]:10}"
check "no update with fresh lists" test "$(calls ' update')" -eq 0
check "apt-get runs through sudo" test "$(calls '^sudo env')" -eq 1
check "apt-get runs as root" test "$(calls 'apt-get uid=0')" -eq 1

# Stale lists are fetched again.
prepare stale 0 20 stale
go
check "exits 0" test $rc -eq 0
check "updates stale lists" test "$(calls ' update')" -eq 1

# Everything there: silent, no apt-get at all.
prepare complete 1000 ${#ALL[@]} none
go
check "exits 0" test $rc -eq 0
check "prints nothing" test -z "$out"
check "calls nothing" test ! -s "$STATE/calls"

# The install fails: non-zero, a message naming the packages, one retry after an update.
prepare fails 0 5 fresh install_fails
go
check "exits non-zero" test $rc -ne 0
check "says the install failed" grep -q "apt-get install failed (exit 100) for: ${ALL[5]} " <<<"$out"
check "updates and tries once more" test "$(calls ' update')" -eq 1 -a "$(calls ' install ')" -eq 2

# apt-get succeeds but dpkg lists nothing (as for names other packages provide):
# its success stands, and what dpkg misses is named.
prepare noop 0 0 fresh install_noop
go
check "exits 0" test $rc -eq 0
check "names what dpkg does not list" grep -q "dpkg does not list: ${ALL[0]} " <<<"$out"

# Not root and no sudo: a clear message, no apt-get. The path holds only the
# stand-ins without sudo and the plain tools the script uses.
NOSUDO=$WORK/nosudo-bin
mkdir -p "$NOSUDO"
cp "$BIN/dpkg-query" "$BIN/apt-get" "$BIN/id" "$NOSUDO"
for t in bash env awk sort comm find grep sed cat mkdir touch tr; do ln -s "$(command -v $t)" "$NOSUDO/$t"; done
prepare nosudo 1000 0 fresh
go "$NOSUDO"
check "exits non-zero" test $rc -ne 0
check "says sudo is missing" grep -q "not root and sudo is not installed" <<<"$out"
check "calls nothing" test ! -s "$STATE/calls"

# The tests' 32-bit build on a machine without i386, as a user: the
# architecture is added through sudo, the lists are fetched again although
# fresh (they know no i386 package yet), and only the i386 packages are asked for.
prepare i386 1000 ${#ALL[@]} fresh
go "" --tests
check "exits 0" test $rc -eq 0
check "adds i386 as root" test "$(calls '^dpkg uid=0 --add-architecture i386$')" -eq 1
check "updates after adding it" test "$(sed -n '/add-architecture/,$p' "$STATE/calls" | grep -c ' update')" -eq 1
check "asks for the i386 packages only" asks_for "${I386[@]}"

# The same machine for scripts/run: no architecture is added, nothing is asked for.
prepare user 1000 ${#ALL[@]} fresh
go
check "exits 0" test $rc -eq 0
check "calls nothing" test ! -s "$STATE/calls"

# i386 there and some of its packages installed: those are known by name:arch,
# the rest asked for, no update with fresh lists.
prepare i386-partly 0 ${#ALL[@]} fresh
echo i386 >"$STATE/foreign_archs"
printf '%s\n' "${I386[@]:0:5}" >>"$STATE/installed"
go "" --tests
check "exits 0" test $rc -eq 0
check "adds no architecture" test "$(calls 'add-architecture')" -eq 0
check "no update with fresh lists" test "$(calls ' update')" -eq 0
check "asks for the missing i386 packages" asks_for "${I386[@]:5}"

# Everything there with --tests: silent.
prepare i386-complete 1000 ${#ALL[@]} none
echo i386 >"$STATE/foreign_archs"
printf '%s\n' "${I386[@]}" >>"$STATE/installed"
go "" --tests
check "exits 0" test $rc -eq 0
check "calls nothing" test ! -s "$STATE/calls" -a -z "$out"

# An unknown argument is refused before anything is done.
prepare usage 0 0 none
go "" --test
check "exits 2" test $rc -eq 2
check "calls nothing" test ! -s "$STATE/calls"

if ((failures)); then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
