#!/bin/sh
# Runs a test program inside a umockdev test bed. A program built with AddressSanitizer needs
# its runtime loaded before everything else, so then the preload list is put together here
# with libasan first, instead of letting umockdev-wrapper put its own library first.
set -eu
if [ "$#" -lt 1 ]; then
    echo "usage: $0 test-program [arguments...]" >&2
    exit 2
fi
if ldd "$1" 2>/dev/null | grep -q 'libasan\.so'; then
    asan=$(gcc -print-file-name=libasan.so)
    exec env LD_PRELOAD="$asan:libumockdev-preload.so.0${LD_PRELOAD:+:$LD_PRELOAD}" "$@"
fi
exec umockdev-wrapper "$@"
