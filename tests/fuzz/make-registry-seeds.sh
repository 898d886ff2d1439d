#!/usr/bin/env bash
# Writes the seeds of filter_registry_fuzz into DIR: registry files like the
# plug-in tests' own (a whole declaration, the class route, sections out of
# order, another hive, escapes, a UTF-16 export).
#
#   make-registry-seeds.sh DIR
set -euo pipefail
DIR=$1
R='HKEY_LOCAL_MACHINE\SOFTWARE\Classes'
H='{11111111-2222-3333-4444-555555555555}'
F='{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}'
A='{89BCB740-6119-101A-BCB7-00DD010655AF}'
declare_filter() {
  printf '[%s\\.%s\\PersistentHandler]\n@="%s"\n\n' "$R" "$1" "$H"
  printf '[%s\\CLSID\\%s\\PersistentAddinsRegistered\\%s]\n@="%s"\n\n' "$R" "$H" "$A" "$F"
  printf '[%s\\CLSID\\%s]\n@="%s"\n\n' "$R" "$F" "$2"
  printf '[%s\\CLSID\\%s\\InProcServer32]\n@="%s"\n\n' "$R" "$F" "$3"
}
{ echo 'Windows Registry Editor Version 5.00'; echo; declare_filter zzq 'Test Filter' /lib/t.so; } \
  > "$DIR/declared.reg"
{ declare_filter one Shared /lib/a.so; printf '[%s\\.two\\PersistentHandler]\n@="%s"\n' "$R" "$H"; \
  printf '[%s\\.bare]\n@="x"\n[%s\\.cls\\CLSID]\n@="%s"\n' "$R" "$R" "$F"; } > "$DIR/shared.reg"
declare_filter esc 'A \"quoted\" name' '/lib/x\\y.so' | tac > "$DIR/reversed.reg"
printf '[HKEY_CURRENT_USER\\x\\.a\\PersistentHandler]\n@=dword:00000001\n[-%s\\.b]\n@=-\n[%s\\.c\\PersistentHandler\n@="\n' \
  "$R" "$R" > "$DIR/odd.reg"
{ printf '\xFF\xFE'; declare_filter u16 Wide /lib/w.so | sed 's/./&\x00/g'; } > "$DIR/utf16.reg"
