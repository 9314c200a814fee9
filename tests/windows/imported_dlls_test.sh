#!/usr/bin/env bash
# Checks that a Windows program imports only DLLs that every Windows has: the system's own
# (the C run-time msvcrt included), so that the zip needs no DLL beside its programs, and
# among them those the program is known to need.
# Usage: imported_dlls_test.sh OBJDUMP PROGRAM.exe [NEEDED.dll...]
set -euo pipefail
objdump=$1 program=$2
needed=("${@:3}")
# winhttp.dll and crypt32.dll: the viewer's HTTP transport and its check of a server's
# certificates, for scenes on web servers.
allowed=(kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll winmm.dll msvcrt.dll
    advapi32.dll shell32.dll winhttp.dll crypt32.dll)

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
for dll in "${needed[@]}"; do
    if [[ " $(echo $imports) " != *" $dll "* ]]; then
        echo "$program does not import $dll" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "$program imports only: $(echo $imports)"
exit $status
