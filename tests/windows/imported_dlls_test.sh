#!/usr/bin/env bash
# Checks that a Windows program imports only DLLs that every Windows has: the system's own
# (the C run-time msvcrt included), so that the zip needs no DLL beside veltra.exe.
# Usage: imported_dlls_test.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1 program=$2
allowed=(kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll winmm.dll msvcrt.dll
    advapi32.dll shell32.dll)

imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
if [ -z "$imports" ]; then
    echo "$program: no import table found" >&2
    exit 1
fi
status=0
for dll in $imports; do
    if [[ " ${allowed[*]} " != *" $dll "* ]]; then
        echo "$program imports $dll, which is not one of Windows' own DLLs" >&2
        status=1
    fi
done
# The program draws with OpenGL and GLU and reads the multimedia timer.
for needed in opengl32.dll glu32.dll winmm.dll user32.dll gdi32.dll; do
    if [[ " $(echo $imports) " != *" $needed "* ]]; then
        echo "$program does not import $needed" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "$program imports only: $(echo $imports)"
exit $status
