#!/usr/bin/env bash
# Checks the Windows program's hardening in the executable itself, as Windows will load it,
# rather than trusting the flags that asked for it:
#   - the PE header's DLL characteristics: DEP (NX_COMPAT), ASLR (DYNAMIC_BASE) over the whole
#     64-bit range (HIGH_ENTROPY_VA), and TERMINAL_SERVER_AWARE;
#   - base relocations, without which the loader cannot move the image and DYNAMIC_BASE means
#     nothing (older MinGW linkers dropped them from executables);
#   - the stack protector: libssp's __stack_chk_fail and __stack_chk_guard linked in, and
#     __stack_chk_fail called from the code of each of the program's own parts. The release
#     executable is stripped, so the linker's map of the same link (Velometra.map) says where
#     __stack_chk_fail and each part's code lie; the calls are read from the executable's code.
#
#   pe-hardening.sh EXE MAP
#   pe-hardening.sh --mutate EXE MAP WORK
#     checks broken copies instead (made in WORK) and requires each to be rejected for the
#     right reason, so a checker that accepts anything cannot pass.
set -euo pipefail

objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null ||
  { echo "FAIL: $objdump is not installed (binutils-mingw-w64-x86-64)"; exit 1; }

# The DLL characteristics the executable must have: bit, name as objdump and Windows' headers
# spell it, and what it gives.
characteristics=(
  "0x0020 HIGH_ENTROPY_VA ASLR over the whole 64-bit address space"
  "0x0040 DYNAMIC_BASE ASLR: the image loads at a random base"
  "0x0100 NX_COMPAT DEP: data pages are not executable"
  "0x8000 TERMINAL_SERVER_AWARE no compatibility shims on a terminal server"
)
# The program's own parts, as the map names their objects: each must call the protector. A
# library built without the flag (set on one target, not all) shows up here.
parts=(
  "entry CMakeFiles/Velometra.dir/src/Velometra.cpp.obj"
  "program libvelometra_program.a"
  "layer libvelometra_platform.a"
  "raster libvelometra_raster.a"
)

