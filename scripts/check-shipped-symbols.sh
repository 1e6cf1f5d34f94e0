#!/usr/bin/env bash
# Fails when a binary that ships holds a symbol of the test support: the
# recording wrapper, the virtual clock, the fake, emulated and hostile boxes
# (with the hostile session), the forwarding access library, the process and
# temporary-folder helpers, the headless backend.
# A binary without a symbol table fails too, since it could hide them: a
# symbol it must hold (the program's kelvo::RunProgram by default) has to be
# there to be seen.
#   scripts/check-shipped-symbols.sh NM BINARY [SYMBOL]
set -euo pipefail
nm_tool=${1:?usage: $0 NM BINARY [SYMBOL]}
binary=${2:?usage: $0 NM BINARY [SYMBOL]}
expected=${3:-kelvo::RunProgram}

symbols=$("$nm_tool" -C "$binary" 2>/dev/null || true)
if ! grep -qF "$expected" <<<"$symbols"; then
  echo "$binary: no symbol table to check ($expected not found)" >&2
  exit 1
fi
test_support='RecordingSimpleIo|VirtualClock|FakeBox|ForwardingSimpleIo|Emulated(Mcp2200|HidBus|Box)|Hostile(HidBus|Script|Event|SessionReport)|RunHostileSession|RunProcess|ProcessResult|TempFolder|(Write)?FileBytes|HeadlessBackend|toolkit::headless::'
if found=$(grep -E "$test_support" <<<"$symbols"); then
  echo "$binary holds test support:" >&2
  head -20 <<<"$found" >&2
  exit 1
fi
echo "$binary: $(wc -l <<<"$symbols") symbols, none of the test support"
