#!/usr/bin/env bash
# Reads the built help back with chmlib, a reader of its own: every page of
# the help's list is in it, its default topic is the workflow page, and that
# page is whole; both chapters of the tutorial are whole and its pictures are PNG images in the
# file. check-chm.sh CHM PAGE_LIST
set -euo pipefail
chm=$1
page_list=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "Tessel.chm: $*" >&2; exit 1; }

listing=$(enum_chmLib "$chm") || fail "not a CHM file"
pages=0
while read -r page _; do
  grep -q "[[:space:]]/${page//./\\.}$" <<<"$listing" || fail "no page $page"
  pages=$((pages + 1))
done < <(grep -v '^#' "$page_list")
[ "$pages" -gt 0 ] || fail "no pages listed in $page_list"
test_chmLib "$chm" /#SYSTEM "$work/system" >/dev/null || fail "no #SYSTEM record"
grep -qa "index.html" "$work/system" || fail "the default topic is not index.html"
test_chmLib "$chm" /index.html "$work/index.html" >/dev/null || fail "index.html cannot be read"
grep -q "$(printf 'Порядок работы' | iconv -f UTF-8 -t CP1251)" "$work/index.html" || fail "index.html is not the workflow page"
grep -q 'charset=windows-1251' "$work/index.html" || fail "index.html does not declare the help's code page"
grep -q "</html>" "$work/index.html" || fail "index.html is cut short"
for page in tutorial tutorial-greet tutorial-tally; do
  test_chmLib "$chm" /$page.html "$work/$page.html" >/dev/null || fail "$page.html cannot be read"
  grep -q "</html>" "$work/$page.html" || fail "$page.html is cut short"
done
for shown in tutorial:tutorial-layout tutorial:tutorial-imports tutorial-greet:tutorial-greet-sections \
    tutorial-tally:tutorial-tally-sections; do
  page=${shown%%:*} picture=${shown#*:}
  grep -q "<img src=\"$picture.png\"" "$work/$page.html" || fail "$page.html does not show $picture.png"
  test_chmLib "$chm" "/$picture.png" "$work/$picture.png" >/dev/null || fail "no picture $picture.png"
  [ "$(head -c 8 "$work/$picture.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$picture.png is no PNG image"
done
echo "Tessel.chm: all pages, default topic index.html, the three chapters of the tutorial, their pictures"
