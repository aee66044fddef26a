#!/bin/sh
# elf_fixture.sh OUT BITS ORDER INTERPRETER: writes OUT, an executable file
# that holds an ELF header and one program header. The ELF header is of
# class BITS (32 or 64), with its fields in byte order ORDER (lsb or msb).
# The program header is a PT_INTERP that names INTERPRETER. The file is no
# program, but it holds what the harness reads of one. It stands for a
# launcher of another byte order than the host's, which the harness must
# refuse as another build.
set -eu
out=$1 bits=$2 order=$3 interp=$4

# Prints the number $1 as $2 bytes in ORDER, written as printf escapes.
field() {
    value=$1 size=$2 bytes=""
    i=0
    while [ "$i" -lt "$size" ]; do
        byte=$(printf '\\%03o' $((value % 256)))
        if [ "$order" = lsb ]; then bytes=$bytes$byte; else bytes=$byte$bytes; fi
        value=$((value / 256))
        i=$((i + 1))
    done
    printf '%s' "$bytes"
}

length=$((${#interp} + 1))
data=1
[ "$order" = msb ] && data=2
if [ "$bits" = 64 ]; then
    class=2 word=8 header=64 entry=56
else
    class=1 word=4 header=52 entry=32
fi
at=$((header + entry))  # The interpreter's name follows the program header.
{
    printf "$(printf '\\177ELF\\%03o\\%03o\\001' "$class" "$data")"
    printf '\000\000\000\000\000\000\000\000\000'
    printf "$(field 2 2)$(field 0 2)$(field 1 4)"              # type, machine, version
    printf "$(field 0 $word)$(field $header $word)$(field 0 $word)"  # entry, phoff, shoff
    printf "$(field 0 4)$(field $header 2)$(field $entry 2)$(field 1 2)"
    printf "$(field 0 2)$(field 0 2)$(field 0 2)"
    if [ "$bits" = 64 ]; then   # type, flags, offset, addresses, sizes, alignment
        printf "$(field 3 4)$(field 4 4)$(field $at 8)$(field 0 8)$(field 0 8)"
        printf "$(field $length 8)$(field $length 8)$(field 1 8)"
    else                        # type, offset, addresses, sizes, flags, alignment
        printf "$(field 3 4)$(field $at 4)$(field 0 4)$(field 0 4)"
        printf "$(field $length 4)$(field $length 4)$(field 4 4)$(field 1 4)"
    fi
    printf '%s\000' "$interp"
} >"$out"
chmod 0755 "$out"