# Prints "ADDRESS PART" for every call of __stack_chk_fail in EXE, the part being one of
# parts' names or "other"; and a line "fail ADDRESS" or "guard ADDRESS" for each of libssp's
# symbols the map defines. Addresses are decimal (mawk has no hexadecimal input).
protector_calls() { # protector_calls EXE MAP
  local names
  names=$(printf '%s\n' "${parts[@]}")
  "$objdump" -d --no-show-raw-insn "$1" | awk -v names="$names" '
    function hex(s,  i, n) {
      s = tolower(s); sub(/^0x/, "", s); sub(/:$/, "", s)
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n
    }
    function part(object,  i, p) {
      for (i = 1; i <= count; i++) {
        p = object; sub(/\(.*/, "", p)
        if (p == source[i]) return label[i]
      }
      return "other"
    }
    BEGIN { count = split(names, lines, "\n")
            for (i = 1; i <= count; i++) { split(lines[i], f, " "); label[i] = f[1]; source[i] = f[2] } }
    FNR == 1 { file++ }
    # The map: input sections of code after the memory map begins (before it, the discarded
    # ones, at address 0). A long section name stands alone, its numbers on the next line.
    file == 1 && /^Linker script and memory map/ { placed = 1; next }
    file == 1 && placed {
      if ($0 ~ /^ \.text[^ ]*$/) { pending = 1; next }
      if (pending && $1 ~ /^0x/ && $2 ~ /^0x/) { start = hex($1); size = hex($2); object = $3 }
      else if ($0 ~ /^ \.text/ && $2 ~ /^0x/) { start = hex($2); size = hex($3); object = $4 }
      else {
        pending = 0
        if (NF == 2 && $1 ~ /^0x/ && $2 == "__stack_chk_fail") { fail = hex($1); printf "fail %.0f\n", fail }
        if (NF == 2 && $1 ~ /^0x/ && $2 == "__stack_chk_guard") printf "guard %.0f\n", hex($1)
        next
      }
      pending = 0
      if (size > 0) { n++; from[n] = start; to[n] = start + size; owner[n] = part(object) }
      next
    }
    file == 2 && fail && $2 == "call" && hex($3) == fail {
      at = hex($1); p = "other"
      for (i = 1; i <= n; i++) if (at >= from[i] && at < to[i]) { p = owner[i]; break }
      printf "%.0f %s\n", at, p
    }' "$2" -
}

check() {
  local exe=$1 map=$2
  local failures=0
  fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
  }
  local file
  for file in "$exe" "$map"; do
    [ -f "$file" ] || { echo "FAIL: $file not built (make windows)"; return 1; }
  done

  local headers value row bit name why
  headers=$("$objdump" -p "$exe")
  value=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$headers")
  if [ -z "$value" ]; then
    fail "no DllCharacteristics in $exe's optional header"
    value=0
  fi
  for row in "${characteristics[@]}"; do
    read -r bit name why <<<"$row"
    if (((16#$value & bit) == 0)); then
      fail "DllCharacteristics 0x$value lacks $name ($bit): $why"
    else
      echo "ok: $name ($why)"
    fi
  done
  local relocations
  relocations=$(awk '/Base Relocation Directory/ { print $4 }' <<<"$headers")
  if [ -z "$relocations" ] || ((16#$relocations == 0)); then
    fail "no base relocation table: the loader cannot move the image, whatever DYNAMIC_BASE says"
  else
    echo "ok: base relocations (0x$relocations bytes)"
  fi

  # The map must be this executable's: its entry point is a symbol the map defines there.
  local image_base entry
  image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
  entry=$(awk '$1 == "AddressOfEntryPoint" { print $2 }' <<<"$headers")
  entry=$(printf '0x%016x' $((16#$image_base + 16#$entry)))
  grep -qE "^ +$entry +[A-Za-z_]+CRTStartup$" "$map" ||
    fail "$map is not the map of $exe (no start-up code at its entry point $entry)"

  local calls
  calls=$(protector_calls "$exe" "$map")
  grep -q '^fail ' <<<"$calls" ||
    fail "__stack_chk_fail is not linked: nothing was built with the stack protector"
  grep -q '^guard ' <<<"$calls" ||
    fail "__stack_chk_guard is not linked: nothing was built with the stack protector"
  local part source sites
  for row in "${parts[@]}"; do
    read -r part source <<<"$row"
    sites=$(grep -c " $part\$" <<<"$calls" || true)
    if ((sites == 0)); then
      fail "no function of the $part ($source) calls __stack_chk_fail: built without the stack protector"
    else
      echo "ok: stack protector in the $part ($sites calls of __stack_chk_fail)"
    fi
  done

  if ((failures > 0)); then
    echo "$failures check(s) failed on $exe"
    return 1
  fi
  echo "$exe: DEP, ASLR (high entropy), terminal-server aware, stack protector in every part"
}

if [ "${1:-}" != "--mutate" ]; then
  check "$@"
  exit
fi

shift
exe=$1 map=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
failures=0

# Little-endian integers in a file, read and written a byte at a time so that the host's
# byte order does not matter.
read_le() { # read_le FILE OFFSET BYTES
  local value=0 byte shift=0
  for byte in $(od -An -tu1 -v -j "$2" -N "$3" "$1"); do
    value=$((value | byte << shift))
    shift=$((shift + 8))
  done
  echo "$value"
}
write_le() { # write_le FILE OFFSET BYTES VALUE
  local i bytes=
  for ((i = 0; i < $3; i++)); do bytes+=$(printf '\\x%02x' $((($4 >> (8 * i)) & 255))); done
  printf '%b' "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# Where the PE32+ optional header starts: after the 4-byte signature and the 20-byte file
# header, at the offset the DOS header's e_lfanew gives.
optional=$(($(read_le "$exe" 60 4) + 24))
dll_characteristics=$((optional + 70))
# The data directories start at 112 in PE32+; entry 5 is the base relocation table, and its
# size follows its address.
relocation_size=$((optional + 112 + 5 * 8 + 4))

# judge NAME REASON EXE MAP: the copy must fail for REASON.
judge() {
  local name=$1 reason=$2 output code=0
  output=$(check "$3" "$4") || code=$?
  if [ "$code" -eq 0 ]; then
    echo "$name: accepted, but it should have been rejected"
    failures=$((failures + 1))
  elif ! grep -q "FAIL: .*$reason" <<<"$output"; then
    echo "$name: rejected, but not for \"$reason\":"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "$name: rejected ($reason)"
  fi
}

# Each characteristic cleared in a copy, as a link without its flag (or a linker whose
# default changed) leaves it.
for row in "${characteristics[@]}"; do
  read -r bit name _ <<<"$row"
  cp "$exe" "$work/no-$name.exe"
  write_le "$work/no-$name.exe" "$dll_characteristics" 2 \
    $(($(read_le "$exe" "$dll_characteristics" 2) & ~bit))
  judge "no-$name" "lacks $name" "$work/no-$name.exe" "$map"
done

cp "$exe" "$work/no-relocations.exe"
write_le "$work/no-relocations.exe" "$relocation_size" 4 0
judge no-relocations "no base relocation table" "$work/no-relocations.exe" "$map"

# A link without the protector pulls in no libssp: its map defines neither symbol.
grep -vE '__stack_chk_(fail|guard)$' "$map" >"$work/no-libssp.map"
judge no-libssp "__stack_chk_fail is not linked" "$exe" "$work/no-libssp.map"

# Another link's map: every address moved on by a page.
awk '{ if (match($0, /0x[0-9a-f]+/) && RLENGTH == 18) {
         a = substr($0, RSTART + 2, 16); n = 0
         for (i = 1; i <= 16; i++) n = n * 16 + index("0123456789abcdef", substr(a, i, 1)) - 1
         if (n > 0) {
           n += 4096; b = ""
           for (i = 1; i <= 16; i++) { b = substr("0123456789abcdef", n % 16 + 1, 1) b; n = int(n / 16) }
           $0 = substr($0, 1, RSTART + 1) b substr($0, RSTART + 18)
         }
       }
       print }' "$map" >"$work/other-link.map"
judge other-link "is not the map of" "$exe" "$work/other-link.map"

# One part built without the protector: its calls of __stack_chk_fail become five-byte NOPs
# in a copy. Virtual addresses map to file offsets through the section that holds them.
sections=$("$objdump" -h "$exe" | awk '$1 ~ /^[0-9]+$/ { print $4, $3, $6 }')
calls=$(protector_calls "$exe" "$map")
for row in "${parts[@]}"; do
  read -r part _ <<<"$row"
  copy="$work/unprotected-$part.exe"
  cp "$exe" "$copy"
  patched=0
  while read -r at owner; do
    [ "$owner" = "$part" ] || continue
    while read -r vma size offset; do
      if ((at >= 16#$vma && at < 16#$vma + 16#$size)); then
        # 0f 1f 44 00 00: nopl 0x0(%rax,%rax,1), the length of the call it replaces.
        printf '\x0f\x1f\x44\x00\x00' |
          dd of="$copy" bs=1 seek=$((at - 16#$vma + 16#$offset)) conv=notrunc status=none
        patched=$((patched + 1))
        break
      fi
    done <<<"$sections"
  done < <(grep -v '^fail \|^guard ' <<<"$calls")
  if ((patched == 0)); then
    echo "unprotected-$part: the $part has no call to remove (is the check itself right?)"
    failures=$((failures + 1))
    continue
  fi
  judge "unprotected-$part" "no function of the $part" "$copy" "$map"
done

if ((failures > 0)); then
  echo "FAIL: $failures broken executable(s) got past the checker"
  exit 1
fi
echo "every broken executable was rejected for its fault"
