#!/bin/sh
# check_pe.sh OBJDUMP FILE FORMAT [EXPORT...]
# Checks a Windows binary as the host sees it: its format (pei-i386 or pei-x86-64), that it imports
# only Windows system DLLs (no compiler runtime DLLs), and, when exports are listed, that it
# exports exactly those names, undecorated.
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

if [ $# -gt 0 ]; then
    expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    actual=$("$objdump" -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort | tr '\n' ' ')
    if [ "$actual" != "$expected" ]; then
        echo "$file: exports '$actual', expected '$expected'"
        status=1
    fi
fi
[ $status -eq 0 ] && echo "$file: $format, system imports only${1:+, exports as expected}"
exit $status
