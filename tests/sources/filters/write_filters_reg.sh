#!/usr/bin/env bash
# Writes a filter registry file declaring one text-filter plug-in class for
# an extension, as the registry editor exports it (UTF-8 here), mode 0644.
#
#   write_filters_reg.sh FILE EXTENSION NAME LIBRARY
set -euo pipefail
FILE=$1 EXT=$2 NAME=$3 LIBRARY=$4
H='{11111111-2222-3333-4444-555555555555}'
F='{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}'
R='HKEY_LOCAL_MACHINE\SOFTWARE\Classes'
cat > "$FILE" <<REG
Windows Registry Editor Version 5.00

[$R\\.$EXT\\PersistentHandler]
@="$H"

[$R\\CLSID\\$H\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}]
@="$F"

[$R\\CLSID\\$F]
@="$NAME"

[$R\\CLSID\\$F\\InProcServer32]
@="$LIBRARY"
REG
chmod 0644 "$FILE"
