#!/usr/bin/env bash
# The folders are layers (README.md, "Layout"): scripts/check-layers.sh passes on the checkout and
# fails on a copy of it in which a lower room includes a higher one.
source "$(dirname "$0")/lib.sh"

root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(bash "$root/scripts/check-layers.sh" "$root" 2>&1)
rc=$?
expect_eq 0 "$rc" "the checkout keeps its layers"
[ "$rc" = 0 ] || printf "%s\n" "$out" >&2
expect_contains "$out" "tools/office/service:" "the rooms are listed"

# A copy with one include that runs upward, and one with a folder that is no room.
copy="$E2E_SCRATCH/tree"
mkdir -p "$copy"
cp -r "$root/src" "$root/tools" "$root/scripts" "$copy/"
printf '#include "service/document_service.h"\n' >>"$copy/tools/office/system/watchdog.h"
out=$(bash "$copy/scripts/check-layers.sh" "$copy" 2>&1)
rc=$?
expect_eq 1 "$rc" "an upward include fails the check"
expect_contains "$out" "tools/office/system/watchdog.h includes \"service/document_service.h\"" "it is named"

rm -rf "$copy/tools" && cp -r "$root/tools" "$copy/"
mkdir -p "$copy/tools/office/extra" && printf 'int x;\n' >"$copy/tools/office/extra/x.cpp"
out=$(bash "$copy/scripts/check-layers.sh" "$copy" 2>&1)
rc=$?
expect_eq 1 "$rc" "a folder outside the rooms fails the check"
expect_contains "$out" "tools/office/extra holds sources" "it is named"

finish
