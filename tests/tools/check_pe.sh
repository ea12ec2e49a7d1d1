#!/bin/sh
# check_pe.sh OBJDUMP FILE FORMAT [EXPORT...]
# Checks a Windows binary as the host sees it: its format (pei-i386 or pei-x86-64), that it imports
# only Windows system DLLs (no compiler runtime DLLs), and, when exports are listed, that it
# exports exactly those names, undecorated. A 32-bit binary must run on any SSE2 processor: no
# instruction of a later extension (SSE3 and on, AVX, BMI) may appear in its code, except in the
# one function the parser runs only after a processor check finds AVX2 (BuildMasksAvx2).
set -eu
objdump=$1 file=$2 format=$3
shift 3
status=0

actual_format=$("$objdump" -f "$file" | sed -n 's/.*file format //p')
if [ "$actual_format" != "$format" ]; then
    echo "$file: format $actual_format, expected $format"
    status=1
fi

system_dlls="kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll advapi32.dll gdi32.dll comctl32.dll shell32.dll shlwapi.dll"
for dll in $("$objdump" -p "$file" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case " $system_dlls " in
        *" $dll "*) ;;
        *) echo "$file: imports $dll, which is not a Windows system DLL"; status=1 ;;
    esac
done

if [ "$format" = pei-i386 ]; then
    # Code only: MinGW keeps exception tables in the text section, where their bytes would read
    # as instructions. tzcnt is allowed: GCC writes it for trailing-zero counts of non-zero
    # values, where a processor without it runs the same bytes as bsf with the same result.
    beyond=$("$objdump" -d --no-show-raw-insn "$file" |
        awk -F'\t' '/^[0-9a-f]+ <.*>:$/ { data = ($0 ~ /<\./); dispatched = ($0 ~ /BuildMasksAvx2/) } !data && !dispatched && NF >= 2 { split($2, w, " "); print w[1] }' |
        grep -E '^(addsubp[sd]|hadd|hsub|lddqu|movddup|movs[hl]dup|fisttp[a-z]*|monitor|mwait|pshufb|palignr|pabs[bwd]|phadd|phsub|pmaddubsw|pmulhrsw|psign[bwd]|pblend|blendv?p[sd]|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pcmpeqq|pextr[bdq]|pinsr[bdq]|phminposuw|pmax(sb|sd|ud|uw)|pmin(sb|sd|ud|uw)|pmov[sz]x|pmuldq|pmulld|ptest|round[ps][sd]|pcmp[ei]str|pcmpgtq|crc32|popcnt|lzcnt|andn|blsr|blsi|blsmsk|bextr|bzhi|pdep|pext|shlx|shrx|sarx|rorx|mulx|movbe|v[a-z0-9]+)[lqwb]?$' |
        sort | uniq -c | tr '\n' ' ' || true)
    if [ -n "$beyond" ]; then
        echo "$file: instructions beyond SSE2: $beyond"
        status=1
    fi
fi

if [ $# -gt 0 ]; then
    expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    actual=$("$objdump" -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort | tr '\n' ' ')
    if [ "$actual" != "$expected" ]; then
        echo "$file: exports '$actual', expected '$expected'"
        status=1
    fi
fi
floor=""
[ "$format" = pei-i386 ] && floor=", nothing beyond SSE2"
[ $status -eq 0 ] && echo "$file: $format, system imports only${1:+, exports as expected}$floor"
exit $status
