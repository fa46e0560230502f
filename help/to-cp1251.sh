#!/bin/sh
# Converts a help page from UTF-8 to Windows-1251 and declares it so: to-cp1251.sh SOURCE TARGET
set -e
sed 's/charset=utf-8/charset=windows-1251/' "$1" | iconv -f UTF-8 -t CP1251 > "$2"
