#!/bin/sh
# Checks a linked program for what its entry (win/ProgramEntry.cpp) and its
# stack guard (win/StackGuard.cpp) rely on. Run after each link of a program
# that starts there (tov_program, win/CMakeLists.txt), from its code, its
# import table and its link map. On a failure it says what is wrong and
# removes the program, so that the next build links and checks it again.
#   check-program.sh OBJDUMP PROGRAM MAP
OBJDUMP=$1
PROGRAM=$2
MAP=$3
failed=0
fail() {
  echo "$PROGRAM: $*" >&2
  failed=1
}

[ -s "$MAP" ] || fail "no link map at $MAP"
code=$("$OBJDUMP" -d --no-show-raw-insn "$PROGRAM") || fail "$OBJDUMP cannot read the program"
imports=$("$OBJDUMP" -p "$PROGRAM") || fail "$OBJDUMP cannot read the program's headers"

# The code assumes 4-byte stack frames (-mpreferred-stack-boundary=2), as
# Windows enters a program, its window procedures and its threads so. SSE
# code keeps 16-byte-aligned data on the stack, so none may be linked: no
# instruction names an SSE register.
sse=$(printf '%s\n' "$code" | grep -m 3 -E '%[xyz]mm[0-9]')
[ -z "$sse" ] || fail "SSE code, which needs 16-byte stack frames that this program does not keep:
$sse"

# The constructor list, as the linker's script lays it out between
# __CTOR_LIST__ and its closing 0: one line per object's part, "SECTION
# OBJECT", in list order (a section name too long for its column puts the
# rest of the entry on the next line).
ctors=$(awk '
  /__CTOR_LIST__ = \./ { on = 1; next }
  !on { next }
  /LONG 0x0$/ { exit }
  /^ \.ctors/ { name = $1; if (NF >= 4) { if ($3 != "0x0") print name, $4 } else pending = 1; next }
  pending { pending = 0; if ($2 != "0x0") print name, $3 }
' "$MAP")
# The entry runs the list from its end: the guard's seeding must be the last
# entry, and alone at its priority (its section name), so that no link or
# link-time-optimisation order can put another constructor before it.
last=$(printf '%s\n' "$ctors" | tail -n 1)
case $last in
  *StackGuard.cpp.obj*)
    same=$(printf '%s\n' "$ctors" | awk -v s="${last%% *}" '$1 == s' | wc -l)
    [ "$same" -eq 1 ] ||
      fail "another constructor shares the stack guard's seeding priority (${last%% *}):
$ctors"
    ;;
  *) fail "the stack guard's seeding is not the first constructor to run (the list's last entry):
$ctors" ;;
esac

# The entry runs no destructor functions (.dtors) and no TLS callbacks
# (which thread_local variables need), and only the destructors registered
# through its own atexit.
dtors=$(awk '
  /__DTOR_LIST__ = \./ { on = 1; next }
  !on { next }
  /LONG 0x0$/ { exit }
  /^ \.dtors/ { print }
' "$MAP")
[ -z "$dtors" ] || fail "destructor functions, which the programs' entry never runs:
$dtors"
grep -q 'emutls' "$MAP" && fail "thread_local variables, which the programs' entry does not serve"
grep -q 'cxa_atexit' "$MAP" &&
  fail "a static destructor registered through __cxa_atexit, which the programs' entry never runs"
# Functions of msvcrt.dll that end the process without running the entry's
# destructors (exit, _cexit) or that register with msvcrt's own list, which
# nothing runs (atexit, _onexit, __dllonexit).
exits=$(printf '%s\n' "$imports" | awk '
  /DLL Name:/ { msvcrt = tolower($3) == "msvcrt.dll"; next }
  msvcrt && NF >= 3 && $1 ~ /^[0-9a-f]+$/ &&
    ($3 == "exit" || $3 == "_cexit" || $3 == "atexit" ||
     $3 == "_onexit" || $3 == "__dllonexit") { print $3 }
')
[ -z "$exits" ] || fail "imports from msvcrt.dll that skip the static destructors or are skipped by them:" $exits

if [ "$failed" -ne 0 ]; then
  rm -f "$PROGRAM"
  exit 1
fi
